#include "accuracy/rows.h"

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kestral/kestral.h"
#include "platform/elementary.h"
#include "probe/x87.h"
#include "reference/reference.h"

namespace accuracy {
namespace {

using Exacts = std::array<oracle::Exact, 2>;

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

// A row's argument rule, the catalogue's, in extended arithmetic.
template <const catalogue::Rule* Rule>
void RuleDraw(Lcg& r, Args& a) {
  a = catalogue::DrawRuleExtended(*Rule, r);
}

// A hard region, the catalogue's, drawn in its double arithmetic: the
// probe's argument sets sample the same distributions.
template <const catalogue::Region* G>
void RegionDraw(Lcg& r, Args& a) {
  a = catalogue::DrawRegion(*G, r);
}

// Row I's arguments as its call shape takes them.
template <std::size_t I>
constexpr ArgKind KindOf() {
  switch (catalogue::kRows[I].shape) {
    case catalogue::Shape::kXY: return ArgKind::kXY;
    case catalogue::Shape::kLdexp: return ArgKind::kXE;
    case catalogue::Shape::kPoly: return ArgKind::kPoly;
    default: return ArgKind::kX;  // one x, whatever the results
  }
}

// Row I's regions: its argument rule ("row"), then its hard regions.
template <std::size_t I>
std::vector<Region> RegionsOf() {
  constexpr const catalogue::Row& row = catalogue::kRows[I];
  std::vector<Region> regions{{"row", RuleDraw<row.rule>}};
  [&]<std::size_t... G>(std::index_sequence<G...>) {
    (regions.push_back(Region{row.hard[G]->name, RegionDraw<row.hard[G]>}), ...);
  }
  (std::make_index_sequence<row.HardCount()>{});
  return regions;
}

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
  const std::array<const char*, 2> one{"", ""};
  const std::array<bool, 2> ext{true, false};
  // clang-format off
  return {
      {1, catalogue::kRows[0].name, KindOf<0>(), 1, one, ext, Exact1<oracle::Ln>, nullptr, RegionsOf<0>(),
       {ACC_LIB("LN", o.v[0] = k::LN(a.x)), ACC_RT("ln", o.v[0] = p::Ln(a.x))}},
      {2, catalogue::kRows[1].name, KindOf<1>(), 1, one, ext, Exact1<oracle::Log10>, nullptr, RegionsOf<1>(),
       {ACC_LIB("LOG", o.v[0] = k::LOG(a.x)), ACC_REF("SysLog", o.v[0] = r::SysLog(a.x))}},
      {3, catalogue::kRows[2].name, KindOf<2>(), 1, one, ext, Exact1<oracle::Exp2>, nullptr, RegionsOf<2>(),
       {ACC_LIB("Two2TheX", o.v[0] = k::Two2TheX(a.x)), ACC_REF("SysTwo2TheX", o.v[0] = r::SysTwo2TheX(a.x))}},
      {4, catalogue::kRows[3].name, KindOf<3>(), 1, one, ext, Exact1<oracle::Exp>, nullptr, RegionsOf<3>(),
       {ACC_LIB("EXP", o.v[0] = k::EXP(a.x)), ACC_RT("exp", o.v[0] = p::Exp(a.x))}},
      {5, catalogue::kRows[4].name, KindOf<4>(), 1, one, ext, Exact1<oracle::Exp10>, nullptr, RegionsOf<4>(),
       {ACC_LIB("Ten2TheX", o.v[0] = k::Ten2TheX(a.x)), ACC_REF("SysTen2TheX", o.v[0] = r::SysTen2TheX(a.x))}},
      {6, catalogue::kRows[5].name, KindOf<5>(), 1, one, ext, ExactPow, nullptr, RegionsOf<5>(),
       {ACC_LIB("Expo", o.v[0] = k::Expo(a.x, a.y)), ACC_REF("SysPower", o.v[0] = r::SysPower(a.x, a.y))}},
      {7, catalogue::kRows[6].name, KindOf<6>(), 1, one, ext, Exact1<oracle::Tan>, nullptr, RegionsOf<6>(),
       {ACC_LIB("TAN", o.v[0] = k::TAN(a.x)), ACC_REF("SysTan", o.v[0] = r::SysTan(a.x))}},
      {8, catalogue::kRows[7].name, KindOf<7>(), 1, one, ext, Exact1<oracle::Sin>, nullptr, RegionsOf<7>(),
       {ACC_LIB("SIN", o.v[0] = k::SIN(a.x)), ACC_RT("sin", o.v[0] = p::Sin(a.x))}},
      {9, catalogue::kRows[8].name, KindOf<8>(), 1, one, ext, Exact1<oracle::Cos>, nullptr, RegionsOf<8>(),
       {ACC_LIB("COS", o.v[0] = k::COS(a.x)), ACC_RT("cos", o.v[0] = p::Cos(a.x))}},
      {10, catalogue::kRows[9].name, KindOf<9>(), 2, {"sin", "cos"}, {true, true}, ExactSinCos, nullptr, RegionsOf<9>(),
       {ACC_LIB("SINCOS", SinCosOutputs(a.x, o)),
        ACC_REF("SysSinCos",
                double s = 0; double c = 0; r::SysSinCos(a.x, s, c); o.v[0] = s; o.v[1] = c)}},
      {11, catalogue::kRows[10].name, KindOf<10>(), 1, one, ext, Exact1<oracle::Atan>, nullptr, RegionsOf<10>(),
       {ACC_LIB("ARCTAN", o.v[0] = k::ARCTAN(a.x)), ACC_RT("arctan", o.v[0] = p::ArcTan(a.x))}},
      {12, catalogue::kRows[11].name, KindOf<11>(), 1, one, ext, ExactAngle, nullptr, RegionsOf<11>(),
       {ACC_LIB("ArcTangent", o.v[0] = k::ArcTangent(a.x, a.y)),
        ACC_REF("SysArcTangent", o.v[0] = r::SysArcTangent(a.x, a.y))}},
      {13, catalogue::kRows[12].name, KindOf<12>(), 1, one, ext, Exact1<oracle::Asin>, nullptr, RegionsOf<12>(),
       {ACC_LIB("ARCSIN", o.v[0] = k::ARCSIN(a.x)), ACC_REF("SysArcSin", o.v[0] = r::SysArcSin(a.x))}},
      {14, catalogue::kRows[13].name, KindOf<13>(), 1, one, ext, Exact1<oracle::Acos>, nullptr, RegionsOf<13>(),
       {ACC_LIB("ARCCOS", o.v[0] = k::ARCCOS(a.x)), ACC_REF("SysArcCos", o.v[0] = r::SysArcCos(a.x))}},
      {15, catalogue::kRows[14].name, KindOf<14>(), 1, one, ext, ExactCeil, nullptr, RegionsOf<14>(),
       {ACC_LIB("CEIL", o.v[0] = k::CEIL(a.x)), ACC_REF("SysCeil", o.v[0] = r::SysCeil(a.x))}},
      {16, catalogue::kRows[15].name, KindOf<15>(), 1, one, ext, ExactFloor, nullptr, RegionsOf<15>(),
       {ACC_LIB("FLOOR", o.v[0] = k::FLOOR(a.x)), ACC_REF("SysFloor", o.v[0] = r::SysFloor(a.x))}},
      {17, catalogue::kRows[16].name, KindOf<16>(), 1, one, ext, ExactFmod, nullptr, RegionsOf<16>(),
       {ACC_LIB("FMOD", o.v[0] = k::FMOD(a.x, a.y)), ACC_REF("SysFmod", o.v[0] = r::SysFmod(a.x, a.y))}},
      {18, catalogue::kRows[17].name, KindOf<17>(), 1, one, ext, ExactFrexp, NormaliseFrexp, RegionsOf<17>(),
       {ACC_LIB("FREXP", o.v[0] = k::FREXP(a.x, o.e)), ACC_REF("SysFrexp", o.v[0] = r::SysFrexp(a.x, o.e))}},
      {19, catalogue::kRows[18].name, KindOf<18>(), 1, one, ext, ExactHypot, nullptr, RegionsOf<18>(),
       {ACC_LIB("HYPOT", o.v[0] = k::HYPOT(a.x, a.y)), ACC_REF("SysHypot", o.v[0] = r::SysHypot(a.x, a.y))}},
      {20, catalogue::kRows[19].name, KindOf<19>(), 1, one, ext, ExactLdexp, nullptr, RegionsOf<19>(),
       {ACC_LIB("LDEXP", o.v[0] = k::LDEXP(a.x, a.e)), ACC_REF("SysLdexp", o.v[0] = r::SysLdexp(a.x, a.e))}},
      {21, catalogue::kRows[20].name, KindOf<20>(), 2, {"fraction", "integer part"}, ext, ExactModf, nullptr, RegionsOf<20>(),
       {ACC_LIB("MODF", double ip = 0; o.v[0] = k::MODF(a.x, ip); o.v[1] = ip),
        ACC_REF("SysModf", double ip = 0; o.v[0] = r::SysModf(a.x, ip); o.v[1] = ip)}},
      {22, catalogue::kRows[21].name, KindOf<21>(), 1, one, ext, ExactPoly, nullptr, RegionsOf<21>(),
       {ACC_LIB("POLY", o.v[0] = k::POLY(a.x, kPolyDegree, a.c.data())),
        ACC_REF("SysPoly", o.v[0] = r::SysPoly(a.x, kPolyDegree, a.c.data()))}},
      {23, catalogue::kRows[22].name, KindOf<22>(), 1, one, ext, Exact1<oracle::Cosh>, nullptr, RegionsOf<22>(),
       {ACC_LIB("COSH", o.v[0] = k::COSH(a.x)), ACC_REF("SysCosh", o.v[0] = r::SysCosh(a.x))}},
      {24, catalogue::kRows[23].name, KindOf<23>(), 1, one, ext, Exact1<oracle::Sinh>, nullptr, RegionsOf<23>(),
       {ACC_LIB("SINH", o.v[0] = k::SINH(a.x)), ACC_REF("SysSinh", o.v[0] = r::SysSinh(a.x))}},
      {25, catalogue::kRows[24].name, KindOf<24>(), 1, one, ext, Exact1<oracle::Tanh>, nullptr, RegionsOf<24>(),
       {ACC_LIB("TANH", o.v[0] = k::TANH(a.x)), ACC_REF("SysTanh", o.v[0] = r::SysTanh(a.x))}},
      {26, catalogue::kRows[25].name, KindOf<25>(), 1, one, ext, Exact1<oracle::Acosh>, nullptr, RegionsOf<25>(),
       {ACC_LIB("ACOSH", o.v[0] = k::ACOSH(a.x)), ACC_REF("SysAcosh", o.v[0] = r::SysAcosh(a.x))}},
      {27, catalogue::kRows[26].name, KindOf<26>(), 1, one, ext, Exact1<oracle::Asinh>, nullptr, RegionsOf<26>(),
       {ACC_LIB("ASINH", o.v[0] = k::ASINH(a.x)), ACC_REF("SysAsinh", o.v[0] = r::SysAsinh(a.x))}},
      {28, catalogue::kRows[27].name, KindOf<27>(), 1, one, ext, Exact1<oracle::Atanh>, nullptr, RegionsOf<27>(),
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
