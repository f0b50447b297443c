// FormatFixed against an exact decimal model.
//
// Input: 10 bytes of an extended bit pattern (any: denormals,
// pseudo-denormals, unnormals, NaN payloads), a width byte (0..255) and a
// decimals byte read as signed (-128..127; 0 and below write no point).
// Missing bytes are zero.
//
// The model rounds |v| * 10^d half away from zero from the exact binary
// value with rationals: floor((2 p + q) / 2 q) for |v| * 10^d = p / q. A '-'
// goes before every negative value, also one that rounds to zero; negative
// zero has none. Non-finite values and the patterns the x87 takes as invalid
// are "INF", "-INF" or "NAN". All of it right-aligned in the width, never cut.
#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_model.h"
#include "platform/numfmt.h"

namespace {

std::string Pad(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

std::string ModelFixed(const fuzz::Extended& e, int width, int decimals) {
  switch (e.kind) {
    case fuzz::ExtKind::NaN: return Pad("NAN", width);
    case fuzz::ExtKind::Infinity: return Pad(e.negative ? "-INF" : "INF", width);
    case fuzz::ExtKind::Zero:
    case fuzz::ExtKind::Finite: break;
  }
  const unsigned long d = decimals > 0 ? static_cast<unsigned long>(decimals) : 0;
  mpz_t rounded;
  mpz_init(rounded);
  if (e.kind == fuzz::ExtKind::Finite) {
    mpq_t scaled;
    mpz_t ten, twiceNum;
    mpq_init(scaled);
    mpz_inits(ten, twiceNum, nullptr);
    fuzz::SetScaled(scaled, e.significand, e.exponent);
    mpz_ui_pow_ui(ten, 10, d);
    mpz_mul(mpq_numref(scaled), mpq_numref(scaled), ten);
    mpq_canonicalize(scaled);
    mpz_mul_2exp(twiceNum, mpq_numref(scaled), 1);
    mpz_add(twiceNum, twiceNum, mpq_denref(scaled));
    mpz_mul_2exp(ten, mpq_denref(scaled), 1);
    mpz_fdiv_q(rounded, twiceNum, ten);
    mpq_clear(scaled);
    mpz_clears(ten, twiceNum, nullptr);
  }
  char* text = mpz_get_str(nullptr, 10, rounded);
  std::string digits = text;
  void (*release)(void*, std::size_t);
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(text, std::strlen(text) + 1);
  mpz_clear(rounded);

  if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
  if (d > 0) digits.insert(digits.size() - d, 1, '.');
  if (e.kind == fuzz::ExtKind::Finite && e.negative) digits.insert(0, 1, '-');
  return Pad(std::move(digits), width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned char input[12] = {};
  std::memcpy(input, data, size < sizeof input ? size : sizeof input);
  const int width = input[10];
  const int decimals = static_cast<signed char>(input[11]);

  fuzz::CheckAgainstX87(input);
  long double v;
  std::memcpy(&v, input, 10);
  const std::string want = ModelFixed(fuzz::DecodeExtended(input), width, decimals);
  const std::string got = platform::FormatFixed(v, width, decimals);
  FUZZ_CHECK(got == want, "x=%La width=%d decimals=%d want=\"%s\" got=\"%s\"", v, width, decimals, want.c_str(),
             got.c_str());
  return 0;
}
