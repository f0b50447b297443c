// The rows of the domain map: every double argument falls in one key, its
// sign and its binade 2^e <= |x| < 2^(e+1) (e from -1074, the subnormals
// included, to 1023), or zero, infinity or NaN. Keys are numbered along
// the real line, from -NaN and -infinity through the negative binades in
// decreasing e, -0 and +0, up to +infinity and +NaN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace accuracy {

inline constexpr int kMinBinade = -1074;
inline constexpr int kMaxBinade = 1023;

enum class KeyClass { kZero, kBinade, kInf, kNan };

struct Key {
  bool negative = false;
  KeyClass cls = KeyClass::kZero;
  int e = 0;  // kBinade only
  bool operator==(const Key&) const = default;
};

// Keys per sign: zero, 2098 binades, infinity, NaN.
inline constexpr int kKeysPerSign = 2 + (kMaxBinade - kMinBinade + 1) + 1;
inline constexpr int kKeys = 2 * kKeysPerSign;

Key KeyOf(double x);
int Ordinal(const Key& k);  // 0 .. kKeys-1, along the real line
Key KeyAt(int ordinal);
// "+" or "-"; the binade as the integer e, or "zero", "inf", "nan".
const char* SignName(const Key& k);
std::string BinadeName(const Key& k);

// The doubles of a binade: how many there are and the i-th by magnitude.
std::uint64_t DoublesIn(const Key& k);
double NthIn(const Key& k, std::uint64_t i);

// The arguments scored in a key, in order: for a binade with more doubles
// than `draws` plus its special points, the two ends and their neighbours,
// then the special points that lie in it, then `draws` random doubles of the
// binade (uniform over its doubles, from a stream of the key's own derived
// from `seed`); for a smaller binade every double it holds; for zero and
// infinity the one value; for NaN two quiet NaNs.
std::vector<double> BinadeArguments(const Key& k, const std::vector<double>& specials, long draws, std::uint64_t seed);
// The index among those arguments of the first random draw (UINT64_MAX for
// a binade scored whole).
std::uint64_t DrawsFrom(const Key& k, std::size_t specials, long draws);

}  // namespace accuracy
