// A library user's program, built by the consumer tests against the source
// tree and against an install. It first calls the functions without the
// library's start-up, so every two-path routine takes the path the 80287 can
// run, then on the path DetectCoprocessor selects.
//
// It prints every result it gets, to the bit, in the same lines as
// consumer.c does through the C interface: the tests require the two outputs
// to be equal. The library's values checked here are the correctly rounded
// doubles, which its extended results round to at these arguments.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestral/kestral.h"
#include "reference/reference.h"

namespace {

int failures = 0;

void Expect(const char* what, double x, double want, double got) {
  if (std::memcmp(&want, &got, sizeof want) != 0) {
    std::fprintf(stderr, "%s: x=%La want=%La got=%La\n", what, static_cast<long double>(x),
                 static_cast<long double>(want), static_cast<long double>(got));
    ++failures;
  }
}

// One line per call, on the path CoprocessorType selects.
void PrintResults() {
  const int path = kestral::CoprocessorType;
  std::printf("%d LN(2) %La\n", path, kestral::LN(2.0));
  std::printf("%d ATANH(0.25) %La\n", path, kestral::ATANH(0.25));
  std::printf("%d Expo(2,0.5) %La\n", path, kestral::Expo(2.0, 0.5));
  std::printf("%d ArcTangent(-1,2) %La\n", path, kestral::ArcTangent(-1.0, 2.0));
  std::printf("%d FMOD(7.5,2) %La\n", path, kestral::FMOD(7.5, 2.0));
  std::printf("%d LDEXP(0.75,3) %La\n", path, kestral::LDEXP(0.75, 3));
  const double c[] = {1.0, 2.0, 3.0};
  std::printf("%d POLY(0.5,2) %La\n", path, kestral::POLY(0.5, 2, c));
  double sine = 0.0;
  double cosine = 0.0;
  kestral::SINCOS(0.5, sine, cosine);
  std::printf("%d SINCOS(0.5) %a %a\n", path, sine, cosine);
  std::int16_t e = 0;
  const long double m = kestral::FREXP(48.0, e);
  std::printf("%d FREXP(48) %La %d\n", path, m, e);
  double ip = 0.0;
  const long double f = kestral::MODF(-2.75, ip);
  std::printf("%d MODF(-2.75) %La %a\n", path, f, ip);
}

void PrintReferenceResults() {
  std::printf("SysLog(2) %a\n", reference::SysLog(2.0));
  std::printf("SysPower(2,0.5) %a\n", reference::SysPower(2.0, 0.5));
  std::printf("SysArcTangent(-1,2) %a\n", reference::SysArcTangent(-1.0, 2.0));
  double s = 0.0;
  double c = 0.0;
  reference::SysSinCos(0.5, s, c);
  std::printf("SysSinCos(0.5) %a %a\n", s, c);
  std::int16_t e = 0;
  const double m = reference::SysFrexp(48.0, e);
  std::printf("SysFrexp(48) %a %d\n", m, e);
}

}  // namespace

int main() {
  if (kestral::CoprocessorType != 0) {
    std::fprintf(stderr, "CoprocessorType is %d before any start-up, want 0\n", kestral::CoprocessorType);
    ++failures;
  }

  Expect("LN", 2.0, 0x1.62e42fefa39efp-1, static_cast<double>(kestral::LN(2.0)));
  // SysLog, the yardstick of LOG, is ln x over the ten-digit 2.302585093 in
  // place of ln 10, in extended precision, and keeps that divisor's error.
  Expect("SysLog", 2.0, static_cast<double>(0xb.17217f7d1cf79acp-4L / 2.302585093L), reference::SysLog(2.0));

  double sine = 0.0;
  double cosine = 0.0;
  kestral::SINCOS(0.5, sine, cosine);
  Expect("SINCOS sine", 0.5, 0x1.eaee8744b05fp-2, sine);
  Expect("SINCOS cosine", 0.5, 0x1.c1528065b7d5p-1, cosine);

  PrintResults();
  kestral::CoprocessorType = kestral::DetectCoprocessor();
  if (kestral::CoprocessorType != 3) {
    std::fprintf(stderr, "DetectCoprocessor gives %d on x86-64, want 3\n", kestral::CoprocessorType);
    ++failures;
  }
  PrintResults();
  PrintReferenceResults();
  return failures == 0 ? 0 : 1;
}
