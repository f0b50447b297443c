/* A library user's program in C, built by the consumer tests with a C
 * compiler against the source tree and against an install. It makes the
 * calls of consumer.cpp through the C interface and prints the same lines:
 * the tests require the two outputs to be equal, so every result here is the
 * C++ function's to the bit. */

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "kestral/kestral_c.h"
#include "reference/reference_c.h"

static int failures = 0;

static void expect(const char* what, double want, double got) {
  if (memcmp(&want, &got, sizeof want) != 0) {
    fprintf(stderr, "%s: want %a got %a\n", what, want, got);
    ++failures;
  }
}

/* One line per call, on the path kestral_coprocessor_type() selects. */
static void print_results(void) {
  const int path = kestral_coprocessor_type();
  const double c[] = {1.0, 2.0, 3.0};
  double sine = 0.0;
  double cosine = 0.0;
  int16_t e = 0;
  long double m;
  double ip = 0.0;
  long double f;
  printf("%d LN(2) %La\n", path, kestral_ln(2.0));
  printf("%d ATANH(0.25) %La\n", path, kestral_atanh(0.25));
  printf("%d Expo(2,0.5) %La\n", path, kestral_expo(2.0, 0.5));
  printf("%d ArcTangent(-1,2) %La\n", path, kestral_arctangent(-1.0, 2.0));
  printf("%d FMOD(7.5,2) %La\n", path, kestral_fmod(7.5, 2.0));
  printf("%d LDEXP(0.75,3) %La\n", path, kestral_ldexp(0.75, 3));
  printf("%d POLY(0.5,2) %La\n", path, kestral_poly(0.5, 2, c));
  kestral_sincos(0.5, &sine, &cosine);
  printf("%d SINCOS(0.5) %a %a\n", path, sine, cosine);
  m = kestral_frexp(48.0, &e);
  printf("%d FREXP(48) %La %d\n", path, m, e);
  f = kestral_modf(-2.75, &ip);
  printf("%d MODF(-2.75) %La %a\n", path, f, ip);
}

static void print_reference_results(void) {
  double s = 0.0;
  double c = 0.0;
  int16_t e = 0;
  double m;
  printf("SysLog(2) %a\n", kestral_ref_log(2.0));
  printf("SysPower(2,0.5) %a\n", kestral_ref_power(2.0, 0.5));
  printf("SysArcTangent(-1,2) %a\n", kestral_ref_arctangent(-1.0, 2.0));
  kestral_ref_sincos(0.5, &s, &c);
  printf("SysSinCos(0.5) %a %a\n", s, c);
  m = kestral_ref_frexp(48.0, &e);
  printf("SysFrexp(48) %a %d\n", m, e);
}

int main(void) {
  if (kestral_coprocessor_type() != 0) {
    fprintf(stderr, "kestral_coprocessor_type() is %d before any start-up, want 0\n", kestral_coprocessor_type());
    ++failures;
  }
  expect("kestral_ln", 0x1.62e42fefa39efp-1, (double)kestral_ln(2.0));

  print_results();
  kestral_set_coprocessor_type(kestral_detect_coprocessor());
  if (kestral_coprocessor_type() != 3) {
    fprintf(stderr, "kestral_detect_coprocessor() gives %d on x86-64, want 3\n", kestral_coprocessor_type());
    ++failures;
  }
  print_results();
  print_reference_results();
  return failures == 0 ? 0 : 1;
}
