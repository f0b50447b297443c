#include "accuracy/rows.h"

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kestral/kestral.h"
#include "platform/elementary.h"
#include "probe/x87.h"
#include "reference/reference.h"

namespace accuracy {
namespace {

using Exacts = std::array<oracle::Exact, 2>;

// Argument rules of the benchmark's rows: the draw times the scale plus the
// offset, in extended precision, rounded to double when stored.
double Scale(Lcg& r, long double scale, long double offset) { return static_cast<double>(r.Next() * scale + offset); }

// SINCOS hands back doubles only. The extended values it rounds to them are
// known, though: on the 80387 path it is one FSINCOS of x under the
// library's control word (round to nearest, 64 bits), on the compatible
// path the kernels of SIN and COS (TrigTest.SinCosStoresTheSingleFunctionValues).
// They are scored as its extended results, so that its doubles get the
// allowance of every function that rounds an extended value; where a
// stored double is not its extended value rounded (none was found), the
// double itself stands in.
void SinCosOutputs(double x, Outputs& o) {
  double s = 0, c = 0;
  kestral::SINCOS(x, s, c);
  long double es = 0, ec = 0;
  if (kestral::CoprocessorType == 3) {
    const probe::Execution r = probe::Fsincos({probe::DoubleBits(x), probe::Bits80{}}, probe::kNearestCW);
    ec = probe::FromBits(r.out[0]);
    es = probe::FromBits(r.out[1]);
  } else {
    es = kestral::SIN(x);
    ec = kestral::COS(x);
  }
  auto same = [](long double v, double d) {
    const double r = static_cast<double>(v);
    return std::memcmp(&r, &d, sizeof d) == 0;
  };
  o.v[0] = same(es, s) ? es : s;
  o.v[1] = same(ec, c) ? ec : c;
}

void RuleMillion(Lcg& r, Args& a) { a.x = Scale(r, 1000000.0L, 0); }
void RuleHundred(Lcg& r, Args& a) { a.x = Scale(r, 200.0L, -100.0L); }
void RuleTen(Lcg& r, Args& a) { a.x = Scale(r, 20.0L, -10.0L); }
void RuleAngle(Lcg& r, Args& a) { a.x = Scale(r, 2000000.0L, -1000000.0L); }
void RuleUnit(Lcg& r, Args& a) { a.x = Scale(r, 2.0L, -1.0L); }
void RuleAcosh(Lcg& r, Args& a) { a.x = Scale(r, 19.0L, 1.0L); }
void RuleBare(Lcg& r, Args& a) { a.x = static_cast<double>(r.Next()); }
void RuleExpo(Lcg& r, Args& a) {
  a.x = Scale(r, 10.0L, 0);
  a.y = Scale(r, 20.0L, -10.0L);
}
void RuleHundredPair(Lcg& r, Args& a) {
  a.x = Scale(r, 200.0L, -100.0L);
  a.y = Scale(r, 200.0L, -100.0L);
}
// Row 20: the exponent is trunc(R * 200 - 100), its low 16 bits.
void RuleLdexp(Lcg& r, Args& a) {
  a.x = Scale(r, 200.0L, -100.0L);
  a.e = static_cast<std::int16_t>(static_cast<std::int32_t>(r.Next() * 200.0L + -100.0L));
}
// Row 22: two draws per coefficient, Coef[k] = R * 0.2 + R * 2k, then x.
void RulePoly(Lcg& r, Args& a) {
  for (int k = 0; k <= kPolyDegree; ++k) {
    long double lo = r.Next() * 0.2L;
    long double hi = r.Next() * static_cast<long double>(2 * k);
    a.c[k] = static_cast<double>(lo + hi);
  }
  a.x = Scale(r, 200.0L, -100.0L);
}

// Hard regions.

double RandomSign(Lcg& r, double v) { return r.Next() < 0.5L ? -v : v; }

// The double nearest k*pi/2, for k up to 2^30, moved by up to three ulps
// either way. The x87's pi has a 64-bit significand (66 bits counting the
// zeros it happens to end in), so the reduction's error grows with k and
// the relative error of a result near a zero of the function grows without
// bound.
void NearHalfPiMultiple(Lcg& r, Args& a) {
  double k = std::floor(std::exp2(static_cast<double>(r.Next() * 30.0L)));
  mpfr_t v;
  mpfr_init2(v, oracle::kPrecision);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_mul_d(v, v, k, MPFR_RNDN);
  mpfr_div_2ui(v, v, 1, MPFR_RNDN);
  double x = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  int steps = static_cast<int>(r.Next() * 7.0L) - 3;
  for (; steps > 0; --steps) x = std::nextafter(x, INFINITY);
  for (; steps < 0; ++steps) x = std::nextafter(x, -INFINITY);
  a.x = RandomSign(r, x);
}

// |x| from 2^20 to 2^62, log-uniform: beyond the benchmark's range but
// inside the 80387's reduction domain (|x| < 2^63).
void LargeAngle(Lcg& r, Args& a) {
  long double e = 20.0L + r.Next() * 42.0L;
  long double m = 1.0L + r.Next();
  a.x = RandomSign(r, static_cast<double>(std::ldexp(m, static_cast<int>(e))));
}

// 1 - 2^-k for k from 1 to 53, either sign: 1 - x^2 and 1 + x cancel.
void NearUnit(Lcg& r, Args& a) {
  long double d = std::exp2(-(1.0L + r.Next() * 52.0L));
  a.x = RandomSign(r, static_cast<double>(1.0L - d));
}

// 1 + 2^-k for k from 0 to 52: x^2 - 1 cancels.
void NearOneAbove(Lcg& r, Args& a) { a.x = static_cast<double>(1.0L + std::exp2(-(r.Next() * 52.0L))); }

// |x| from 2^-60 to 2^-1, log-uniform, either sign.
void Small(Lcg& r, Args& a) { a.x = RandomSign(r, static_cast<double>(std::exp2(-(1.0L + r.Next() * 59.0L)))); }

// x from -1 to -2^40, log-uniform: x + sqrt(x^2 + 1) cancels, and is
// exactly 0 once x^2 + 1 rounds to x^2.
void NegativeWide(Lcg& r, Args& a) { a.x = -static_cast<double>(std::exp2(r.Next() * 40.0L)); }

// FMOD with x/y from 2^50 to 2^90: from 2^64 on, the exponents differ by 64
// or more and the single FPREM leaves a partial remainder.
void WideQuotient(Lcg& r, Args& a) {
  a.y = RandomSign(r, static_cast<double>(1.0L + r.Next()));
  long double e = 50.0L + r.Next() * 40.0L;
  a.x = RandomSign(r, static_cast<double>(std::ldexp(1.0L + r.Next(), static_cast<int>(e))));
}

// Region names appear in a Markdown table: no vertical bars.
const Region kNearHalfPi{"near k*pi/2", NearHalfPiMultiple};
const Region kLargeAngle{"large: 2^20..2^62", LargeAngle};
const Region kNearUnit{"near +-1", NearUnit};
const Region kNearOne{"near 1", NearOneAbove};
const Region kSmall{"small: 2^-60..2^-1", Small};
const Region kNegative{"negative: -1..-2^40", NegativeWide};
const Region kWideQuotient{"x/y 2^50..2^90", WideQuotient};

// Exact values.

template <oracle::Exact (*F)(double)>
void Exact1(const Args& a, Exacts& out) {
  out[0] = F(a.x);
}

void ExactPow(const Args& a, Exacts& out) { out[0] = oracle::Pow(a.x, a.y); }
void ExactAngle(const Args& a, Exacts& out) { out[0] = oracle::Angle(a.x, a.y); }
void ExactHypot(const Args& a, Exacts& out) { out[0] = oracle::Hypot(a.x, a.y); }
void ExactFmod(const Args& a, Exacts& out) { out[0] = oracle::Fmod(a.x, a.y); }
void ExactSinCos(const Args& a, Exacts& out) {
  out[0] = oracle::Sin(a.x);
  out[1] = oracle::Cos(a.x);
}
void ExactCeil(const Args& a, Exacts& out) { out[0] = oracle::Exact(std::ceil(a.x)); }
void ExactFloor(const Args& a, Exacts& out) { out[0] = oracle::Exact(std::floor(a.x)); }
void ExactLdexp(const Args& a, Exacts& out) { out[0] = oracle::Exact(std::ldexp(static_cast<long double>(a.x), a.e)); }
// Fraction and integer part toward zero; both are exact doubles.
void ExactModf(const Args& a, Exacts& out) {
  double ip = std::trunc(a.x);
  out[0] = oracle::Exact(a.x - ip);
  out[1] = oracle::Exact(ip);
}
// The significand in [0.5, 1) of the exact decomposition.
void ExactFrexp(const Args& a, Exacts& out) {
  int e0 = 0;
  out[0] = oracle::Exact(std::frexp(a.x, &e0));
}
// Horner's rule at 512 bits: every product of the seven doubles and x is
// exact at that width, so only the final rounding to 256 bits remains.
void ExactPoly(const Args& a, Exacts& out) {
  mpfr_t s;
  mpfr_init2(s, 512);
  mpfr_set_zero(s, 1);
  for (int k = kPolyDegree; k >= 0; --k) {
    mpfr_mul_d(s, s, a.x, MPFR_RNDN);
    mpfr_add_d(s, s, a.c[k], MPFR_RNDN);
  }
  mpfr_set(out[0].get(), s, MPFR_RNDN);
  mpfr_clear(s);
}

// FREXP: compare m * 2^(e - e0) with the exact significand, so that a
// significand and exponent that still multiply out to x score by their
// value; an exponent other than e0 is counted apart.
bool NormaliseFrexp(const Args& a, Outputs& o) {
  int e0 = 0;
  std::frexp(a.x, &e0);
  o.v[0] = std::ldexp(o.v[0], o.e - e0);
  return o.e != e0;
}

// Implementations.

using kestral::CoprocessorType;

// clang-format off
#define ACC_LIB(NAME, EXPR) Impl{NAME, ImplKind::kLibrary, +[](const Args& a, Outputs& o) { EXPR; }}
#define ACC_REF(NAME, EXPR) Impl{NAME, ImplKind::kReference, +[](const Args& a, Outputs& o) { EXPR; }}
#define ACC_RT(NAME, EXPR) Impl{NAME, ImplKind::kRuntime, +[](const Args& a, Outputs& o) { EXPR; }}
// clang-format on

std::vector<Row> MakeRows() {
  namespace k = kestral;
  namespace r = reference;
  namespace p = platform;
  using A = ArgKind;
  const std::array<const char*, 2> one{"", ""};
  const std::array<bool, 2> ext{true, false};
  const Region row_million{"row", RuleMillion}, row_hundred{"row", RuleHundred}, row_ten{"row", RuleTen},
      row_angle{"row", RuleAngle}, row_unit{"row", RuleUnit}, row_acosh{"row", RuleAcosh}, row_bare{"row", RuleBare},
      row_expo{"row", RuleExpo}, row_pair{"row", RuleHundredPair}, row_ldexp{"row", RuleLdexp},
      row_poly{"row", RulePoly};
  const std::vector<Region> trig{row_angle, kNearHalfPi, kLargeAngle};

  // clang-format off
  return {
      {1, "LN", A::kX, 1, one, ext, Exact1<oracle::Ln>, nullptr, {row_million},
       {ACC_LIB("LN", o.v[0] = k::LN(a.x)), ACC_RT("ln", o.v[0] = p::Ln(a.x))}},
      {2, "LOG", A::kX, 1, one, ext, Exact1<oracle::Log10>, nullptr, {row_million},
       {ACC_LIB("LOG", o.v[0] = k::LOG(a.x)), ACC_REF("SysLog", o.v[0] = r::SysLog(a.x))}},
      {3, "Two2TheX", A::kX, 1, one, ext, Exact1<oracle::Exp2>, nullptr, {row_hundred},
       {ACC_LIB("Two2TheX", o.v[0] = k::Two2TheX(a.x)), ACC_REF("SysTwo2TheX", o.v[0] = r::SysTwo2TheX(a.x))}},
      {4, "EXP", A::kX, 1, one, ext, Exact1<oracle::Exp>, nullptr, {row_hundred},
       {ACC_LIB("EXP", o.v[0] = k::EXP(a.x)), ACC_RT("exp", o.v[0] = p::Exp(a.x))}},
      {5, "Ten2TheX", A::kX, 1, one, ext, Exact1<oracle::Exp10>, nullptr, {row_ten},
       {ACC_LIB("Ten2TheX", o.v[0] = k::Ten2TheX(a.x)), ACC_REF("SysTen2TheX", o.v[0] = r::SysTen2TheX(a.x))}},
      {6, "Expo", A::kXY, 1, one, ext, ExactPow, nullptr, {row_expo},
       {ACC_LIB("Expo", o.v[0] = k::Expo(a.x, a.y)), ACC_REF("SysPower", o.v[0] = r::SysPower(a.x, a.y))}},
      {7, "TAN", A::kX, 1, one, ext, Exact1<oracle::Tan>, nullptr, trig,
       {ACC_LIB("TAN", o.v[0] = k::TAN(a.x)), ACC_REF("SysTan", o.v[0] = r::SysTan(a.x))}},
      {8, "SIN", A::kX, 1, one, ext, Exact1<oracle::Sin>, nullptr, trig,
       {ACC_LIB("SIN", o.v[0] = k::SIN(a.x)), ACC_RT("sin", o.v[0] = p::Sin(a.x))}},
      {9, "COS", A::kX, 1, one, ext, Exact1<oracle::Cos>, nullptr, trig,
       {ACC_LIB("COS", o.v[0] = k::COS(a.x)), ACC_RT("cos", o.v[0] = p::Cos(a.x))}},
      {10, "SINCOS", A::kX, 2, {"sin", "cos"}, {true, true}, ExactSinCos, nullptr, trig,
       {ACC_LIB("SINCOS", SinCosOutputs(a.x, o)),
        ACC_REF("SysSinCos",
                double s = 0; double c = 0; r::SysSinCos(a.x, s, c); o.v[0] = s; o.v[1] = c)}},
      {11, "ARCTAN", A::kX, 1, one, ext, Exact1<oracle::Atan>, nullptr, {row_hundred},
       {ACC_LIB("ARCTAN", o.v[0] = k::ARCTAN(a.x)), ACC_RT("arctan", o.v[0] = p::ArcTan(a.x))}},
      {12, "ArcTangent", A::kXY, 1, one, ext, ExactAngle, nullptr, {row_pair},
       {ACC_LIB("ArcTangent", o.v[0] = k::ArcTangent(a.x, a.y)),
        ACC_REF("SysArcTangent", o.v[0] = r::SysArcTangent(a.x, a.y))}},
      {13, "ARCSIN", A::kX, 1, one, ext, Exact1<oracle::Asin>, nullptr, {row_unit, kNearUnit},
       {ACC_LIB("ARCSIN", o.v[0] = k::ARCSIN(a.x)), ACC_REF("SysArcSin", o.v[0] = r::SysArcSin(a.x))}},
      {14, "ARCCOS", A::kX, 1, one, ext, Exact1<oracle::Acos>, nullptr, {row_unit, kNearUnit},
       {ACC_LIB("ARCCOS", o.v[0] = k::ARCCOS(a.x)), ACC_REF("SysArcCos", o.v[0] = r::SysArcCos(a.x))}},
      {15, "CEIL", A::kX, 1, one, ext, ExactCeil, nullptr, {row_hundred},
       {ACC_LIB("CEIL", o.v[0] = k::CEIL(a.x)), ACC_REF("SysCeil", o.v[0] = r::SysCeil(a.x))}},
      {16, "FLOOR", A::kX, 1, one, ext, ExactFloor, nullptr, {row_hundred},
       {ACC_LIB("FLOOR", o.v[0] = k::FLOOR(a.x)), ACC_REF("SysFloor", o.v[0] = r::SysFloor(a.x))}},
      {17, "FMOD", A::kXY, 1, one, ext, ExactFmod, nullptr, {row_pair, kWideQuotient},
       {ACC_LIB("FMOD", o.v[0] = k::FMOD(a.x, a.y)), ACC_REF("SysFmod", o.v[0] = r::SysFmod(a.x, a.y))}},
      {18, "FREXP", A::kX, 1, one, ext, ExactFrexp, NormaliseFrexp, {row_hundred},
       {ACC_LIB("FREXP", o.v[0] = k::FREXP(a.x, o.e)), ACC_REF("SysFrexp", o.v[0] = r::SysFrexp(a.x, o.e))}},
      {19, "HYPOT", A::kXY, 1, one, ext, ExactHypot, nullptr, {row_pair},
       {ACC_LIB("HYPOT", o.v[0] = k::HYPOT(a.x, a.y)), ACC_REF("SysHypot", o.v[0] = r::SysHypot(a.x, a.y))}},
      {20, "LDEXP", A::kXE, 1, one, ext, ExactLdexp, nullptr, {row_ldexp},
       {ACC_LIB("LDEXP", o.v[0] = k::LDEXP(a.x, a.e)), ACC_REF("SysLdexp", o.v[0] = r::SysLdexp(a.x, a.e))}},
      {21, "MODF", A::kX, 2, {"fraction", "integer part"}, ext, ExactModf, nullptr, {row_hundred},
       {ACC_LIB("MODF", double ip = 0; o.v[0] = k::MODF(a.x, ip); o.v[1] = ip),
        ACC_REF("SysModf", double ip = 0; o.v[0] = r::SysModf(a.x, ip); o.v[1] = ip)}},
      {22, "POLY", A::kPoly, 1, one, ext, ExactPoly, nullptr, {row_poly},
       {ACC_LIB("POLY", o.v[0] = k::POLY(a.x, kPolyDegree, a.c.data())),
        ACC_REF("SysPoly", o.v[0] = r::SysPoly(a.x, kPolyDegree, a.c.data()))}},
      {23, "COSH", A::kX, 1, one, ext, Exact1<oracle::Cosh>, nullptr, {row_ten},
       {ACC_LIB("COSH", o.v[0] = k::COSH(a.x)), ACC_REF("SysCosh", o.v[0] = r::SysCosh(a.x))}},
      {24, "SINH", A::kX, 1, one, ext, Exact1<oracle::Sinh>, nullptr, {row_ten, kSmall},
       {ACC_LIB("SINH", o.v[0] = k::SINH(a.x)), ACC_REF("SysSinh", o.v[0] = r::SysSinh(a.x))}},
      {25, "TANH", A::kX, 1, one, ext, Exact1<oracle::Tanh>, nullptr, {row_ten, kSmall},
       {ACC_LIB("TANH", o.v[0] = k::TANH(a.x)), ACC_REF("SysTanh", o.v[0] = r::SysTanh(a.x))}},
      {26, "ACOSH", A::kX, 1, one, ext, Exact1<oracle::Acosh>, nullptr, {row_acosh, kNearOne},
       {ACC_LIB("ACOSH", o.v[0] = k::ACOSH(a.x)), ACC_REF("SysAcosh", o.v[0] = r::SysAcosh(a.x))}},
      {27, "ASINH", A::kX, 1, one, ext, Exact1<oracle::Asinh>, nullptr, {row_ten, kNegative, kSmall},
       {ACC_LIB("ASINH", o.v[0] = k::ASINH(a.x)), ACC_REF("SysAsinh", o.v[0] = r::SysAsinh(a.x))}},
      {28, "ATANH", A::kX, 1, one, ext, Exact1<oracle::Atanh>, nullptr, {row_bare, kNearUnit, kSmall},
       {ACC_LIB("ATANH", o.v[0] = k::ATANH(a.x)), ACC_REF("SysAtanh", o.v[0] = r::SysAtanh(a.x))}},
  };
  // clang-format on
}

#undef ACC_LIB
#undef ACC_REF
#undef ACC_RT

}  // namespace

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = MakeRows();
  return rows;
}

std::string FormatArgs(ArgKind kind, const Args& a) {
  char buf[512];
  switch (kind) {
    case ArgKind::kX: std::snprintf(buf, sizeof buf, "%a", a.x); break;
    case ArgKind::kXY: std::snprintf(buf, sizeof buf, "x=%a y=%a", a.x, a.y); break;
    case ArgKind::kXE: std::snprintf(buf, sizeof buf, "x=%a e=%d", a.x, a.e); break;
    case ArgKind::kPoly: {
      int n = std::snprintf(buf, sizeof buf, "x=%a c=", a.x);
      for (int k = 0; k <= kPolyDegree && n < static_cast<int>(sizeof buf); ++k)
        n += std::snprintf(buf + n, sizeof buf - n, k ? ",%a" : "%a", a.c[k]);
      break;
    }
  }
  return buf;
}

}  // namespace accuracy
