// The 6-byte real arithmetic against exact rationals.
//
// Input: an operation byte (mod 4: add, multiply, divide, conversion from
// extended), operand a (6 bytes), operand b (6 bytes), and an extended bit
// pattern (10 bytes) for the conversion. Missing bytes are zero. An exponent
// byte of 0 is the value zero whatever the other five bytes hold.
//
// The model forms the exact result as a rational and rounds it once: to
// nearest, ties away from zero; an exact magnitude below 2^-128 is 0; a
// rounded one of 2^127 or more is error 205; a division by zero is error 200.
// An error leaves the value zero. Every operand also converts to extended
// exactly.
#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_model.h"
#include "platform/real48.h"

namespace {

using platform::Real48;
using platform::Real48Result;

constexpr int kBias = 129;
constexpr int kFractionBits = 39;

std::string Hex(const Real48& r) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", r.bytes[5], r.bytes[4], r.bytes[3], r.bytes[2],
                r.bytes[1], r.bytes[0]);
  return text;
}

// q := the exact value of r.
void Real48Value(mpq_t q, const Real48& r) {
  mpq_set_ui(q, 0, 1);
  if (r.bytes[0] == 0) return;
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = fraction << 8 | r.bytes[i];
  const bool negative = (fraction >> kFractionBits) != 0;
  const std::uint64_t mantissa = std::uint64_t{1} << kFractionBits |
                                 (fraction & ((std::uint64_t{1} << kFractionBits) - 1));
  fuzz::SetScaled(q, mantissa, r.bytes[0] - kBias - kFractionBits);
  if (negative) mpq_neg(q, q);
}

// 2^k as a rational.
void PowerOfTwo(mpq_t q, long k) {
  mpq_set_ui(q, 1, 1);
  if (k >= 0) {
    mpq_mul_2exp(q, q, static_cast<unsigned long>(k));
  } else {
    mpq_div_2exp(q, q, static_cast<unsigned long>(-k));
  }
}

// The exact value q in the format, by the documented rule.
Real48Result Round(const mpq_t q) {
  Real48Result result;
  if (mpq_sgn(q) == 0) return result;
  const bool negative = mpq_sgn(q) < 0;
  mpq_t magnitude, bound;
  mpq_inits(magnitude, bound, nullptr);
  mpq_abs(magnitude, q);

  PowerOfTwo(bound, 1 - kBias);
  if (mpq_cmp(magnitude, bound) < 0) {
    mpq_clears(magnitude, bound, nullptr);
    return result;
  }
  // top: 2^top <= |q| < 2^(top+1)
  long top = static_cast<long>(mpz_sizeinbase(mpq_numref(magnitude), 2)) -
             static_cast<long>(mpz_sizeinbase(mpq_denref(magnitude), 2));
  PowerOfTwo(bound, top);
  if (mpq_cmp(magnitude, bound) < 0) --top;

  // mantissa = floor(|q| * 2^(39 - top) + 1/2), in [2^39, 2^40]
  mpq_t scaled;
  mpz_t num, den, mantissa;
  mpq_init(scaled);
  mpz_inits(num, den, mantissa, nullptr);
  PowerOfTwo(bound, kFractionBits - top);
  mpq_mul(scaled, magnitude, bound);
  mpz_mul_2exp(num, mpq_numref(scaled), 1);
  mpz_add(num, num, mpq_denref(scaled));
  mpz_mul_2exp(den, mpq_denref(scaled), 1);
  mpz_fdiv_q(mantissa, num, den);
  if (mpz_sizeinbase(mantissa, 2) > kFractionBits + 1) {
    mpz_fdiv_q_2exp(mantissa, mantissa, 1);
    ++top;
  }
  const std::uint64_t m = mpz_get_ui(mantissa);
  mpq_clears(magnitude, bound, scaled, nullptr);
  mpz_clears(num, den, mantissa, nullptr);

  if (top + kBias > 255) {
    result.error = platform::kErrorFloatingOverflow;
    return result;
  }
  std::uint64_t fraction = m & ((std::uint64_t{1} << kFractionBits) - 1);
  if (negative) fraction |= std::uint64_t{1} << kFractionBits;
  result.value.bytes[0] = static_cast<std::uint8_t>(top + kBias);
  for (int i = 1; i <= 5; ++i) {
    result.value.bytes[i] = static_cast<std::uint8_t>(fraction);
    fraction >>= 8;
  }
  return result;
}

// Zero is any pattern with exponent byte 0; any other value must match bit
// for bit. An error must leave the value zero.
bool Same(const Real48Result& want, const Real48Result& got) {
  if (want.error != got.error) return false;
  if (got.error != 0) return got.value == Real48{};
  if (want.value.bytes[0] == 0) return got.value.bytes[0] == 0;
  return want.value == got.value;
}

// Real48ToExtended is exact: the extended value equals the operand's.
void CheckToExtended(const Real48& r) {
  const long double x = platform::Real48ToExtended(r);
  unsigned char raw[10];
  std::memcpy(raw, &x, 10);
  const fuzz::Extended e = fuzz::DecodeExtended(raw);
  mpq_t want, got;
  mpq_inits(want, got, nullptr);
  Real48Value(want, r);
  if (e.kind == fuzz::ExtKind::Finite) {
    fuzz::SetScaled(got, e.significand, e.exponent);
    if (e.negative) mpq_neg(got, got);
  }
  const bool same = (e.kind == fuzz::ExtKind::Finite || e.kind == fuzz::ExtKind::Zero) && mpq_equal(want, got) != 0;
  mpq_clears(want, got, nullptr);
  FUZZ_CHECK(same, "Real48ToExtended a=%s got=%La", Hex(r).c_str(), x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned char input[23] = {};
  std::memcpy(input, data, size < sizeof input ? size : sizeof input);
  Real48 a, b;
  std::memcpy(a.bytes.data(), input + 1, 6);
  std::memcpy(b.bytes.data(), input + 7, 6);
  const unsigned char* extended = input + 13;

  CheckToExtended(a);
  CheckToExtended(b);

  mpq_t x, y, exact;
  mpq_inits(x, y, exact, nullptr);
  Real48Value(x, a);
  Real48Value(y, b);
  Real48Result want, got;
  const char* name = "";
  switch (input[0] % 4) {
    case 0:
      name = "add";
      mpq_add(exact, x, y);
      want = Round(exact);
      got = platform::TryReal48Add(a, b);
      break;
    case 1:
      name = "mul";
      mpq_mul(exact, x, y);
      want = Round(exact);
      got = platform::TryReal48Mul(a, b);
      break;
    case 2:
      name = "div";
      if (mpq_sgn(y) == 0) {
        want.error = platform::kErrorDivisionByZero;
      } else {
        mpq_div(exact, x, y);
        want = Round(exact);
      }
      got = platform::TryReal48Div(a, b);
      break;
    default: {
      const fuzz::Extended e = fuzz::DecodeExtended(extended);
      long double v;
      std::memcpy(&v, extended, 10);
      fuzz::CheckAgainstX87(extended);
      if (e.kind == fuzz::ExtKind::NaN || e.kind == fuzz::ExtKind::Infinity) {
        want.error = platform::kErrorFloatingOverflow;
      } else if (e.kind == fuzz::ExtKind::Finite) {
        fuzz::SetScaled(exact, e.significand, e.exponent);
        if (e.negative) mpq_neg(exact, exact);
        want = Round(exact);
      }
      got = platform::TryReal48FromExtended(v);
      FUZZ_CHECK(Same(want, got), "from extended x=%La want=%s/%d got=%s/%d", v, Hex(want.value).c_str(), want.error,
                 Hex(got.value).c_str(), got.error);
      mpq_clears(x, y, exact, nullptr);
      return 0;
    }
  }
  mpq_clears(x, y, exact, nullptr);
  FUZZ_CHECK(Same(want, got), "%s a=%s b=%s want=%s/%d got=%s/%d", name, Hex(a).c_str(), Hex(b).c_str(),
             Hex(want.value).c_str(), want.error, Hex(got.value).c_str(), got.error);
  return 0;
}
