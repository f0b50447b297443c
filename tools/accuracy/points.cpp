/*
 * Runs a fixed table of special calls (signed zeros, infinities, NaNs, ends of the range) on both
 * library paths and measures each result against an exact value. Points builds the table as pairs
 * of closures, so nothing is computed until EvaluatePoints calls them: the exact one once for a
 * row, the library one after each switch of the path. EvaluatePoints keeps the results as text and
 * ulp errors in table order, and WritePoints lays them out as a Markdown table. The specified text
 * is only printed beside the results; no code compares the two.
 */
#include "accuracy/points.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "accuracy/report.h"
#include "kestral/kestral.h"
#include "kestral/path_scope.h"
#include "oracle/oracle.h"

namespace accuracy {

namespace {

namespace k = kestral;
using oracle::Exact;

// One row of the table, filled by position, so the order of the members matters to every row. Both
// texts point at string literals and need no owner. The call text is only a label: changing the
// arguments in the closures does not change it, so the three must be edited together.
struct Point {
  const char* call;
  const char* specified;
  std::function<long double()> run;  // the library's result, unrounded
  // Kept apart from run because the two may differ by design: this is the mathematical value, not
  // the one the library is specified to return.
  std::function<Exact()> exact;
  bool extended = true;  // false: the caller only sees a double (SINCOS)
};

// For rows whose exact result can be written down, such as 3 for CEIL(2.1); most others ask the
// oracle. The parameter is a long double because values such as 0x1p16383L and 0x1p-16445L lie
// outside the range of a double and would become infinity or zero on the way.
Exact Value(long double v) { return Exact(v); }

// A large error is the expected outcome in some rows. FMOD(2^64, 1.5) has the exact remainder 1
// (2^65 mod 3 is 2, halved), while the specified result is the partial remainder 2^32. For
// ASINH(-2^33), x^2 + 1 = 2^66 + 1 needs 67 bits and rounds to 2^66 in a 64-bit significand; the
// root is then 2^33, its sum with x is 0, and the logarithm of that is -infinity.
std::vector<Point> Points() {
  // The rows capture these locals by value, since they run after Points has returned; a capture by
  // reference would read variables that no longer exist. The negative zero must come from a
  // floating literal: -0 written as an integer is plain 0 and loses the sign these rows are about.
  const double inf = INFINITY, nz = -0.0;
  // FREXP gives two results and a row measures one, so there is a helper for each. This one passes
  // on the returned significand and drops the exponent.
  auto frexp_m = [](double x) {
    std::int16_t e = 0;
    return k::FREXP(x, e);
  };
  // Calls FREXP for its second result only. The exponent is widened to long double to fit the type
  // of run; every 16-bit integer is exact there, so -32768, the least of them, can be compared
  // without rounding.
  auto frexp_e = [](double x) {
    std::int16_t e = 0;
    k::FREXP(x, e);
    return static_cast<long double>(e);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Fraction part only; the integer part goes to a local that is dropped.
  auto modf_f = [](double x) {
    double ip = 0;
    return k::MODF(x, ip);
  };
  // Integer part only. It is widened from the double that MODF stores, which keeps the sign of a
  // zero: MODF(-0.25) is listed with the integer part -0.
  auto modf_i = [](double x) {
    double ip = 0;
    k::MODF(x, ip);
    return static_cast<long double>(ip);
  };
  // Selects the sine with 0 and the cosine with any other value. SINCOS stores doubles, so
  // widening them adds no precision; rows that use this helper must therefore pass false as their
  // last member, or the table would show an extended error for a result already rounded.
  auto sincos = [](double x, int which) {
    double s = 0, c = 0;
    k::SINCOS(x, s, c);
    return static_cast<long double>(which ? c : s);
  };
  // Reads as the double 0x1.921fb54442d18p+0, the argument named in the call texts. It lies about
  // 6.1e-17 below the true pi/2, so the exact cosine is about 6.1e-17 and the exact tangent about
  // 1.6e16, not 0 and infinity. These rows thus show how well an argument next to pi/2 is reduced.
  const double half_pi = 1.5707963267948966;
  // clang-format off
  return {
      {"LN(1)", "0", [] { return k::LN(1); }, [] { return oracle::Ln(1); }},
      {"LOG(1)", "0", [] { return k::LOG(1); }, [] { return oracle::Log10(1); }},
      {"LN(+0)", "-infinity", [] { return k::LN(0.0); }, [] { return oracle::Ln(0.0); }},
      {"LOG(+0)", "-infinity", [] { return k::LOG(0.0); }, [] { return oracle::Log10(0.0); }},
      {"LN(-1)", "NaN", [] { return k::LN(-1); }, [] { return oracle::Ln(-1); }},
      {"Two2TheX(0)", "1", [] { return k::Two2TheX(0); }, [] { return oracle::Exp2(0); }},
      {"EXP(0)", "1", [] { return k::EXP(0); }, [] { return oracle::Exp(0); }},
      {"Ten2TheX(0)", "1", [] { return k::Ten2TheX(0); }, [] { return oracle::Exp10(0); }},
      {"Two2TheX(10)", "1024", [] { return k::Two2TheX(10); }, [] { return oracle::Exp2(10); }},
      {"Two2TheX(-1074)", "2^-1074", [] { return k::Two2TheX(-1074); }, [] { return oracle::Exp2(-1074); }},
      {"Two2TheX(-0.5)", "0.7071067811865476 as a double", [] { return k::Two2TheX(-0.5); }, [] { return oracle::Exp2(-0.5); }},
      {"EXP(1e6)", "+infinity (overflow)", [] { return k::EXP(1e6); }, [] { return oracle::Exp(1e6); }},
      {"EXP(+inf)", "NaN (IEEE 754: +infinity)", [=] { return k::EXP(inf); }, [=] { return oracle::Exp(inf); }},
      {"EXP(-inf)", "NaN (IEEE 754: +0)", [=] { return k::EXP(-inf); }, [=] { return oracle::Exp(-inf); }},
      {"Two2TheX(+inf)", "NaN (IEEE 754: +infinity)", [=] { return k::Two2TheX(inf); }, [=] { return oracle::Exp2(inf); }},
      {"Two2TheX(-inf)", "NaN (IEEE 754: +0)", [=] { return k::Two2TheX(-inf); }, [=] { return oracle::Exp2(-inf); }},
      {"Ten2TheX(+inf)", "NaN (IEEE 754: +infinity)", [=] { return k::Ten2TheX(inf); }, [=] { return oracle::Exp10(inf); }},
      {"Ten2TheX(-inf)", "NaN (IEEE 754: +0)", [=] { return k::Ten2TheX(-inf); }, [=] { return oracle::Exp10(-inf); }},
      {"LN(+inf)", "+infinity", [=] { return k::LN(inf); }, [=] { return oracle::Ln(inf); }},
      {"LN(-0)", "-infinity", [=] { return k::LN(nz); }, [=] { return oracle::Ln(nz); }},
      {"LN(NaN)", "NaN", [=] { return k::LN(nan); }, [=] { return oracle::Ln(nan); }},
      {"Expo(2.5, 0)", "1", [] { return k::Expo(2.5, 0); }, [] { return oracle::Pow(2.5, 0); }},
      {"Expo(0, 2)", "0", [] { return k::Expo(0, 2); }, [] { return oracle::Pow(0, 2); }},
      {"Expo(0, -2)", "0 (a zero base gives 0 for every non-zero exponent)", [] { return k::Expo(0, -2); }, [] { return oracle::Pow(0, -2); }},
      {"Expo(0, 0)", "1", [] { return k::Expo(0, 0); }, [] { return oracle::Pow(0, 0); }},
      {"Expo(-2, 2)", "NaN (negative base)", [] { return k::Expo(-2, 2); }, [] { return Value(NAN); }},
      {"SIN(+0)", "+0", [] { return k::SIN(0.0); }, [] { return oracle::Sin(0.0); }},
      {"SIN(-0)", "-0 (80387), +0 (80287)", [=] { return k::SIN(nz); }, [=] { return oracle::Sin(nz); }},
      {"COS(+0)", "1", [] { return k::COS(0.0); }, [] { return oracle::Cos(0.0); }},
      {"COS(-0)", "1", [=] { return k::COS(nz); }, [=] { return oracle::Cos(nz); }},
      {"TAN(+0)", "+0", [] { return k::TAN(0.0); }, [] { return oracle::Tan(0.0); }},
      {"TAN(-0)", "-0 (80387), +0 (80287)", [=] { return k::TAN(nz); }, [=] { return oracle::Tan(nz); }},
      {"SINCOS(-0) sine", "-0 (80387), +0 (80287)", [=] { return sincos(nz, 0); }, [=] { return oracle::Sin(nz); }, false},
      {"SINCOS(-0) cosine", "1", [=] { return sincos(nz, 1); }, [=] { return oracle::Cos(nz); }, false},
      {"SIN(0x1.921fb54442d18p+0)", "cos of a tiny theta (the double nearest pi/2)", [=] { return k::SIN(half_pi); }, [=] { return oracle::Sin(half_pi); }},
      {"COS(0x1.921fb54442d18p+0)", "sin of a tiny theta", [=] { return k::COS(half_pi); }, [=] { return oracle::Cos(half_pi); }},
      {"TAN(0x1.921fb54442d18p+0)", "1/tan of a tiny theta", [=] { return k::TAN(half_pi); }, [=] { return oracle::Tan(half_pi); }},
      {"SIN(0x1p+63)", "x itself on the 80387 (not reduced)", [] { return k::SIN(0x1p63); }, [] { return oracle::Sin(0x1p63); }},
      {"TAN(0x1p+63)", "NaN on the 80387 (not reduced)", [] { return k::TAN(0x1p63); }, [] { return oracle::Tan(0x1p63); }},
      {"ARCTAN(+0)", "+0", [] { return k::ARCTAN(0.0); }, [] { return oracle::Atan(0.0); }},
      {"ARCTAN(-0)", "-0", [=] { return k::ARCTAN(nz); }, [=] { return oracle::Atan(nz); }},
      {"ARCTAN(1)", "pi/4", [] { return k::ARCTAN(1); }, [] { return oracle::Atan(1); }},
      {"ARCTAN(-1)", "-pi/4", [] { return k::ARCTAN(-1); }, [] { return oracle::Atan(-1); }},
      {"ARCTAN(+inf)", "pi/2", [=] { return k::ARCTAN(inf); }, [=] { return oracle::Atan(inf); }},
      {"ArcTangent(1, 0)", "0", [] { return k::ArcTangent(1, 0); }, [] { return oracle::Angle(1, 0); }},
      {"ArcTangent(-1, 0)", "pi", [] { return k::ArcTangent(-1, 0); }, [] { return oracle::Angle(-1, 0); }},
      {"ArcTangent(0, 1)", "pi/2 (the stored double)", [] { return k::ArcTangent(0, 1); }, [] { return oracle::Angle(0, 1); }},
      {"ArcTangent(0, -1)", "3pi/2 (the stored double)", [] { return k::ArcTangent(0, -1); }, [] { return oracle::Angle(0, -1); }},
      {"ArcTangent(+0, +0)", "0", [] { return k::ArcTangent(0.0, 0.0); }, [] { return oracle::Angle(0.0, 0.0); }},
      {"ArcTangent(1, -0)", "-0 (80387), the stored 2pi (80287)", [=] { return k::ArcTangent(1, nz); }, [=] { return oracle::Angle(1, nz); }},
      {"ArcTangent(-0, +0)", "pi (80387), 0 (80287)", [=] { return k::ArcTangent(nz, 0.0); }, [=] { return oracle::Angle(nz, 0.0); }},
      {"ArcTangent(-0, -0)", "pi (80387), 0 (80287)", [=] { return k::ArcTangent(nz, nz); }, [=] { return oracle::Angle(nz, nz); }},
      {"ArcTangent(+0, -0)", "-0 (80387), 0 (80287)", [=] { return k::ArcTangent(0.0, nz); }, [=] { return oracle::Angle(0.0, nz); }},
      {"ArcTangent(-1, -0)", "pi", [=] { return k::ArcTangent(-1, nz); }, [=] { return oracle::Angle(-1, nz); }},
      {"ARCSIN(1)", "the stored pi/2", [] { return k::ARCSIN(1); }, [] { return oracle::Asin(1); }},
      {"ARCSIN(-1)", "minus the stored pi/2", [] { return k::ARCSIN(-1); }, [] { return oracle::Asin(-1); }},
      {"ARCSIN(+0)", "+0", [] { return k::ARCSIN(0.0); }, [] { return oracle::Asin(0.0); }},
      {"ARCSIN(-0)", "-0", [=] { return k::ARCSIN(nz); }, [=] { return oracle::Asin(nz); }},
      {"ARCSIN(2)", "NaN", [] { return k::ARCSIN(2); }, [] { return oracle::Asin(2); }},
      {"ARCCOS(+0)", "the stored pi/2", [] { return k::ARCCOS(0.0); }, [] { return oracle::Acos(0.0); }},
      {"ARCCOS(-0)", "the stored pi/2", [=] { return k::ARCCOS(nz); }, [=] { return oracle::Acos(nz); }},
      {"ARCCOS(1)", "0", [] { return k::ARCCOS(1); }, [] { return oracle::Acos(1); }},
      {"ARCCOS(-1)", "pi (80287: the stored pi minus 0)", [] { return k::ARCCOS(-1); }, [] { return oracle::Acos(-1); }},
      {"CEIL(2.1)", "3", [] { return k::CEIL(2.1); }, [] { return Value(3); }},
      {"CEIL(-0.5)", "-0", [] { return k::CEIL(-0.5); }, [] { return Value(-0.0L); }},
      {"FLOOR(-2.1)", "-3", [] { return k::FLOOR(-2.1); }, [] { return Value(-3); }},
      {"FLOOR(0.5)", "+0", [] { return k::FLOOR(0.5); }, [] { return Value(0); }},
      {"FMOD(-7, 3)", "-1", [] { return k::FMOD(-7, 3); }, [] { return oracle::Fmod(-7, 3); }},
      {"FMOD(1.5, 2)", "1.5", [] { return k::FMOD(1.5, 2); }, [] { return oracle::Fmod(1.5, 2); }},
      {"FREXP(0) significand", "0, with e = 0", [=] { return frexp_m(0); }, [] { return Value(0); }},
      {"FREXP(-3) significand", "-0.75, with e = 2", [=] { return frexp_m(-3); }, [] { return Value(-0.75L); }},
      {"FREXP(-0) significand", "+0 (the sign is lost), with e = 0", [=] { return frexp_m(nz); }, [] { return Value(-0.0L); }},
      {"FREXP(+inf) exponent", "e = -32768 (the significand is +infinity)", [=] { return frexp_e(inf); }, [] { return Value(-32768); }},
      {"FREXP(-inf) exponent", "e = -32768 (the significand is -infinity)", [=] { return frexp_e(-inf); }, [] { return Value(-32768); }},
      {"FREXP(NaN) significand", "0 (the zero test finds an unordered operand equal to zero)", [=] { return frexp_m(nan); }, [] { return Value(NAN); }},
      {"HYPOT(1e300, 1e300)", "about 1.41421356e300 (no overflow)", [] { return k::HYPOT(1e300, 1e300); }, [] { return oracle::Hypot(1e300, 1e300); }},
      {"HYPOT(0, -2)", "2", [] { return k::HYPOT(0, -2); }, [] { return oracle::Hypot(0, -2); }},
      {"HYPOT(+inf, 1)", "+infinity", [=] { return k::HYPOT(inf, 1); }, [=] { return oracle::Hypot(inf, 1); }},
      {"HYPOT(+inf, NaN)", "NaN (IEEE 754's hypot gives +infinity)", [=] { return k::HYPOT(inf, nan); }, [=] { return oracle::Hypot(inf, nan); }},
      {"HYPOT(NaN, -inf)", "NaN (IEEE 754's hypot gives +infinity)", [=] { return k::HYPOT(nan, -inf); }, [=] { return oracle::Hypot(nan, -inf); }},
      {"HYPOT(NaN, 1)", "NaN", [=] { return k::HYPOT(nan, 1); }, [=] { return oracle::Hypot(nan, 1); }},
      {"FMOD(2^64, 1.5)", "2^32: one FPREM is complete only below an exponent difference of 64; here it is 64 (x/y = 2^63.4) and the partial remainder stays", [] { return k::FMOD(0x1p64, 1.5); }, [] { return oracle::Fmod(0x1p64, 1.5); }},
      {"FMOD(2^63, 1.5)", "0.5 (exponent difference 63: exact)", [] { return k::FMOD(0x1p63, 1.5); }, [] { return oracle::Fmod(0x1p63, 1.5); }},
      {"FMOD(1, 0)", "NaN", [] { return k::FMOD(1, 0); }, [] { return oracle::Fmod(1, 0); }},
      {"FMOD(+inf, 1)", "NaN", [=] { return k::FMOD(inf, 1); }, [=] { return oracle::Fmod(inf, 1); }},
      {"FMOD(1, +inf)", "1", [=] { return k::FMOD(1, inf); }, [=] { return oracle::Fmod(1, inf); }},
      {"FMOD(-0, 1)", "-0", [=] { return k::FMOD(nz, 1); }, [=] { return oracle::Fmod(nz, 1); }},
      {"LDEXP(+inf, -5)", "+infinity", [=] { return k::LDEXP(inf, -5); }, [] { return Value(INFINITY); }},
      {"LDEXP(NaN, 3)", "NaN", [=] { return k::LDEXP(nan, 3); }, [] { return Value(NAN); }},
      {"LDEXP(-0, 100)", "-0", [=] { return k::LDEXP(nz, 100); }, [] { return Value(-0.0L); }},
      {"Expo(2, +inf)", "NaN (IEEE 754: +infinity)", [=] { return k::Expo(2, inf); }, [=] { return oracle::Pow(2, inf); }},
      {"Expo(+inf, 2)", "NaN (IEEE 754: +infinity)", [=] { return k::Expo(inf, 2); }, [=] { return oracle::Pow(inf, 2); }},
      {"Expo(NaN, 0)", "1", [=] { return k::Expo(nan, 0); }, [] { return Value(1); }},
      {"ArcTangent(+inf, 1)", "0", [=] { return k::ArcTangent(inf, 1); }, [=] { return oracle::Angle(inf, 1); }},
      {"ArcTangent(1, +inf)", "pi/2", [=] { return k::ArcTangent(1, inf); }, [=] { return oracle::Angle(1, inf); }},
      {"ArcTangent(NaN, 1)", "NaN", [=] { return k::ArcTangent(nan, 1); }, [=] { return oracle::Angle(nan, 1); }},
      {"POLY(NaN, 1, {1, 1})", "NaN", [=] { const double c[] = {1, 1}; return k::POLY(nan, 1, c); }, [] { return Value(NAN); }},
      {"POLY(+inf, 2, {1, 0, -1})", "-infinity", [=] { const double c[] = {1, 0, -1}; return k::POLY(inf, 2, c); }, [] { return Value(-INFINITY); }},
      {"LDEXP(1, 16383)", "2^16383, the largest power of two in the extended format", [] { return k::LDEXP(1, 16383); }, [] { return Value(0x1p16383L); }},
      {"LDEXP(1, 16384)", "+infinity (overflow)", [] { return k::LDEXP(1, 16384); }, [] { return Value(INFINITY); }},
      {"LDEXP(1, -16382)", "2^-16382, the least normal extended", [] { return k::LDEXP(1, -16382); }, [] { return Value(0x1p-16382L); }},
      {"LDEXP(1, -16445)", "2^-16445, the least denormal extended", [] { return k::LDEXP(1, -16445); }, [] { return Value(0x1p-16445L); }},
      {"LDEXP(1, -16446)", "0 (underflow), or the denormal it rounds to", [] { return k::LDEXP(1, -16446); }, [] {
         // The exact value 2^-16446 cannot be given as a literal: it lies halfway between 0 and
         // the least denormal 2^-16445, and would round to 0. So the row starts from the least
         // denormal and halves it in MPFR, whose exponent range is far wider.
         Exact half(0x1p-16445L);
         // Dividing by a power of two changes only the exponent, so the result is exact and the
         // rounding mode has no effect.
         mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
         return half;
       }},
      {"LDEXP(1, -32768)", "0", [] { return k::LDEXP(1, -32768); }, [] { return Value(0); }},
      {"MODF(-2.0) fraction", "+0 (integer part -2)", [=] { return modf_f(-2.0); }, [] { return Value(0); }},
      {"MODF(-0.25) integer part", "-0", [=] { return modf_i(-0.25); }, [] { return Value(-0.0L); }},
      {"POLY(2, 2, {1, 0, 3})", "13", [] { const double c[] = {1, 0, 3}; return k::POLY(2, 2, c); }, [] { return Value(13); }},
      {"SINH(0)", "0", [] { return k::SINH(0); }, [] { return oracle::Sinh(0); }},
      {"SINH(+inf)", "NaN (IEEE 754: +infinity)", [=] { return k::SINH(inf); }, [=] { return oracle::Sinh(inf); }},
      {"COSH(-inf)", "NaN (IEEE 754: +infinity)", [=] { return k::COSH(-inf); }, [=] { return oracle::Cosh(-inf); }},
      {"TANH(+inf)", "NaN (IEEE 754: 1)", [=] { return k::TANH(inf); }, [=] { return oracle::Tanh(inf); }},
      {"SIN(+inf)", "NaN", [=] { return k::SIN(inf); }, [=] { return oracle::Sin(inf); }},
      {"ARCTAN(-inf)", "-pi/2", [=] { return k::ARCTAN(-inf); }, [=] { return oracle::Atan(-inf); }},
      {"COSH(0)", "1", [] { return k::COSH(0); }, [] { return oracle::Cosh(0); }},
      {"TANH(0)", "0", [] { return k::TANH(0); }, [] { return oracle::Tanh(0); }},
      {"ASINH(0)", "0", [] { return k::ASINH(0); }, [] { return oracle::Asinh(0); }},
      {"ACOSH(1)", "0", [] { return k::ACOSH(1); }, [] { return oracle::Acosh(1); }},
      {"ATANH(0)", "0", [] { return k::ATANH(0); }, [] { return oracle::Atanh(0); }},
      {"ATANH(1)", "+infinity (division by zero)", [] { return k::ATANH(1); }, [] { return oracle::Atanh(1); }},
      {"ATANH(-1)", "-infinity (logarithm of zero)", [] { return k::ATANH(-1); }, [] { return oracle::Atanh(-1); }},
      {"ATANH(2)", "NaN", [] { return k::ATANH(2); }, [] { return oracle::Atanh(2); }},
      {"ASINH(-0x1p+33)", "-infinity (x^2 + 1 rounds to x^2)", [] { return k::ASINH(-0x1p33); }, [] { return oracle::Asinh(-0x1p33); }},
  };
  // clang-format on
}

// Text of one result: the double a caller would store, then the unrounded value in hexadecimal if
// the two differ. A result such as LDEXP(1, -16382) is far below the range of a double, so it
// shows as +0 followed by its extended value.
std::string Shown(long double v) {
  char buf[64];
  const double d = static_cast<double>(v);
  // Zeros are written apart because %g prints a positive zero without a sign, and the table has to
  // tell +0 from -0. For the rest, 17 significant digits are enough to identify a double.
  if (d == 0) std::snprintf(buf, sizeof buf, "%s0", std::signbit(d) ? "-" : "+");
  else std::snprintf(buf, sizeof buf, "%.17g", d);
  // Copied out before the buffer is used again for the extended part.
  std::string s = buf;
  // Where the unrounded result is not the double stored, show it too.
  if (!std::isnan(v) && static_cast<long double>(d) != v) {
    // Reached only for a value that rounding to double changed. NaN is excluded by the test above,
    // since it compares unequal even to itself and would get this suffix each time; an infinity
    // equals its double and gets none.
    std::snprintf(buf, sizeof buf, " (extended %La)", v);
    s += buf;
  }
  return s;
}

}  // namespace

// Returns one result for each row, in the order of the table. The path setting is global to the
// library, so no other thread should be calling the library while this loop switches it.
std::vector<PointResult> EvaluatePoints() {
  std::vector<PointResult> out;
  kestral::PathScope path_scope;
  for (const Point& p : Points()) {
    PointResult r;
    r.call = p.call;
    r.specified = p.specified;
    r.has_extended = p.extended;
    // Computed once, outside the loop over the paths, so that both columns are measured against
    // the same value.
    const Exact exact = p.exact();
    // Index 0 is the 80387 path and index 1 the 80287 one; WritePoints prints them in this order
    // under fixed headings, so the two must stay in step.
    for (int path = 0; path < 2; ++path) {
      // Has to come before run, which takes whatever path is set at that moment.
      path_scope.Set(path == 0 ? 3 : 2);
      const long double v = p.run();
      r.value[path] = Shown(v);
      // The cast does the rounding that storing the result in a double would do, so this is the
      // error the caller sees; the next line measures the same result before that rounding.
      r.ulp[path] = oracle::UlpErrorDouble(static_cast<double>(v), exact);
      // Filled in for the SINCOS rows as well, where it means nothing; has_extended tells
      // WritePoints to print a dash instead.
      r.ulp_ext[path] = oracle::UlpErrorExtended(v, exact);
    }
    out.push_back(r);
  }
  return out;
}

// Each row has two text cells and then three for each path, 2 + 2 * 3 = 8, which must match the
// eight columns of the heading. The texts are written as they are, so a vertical bar inside one
// would split its cell.
void WritePoints(std::FILE* out, const std::vector<PointResult>& points) {
  std::fprintf(out,
               "| call | specified result | 80387 | ulp | ulp (ext) | 80287 | ulp | ulp (ext) |\n"
               "|---|---|---|---|---|---|---|---|\n");
  for (const PointResult& p : points) {
    std::fprintf(out, "| %s | %s |", p.call.c_str(), p.specified.c_str());
    // The strings from FormatUlps are temporaries that last until the whole fprintf call is done,
    // so their c_str pointers stay valid while it prints; keeping such a pointer for a later
    // statement would not work.
    for (int path = 0; path < 2; ++path)
      std::fprintf(out, " %s | %s | %s |", p.value[path].c_str(), FormatUlps(p.ulp[path]).c_str(),
                   p.has_extended ? FormatUlps(p.ulp_ext[path]).c_str() : "-");
    std::fprintf(out, "\n");
  }
}

}  // namespace accuracy
