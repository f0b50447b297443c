/*
 * Translates between arguments and the grid keys of the maps: TwoArgKeyOf classifies an argument,
 * DrawTwoArg makes a random one for a key, and MajorName and MinorName label the key. They switch
 * on the row number and share one column numbering built from the constants at the top, so a
 * changed range has to agree in all of them. Randomness comes only from the caller's 64-bit state,
 * which each draw advances.
 */
#include "accuracy/twoarg_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue/draw.h"
#include "catalogue/rows.h"

namespace accuracy {

namespace {

// ArcTangent: columns zero, below 2^-64, binades -64..63, 2^64 and above,
// infinity.
constexpr int kAtanLow = -64, kAtanHigh = 63;
// 132 columns: 0 is y = 0, 1 lies below the range, 2 to 129 are the 128 binades, 130 lies above
// the range and 131 is x = 0.
constexpr int kAtanMinors = 2 + (kAtanHigh - kAtanLow + 1) + 2;
// HYPOT: groups of 64 binades of the larger argument from 2^-1088;
// ratio binades 0..-35, below, zero.
constexpr int kGroup = 64, kGroupBase = -1088, kGroups = 33;
constexpr int kRatioLow = -35;
// 38 columns: 0 to 35 are the negated ratio binade itself, 36 takes the smaller ratios and 37 a
// zero argument.
constexpr int kHypotMinors = (1 - kRatioLow) + 2;
// FMOD: d < 0, d = 0..127 one by one, then groups of 128 to 2175.
constexpr int kFmodSingles = 128, kFmodGroup = 128, kFmodGroups = 16;
// 145 columns: 0 for a negative d, 1 to 128 for d = 0..127, and 129 to 144 for the groups.
constexpr int kFmodMinors = 1 + kFmodSingles + kFmodGroups;
// LDEXP: e < -2176, groups of 64 up to -65, -64..64 one by one, groups of
// 64 up to 2176, e > 2176.
constexpr int kLdexpSingle = 64, kLdexpGroups = 33;
// 197 columns: 0 below, 1 to 33 the negative groups, 34 to 162 the single exponents, 163 to 195
// the positive groups, 196 above.
constexpr int kLdexpMinors = 2 + 2 * kLdexpGroups + (2 * kLdexpSingle + 1);

// The leading number is the one the switches below test. A row without a case there gets no key
// from TwoArgKeyOf, a default argument from DrawTwoArg and an empty minor name.
const TwoArgLayout kLayouts[] = {
    {12, 4, kAtanMinors, "sign quadrant", "binade of y/x (magnitude)"},
    {17, 1, kFmodMinors, "", "exponent of x minus exponent of y"},
    {19, kGroups, kHypotMinors, "binade of the larger argument", "binade of smaller/larger"},
    {20, 1, kLdexpMinors, "", "exponent argument e"},
    {22, 1, 2, "", "rule"},
};

std::uint64_t Next(std::uint64_t& s) {
  // splitmix64
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// Needs lo <= hi, since hi = lo - 1 would divide by zero. The ranges used here are tiny beside
// 2^64, so the bias of the remainder is negligible.
int Uniform(std::uint64_t& s, int lo, int hi) {  // [lo, hi]
  return lo + static_cast<int>(Next(s) % static_cast<std::uint64_t>(hi - lo + 1));
}
double Significand(std::uint64_t& s) { return 1 + static_cast<double>(Next(s) >> 11) * 0x1p-53; }
double Sign(std::uint64_t& s, double v) { return (Next(s) & 1) ? -v : v; }
// A double m * 2^e, m in [1, 2); below 2^-1022 it rounds to a subnormal.
double Make(double m, int e) { return std::ldexp(m, e); }

// The binade of |a| / |b| exactly (both finite, non-zero).
int RatioBinade(double a, double b) {
  // Working on exponents avoids the rounding, overflow and underflow of a real quotient. The
  // quotient of two fractions in [0.5, 1) lies in (0.5, 2), and below 1 it costs one binade: for 4
  // / 3, 0.5 < 0.75 gives 3 - 2 - 1 = 0.
  int ea = 0, eb = 0;
  const double ma = std::frexp(std::fabs(a), &ea), mb = std::frexp(std::fabs(b), &eb);
  return ea - eb - (ma < mb ? 1 : 0);
}

int Quadrant(double x, double y) {
  // The sign bit, unlike a comparison with zero, also places -0 in a negative quadrant.
  const bool nx = std::signbit(x), ny = std::signbit(y);
  return !nx && !ny ? 0 : nx && !ny ? 1 : nx && ny ? 2 : 3;
}

// x and y = x * 2^b (times significands) with both in range: b is the
// binade of |y/x| wanted.
void RatioPair(std::uint64_t& s, int b, double& x, double& y) {
  // Both ex and ex + b must stay within -1074..1023, which leaves a non-empty range only for b
  // from -2097 to 2097.
  const int lo = std::max(-1074, -1074 - b), hi = std::min(1023, 1023 - b);
  const int ex = Uniform(s, lo, hi);
  const double mx = Significand(s), my = Significand(s);
  x = Make(mx, ex);
  // If my < mx the quotient of the significands is below 1, and the extra power of two brings it
  // back into [1, 2): 1.25 / 1.5 becomes 1.67.
  y = Make(my, ex + b + (my < mx ? 1 : 0));
  // That extra power can carry y past the largest double when ex + b is 1023. Without it y is
  // finite again, but the ratio falls one binade short, so the argument belongs to the
  // neighbouring key.
  if (!std::isfinite(y)) y = Make(my, ex + b);
}

}  // namespace

const TwoArgLayout* TwoArgLayouts(int& count) {
  count = static_cast<int>(std::size(kLayouts));
  return kLayouts;
}

const TwoArgLayout* TwoArgLayoutOf(int row) {
  for (const TwoArgLayout& l : kLayouts)
    if (l.row == row) return &l;
  return nullptr;
}

std::string MajorName(const TwoArgLayout& l, int major) {
  char buf[64];
  switch (l.row) {
    case 12: {
      static const char* names[] = {"x+ y+", "x- y+", "x- y-", "x+ y-"};
      return names[major];
    }
    case 19: {
      // The lowest group nominally starts at -1088, where no double exists, so its label reads
      // -1074..-1025.
      const int from = std::max(kGroupBase + kGroup * major, -1074);
      const int to = std::min(kGroupBase + kGroup * (major + 1) - 1, 1023);
      std::snprintf(buf, sizeof buf, "%d..%d", from, to);
      return buf;
    }
    default: return "all";
  }
}

std::string MinorName(const TwoArgLayout& l, int minor) {
  char buf[64];
  switch (l.row) {
    case 12:
      if (minor == 0) return "zero";
      if (minor == 1) return "below " + std::to_string(kAtanLow);
      if (minor == kAtanMinors - 2) return std::to_string(kAtanHigh + 1) + " up";
      if (minor == kAtanMinors - 1) return "inf";
      return std::to_string(kAtanLow + minor - 2);
    case 19:
      if (minor == kHypotMinors - 1) return "zero";
      if (minor == kHypotMinors - 2) return "below " + std::to_string(kRatioLow);
      return std::to_string(-minor);
    case 17:
      if (minor == 0) return "below 0";
      if (minor <= kFmodSingles) return std::to_string(minor - 1);
      std::snprintf(buf, sizeof buf, "%d..%d", kFmodSingles + kFmodGroup * (minor - 1 - kFmodSingles),
                    kFmodSingles + kFmodGroup * (minor - kFmodSingles) - 1);
      return buf;
    case 20: {
      if (minor == 0) return "below " + std::to_string(-kLdexpSingle - kGroup * kLdexpGroups);
      if (minor == kLdexpMinors - 1) return "above " + std::to_string(kLdexpSingle + kGroup * kLdexpGroups);
      if (minor <= kLdexpGroups) {
        // Groups are counted outwards from the single exponents, while columns run upwards: column
        // 33 is g = 0, or -128..-65, and column 1 is g = 32, or -2176..-2113.
        const int g = kLdexpGroups - minor;  // 32 .. 0 going up
        std::snprintf(buf, sizeof buf, "%d..%d", -kLdexpSingle - kGroup * (g + 1), -kLdexpSingle - kGroup * g - 1);
        return buf;
      }
      const int single = minor - 1 - kLdexpGroups;
      if (single <= 2 * kLdexpSingle) return std::to_string(single - kLdexpSingle);
      const int g = single - 2 * kLdexpSingle - 1;
      std::snprintf(buf, sizeof buf, "%d..%d", kLdexpSingle + 1 + kGroup * g, kLdexpSingle + kGroup * (g + 1));
      return buf;
    }
    case 22: return minor == 0 ? "row" : "near a root";
  }
  return "";
}

bool TwoArgKeyOf(const TwoArgLayout& l, const Args& a, int& major, int& minor) {
  const double x = a.x, y = a.y;
  switch (l.row) {
    case 12: {
      if (!std::isfinite(x) || !std::isfinite(y) || (x == 0 && y == 0)) return false;
      major = Quadrant(x, y);
      // The zeros are sorted out first because RatioBinade needs non-zero operands. Clamping to
      // one binade beyond either end then sends everything farther out to columns 1 and 130.
      if (y == 0) minor = 0;
      else if (x == 0) minor = kAtanMinors - 1;
      else minor = 2 + std::clamp(RatioBinade(y, x), kAtanLow - 1, kAtanHigh + 1) - kAtanLow;
      return true;
    }
    case 19: {
      const double big = std::max(std::fabs(x), std::fabs(y)), small = std::min(std::fabs(x), std::fabs(y));
      if (!std::isfinite(x) || !std::isfinite(y) || big == 0) return false;
      int e = 0;
      std::frexp(big, &e);
      // frexp returns an exponent one above the binade, hence e - 1. For a larger argument of 1
      // this is (0 + 1088) / 64 = 17, the group 0..63. The dividend is at least 14 even for the
      // least subnormal, so truncation rounds down.
      major = (e - 1 - kGroupBase) / kGroup;
      if (small == 0) minor = kHypotMinors - 1;
      else minor = std::min(-RatioBinade(small, big), kHypotMinors - 2);
      return true;
    }
    case 17: {
      if (!std::isfinite(x) || !std::isfinite(y) || x == 0 || y == 0) return false;
      // ilogb gives the true exponent of subnormals too, so d reaches 2097 at most, which lies in
      // the last group.
      const int d = std::ilogb(x) - std::ilogb(y);
      major = 0;
      if (d < 0) minor = 0;
      else if (d < kFmodSingles) minor = 1 + d;
      else minor = 1 + kFmodSingles + std::min((d - kFmodSingles) / kFmodGroup, kFmodGroups - 1);
      return true;
    }
    case 20: {
      if (!std::isfinite(x) || x == 0) return false;
      const int e = a.e, far = kLdexpSingle + kGroup * kLdexpGroups;
      major = 0;
      // On the negative side the distance is made positive before dividing, so that truncation
      // counts whole groups: -65 and -128 both give column 33, -129 gives 32. On the positive side
      // 65 gives column 163.
      if (e < -far) minor = 0;
      else if (e > far) minor = kLdexpMinors - 1;
      else if (e < -kLdexpSingle) minor = kLdexpGroups - (-e - kLdexpSingle - 1) / kGroup;
      else if (e <= kLdexpSingle) minor = 1 + kLdexpGroups + e + kLdexpSingle;
      else minor = 1 + kLdexpGroups + 2 * kLdexpSingle + 1 + (e - kLdexpSingle - 1) / kGroup;
      return true;
    }
    case 22:
      major = 0;
      minor = 0;  // the caller knows which rule drew the argument
      return std::isfinite(x);
  }
  return false;
}

void DrawTwoArg(const TwoArgLayout& l, int major, int minor, std::uint64_t& s, Args& a) {
  a = Args{};
  switch (l.row) {
    case 12: {
      double x = 0, y = 0;
      if (minor == 0 || minor == kAtanMinors - 1) {
        x = Make(Significand(s), Uniform(s, -1074, 1023));
        y = 0;
        if (minor != 0) std::swap(x, y);
      } else {
        int b = kAtanLow + minor - 2;
        if (minor == 1) b = Uniform(s, -2097, kAtanLow - 1);
        if (minor == kAtanMinors - 2) b = Uniform(s, kAtanHigh + 1, 2097);
        RatioPair(s, b, x, y);
      }
      // Signs go on last and reach a zero as well, so y = -0 is drawn for the quadrants with
      // negative y, and Quadrant reads it back as such.
      const bool nx = major == 1 || major == 2, ny = major == 2 || major == 3;
      a.x = nx ? -std::fabs(x) : std::fabs(x);
      a.y = ny ? -std::fabs(y) : std::fabs(y);
      return;
    }
    case 19: {
      const int from = std::max(kGroupBase + kGroup * major, -1074);
      const int to = std::min(kGroupBase + kGroup * (major + 1) - 1, 1023);
      // The smaller argument at least the least subnormal where the key
      // allows it: 2^(e+b) >= 2^-1074.
      const int b = minor == kHypotMinors - 2 ? Uniform(s, std::min(-1074 - to, kRatioLow - 1), kRatioLow - 1) : -minor;
      // Raising the lower end keeps e + b at -1074 or more. In the lowest group with b = -35, for
      // example, e starts at -1039 instead of -1074.
      const int e = Uniform(s, std::clamp(-1074 - b, from, to), to);
      double mb = Significand(s), ms = Significand(s);
      const double big = Make(mb, e);
      // Ratio binade 0 holds only equal magnitudes.
      double small = minor == kHypotMinors - 1 ? 0 : Make(ms, e + b + (ms < mb ? 1 : 0));
      if (b == 0) small = big;
      a.x = Sign(s, big);
      a.y = Sign(s, small);
      // The key depends only on magnitudes, so the swap puts the larger argument in either
      // position without changing it.
      if (Next(s) & 1) std::swap(a.x, a.y);
      return;
    }
    case 17: {
      int d = 0;
      if (minor == 0) d = -Uniform(s, 1, 2097);
      else if (minor <= kFmodSingles) d = minor - 1;
      else d = kFmodSingles + kFmodGroup * (minor - 1 - kFmodSingles) + Uniform(s, 0, kFmodGroup - 1);
      // The last group nominally runs from 2048 to 2175, so 79 of its 128 values collapse to 2097.
      d = std::min(d, 2097);  // 2^1023 over the least subnormal
      // As in RatioPair, the range is chosen so that the exponents of both y and x can be
      // represented.
      const int ey = Uniform(s, std::max(-1074, -1074 - d), std::min(1023, 1023 - d));
      a.y = Sign(s, Make(Significand(s), ey));
      a.x = Sign(s, Make(Significand(s), ey + d));
      return;
    }
    case 20: {
      const int far = kLdexpSingle + kGroup * kLdexpGroups;
      int e = 0;
      if (minor == 0) e = Uniform(s, -32768, -far - 1);
      else if (minor == kLdexpMinors - 1) e = Uniform(s, far + 1, 32767);
      else if (minor <= kLdexpGroups) {
        const int g = kLdexpGroups - minor;
        // Uniform starts at 1 because the edge itself belongs to the range nearer zero: g = 0
        // gives -65 down to -128, matching the group's name.
        e = -kLdexpSingle - kGroup * g - Uniform(s, 1, kGroup);
      } else {
        const int single = minor - 1 - kLdexpGroups;
        if (single <= 2 * kLdexpSingle) e = single - kLdexpSingle;
        else e = kLdexpSingle + kGroup * (single - 2 * kLdexpSingle - 1) + Uniform(s, 1, kGroup);
      }
      // The outermost columns stop at -32768 and 32767, so the cast keeps the value.
      a.e = static_cast<std::int16_t>(e);
      a.x = Sign(s, Make(Significand(s), Uniform(s, -1074, 1023)));
      return;
    }
    case 22: {
      // The row's rule (the catalogue's): two draws per coefficient, x in
      // [-100, 100).
      Lcg r(static_cast<std::uint32_t>(Next(s)));
      const catalogue::Arguments drawn = catalogue::DrawRuleExtended(catalogue::kPoly, r);
      a.c = drawn.c;
      a.x = drawn.x;
      if (minor == 1) {
        // c[0] moved so that x is a root, up to the rounding of c[0]; then
        // x itself, a few ulps from it, or a relative 2^-k away.
        long double p = 0;
        // Horner's scheme without the constant term: for degree 2 it yields (c2 * x + c1) * x. The
        // sum stays in long double, so that c[0] takes its negative with one final rounding to
        // double.
        for (int k = kPolyDegree; k >= 1; --k) p = (p + a.c[k]) * a.x;
        a.c[0] = static_cast<double>(-p);
        // x may move only now, since c[0] was fitted to its unmoved value.
        const std::uint64_t how = Next(s) % 3;
        if (how == 1) {
          const int steps = Uniform(s, -8, 8);
          for (int i = 0; i < std::abs(steps); ++i) a.x = std::nextafter(a.x, steps > 0 ? INFINITY : -INFINITY);
        } else if (how == 2) {
          a.x *= 1 + Sign(s, std::ldexp(1.0, -Uniform(s, 1, 52)));
        }
      }
      return;
    }
  }
}

}  // namespace accuracy
