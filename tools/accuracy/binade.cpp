#include "accuracy/binade.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace accuracy {

namespace {

constexpr std::uint64_t kSignBit = 1ull << 63;

// Position of a positive key among the keys of one sign: zero, the binades
// in increasing e, infinity, NaN.
int Inner(const Key& k) {
  switch (k.cls) {
    case KeyClass::kZero: return 0;
    case KeyClass::kBinade: return 1 + (k.e - kMinBinade);
    case KeyClass::kInf: return kKeysPerSign - 2;
    case KeyClass::kNan: return kKeysPerSign - 1;
  }
  return 0;
}

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Key KeyOf(double x) {
  Key k;
  k.negative = std::signbit(x);
  if (std::isnan(x)) k.cls = KeyClass::kNan;
  else if (std::isinf(x)) k.cls = KeyClass::kInf;
  else if (x == 0) k.cls = KeyClass::kZero;
  else {
    k.cls = KeyClass::kBinade;
    k.e = std::ilogb(x);
  }
  return k;
}

int Ordinal(const Key& k) { return k.negative ? kKeysPerSign - 1 - Inner(k) : kKeysPerSign + Inner(k); }

Key KeyAt(int ordinal) {
  Key k;
  k.negative = ordinal < kKeysPerSign;
  int inner = k.negative ? kKeysPerSign - 1 - ordinal : ordinal - kKeysPerSign;
  if (inner == 0) k.cls = KeyClass::kZero;
  else if (inner == kKeysPerSign - 2) k.cls = KeyClass::kInf;
  else if (inner == kKeysPerSign - 1) k.cls = KeyClass::kNan;
  else {
    k.cls = KeyClass::kBinade;
    k.e = inner - 1 + kMinBinade;
  }
  return k;
}

const char* SignName(const Key& k) { return k.negative ? "-" : "+"; }

std::string BinadeName(const Key& k) {
  switch (k.cls) {
    case KeyClass::kZero: return "zero";
    case KeyClass::kInf: return "inf";
    case KeyClass::kNan: return "nan";
    case KeyClass::kBinade: break;
  }
  return std::to_string(k.e);
}

std::uint64_t DoublesIn(const Key& k) {
  switch (k.cls) {
    case KeyClass::kZero:
    case KeyClass::kInf: return 1;
    case KeyClass::kNan: return 2;
    case KeyClass::kBinade: break;
  }
  return k.e >= -1022 ? 1ull << 52 : 1ull << (k.e + 1074);
}

double NthIn(const Key& k, std::uint64_t i) {
  std::uint64_t bits = 0;
  switch (k.cls) {
    case KeyClass::kZero: bits = 0; break;
    case KeyClass::kInf: bits = 0x7FF0000000000000ull; break;
    // Quiet NaNs only: a signalling NaN's load sets the invalid-operation
    // flag, and MODF, whose fixed control word unmasks that exception,
    // then stops the process with SIGFPE.
    case KeyClass::kNan: bits = 0x7FF8000000000000ull + i; break;
    case KeyClass::kBinade:
      // Normal binades: the biased exponent and i as the fraction field;
      // subnormal ones: the fraction 2^(e+1074) + i, with a zero exponent.
      bits = k.e >= -1022 ? (static_cast<std::uint64_t>(k.e + 1023) << 52) | i : (1ull << (k.e + 1074)) + i;
      break;
  }
  if (k.negative) bits |= kSignBit;
  return std::bit_cast<double>(bits);
}

std::vector<double> BinadeArguments(const Key& k, const std::vector<double>& specials, long draws, std::uint64_t seed) {
  const std::uint64_t n = DoublesIn(k);
  std::vector<double> out;
  if (n <= static_cast<std::uint64_t>(draws) + 4 + specials.size()) {
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(NthIn(k, i));
    return out;
  }
  for (std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1}, n - 2, n - 1}) out.push_back(NthIn(k, i));
  out.insert(out.end(), specials.begin(), specials.end());
  std::uint64_t state = seed ^ (static_cast<std::uint64_t>(Ordinal(k)) * 0xD1B54A32D192ED03ull);
  for (long i = 0; i < draws; ++i) out.push_back(NthIn(k, SplitMix(state) % n));
  return out;
}

std::vector<double> NearHalfPiMultiples(int e) {
  // alpha = frac(2^(e-52) * 2/pi), to well beyond the 106 bits that m * alpha
  // for m < 2^53 and a distance of 2^-60 or less need.
  const mpfr_prec_t prec = std::max(e, 0) + 320;
  // gamma = 2^(e-52) * 2/pi mod 2 keeps the parity of k: sin is near zero
  // at the even multiples, cos at the odd ones.
  mpfr_t alpha, gamma, t, a, d;
  mpfr_inits2(prec, alpha, gamma, t, a, d, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_pi(alpha, MPFR_RNDN);
  mpfr_ui_div(alpha, 1, alpha, MPFR_RNDN);
  mpfr_mul_2si(alpha, alpha, e - 52, MPFR_RNDN);  // half of 2^(e-52) * 2/pi
  mpfr_frac(gamma, alpha, MPFR_RNDN);
  mpfr_mul_2ui(gamma, gamma, 1, MPFR_RNDN);
  mpfr_frac(alpha, gamma, MPFR_RNDN);

  // Convergent denominators q_n of alpha below 2^53.
  constexpr std::uint64_t kTop = 1ull << 53, kBottom = 1ull << 52;
  std::vector<std::uint64_t> q{1};
  {
    std::uint64_t q1 = 1, q0 = 0;  // q_{n-1}, q_{n-2}
    mpfr_set(t, alpha, MPFR_RNDN);
    for (int step = 0; step < 200 && !mpfr_zero_p(t); ++step) {
      mpfr_ui_div(t, 1, t, MPFR_RNDN);
      mpfr_floor(a, t);
      mpfr_sub(t, t, a, MPFR_RNDN);
      if (mpfr_cmp_d(a, 0x1p53) >= 0) break;
      const std::uint64_t an = mpfr_get_uj(a, MPFR_RNDN);
      if (an > (kTop - q0) / q1) break;  // the next denominator reaches 2^53
      const std::uint64_t next = an * q1 + q0;
      if (next >= kTop) break;
      q.push_back(next);
      q0 = q1;
      q1 = next;
    }
  }

  // Distance of m * gamma to the nearest integer k, and k's parity.
  auto distance = [&](std::uint64_t m, bool& odd) {
    mpfr_mul_d(d, gamma, static_cast<double>(m), MPFR_RNDN);  // m < 2^53: exact
    mpfr_div_2ui(d, d, 1, MPFR_RNDN);
    mpfr_frac(d, d, MPFR_RNDN);
    mpfr_mul_2ui(d, d, 1, MPFR_RNDN);  // m * gamma mod 2, in [0, 2)
    const double f = mpfr_get_d(d, MPFR_RNDN);
    odd = f > 0.5 && f < 1.5;
    if (f >= 1.5) mpfr_ui_sub(d, 2, d, MPFR_RNDN);
    else if (odd) mpfr_sub_ui(d, d, 1, MPFR_RNDN);
    return fabsl(mpfr_get_ld(d, MPFR_RNDN));
  };

  // Multipliers m in [2^52, 2^53) of the form c*q_j + r*q_{j-1}: small
  // combinations of consecutive convergent denominators are where the
  // distances smallest for their size lie.
  std::vector<std::pair<long double, std::uint64_t>> best[2];  // even k, odd k
  for (std::size_t j = 1; j < q.size(); ++j) {
    const std::uint64_t qj = q[j], qp = q[j - 1];
    const std::uint64_t c0 = (kBottom + qj - 1) / qj;
    for (std::uint64_t c = c0; c < c0 + 8 && c <= (kTop - 1) / qj; ++c) {
      for (int r = -4; r <= 4; ++r) {
        // c * qj < 2^53 and |r| * qp < 2^55: no overflow in 64 bits.
        const std::int64_t m = static_cast<std::int64_t>(c * qj) + r * static_cast<std::int64_t>(qp);
        if (m < static_cast<std::int64_t>(kBottom) || m >= static_cast<std::int64_t>(kTop)) continue;
        bool odd = false;
        const long double dist = distance(static_cast<std::uint64_t>(m), odd);
        best[odd].emplace_back(dist, static_cast<std::uint64_t>(m));
      }
    }
  }
  mpfr_clears(alpha, gamma, t, a, d, static_cast<mpfr_ptr>(nullptr));
  std::vector<double> out;
  for (auto& b : best) {
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end(), [](auto& x, auto& y) { return x.second == y.second; }), b.end());
    for (std::size_t i = 0; i < b.size() && i < 3; ++i) {
      double x = std::ldexp(static_cast<double>(b[i].second), e - 52);
      out.push_back(std::nextafter(x, 0.0));
      out.push_back(x);
      out.push_back(std::nextafter(x, INFINITY));
    }
  }
  return out;
}

}  // namespace accuracy
