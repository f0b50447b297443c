// The library's start-up in the math library itself: coprocessor detection
// and the detection override. The box, the screen and keyboard helpers and
// the refusal below the 80287 are in startup_box.cpp.

#include "kestral/areas.h"

namespace kestral {

std::int16_t CoprocessorType = 0;

namespace {

// What DetectCoprocessor answers after its probe; -1 keeps the probe's answer.
std::int16_t detection_override = -1;

// Control word bits the probe looks at.
constexpr std::uint16_t kInterruptEnableMask = 0x0080;  // IEM, the 8087's bit 7

// The generation test proper. Up to the first control word store only no-wait
// forms run, so that without a coprocessor nothing waits for an answer that
// never comes: the high byte of SavedCW (the probe's own scratch word, zeroed
// first) then keeps its 0. The 8087 sets its interrupt-enable mask on FDISI,
// which later chips ignore. After
// initialisation the 8087 and 80287 close the reals projectively (+inf and
// -inf compare equal); the 80387 and later close them affinely.
std::int16_t ProbeCoprocessor() {
  std::int16_t candidate = 0;
  FirstScratch scratch{};
  asm volatile("fninit");
  scratch.SavedCW &= 0x00FF;
  asm volatile("fnstcw %0" : "+m"(scratch.SavedCW));
  if ((scratch.SavedCW >> 8) != 0x03) return candidate;

  candidate = 1;
  scratch.SavedCW &= static_cast<std::uint16_t>(~kInterruptEnableMask);
  asm volatile("fldcw %0" : : "m"(scratch.SavedCW));
  // FDISI (WAIT; DB E1): a no-operation on the 80287 and later.
  asm volatile(".byte 0x9b, 0xdb, 0xe1");
  asm volatile("fnstcw %0" : "=m"(scratch.SavedCW));
  if (scratch.SavedCW & kInterruptEnableMask) return candidate;

  candidate = 2;
  // clang-format off
  asm volatile(
      "fninit\n\t"
      "fld1\n\t"              // st: 1
      "fldz\n\t"              // st: 0, 1
      "fdivrp\n\t"            // st: +inf (1 / 0, zero divide masked)
      "fld %%st(0)\n\t"       // st: +inf, +inf
      "fchs\n\t"              // st: -inf, +inf
      "fcompp\n\t"            // st: (empty)
      "fnstsw %0"
      : "=m"(scratch.SavedCW)
      :
      : "st", "st(1)");
  // clang-format on
  if (scratch.SavedCW & kC3) return candidate;  // projective: equal
  return 3;
}

}  // namespace

void SetDetectionOverride(std::int16_t type) { detection_override = type; }

// Every exit of the probe, "none" included, leaves the coprocessor
// initialised: empty stack, all exceptions masked, 64-bit precision, rounding
// to nearest, whatever control word was loaded before.
std::int16_t DetectCoprocessor() {
  std::int16_t type = ProbeCoprocessor();
  asm volatile("finit");
  if (detection_override >= 0) type = detection_override;
  return type;
}

}  // namespace kestral
