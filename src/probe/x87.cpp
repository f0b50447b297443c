#include "probe/x87.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace probe {

Bits80 ToBits(long double v) {
  Bits80 b;
  std::memcpy(&b.m, &v, 8);
  std::memcpy(&b.se, reinterpret_cast<const char*>(&v) + 8, 2);
  return b;
}

long double FromBits(Bits80 b) {
  long double v = 0;
  std::memcpy(&v, &b.m, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.se, 2);
  return v;
}

// In integer arithmetic: an emulator whose x87 keeps doubles would round
// a value carried through its registers.
Bits80 DoubleBits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  const std::uint16_t sign = (u >> 63) ? 0x8000 : 0;
  const int e = static_cast<int>(u >> 52 & 0x7FF);
  std::uint64_t f = u & 0xFFFFFFFFFFFFFull;
  if (e == 0x7FF) return {static_cast<std::uint16_t>(sign | 0x7FFF), 0x8000000000000000ull | f << 11};
  if (e == 0 && f == 0) return {sign, 0};
  if (e != 0) return {static_cast<std::uint16_t>(sign | (e - 1023 + 16383)), 0x8000000000000000ull | f << 11};
  int shift = 0;  // a subnormal double is a normal extended
  while (!(f & 0x8000000000000ull)) {
    f <<= 1;
    ++shift;
  }
  return {static_cast<std::uint16_t>(sign | (16383 - 1022 - 1 - shift)), f << 12};
}

std::string HexFloat(Bits80 b) {
  const bool negative = b.se & 0x8000;
  const int e = b.se & 0x7FFF;
  std::string text = negative ? "-" : "";
  if (e == 0x7FFF) {
    if ((b.m << 1) == 0) return text + "inf";
    char nan[32];
    std::snprintf(nan, sizeof nan, "nan(%016llx)", static_cast<unsigned long long>(b.m));
    return text + nan;
  }
  if (b.m == 0) return text + "0";
  // 0x1.hhhhp+e with the integer bit in front and the fraction's 63 bits
  // after it, trailing zeros dropped.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(b.m << 1));
  std::string fraction = digits;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  char out[64];
  std::snprintf(out, sizeof out, "0x%d%s%sp%+d", static_cast<int>(b.m >> 63), fraction.empty() ? "" : ".",
                fraction.c_str(), (e == 0 ? 1 : e) - 16383);
  return text + out;
}

std::string FormatBits(Bits80 b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x.%016llx", static_cast<unsigned>(b.se), static_cast<unsigned long long>(b.m));
  return text;
}

bool ParseBits(const std::string& text, Bits80& b) {
  if (text.size() != 21 || text[4] != '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  b.se = static_cast<std::uint16_t>(std::strtoul(text.substr(0, 4).c_str(), nullptr, 16));
  b.m = std::strtoull(text.substr(5).c_str(), nullptr, 16);
  return true;
}

namespace {

using In = std::array<Bits80, 2>;

// An extended value in memory as FLDT and FSTPT access it, filled and read
// with integer stores only.
struct Raw {
  std::uint64_t m = 0;
  std::uint16_t se = 0;
  std::uint16_t pad[3] = {};
};
Raw ToRaw(Bits80 b) { return Raw{b.m, b.se, {}}; }
Bits80 FromRaw(const Raw& r) { return Bits80{r.se, r.m}; }

// Every executor below brackets its instruction the same way: the caller's
// control word is saved, `cw` loaded and the flags cleared; after the
// instruction the status word is taken with the no-wait FNSTSW, before the
// stores, so it is the instruction's own; the caller's word goes back last.

// One operand, one result: the instruction replaces ST(0). FSIN and FCOS
// out of their reduction range leave the operand with C2 set, one value all
// the same.
#define PROBE_UNARY(NAME, INSN)                               \
  Execution NAME(const In& in, std::uint16_t cw) {            \
    const Raw x = ToRaw(in[0]);                               \
    Raw r0;                                                   \
    std::uint16_t saved = 0;                                  \
    Execution e;                                              \
    asm volatile(                                             \
        "fnstcw %[saved]\n\t"                                 \
        "fldcw %[cw]\n\t"                                     \
        "fnclex\n\t"                                          \
        "fldt %[x]\n\t" INSN                                  \
        "\n\t"                                                \
        "fnstsw %[sw]\n\t"                                    \
        "fstpt %[r0]\n\t"                                     \
        "fldcw %[saved]"                                      \
        : [r0] "=m"(r0), [sw] "=m"(e.sw), [saved] "+m"(saved) \
        : [x] "m"(x), [cw] "m"(cw)                            \
        : "st");                                              \
    e.out[0] = FromRaw(r0);                                   \
    return e;                                                 \
  }

// Two operands (ST(1) = in[0], ST(0) = in[1]) that FPATAN and FYL2X combine
// into one result, popping.
#define PROBE_POPPING(NAME, INSN)                             \
  Execution NAME(const In& in, std::uint16_t cw) {            \
    const Raw a = ToRaw(in[0]);                               \
    const Raw b = ToRaw(in[1]);                               \
    Raw r0;                                                   \
    std::uint16_t saved = 0;                                  \
    Execution e;                                              \
    asm volatile(                                             \
        "fnstcw %[saved]\n\t"                                 \
        "fldcw %[cw]\n\t"                                     \
        "fnclex\n\t"                                          \
        "fldt %[a]\n\t"                                       \
        "fldt %[b]\n\t" INSN                                  \
        "\n\t"                                                \
        "fnstsw %[sw]\n\t"                                    \
        "fstpt %[r0]\n\t"                                     \
        "fldcw %[saved]"                                      \
        : [r0] "=m"(r0), [sw] "=m"(e.sw), [saved] "+m"(saved) \
        : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)                \
        : "st", "st(1)");                                     \
    e.out[0] = FromRaw(r0);                                   \
    return e;                                                 \
  }

// Two operands (ST(0) = in[0], ST(1) = in[1]) of which the instruction
// replaces ST(0) and keeps ST(1): FSCALE, FPREM, and FCOM, which changes
// neither. Both are stored, ST(0) first.
#define PROBE_KEEPING(NAME, INSN)                                            \
  Execution NAME(const In& in, std::uint16_t cw) {                           \
    const Raw a = ToRaw(in[0]);                                              \
    const Raw b = ToRaw(in[1]);                                              \
    Raw r0;                                                                  \
    Raw r1;                                                                  \
    std::uint16_t saved = 0;                                                 \
    Execution e;                                                             \
    asm volatile(                                                            \
        "fnstcw %[saved]\n\t"                                                \
        "fldcw %[cw]\n\t"                                                    \
        "fnclex\n\t"                                                         \
        "fldt %[b]\n\t"                                                      \
        "fldt %[a]\n\t" INSN                                                 \
        "\n\t"                                                               \
        "fnstsw %[sw]\n\t"                                                   \
        "fstpt %[r0]\n\t"                                                    \
        "fstpt %[r1]\n\t"                                                    \
        "fldcw %[saved]"                                                     \
        : [r0] "=m"(r0), [r1] "=m"(r1), [sw] "=m"(e.sw), [saved] "+m"(saved) \
        : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)                               \
        : "st", "st(1)");                                                    \
    e.out[0] = FromRaw(r0);                                                  \
    e.out[1] = FromRaw(r1);                                                  \
    return e;                                                                \
  }

// One operand that FSINCOS and FPTAN replace by two values (ST(0) the cosine
// or the 1.0, ST(1) the sine or the tangent); out of the reduction range
// they leave the operand alone with C2 set, and only it is popped.
#define PROBE_PUSHING(NAME, INSN)                                       \
  Execution NAME(const In& in, std::uint16_t cw) {                      \
    const Raw x = ToRaw(in[0]);                                         \
    Raw r0;                                                             \
    Raw r1;                                                             \
    std::uint16_t saved = 0;                                            \
    Execution e;                                                        \
    asm volatile(                                                       \
        "fnstcw %[saved]\n\t"                                           \
        "fldcw %[cw]\n\t"                                               \
        "fnclex\n\t"                                                    \
        "fldt %[x]\n\t" INSN                                            \
        "\n\t"                                                          \
        "fnstsw %%ax\n\t"                                               \
        "fstpt %[r0]\n\t"                                               \
        "testw $0x400, %%ax\n\t"                                        \
        "jnz 1f\n\t"                                                    \
        "fstpt %[r1]\n"                                                 \
        "1:\n\t"                                                        \
        "fldcw %[saved]"                                                \
        : [r0] "=m"(r0), [r1] "+m"(r1), "=a"(e.sw), [saved] "+m"(saved) \
        : [x] "m"(x), [cw] "m"(cw)                                      \
        : "st", "st(1)", "cc");                                         \
    e.out[0] = FromRaw(r0);                                             \
    e.out[1] = FromRaw(r1);                                             \
    return e;                                                           \
  }

}  // namespace

PROBE_UNARY(Fsin, "fsin")
PROBE_UNARY(Fcos, "fcos")
PROBE_UNARY(F2xm1, "f2xm1")
PROBE_UNARY(Frndint, "frndint")
PROBE_UNARY(Fsqrt, "fsqrt")
// FTST compares ST(0) with +0 into C3, C2 and C0; the operand is popped
// unchanged and stored as the result.
PROBE_UNARY(Ftst, "ftst")
PROBE_PUSHING(Fsincos, "fsincos")
PROBE_PUSHING(Fptan, "fptan")
PROBE_POPPING(Fpatan, "fpatan")
PROBE_POPPING(Fyl2x, "fyl2x")
PROBE_KEEPING(Fscale, "fscale")
PROBE_KEEPING(Fprem, "fprem")
PROBE_KEEPING(Fcom, "fcom %%st(1)")

// FXTRACT always leaves two values: the significand on top, the exponent
// below; both popped.
Execution Fxtract(const In& in, std::uint16_t cw) {
  const Raw x = ToRaw(in[0]);
  Raw r0;
  Raw r1;
  std::uint16_t saved = 0;
  Execution e;
  asm volatile(
      "fnstcw %[saved]\n\t"
      "fldcw %[cw]\n\t"
      "fnclex\n\t"
      "fldt %[x]\n\t"
      "fxtract\n\t"  // st: significand, exponent
      "fnstsw %[sw]\n\t"
      "fstpt %[r0]\n\t"
      "fstpt %[r1]\n\t"
      "fldcw %[saved]"
      : [r0] "=m"(r0), [r1] "=m"(r1), [sw] "=m"(e.sw), [saved] "+m"(saved)
      : [x] "m"(x), [cw] "m"(cw)
      : "st", "st(1)");
  e.out[0] = FromRaw(r0);
  e.out[1] = FromRaw(r1);
  return e;
}

// A ninth push onto a full stack: masked, it sets IE, SF and C1 (overflow)
// and leaves the indefinite NaN on top. FNINIT then empties the stack, which
// holds eight values the compiler knows nothing of.
[[gnu::noinline]] Execution StackOverflow() {
  Raw r0;
  Execution e;
  asm volatile(
      "fninit\n\t"
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\t"  // st: eight ones, the stack full
      "fldz\n\t"                          // the ninth push
      "fnstsw %[sw]\n\t"
      "fstpt %[r0]\n\t"
      "fninit"
      : [r0] "=m"(r0), [sw] "=m"(e.sw)
      :
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  e.out[0] = FromRaw(r0);
  return e;
}

// FSTP of an empty register: masked, IE and SF with C1 clear (underflow),
// and the indefinite NaN stored. The stack is empty between calls, so
// FNINIT leaves it as it was.
[[gnu::noinline]] Execution StackUnderflow() {
  Raw r0;
  Execution e;
  asm volatile(
      "fninit\n\t"
      "fstpt %[r0]\n\t"  // st(0) is empty
      "fnstsw %[sw]\n\t"
      "fninit"
      : [r0] "=m"(r0), [sw] "=m"(e.sw)
      :
      : "st");
  e.out[0] = FromRaw(r0);
  return e;
}

void InitCoprocessor() { asm volatile("fninit"); }

// Invalid operation unmasked (037Eh): loading the double signalling NaN is
// an invalid operation, pending until FWAIT, where the coprocessor traps.
// Without the trap the quiet NaN is dropped and the flags are returned.
[[gnu::noinline]] std::uint16_t UnmaskedSignallingNaNLoad() {
  static const std::uint64_t kSignallingNaN = 0x7FF0000000000001;
  static const std::uint16_t kInvalidUnmaskedCW = 0x037E;
  std::uint16_t sw = 0;
  asm volatile(
      "fninit\n\t"
      "fldcw %[cw]\n\t"
      "fldl %[snan]\n\t"
      "fwait\n\t"
      "fnstsw %[sw]\n\t"
      "fninit"
      : [sw] "=m"(sw)
      : [snan] "m"(kSignallingNaN), [cw] "m"(kInvalidUnmaskedCW)
      : "st");
  return sw;
}

// The same word, and a ninth push: the stack fault is an invalid operation,
// unmasked.
[[gnu::noinline]] std::uint16_t UnmaskedStackOverflow() {
  static const std::uint16_t kInvalidUnmaskedCW = 0x037E;
  std::uint16_t sw = 0;
  asm volatile(
      "fninit\n\t"
      "fldcw %[cw]\n\t"
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fldz\n\t"
      "fwait\n\t"
      "fnstsw %[sw]\n\t"
      "fninit"
      : [sw] "=m"(sw)
      : [cw] "m"(kInvalidUnmaskedCW)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return sw;
}

}  // namespace probe
