// The reference functions' C interface: every kestral_ref_ function gives the
// bits of its C++ function, with its arguments in their places and its
// output parameters written.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>

#include "reference/reference.h"
#include "reference/reference_c.h"

namespace {

using namespace reference;

// Compares representations, not values: 0.0 and -0.0 count as different, while a NaN matches a NaN
// with the same bits, which == would get the other way round.
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct Unary {
  const char* name;
  double (*cxx)(double);
  double (*c)(double);
};

// SysAcosh has no row because the shared points 0.3, -0.7 and 0.0625 all lie below 1, outside its
// domain; it gets its own check at 1.75.
const Unary kUnary[] = {
    {"SysLog", SysLog, kestral_ref_log},
    {"SysTwo2TheX", SysTwo2TheX, kestral_ref_two2thex},
    {"SysTen2TheX", SysTen2TheX, kestral_ref_ten2thex},
    {"SysTan", SysTan, kestral_ref_tan},
    {"SysArcSin", SysArcSin, kestral_ref_arcsin},
    {"SysArcCos", SysArcCos, kestral_ref_arccos},
    {"SysCeil", SysCeil, kestral_ref_ceil},
    {"SysFloor", SysFloor, kestral_ref_floor},
    {"SysCosh", SysCosh, kestral_ref_cosh},
    {"SysSinh", SysSinh, kestral_ref_sinh},
    {"SysTanh", SysTanh, kestral_ref_tanh},
    {"SysAsinh", SysAsinh, kestral_ref_asinh},
    {"SysAtanh", SysAtanh, kestral_ref_atanh},
};

struct Binary {
  const char* name;
  double (*cxx)(double, double);
  double (*c)(double, double);
};

const Binary kBinary[] = {
    {"SysPower", SysPower, kestral_ref_power},
    {"SysArcTangent", SysArcTangent, kestral_ref_arctangent},
    {"SysFmod", SysFmod, kestral_ref_fmod},
    {"SysHypot", SysHypot, kestral_ref_hypot},
};

TEST(ReferenceCInterface, FunctionsGiveTheCxxBits) {
  for (const Unary& f : kUnary) {
    // -0.7 is outside the logarithm's domain, which does no harm here: only agreement between the
    // two sides is tested, not accuracy.
    for (double x : {0.3, -0.7, 0.0625}) {
      EXPECT_TRUE(Same(f.cxx(x), f.c(x))) << f.name << "(" << x << ")";
    }
  }
  EXPECT_TRUE(Same(SysAcosh(1.75), kestral_ref_acosh(1.75)));
  for (const Binary& f : kBinary) {
    // The first two pairs mirror each other, so exchanged arguments show wherever order matters:
    // SysFmod gives 0.25 for (2.5, 0.75) but 0.75 for (0.75, 2.5). SysHypot is symmetric and
    // cannot reveal a swap.
    for (const auto& a : {std::pair{2.5, 0.75}, std::pair{0.75, 2.5}, std::pair{-3.25, 1.5}}) {
      EXPECT_TRUE(Same(f.cxx(a.first, a.second), f.c(a.first, a.second)))
          << f.name << "(" << a.first << ", " << a.second << ")";
    }
  }
  EXPECT_TRUE(Same(SysLdexp(0.75, 3), kestral_ref_ldexp(0.75, 3)));
  // Coefficients run from the constant term up and the count argument is the highest power, so 3
  // needs four entries: 1.5 - 0.6 + 0.0225 + 0.081 = 1.0035 at 0.3.
  const double c[] = {1.5, -2.0, 0.25, 3.0};
  EXPECT_TRUE(Same(SysPoly(0.3, 3, c), kestral_ref_poly(0.3, 3, c)));
}

TEST(ReferenceCInterface, OutputParametersAreWrittenThroughThePointers) {
  // Sine and cosine of 0.3 are unequal and neither is 0, so swapped pointers or an output only the
  // C side leaves unwritten would fail.
  double s = 0.0, c = 0.0, cxx_s = 0.0, cxx_c = 0.0;
  SysSinCos(0.3, cxx_s, cxx_c);
  kestral_ref_sincos(0.3, &s, &c);
  EXPECT_TRUE(Same(cxx_s, s));
  EXPECT_TRUE(Same(cxx_c, c));

  std::int16_t e = 0, cxx_e = 0;
  const double m = kestral_ref_frexp(-48.5, &e);
  // This call also fills cxx_e, so it must precede the exponent comparison; -48.5 is -0.7578125 *
  // 2^6, giving 6.
  EXPECT_TRUE(Same(SysFrexp(-48.5, cxx_e), m));
  EXPECT_EQ(cxx_e, e);

  // The whole part of -2.75 is -2.0, distinct from the initial 0.0.
  double ip = 0.0, cxx_ip = 0.0;
  const double f = kestral_ref_modf(-2.75, &ip);
  EXPECT_TRUE(Same(SysModf(-2.75, cxx_ip), f));
  EXPECT_TRUE(Same(cxx_ip, ip));
}

}  // namespace
