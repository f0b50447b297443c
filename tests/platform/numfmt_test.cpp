// The runtime's number formats: fixed-point text from the exact binary value,
// the integer token, and code page 437 shown as UTF-8.
#include "platform/numfmt.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace platform {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNan = std::numeric_limits<long double>::quiet_NaN();

struct FixedCase {
  long double v;
  int width, decimals;
  const char* want;
};
const FixedCase kFixed[] = {
    {0.125L, 6, 2, "  0.13"},  // exact tie: away from zero, not to even
    {-0.125L, 6, 2, " -0.13"},
    {0.375L, 0, 2, "0.38"},
    {2.675, 6, 2, "  2.67"},    // the double lies below 2.675
    {1.115, 6, 2, "  1.11"},    // the double lies below 1.115
    {1.115L, 6, 2, "  1.12"},   // the extended lies above it
    {-0.001L, 6, 2, " -0.00"},  // negative, rounds to zero: keeps its sign
    {-0.0L, 6, 2, "  0.00"},    // negative zero is zero
    {0.0L, 6, 2, "  0.00"},
    {0.004999L, 6, 2, "  0.00"},
    {0.005L, 6, 2, "  0.00"},     // the extended lies below 0.005
    {1234.5L, 6, 2, "1234.50"},   // widened past the field, never cut
    {-99.995L, 6, 2, "-100.00"},  // widened by the carry
    {999.999L, 6, 2, "1000.00"},
    {3.7L, 6, 0, "     4"},  // no point without decimals
    {2.5L, 0, 0, "3"},
    {-2.5L, 0, 0, "-3"},
    {0.5L, 3, -1, "  1"},   // negative decimals write no point
    {1.0L, -5, 2, "1.00"},  // no padding for a width below 1
    {1.0L, 10, 5, "   1.00000"},
    {kInf, 6, 2, "   INF"},
    {-kInf, 6, 2, "  -INF"},
    {kNan, 6, 2, "   NAN"},
    {-kNan, 6, 2, "   NAN"},
    {kInf, 0, 2, "INF"},
    {0x1p-70L, 0, 25, "0.0000000000000000000008470"},
    {4294967296.0L, 6, 2, "4294967296.00"},
    {1193181.66699981689453125L, 0, 20, "1193181.66699981689453125000"},
    {std::numeric_limits<long double>::denorm_min(), 4, 2, "0.00"},
};

TEST(FormatFixed, RoundsHalfAwayFromTheExactValue) {
  for (const FixedCase& c : kFixed) {
    EXPECT_EQ(FormatFixed(c.v, c.width, c.decimals), c.want)
        << "x=" << std::hexfloat << static_cast<double>(c.v) << " width=" << c.width << " decimals=" << c.decimals;
  }
}

TEST(FormatFixed, ExtremeMagnitudesAndWidths) {
  const std::string max = FormatFixed(std::numeric_limits<long double>::max(), 0, 0);
  EXPECT_EQ(max.size(), 4933u);
  EXPECT_EQ(max.substr(0, 20), "11897314953572317650");
  EXPECT_EQ(max.substr(max.size() - 5), "70240");
  EXPECT_EQ(FormatFixed(1.0L, 255, 64).size(), 255u);
  const std::string tiny = FormatFixed(0x1p-16445L, 0, 64);  // least denormal
  EXPECT_EQ(tiny, "0." + std::string(64, '0'));
  EXPECT_EQ(FormatFixed(1.0L / 3.0L, 0, 64).substr(0, 24), "0.3333333333333333333423");
}

// Extended patterns outside the canonical forms, by their bits (sign and
// exponent, significand), read as the coprocessor reads them: what it takes
// as an invalid operand (a clear integer bit under a non-zero exponent) is
// NAN; a pseudo-denormal is the tiny value its bits give.
TEST(FormatFixed, NonCanonicalEncodingsAsTheCoprocessorReadsThem) {
  const struct {
    std::uint16_t top;
    std::uint64_t significand;
    const char* want;
  } cases[] = {
      {0x3fff, 0x4000000000000000ULL, "   NAN"},  // unnormal "1.0"
      {0xbfff, 0x0000000000000000ULL, "   NAN"},  // pseudo-zero
      {0x7fff, 0x0000000000000000ULL, "   NAN"},  // pseudo-infinity
      {0x7fff, 0x4000000000000001ULL, "   NAN"},  // pseudo-NaN
      {0x0000, 0x8000000000000000ULL, "  0.00"},  // pseudo-denormal 2^-16382
      {0x8000, 0xc000000000000000ULL, " -0.00"},  // negative pseudo-denormal
  };
  for (const auto& c : cases) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &c.significand, 8);
    std::memcpy(raw + 8, &c.top, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    EXPECT_EQ(FormatFixed(v, 6, 2), c.want) << std::hex << c.top << ':' << c.significand;
  }
}

// glibc's printf converts exactly too, but breaks exact ties to even. Off the
// ties, both must agree digit for digit; a tie needs |v| * 10^d * 2 to be an
// odd integer, which can only happen when v * 2^(d+1) is an integer.
TEST(FormatFixed, AgreesWithExactPrintfOffTies) {
  constexpr std::uint64_t kSeed = 0xF1DED;
  std::printf("seed=%#" PRIx64 "\n", kSeed);
  std::mt19937_64 rng(kSeed);
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(rng() % 30);
    const int exponent = static_cast<int>(rng() % 200) - 120;
    const long double v = std::ldexp(static_cast<long double>(rng()), exponent - 63) * (rng() % 2 == 0 ? 1 : -1);
    const long double scaled = std::ldexp(v, decimals + 1);
    if (scaled == std::floor(scaled)) continue;
    char want[512];
    std::snprintf(want, sizeof want, "%.*Lf", decimals, v);
    // printf keeps a "-0.00" only from the sign; ours from the value: same
    // here, since v is never zero.
    ASSERT_EQ(FormatFixed(v, 0, decimals), want)
        << "x=" << std::hexfloat << static_cast<double>(v) << " decimals=" << decimals;
    ++checked;
  }
  EXPECT_GT(checked, 10000);
}

struct ParseCase {
  const char* token;
  std::optional<std::int32_t> want;
};
const ParseCase kParse[] = {
    {"0", 0},
    {"42", 42},
    {"+42", 42},
    {"-42", -42},
    {"007", 7},
    {"2147483647", 2147483647},
    {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"+2147483647", 2147483647},
    {"00000000000000000000002147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"12a", std::nullopt},
    {"abc", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"$10", std::nullopt},
    {" 1", std::nullopt},
};

TEST(ParseInt32, SignedDecimalWithinTheRange) {
  for (const ParseCase& c : kParse) {
    EXPECT_EQ(ParseInt32(c.token), c.want) << "token=\"" << c.token << "\"";
  }
}

TEST(Cp437ToUtf8, FrameAndControlCharacters) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(Cp437ToUtf8("\xBA \xBA"), "║ ║");
  EXPECT_EQ(Cp437ToUtf8("\xC8\xCD\xBC"), "╚═╝");
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\r\n\x1B[H\x00\x7F", 7)), std::string_view("\r\n\x1B[H\x00\x7F", 7));
  EXPECT_EQ(Cp437ToUtf8("KESTRAL 1.0"), "KESTRAL 1.0");
}

// One glyph per row of the upper half: a wrong or shifted table entry shows.
TEST(Cp437ToUtf8, UpperHalfRows) {
  const struct {
    unsigned char first;
    const char* glyphs;
  } rows[] = {
      {0x80, "ÇüéâäàåçêëèïîìÄÅ"}, {0x90, "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"},      {0xA0, "áíóúñÑªº¿⌐¬½¼¡«»"},
      {0xB0, "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"}, {0xC0, "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"},      {0xD0, "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"},
      {0xE0, "αßΓπΣσµτΦΘΩδ∞φε∩"}, {0xF0, "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"},
  };
  for (const auto& row : rows) {
    std::string bytes;
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(row.first + i));
    EXPECT_EQ(Cp437ToUtf8(bytes), row.glyphs) << "row " << std::hex << int{row.first};
  }
}

}  // namespace
}  // namespace platform
