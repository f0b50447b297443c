// A library user's program, built by the consumer tests against the source
// tree and against an install. It calls the functions without the library's
// start-up, so every two-path routine takes the path the 80287 can run.
//
// The library's values are the correctly rounded doubles, which its extended
// results round to at these arguments.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestral/kestral.h"
#include "reference/reference.h"

namespace {

int failures = 0;

void Expect(const char* what, double x, double want, double got) {
  if (std::memcmp(&want, &got, sizeof want) != 0) {
    std::printf("%s: x=%La want=%La got=%La\n", what, static_cast<long double>(x),
                static_cast<long double>(want), static_cast<long double>(got));
    ++failures;
  }
}

}  // namespace

int main() {
  if (kestral::CoprocessorType != 0) {
    std::printf("CoprocessorType is %d before any start-up, want 0\n", kestral::CoprocessorType);
    ++failures;
  }

  Expect("LN", 2.0, 0x1.62e42fefa39efp-1, static_cast<double>(kestral::LN(2.0)));
  // SysLog, the yardstick of LOG, is ln x over the ten-digit 2.302585093 in
  // place of ln 10, in extended precision, and keeps that divisor's error.
  Expect("SysLog", 2.0, static_cast<double>(0xb.17217f7d1cf79acp-4L / 2.302585093L),
         reference::SysLog(2.0));

  double sine = 0.0;
  double cosine = 0.0;
  kestral::SINCOS(0.5, sine, cosine);
  Expect("SINCOS sine", 0.5, 0x1.eaee8744b05fp-2, sine);
  Expect("SINCOS cosine", 0.5, 0x1.c1528065b7d5p-1, cosine);

  if (failures != 0) return 1;
  std::printf("LN, SINCOS and SysLog give the expected values\n");
  return 0;
}
