#include "support/x87_state.h"

namespace x87 {

std::uint16_t ControlWord() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void SetControlWord(std::uint16_t cw) { asm volatile("fnclex\n\tfldcw %0" : : "m"(cw)); }

std::uint16_t StatusWord() {
  std::uint16_t sw;
  asm volatile("fnstsw %0" : "=m"(sw));
  return sw;
}

void ClearExceptions() { asm volatile("fnclex"); }
void Init() { asm volatile("fninit"); }

int OccupiedRegisters() {
  struct {
    std::uint16_t cw, pad0, sw, pad1, tag, pad2;
    std::uint32_t rest[4];
  } env;
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
  int n = 0;
  for (int i = 0; i < 8; ++i) n += ((env.tag >> (2 * i)) & 3) != 3;
  return n;
}

void RaiseFlags(std::uint16_t flags) {
  struct {
    std::uint16_t cw, pad0, sw, pad1, tag, pad2;
    std::uint32_t rest[4];
  } env;
  asm volatile("fnstenv %0" : "=m"(env));
  env.sw = static_cast<std::uint16_t>(env.sw | (flags & kExceptionFlags));
  asm volatile("fldenv %0" : : "m"(env));
}

// The fillers are pushed and popped behind the compiler's back: between the
// two asm statements the only x87 code is the callee's and the store of its
// result, which the callee's contract leaves room for.
std::uint16_t StatusAfterCallWithFreeRegisters(int free, void (*call)()) {
  int fillers = 8 - free;
  asm volatile("fnclex");
  for (int i = 0; i < fillers; ++i) asm volatile("fld1" ::: "memory");
  call();
  std::uint16_t sw = StatusWord();
  for (int i = 0; i < fillers; ++i) asm volatile("fstp %%st(0)" ::: "memory");
  asm volatile("fnclex");
  return sw;
}

}  // namespace x87
