// The C interface: every kestral_ function gives the bits of its C++
// function, on both paths, with its arguments in their places and its output
// parameters written, and the three path functions read and write
// CoprocessorType.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kestral/kestral.h"
#include "kestral/kestral_c.h"
#include "support/path_test.h"
#include "support/x87_state.h"

namespace {

using x87::SameExtended;

// Hexadecimal floating output shows a difference in the last bit, which a short decimal form could
// hide. Only the first argument is printed, so the two-argument test appends y itself.
std::string Show(const char* name, double x, long double want, long double got) {
  char text[160];
  std::snprintf(text, sizeof text, "%s(%a): want %La got %La", name, x, want, got);
  return text;
}

// Pairs a C++ function with its C counterpart under one signature, so that a single loop can
// compare them; name serves only the failure message.
struct Unary {
  const char* name;
  long double (*cxx)(double);
  long double (*c)(double);
};

// Arguments inside every function's domain, so that each result is a number
// and a wrong function, or a result rounded on its way, shows.
const Unary kUnary[] = {
    {"LN", kestral::LN, kestral_ln},
    {"LOG", kestral::LOG, kestral_log},
    {"Two2TheX", kestral::Two2TheX, kestral_two2thex},
    {"EXP", kestral::EXP, kestral_exp},
    {"Ten2TheX", kestral::Ten2TheX, kestral_ten2thex},
    {"TAN", kestral::TAN, kestral_tan},
    {"SIN", kestral::SIN, kestral_sin},
    {"COS", kestral::COS, kestral_cos},
    {"ARCTAN", kestral::ARCTAN, kestral_arctan},
    {"ARCSIN", kestral::ARCSIN, kestral_arcsin},
    {"ARCCOS", kestral::ARCCOS, kestral_arccos},
    {"CEIL", kestral::CEIL, kestral_ceil},
    {"FLOOR", kestral::FLOOR, kestral_floor},
    {"COSH", kestral::COSH, kestral_cosh},
    {"SINH", kestral::SINH, kestral_sinh},
    {"TANH", kestral::TANH, kestral_tanh},
    {"ASINH", kestral::ASINH, kestral_asinh},
    {"ATANH", kestral::ATANH, kestral_atanh},
};
// All lie strictly between -1 and 1, as ARCSIN, ARCCOS and ATANH need.
const double kUnaryArguments[] = {0.3, -0.7, 0.0625};

struct Binary {
  const char* name;
  long double (*cxx)(double, double);
  long double (*c)(double, double);
};

const Binary kBinary[] = {
    {"Expo", kestral::Expo, kestral_expo},
    {"ArcTangent", kestral::ArcTangent, kestral_arctangent},
    {"FMOD", kestral::FMOD, kestral_fmod},
    {"HYPOT", kestral::HYPOT, kestral_hypot},
};
// Unequal operands, each order giving another result.
const double kBinaryArguments[][2] = {{2.5, 0.75}, {0.75, 2.5}, {-3.25, 1.5}};

using CInterfaceTest = x87::PathTest;

// Runs once per path. Results stay in long double from call to comparison: a C function that
// returned its value through a double would drop the low significand bits and fail.
TEST_P(CInterfaceTest, OneArgumentFunctionsGiveTheCxxBits) {
  for (const Unary& f : kUnary) {
    for (double x : kUnaryArguments) {
      const long double want = f.cxx(x);
      const long double got = f.c(x);
      EXPECT_TRUE(SameExtended(want, got)) << Show(f.name, x, want, got);
    }
  }
  // ACOSH needs x >= 1.
  EXPECT_TRUE(SameExtended(kestral::ACOSH(1.75), kestral_acosh(1.75)));
}

// The operands are unequal so that a swap inside a C function shows: Expo takes its base first,
// and 2.5^0.75 is about 1.988 while 0.75^2.5 is about 0.487.
TEST_P(CInterfaceTest, TwoArgumentFunctionsTakeTheirArgumentsInOrder) {
  for (const Binary& f : kBinary) {
    for (const auto& a : kBinaryArguments) {
      const long double want = f.cxx(a[0], a[1]);
      const long double got = f.c(a[0], a[1]);
      EXPECT_TRUE(SameExtended(want, got)) << Show(f.name, a[0], want, got) << " y=" << a[1];
    }
  }
  EXPECT_TRUE(SameExtended(kestral::LDEXP(0.75, 3), kestral_ldexp(0.75, 3)));
  // One element more than the 3 passed, since a polynomial of degree 3 has four coefficients.
  const double c[] = {1.5, -2.0, 0.25, 3.0};
  EXPECT_TRUE(SameExtended(kestral::POLY(0.3, 3, c), kestral_poly(0.3, 3, c)));
}

// The C++ functions take references where the C ones take pointers. Each output starts at 0 and
// each input has nonzero outputs, so a pointer left unwritten shows as a mismatch.
TEST_P(CInterfaceTest, OutputParametersAreWrittenThroughThePointers) {
  double s = 0.0, c = 0.0, cxx_s = 0.0, cxx_c = 0.0;
  kestral::SINCOS(0.3, cxx_s, cxx_c);
  kestral_sincos(0.3, &s, &c);
  EXPECT_EQ(cxx_s, s);
  EXPECT_EQ(cxx_c, c);

  std::int16_t e = 0, cxx_e = 0;
  const long double m = kestral_frexp(-48.5, &e);
  // This call also fills cxx_e, so it has to come before the comparison of the exponents.
  EXPECT_TRUE(SameExtended(kestral::FREXP(-48.5, cxx_e), m));
  EXPECT_EQ(cxx_e, e);

  double ip = 0.0, cxx_ip = 0.0;
  const long double f = kestral_modf(-2.75, &ip);
  EXPECT_TRUE(SameExtended(kestral::MODF(-2.75, cxx_ip), f));
  EXPECT_EQ(cxx_ip, ip);
}

// Without this the TEST_P bodies above would have no parameter to run with.
INSTANTIATE_TEST_SUITE_P(Paths, CInterfaceTest, x87::BothPaths(), x87::PathName);

TEST(CInterfacePath, ReadsAndWritesCoprocessorType) {
  // Holds the present value so that it is restored when the test ends, after the loop has
  // overwritten it.
  x87::PathScope keep(kestral::CoprocessorType);
  // 0 comes last because the final check expects to find it still set.
  for (std::int16_t type : {2, 3, 0}) {
    kestral_set_coprocessor_type(type);
    EXPECT_EQ(type, kestral::CoprocessorType);
    EXPECT_EQ(type, kestral_coprocessor_type());
  }
  kestral::SetDetectionOverride(2);
  EXPECT_EQ(2, kestral_detect_coprocessor());
  // Ends the override. The detected value now depends on the machine, so the C++ function supplies
  // the expected one.
  kestral::SetDetectionOverride(-1);
  EXPECT_EQ(kestral::DetectCoprocessor(), kestral_detect_coprocessor());
  EXPECT_EQ(0, kestral::CoprocessorType) << "detection alone selects no path";
  x87::Init();
}

}  // namespace
