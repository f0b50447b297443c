// The runtime's number formats.
//
// FormatFixed works from the exact binary value: |v| = s * 2^e with a 64-bit
// significand s, so |v| * 10^d = s * 5^d * 2^(e + d). That product is a big
// integer shifted by a power of two; shifting it right to whole units keeps
// the first dropped bit, which alone decides rounding half away from zero.
#include "platform/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Unsigned big integer, 32-bit limbs, least significant first, no leading
// zero limbs (zero is the empty vector).
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t v) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  void MulSmall(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void ShiftLeft(int bits) {
    if (limbs_.empty() || bits == 0) return;
    const int whole = bits / 32;
    const int part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (auto& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = limb << part | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(whole), 0);
  }

  // Bit `index` (0 = least significant).
  bool Bit(int index) const {
    const auto limb = static_cast<std::size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
  }

  void ShiftRight(int bits) {
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    if (whole >= limbs_.size()) {
      limbs_.clear();
      return;
    }
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    if (part != 0) {
      for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
        limbs_[i] = limbs_[i] >> part | high << (32 - part);
      }
    }
    Trim();
  }

  void Increment() {
    for (auto& limb : limbs_) {
      if (++limb != 0) return;
    }
    limbs_.push_back(1);
  }

  // Decimal digits, "0" for zero.
  std::string ToDecimal() const {
    if (limbs_.empty()) return "0";
    constexpr std::uint32_t kChunk = 1000000000;  // 10^9 per division
    std::vector<std::uint32_t> n = limbs_;
    std::string reversed;
    while (!n.empty()) {
      std::uint64_t remainder = 0;
      for (std::size_t i = n.size(); i-- > 0;) {
        const std::uint64_t t = remainder << 32 | n[i];
        n[i] = static_cast<std::uint32_t>(t / kChunk);
        remainder = t % kChunk;
      }
      while (!n.empty() && n.back() == 0) n.pop_back();
      for (int k = 0; k < 9; ++k) {
        reversed.push_back(static_cast<char>('0' + remainder % 10));
        remainder /= 10;
        if (n.empty() && remainder == 0) break;
      }
    }
    return {reversed.rbegin(), reversed.rend()};
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

std::string PadLeft(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

// Decimal digits of round(|v| * 10^decimals), halves away from zero, for a
// finite v.
std::string ScaledDigits(long double v, int decimals) {
  // The x87 extended layout: explicit 64-bit significand, 15-bit exponent
  // biased by 16383; a denormal has the smallest normal's exponent.
  unsigned char raw[10];
  std::memcpy(raw, &v, sizeof raw);
  std::uint64_t significand;
  std::memcpy(&significand, raw, 8);
  const int biased = (raw[8] | raw[9] << 8) & 0x7FFF;
  const int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;

  BigUnsigned n(significand);
  for (int left = decimals; left > 0; left -= 13) {
    static constexpr std::uint32_t kPowersOf5[] = {1,     5,      25,      125,     625,      3125,      15625,
                                                   78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125};
    n.MulSmall(kPowersOf5[std::min(left, 13)]);
  }
  const int shift = exponent + decimals;
  if (shift >= 0) {
    n.ShiftLeft(shift);
  } else {
    const bool roundUp = n.Bit(-shift - 1);
    n.ShiftRight(-shift);
    if (roundUp) n.Increment();
  }
  return n.ToDecimal();
}

}  // namespace

std::string FormatFixed(long double v, int width, int decimals) {
  if (std::isnan(v)) return PadLeft("NAN", width);
  if (std::isinf(v)) return PadLeft(v < 0 ? "-INF" : "INF", width);
  decimals = std::max(decimals, 0);
  std::string digits = ScaledDigits(v, decimals);
  const auto fractional = static_cast<std::size_t>(decimals);
  if (digits.size() <= fractional) digits.insert(0, fractional + 1 - digits.size(), '0');
  if (fractional > 0) digits.insert(digits.size() - fractional, 1, '.');
  // A negative value keeps its sign also when it rounds to zero; a negative
  // zero is zero, not a negative value.
  if (v < 0) digits.insert(0, 1, '-');
  return PadLeft(std::move(digits), width);
}

std::optional<std::int32_t> ParseInt32(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return std::nullopt;
  // Magnitudes up to 2^31 (the negative bound); the loop stops before any
  // digit could overflow 64 bits.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) return std::nullopt;
  }
  if (!negative && magnitude == kLimit) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

namespace {

// Code page 437 as Unicode. 00h-1Fh and 7Fh stay control characters (the
// screen's CR, LF and ESC must keep working); 20h-7Eh are ASCII.
// clang-format off
constexpr char16_t kCp437High[128] = {
    // 80h  Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 90h  É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // A0h  á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0h  ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // C0h  └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // D0h  ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h  α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // F0h  ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ (no-break space)
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(out, byte < 0x80 ? char16_t{byte} : kCp437High[byte - 0x80]);
  }
  return out;
}

}  // namespace platform
