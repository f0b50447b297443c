#pragma once

// 128-bit integers for the near-multiple search: the compiler's own where it
// has them (x86-64), else two 64-bit words in two's complement (i386, whose
// compilers have no 128-bit type). Only what the search uses is defined:
// wrapping +, -, * and unary -, unsigned / (by long division), shifts, masks,
// comparisons and the conversions to and from the 64-bit and long double
// types. The results are the same either way.

#include <cmath>
#include <cstdint>

namespace accuracy {

#if defined(__SIZEOF_INT128__)

using i128 = __int128;
using u128 = unsigned __int128;

#else

template <bool Signed>
class Wide128 {
 public:
  constexpr Wide128() = default;
  constexpr Wide128(int v) : Wide128(static_cast<std::int64_t>(v)) {}   // NOLINT: widens like a built-in
  constexpr Wide128(unsigned v) : low_(v) {}                            // NOLINT
  constexpr Wide128(long v) : Wide128(static_cast<std::int64_t>(v)) {}  // NOLINT
  constexpr Wide128(unsigned long v) : low_(v) {}                       // NOLINT
  constexpr Wide128(long long v)                                        // NOLINT
      : high_(v < 0 ? ~std::uint64_t{0} : 0), low_(static_cast<std::uint64_t>(v)) {}
  constexpr Wide128(unsigned long long v) : low_(v) {}  // NOLINT
  template <bool S>
  explicit constexpr Wide128(Wide128<S> other) : high_(other.high()), low_(other.low()) {}
  // Truncation toward zero, as the built-in conversion does; |v| < 2^127.
  explicit Wide128(long double v) {
    const bool negative = v < 0;
    const long double a = std::trunc(negative ? -v : v);
    const long double h = std::floor(std::ldexp(a, -64));
    high_ = static_cast<std::uint64_t>(h);
    low_ = static_cast<std::uint64_t>(a - std::ldexp(h, 64));
    if (negative) *this = -*this;
  }
  constexpr Wide128(std::uint64_t h, std::uint64_t l, int) : high_(h), low_(l) {}

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  explicit constexpr operator std::uint64_t() const { return low_; }
  explicit constexpr operator unsigned long() const { return static_cast<unsigned long>(low_); }
  explicit constexpr operator bool() const { return (high_ | low_) != 0; }
  explicit operator long double() const {
    if (Negative()) return -static_cast<long double>(-*this);
    return std::ldexp(static_cast<long double>(high_), 64) + static_cast<long double>(low_);
  }

  friend constexpr Wide128 operator+(Wide128 a, Wide128 b) {
    const std::uint64_t l = a.low_ + b.low_;
    return {a.high_ + b.high_ + (l < a.low_ ? 1 : 0), l, 0};
  }
  friend constexpr Wide128 operator-(Wide128 a, Wide128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_, 0};
  }
  constexpr Wide128 operator-() const { return Wide128{} - *this; }
  // The low 128 bits of the product, the same for either signedness.
  friend constexpr Wide128 operator*(Wide128 a, Wide128 b) {
    const std::uint64_t a0 = a.low_ & 0xFFFFFFFFu, a1 = a.low_ >> 32, b0 = b.low_ & 0xFFFFFFFFu, b1 = b.low_ >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    const std::uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFFu);
    const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.high_ * b.low_ + a.low_ * b.high_;
    return {high, low, 0};
  }
  friend constexpr Wide128 operator&(Wide128 a, Wide128 b) { return {a.high_ & b.high_, a.low_ & b.low_, 0}; }
  friend constexpr Wide128 operator|(Wide128 a, Wide128 b) { return {a.high_ | b.high_, a.low_ | b.low_, 0}; }
  friend constexpr Wide128 operator<<(Wide128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.low_ << (n - 64), 0, 0};
    return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n, 0};
  }
  // Logical for unsigned, arithmetic for signed, as the built-in types shift.
  friend constexpr Wide128 operator>>(Wide128 a, int n) {
    if (n == 0) return a;
    const std::uint64_t fill = a.Negative() ? ~std::uint64_t{0} : 0;
    if (n >= 64) return {fill, n == 64 ? a.high_ : (a.high_ >> (n - 64)) | (fill << (128 - n)), 0};
    return {(a.high_ >> n) | (fill << (64 - n)), (a.low_ >> n) | (a.high_ << (64 - n)), 0};
  }
  // Unsigned division only: the search divides counts of numbers.
  friend constexpr Wide128 operator/(Wide128 a, Wide128 b) requires(!Signed) {
    Wide128 q, r;
    for (int i = 127; i >= 0; --i) {
      r = (r << 1) | Wide128{(i >= 64 ? a.high_ >> (i - 64) : a.low_ >> i) & 1};
      if (!(r < b)) {
        r = r - b;
        q = q | (Wide128{1} << i);
      }
    }
    return q;
  }

  friend constexpr bool operator==(Wide128 a, Wide128 b) { return a.high_ == b.high_ && a.low_ == b.low_; }
  friend constexpr bool operator<(Wide128 a, Wide128 b) {
    if (a.high_ != b.high_) {
      if constexpr (Signed) return static_cast<std::int64_t>(a.high_) < static_cast<std::int64_t>(b.high_);
      return a.high_ < b.high_;
    }
    return a.low_ < b.low_;
  }
  friend constexpr bool operator>(Wide128 a, Wide128 b) { return b < a; }
  friend constexpr bool operator<=(Wide128 a, Wide128 b) { return !(b < a); }
  friend constexpr bool operator>=(Wide128 a, Wide128 b) { return !(a < b); }

  constexpr Wide128& operator++() { return *this = *this + Wide128{1}; }
  constexpr Wide128 operator--(int) {
    const Wide128 old = *this;
    *this = *this - Wide128{1};
    return old;
  }

 private:
  constexpr bool Negative() const { return Signed && (high_ >> 63) != 0; }

  std::uint64_t high_ = 0, low_ = 0;
};

using i128 = Wide128<true>;
using u128 = Wide128<false>;

#endif

}  // namespace accuracy
