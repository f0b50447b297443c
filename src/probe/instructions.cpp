// The operand tables of the x87 instructions and the register-stack and
// trap behaviours.
#include <cmath>
#include <cstdio>

#include "probe/guard.h"
#include "probe/tables.h"

namespace probe {

namespace {

using Operands = std::vector<std::array<Bits80, 2>>;

Bits80 D(double d) { return DoubleBits(d); }

// Each constant is the sign and exponent word, then the 64-bit significand with its explicit
// leading bit. Here 0x3ffe is one below the bias 0x3fff, giving 2^-1 times about 1.5708, or
// 0.7854.
const Bits80 kQuarterPi{0x3ffe, 0xc90fdaa22168c235};  // FLDPI * 0.25
const Bits80 kLn2{0x3ffe, 0xb17217f7d1cf79ac};        // FLDLN2
const Bits80 kLg2{0x3ffd, 0x9a209a84fbcff799};        // FLDLG2
const Bits80 kExtMax{0x7ffe, 0xffffffffffffffff};
const Bits80 kExtDenormal{0x0000, 0x0000000000012345};
const Bits80 kInfinity{0x7fff, 0x8000000000000000};
const Bits80 kQuietNaN{0x7fff, 0xc000000000000000};
const Bits80 kMinusInfinity{0xffff, 0x8000000000000000};
// The exponent is 0x403d - 0x3fff = 62, so the significand's last bit weighs 2^(62 - 63) = 0.5. A
// double cannot hold this value, and it is a tie for rounding to an integer.
const Bits80 kTwo62Half{0x403d, 0x8000000000000001};  // 2^62 + 0.5
const Bits80 kBelowOne{0x3ffe, 0xffffffffffffffff};   // 1 - 2^-64
const Bits80 kAboveOne{0x3fff, 0x8000000000000001};   // 1 + 2^-63

// One-operand tables from a list of values and `n` draws of scale * R +
// offset, rounded to double as the benchmark's arguments are. The draws are
// computed in double arithmetic, without the x87, so that the operands are
// the same under an emulator whose x87 differs.
Operands Unary(std::initializer_list<Bits80> fixed, std::uint32_t seed, int n, double scale, double offset) {
  Operands ops;
  // A one-operand instruction still gets a pair; the second element stays a default Bits80, and
  // OperandText leaves it out.
  for (Bits80 b : fixed) ops.push_back({b, Bits80{}});
  // The seed is fixed because Compare matches outcomes by index: changing a seed, a count or the
  // order of operands makes existing recordings of the table disagree.
  Lcg r(seed);
  for (int i = 0; i < n; ++i) ops.push_back({D(r.Next() * scale + offset), Bits80{}});
  return ops;
}

// The trigonometric instructions' operands: special values, the benchmark's
// angles, doubles next to k*pi/2 and large angles up to 2^62, and beyond
// the reduction range.
Operands Angles() {
  Operands ops = Unary({D(0.0), D(-0.0), D(1e-10), D(0.5), D(1.0), D(0.7853981633974483), D(1.5707963267948966),
                        D(3.141592653589793), D(3.0), D(-10.0), D(1000.0), D(12345.678), D(1e6), kQuarterPi},
                       0x7A11, 16, 2000000.0, -1000000.0);
  Lcg r(0x7A12);
  for (int i = 0; i < 8; ++i) {
    // A power of two plus one: a draw of 0.5 gives 1 << 15, so k = 32769. An odd k puts the angle
    // next to a zero of the cosine, where the result depends most on how exactly pi/2 is reduced.
    const double k = static_cast<double>(std::int64_t{1} << static_cast<int>(r.Next() * 30)) + 1;
    // Steps to the neighbouring double, up or down by a second draw.
    const double x = std::nextafter(k * 1.5707963267948966, r.Next() < 0.5 ? -INFINITY : INFINITY);
    ops.push_back({D(x), Bits80{}});
  }
  for (int i = 0; i < 8; ++i) {
    const int e = 20 + static_cast<int>(r.Next() * 42);
    // A draw of 0.5 for e gives 20 + 21 = 41; another 0.5 here gives 1.5 * 2^41. The factor 1 + R
    // spreads the values within one power of two.
    const double v = (1 + r.Next()) * static_cast<double>(std::int64_t{1} << e);
    ops.push_back({D(v), Bits80{}});
  }
  // From 2^63 on, the instructions do not reduce the angle: they set C2 and leave the operand as
  // it was. The kC2 mask of the four trigonometric rows makes that part of the outcome.
  for (Bits80 b : {D(0x1p63), D(-1e30), kInfinity, kQuietNaN}) ops.push_back({b, Bits80{}});
  return ops;
}

// Pairs (ST(1), ST(0)) from lists and draws.
Operands Pairs(std::initializer_list<std::array<Bits80, 2>> fixed, std::uint32_t seed, int n, double scale0,
               double offset0, double scale1, double offset1) {
  Operands ops(fixed);
  Lcg r(seed);
  for (int i = 0; i < n; ++i) {
    // The two draws are separate statements, first operand first, which fixes their order.
    const double a = r.Next() * scale0 + offset0;
    const double b = r.Next() * scale1 + offset1;
    ops.push_back({D(a), D(b)});
  }
  return ops;
}

Operands Roundings() {
  // The halves are ties, where the four rounding modes part: 2.5 goes to 2 under nearest, down and
  // chop but to 3 under up, and -2.5 goes to -3 only under down.
  return Unary({D(0.5), D(-0.5), D(1.5), D(-1.5), D(2.5), D(-2.5), D(2.7), D(-2.7), D(0.3), D(-0.3), D(-0.0),
                kTwo62Half, D(1e20), kInfinity},
               0x7A21, 16, 200.0, -100.0);
}

std::vector<InstructionTable> MakeInstructions() {
  // A mask that keeps no status bits: for these rows the outcome depends on the stored results
  // alone.
  const std::uint16_t results = 0;
  std::vector<InstructionTable> t;
  // After the control word come the number of inputs, the number of outputs, the status bits to
  // keep and the operands.
  t.push_back({"FSIN", Fsin, kNearestCW, 1, 1, kC2, Angles()});
  t.push_back({"FCOS", Fcos, kNearestCW, 1, 1, kC2, Angles()});
  // Output 0 is the cosine and output 1 the sine; for FPTAN they are the pushed 1 and the tangent.
  // ExactValue relies on this numbering.
  t.push_back({"FSINCOS", Fsincos, kNearestCW, 1, 2, kC2, Angles()});
  t.push_back({"FPTAN", Fptan, kNearestCW, 1, 2, kC2, Angles()});
  // The signs of both operands choose the quadrant: (1, 1) gives pi/4, (1, -1) gives 3*pi/4 and
  // (-1, -1) gives -3*pi/4.
  t.push_back({"FPATAN", Fpatan, kNearestCW, 2, 1, results,
               Pairs({{D(1), D(1)},
                      {D(0), D(1)},
                      {D(-0.0), D(1)},
                      {D(1), D(0)},
                      {D(0), D(-1)},
                      {D(1), D(-1)},
                      {D(-1), D(-1)},
                      {D(1e-5), D(1)},
                      {D(1), D(1e-300)}},
                     0x7A31, 24, 200.0, -100.0, 200.0, -100.0)});
  t.push_back(
      {"F2XM1", F2xm1, kNearestCW, 1, 1, results,
       Unary({D(0), D(-0.0), D(0.5), D(-0.5), D(1), D(-1), D(0.25), D(1e-20), kBelowOne}, 0x7A41, 24, 2.0, -1.0)});
  // y * log2 x with y the logarithms' constants, x the rows' ranges.
  Operands logs = Pairs({{kLn2, D(1)},
                         {kLn2, D(2)},
                         {kLg2, D(10)},
                         {kLn2, D(0.5)},
                         {kLn2, D(1 + 0x1p-40)},
                         {kLn2, D(0)},
                         {kLn2, D(-1)},
                         {D(1), kAboveOne}},
                        0x7A51, 12, 0.0, 1.0, 1000000.0, 0.0);
  Lcg r(0x7A52);
  // Continues the same operand list with kLg2 as y, so these rows are decimal logarithms. The
  // twelve draws of the Pairs call above have y = 1, since its first scale is 0.
  for (int i = 0; i < 12; ++i) logs.push_back({kLg2, D(r.Next() * 1000000.0)});
  // Braced initialisers are evaluated left to right, so y takes the first draw and x the second.
  for (int i = 0; i < 8; ++i) logs.push_back({D(r.Next() * 20.0 - 10.0), D(r.Next() * 10.0)});
  t.push_back({"FYL2X", Fyl2x, kNearestCW, 2, 1, results, logs});
  t.push_back({"FSCALE", Fscale, kNearestCW, 2, 1, results,
               Pairs({{D(1), D(10)},
                      {D(1.5), D(-3)},
                      {D(1), D(2.7)},
                      {D(1), D(-2.7)},
                      {D(1), D(16383)},
                      {D(1), D(16384)},
                      {D(1), D(-16445)},
                      {D(1), D(-16446)},
                      {D(0), D(5)},
                      {kInfinity, D(-3)}},
                     0x7A61, 16, 2.0, 0.0, 400.0, -200.0)});
  // Partial remainders by the trigonometric kernels' pi/4 and the FMOD row.
  Operands rem;
  Lcg q(0x7A71);
  for (int i = 0; i < 16; ++i) rem.push_back({D(static_cast<double>(q.Next() * 1000000.0)), kQuarterPi});
  // One FPREM finishes only when the exponents differ by less than 64. 2^62 lies 63 above
  // kQuarterPi and still completes; 2^70 lies 71 above and leaves a partial remainder with C2 set,
  // which the condition code mask records.
  for (Bits80 a : {D(0), D(-0.0), D(0.5), D(1e20), D(1e30), D(0x1p62), D(0x1p70)}) rem.push_back({a, kQuarterPi});
  for (int i = 0; i < 12; ++i) {
    const double a = q.Next() * 200.0 - 100.0;
    const double b = q.Next() * 200.0 - 100.0;
    rem.push_back({D(a), D(b)});
  }
  rem.push_back({D(0x1p80), D(3)});
  rem.push_back({D(5), D(0)});
  t.push_back({"FPREM", Fprem, kNearestCW, 2, 1, kConditionCodes, rem});
  t.push_back({"FRNDINT nearest", Frndint, kNearestCW, 1, 1, results, Roundings()});
  t.push_back({"FRNDINT down", Frndint, kDownCW, 1, 1, results, Roundings()});
  t.push_back({"FRNDINT up", Frndint, kUpCW, 1, 1, results, Roundings()});
  t.push_back({"FRNDINT chop", Frndint, kChopCW, 1, 1, results, Roundings()});
  t.push_back({"FSQRT", Fsqrt, kNearestCW, 1, 1, results,
               Unary({D(0), D(-0.0), D(1), D(2), D(3), D(0.25), D(4.9e-324), D(1e300), kExtMax, kExtDenormal, kAboveOne,
                      D(-1), kInfinity},
                     0x7A81, 24, 20000.0, 0.0)});
  t.push_back({"FXTRACT", Fxtract, kNearestCW, 1, 2, results,
               Unary({D(1), D(0.75), D(-3), D(1e-300), D(4.9e-324), kExtDenormal, kExtMax, D(-0.0), kInfinity}, 0x7A91,
                     12, 200.0, -100.0)});
  // The condition codes that the library branches on, and the sticky
  // invalid flag of an unordered comparison.
  t.push_back({"FTST flags", Ftst, kNearestCW, 1, 1, kC0 | kC2 | kC3 | kIE,
               Unary({D(1), D(-1), D(0), D(-0.0), D(4.9e-324), D(-4.9e-324), kExtDenormal, kInfinity, kMinusInfinity,
                      kQuietNaN},
                     0x7AA1, 0, 1, 0)});
  // With n = 0 there are no draws, so the seed, scales and offsets have no effect. The last pair
  // differs only below a double's 53 bits: a coprocessor that keeps doubles would call the two
  // equal.
  t.push_back({"FCOM flags", Fcom, kNearestCW, 2, 1, kC0 | kC2 | kC3 | kIE,
               Pairs({{D(1), D(2)},
                      {D(2), D(1)},
                      {D(1), D(1)},
                      {D(0), D(-0.0)},
                      {kInfinity, kMinusInfinity},
                      {kMinusInfinity, kInfinity},
                      {kQuietNaN, D(1)},
                      {D(1), kQuietNaN},
                      {kQuarterPi, D(0.7853981633974483)}},
                     0x7AB1, 0, 1, 0, 1, 0)});
  return t;
}

std::string StatusText(std::uint16_t sw) {
  char text[16];
  std::snprintf(text, sizeof text, "sw=%04x", static_cast<unsigned>(sw));
  return text;
}

// A behaviour's outcome: the value stored and the stack-fault bits.
std::string StackText(const Execution& e) { return FormatBits(e.out[0]) + " " + StatusText(e.sw & (kIE | kSF | kC1)); }

std::string StackOverflowMasked() { return StackText(StackOverflow()); }
std::string StackUnderflowMasked() { return StackText(StackUnderflow()); }

std::string NoTrap(std::uint16_t sw) { return StatusText(sw & (kIE | kSF | kC1)); }
// ChildReport is reached only if the load did not trap. Otherwise the runtime ends the child
// first, and RunInRuntimeChild returns its error number.
void SignallingNaNChild() { ChildReport(NoTrap(UnmaskedSignallingNaNLoad())); }
void StackFaultChild() { ChildReport(NoTrap(UnmaskedStackOverflow())); }

std::string SignallingNaNUnmasked() { return RunInRuntimeChild(SignallingNaNChild); }
std::string StackOverflowUnmasked() { return RunInRuntimeChild(StackFaultChild); }

}  // namespace

// Built on the first call and kept until the program ends, so the pointers that FindTable takes
// into it stay valid.
const std::vector<InstructionTable>& Instructions() {
  static const std::vector<InstructionTable> tables = MakeInstructions();
  return tables;
}

// Compare tests these strings for equality, so a change of format makes every older recording
// differ. The status is masked first, which keeps bits outside the row's swMask from counting as a
// difference.
std::string OutcomeText(const InstructionTable& t, const Execution& e) {
  std::string text = FormatBits(e.out[0]);
  if (t.outputs == 2) text.append(" ").append(FormatBits(e.out[1]));
  text.append(" ").append(StatusText(e.sw & t.swMask));
  return text;
}

// Throws std::out_of_range for an index past the table's operands.
std::string OperandText(const InstructionTable& t, std::size_t index) {
  const auto& in = t.operands.at(index);
  return t.inputs == 1 ? HexFloat(in[0]) : HexFloat(in[0]) + ", " + HexFloat(in[1]);
}

// Holds only function pointers: a behaviour runs, and the unmasked ones fork, when its entry is
// called.
const std::vector<Behaviour>& Behaviours() {
  static const std::vector<Behaviour> behaviours = {
      {"stack overflow, masked", StackOverflowMasked},
      {"stack underflow, masked", StackUnderflowMasked},
      {"stack overflow, unmasked", StackOverflowUnmasked},
      {"signalling NaN, unmasked", SignallingNaNUnmasked},
  };
  return behaviours;
}

// Takes the running hash as h and returns the new one, so data can be hashed in pieces: passing
// one block's result on to the next equals hashing both joined. A size of 0 returns h unchanged,
// and the product wraps modulo 2^64.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace probe
