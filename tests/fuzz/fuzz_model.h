// Shared pieces of the fuzz targets: the property check, and the exact
// meaning of an 80-bit extended bit pattern as the x87 (80387 and later)
// sees it.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A violated property: the message on stderr, then abort(), which libFuzzer
// reports as a crash and saves the input for.
#define FUZZ_CHECK(condition, ...)                                   \
  do {                                                               \
    if (!(condition)) {                                              \
      std::fprintf(stderr, "property violated: %s\n  ", #condition); \
      std::fprintf(stderr, __VA_ARGS__);                             \
      std::fputc('\n', stderr);                                      \
      std::abort();                                                  \
    }                                                                \
  } while (0)

namespace fuzz {

// The classes of an extended pattern. The 80387 takes an operand with a
// clear integer bit and a non-zero exponent (an unnormal, a pseudo-zero, a
// pseudo-infinity, a pseudo-NaN) as invalid, so those are NaN here; a
// pseudo-denormal (exponent 0, integer bit set) is read as the value its
// bits give with the smallest normal's exponent.
enum class ExtKind { Zero, Finite, Infinity, NaN };

struct Extended {
  ExtKind kind = ExtKind::Zero;
  bool negative = false;
  std::uint64_t significand = 0;  // Finite: value = significand * 2^exponent
  int exponent = 0;
};

inline Extended DecodeExtended(const unsigned char raw[10]) {
  std::uint64_t significand;
  std::memcpy(&significand, raw, 8);
  const unsigned top = raw[8] | raw[9] << 8;
  const int biased = static_cast<int>(top & 0x7FFF);
  const bool integerBit = (significand >> 63) != 0;
  Extended e;
  e.negative = (top & 0x8000) != 0;
  if (biased == 0x7FFF) {
    e.kind = significand == std::uint64_t{1} << 63 ? ExtKind::Infinity : ExtKind::NaN;
  } else if (biased != 0 && !integerBit) {
    e.kind = ExtKind::NaN;
  } else if (significand == 0) {
    e.kind = ExtKind::Zero;
  } else {
    e.kind = ExtKind::Finite;
    e.significand = significand;
    e.exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
  }
  return e;
}

// q := significand * 2^exponent, for a positive significand.
inline void SetScaled(mpq_t q, std::uint64_t significand, int exponent) {
  mpz_t n;
  mpz_init(n);
  mpz_import(n, 1, -1, sizeof significand, 0, 0, &significand);
  mpq_set_z(q, n);
  if (exponent >= 0) {
    mpq_mul_2exp(q, q, static_cast<unsigned long>(exponent));
  } else {
    mpq_div_2exp(q, q, static_cast<unsigned long>(-exponent));
  }
  mpz_clear(n);
}

// What the coprocessor makes of the pattern as an arithmetic operand: the
// product with 1 (exact at 64-bit precision, every exception masked).
inline long double X87TimesOne(long double x) {
  long double r;
  __asm__("fld1\n\tfmulp" : "=t"(r) : "0"(x));
  return r;
}

// The decoded pattern must agree with the x87's product with 1: the same
// class, sign and exact value.
inline void CheckAgainstX87(const unsigned char raw[10]) {
  long double x;
  std::memcpy(&x, raw, 10);
  const long double y = X87TimesOne(x);
  unsigned char out[10];
  std::memcpy(out, &y, 10);
  const Extended model = DecodeExtended(raw);
  const Extended x87 = DecodeExtended(out);
  FUZZ_CHECK(model.kind == x87.kind, "x=%La class %d, x87's x*1=%La class %d", x, static_cast<int>(model.kind), y,
             static_cast<int>(x87.kind));
  if (model.kind == ExtKind::NaN) return;
  FUZZ_CHECK(model.negative == x87.negative, "x=%La x87's x*1=%La: sign", x, y);
  if (model.kind != ExtKind::Finite) return;
  mpq_t a, b;
  mpq_inits(a, b, nullptr);
  SetScaled(a, model.significand, model.exponent);
  SetScaled(b, x87.significand, x87.exponent);
  const bool same = mpq_equal(a, b) != 0;
  mpq_clears(a, b, nullptr);
  FUZZ_CHECK(same, "x=%La x87's x*1=%La: value", x, y);
}

}  // namespace fuzz
