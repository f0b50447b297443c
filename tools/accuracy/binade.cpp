#include "accuracy/binade.h"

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

std::uint64_t DrawsFrom(const Key& k, std::size_t specials, long draws) {
  if (DoublesIn(k) <= static_cast<std::uint64_t>(draws) + 4 + specials) return UINT64_MAX;
  return 4 + specials;
}

std::vector<double> BinadeArguments(const Key& k, const std::vector<double>& specials, long draws, std::uint64_t seed) {
  const std::uint64_t n = DoublesIn(k);
  std::vector<double> out;
  if (DrawsFrom(k, specials.size(), draws) == UINT64_MAX) {
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(NthIn(k, i));
    return out;
  }
  for (std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1}, n - 2, n - 1}) out.push_back(NthIn(k, i));
  out.insert(out.end(), specials.begin(), specials.end());
  std::uint64_t state = seed ^ (static_cast<std::uint64_t>(Ordinal(k)) * 0xD1B54A32D192ED03ull);
  for (long i = 0; i < draws; ++i) out.push_back(NthIn(k, SplitMix(state) % n));
  return out;
}

}  // namespace accuracy
