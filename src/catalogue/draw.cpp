// A row's arguments drawn from the catalogue in double arithmetic.
#include "catalogue/draw.h"

#include <cmath>
#include <cstring>

namespace catalogue {

namespace {

// DrawRule multiplies by this constant narrowed to double, so its low coefficient terms depend on
// the extended 0.2 rounding to exactly the double 0.2.
static_assert(static_cast<double>(kPolyLowScale) == 0.2, "the coefficients' scale as a double");

double Scaled(const Affine& a, Generator& r) {
  return r.Next() * static_cast<double>(a.scale) + static_cast<double>(a.offset);
}

// 2^e for a normal double's exponent, from its bits.
double Pow2(int e) {
  // The biased exponent goes in above the 52 fraction bits, which stay zero: e = -1 stores 1022
  // and gives 0.5. Only e from -1022 to 1023 yields a normal power of two.
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// (1 + R) * 2^e with e drawn from `low` to `low + binades - 1`.
double Binade(const Region& g, Generator& r) {
  // A draw is below 1, so truncation gives 0 to binades - 1: with low -60 and binades 59, a draw
  // of 0.5 gives -60 + 29 = -31.
  const int e = g.low + static_cast<int>(r.Next() * g.binades);
  return (1 + r.Next()) * Pow2(e);
}

// Only kDrawn consumes a draw, so the sign rule also decides where the stream stands for the next
// argument.
double Signed(Sign sign, Generator& r, double v) {
  switch (sign) {
    case Sign::kDrawn: return r.Next() < 0.5 ? -v : v;
    case Sign::kPositive: return v;
    case Sign::kNegative: return -v;
  }
  return v;
}

}  // namespace

Arguments DrawRule(const Rule& rule, Generator& r) {
  Arguments a;
  if (rule.coefficients) {
    for (int k = 0; k <= kPolyDegree; ++k) {
      // Separate statements fix the order of the two draws. At k = 0 the second is multiplied by
      // zero but still advances the generator.
      const double lo = r.Next() * static_cast<double>(kPolyLowScale);
      const double hi = r.Next() * static_cast<double>(2 * k);
      a.c[static_cast<std::size_t>(k)] = lo + hi;
    }
  }
  a.x = Scaled(rule.x, r);
  switch (rule.secondIs) {
    case Second::kNone: break;
    case Second::kY: a.y = Scaled(rule.second, r); break;
    case Second::kExponent: a.e = static_cast<std::int16_t>(static_cast<std::int32_t>(Scaled(rule.second, r))); break;
  }
  return a;
}

// Takes as many draws as DrawRule, in the same order, so equal seeds stay in step.
Arguments DrawRuleExtended(const Rule& rule, Generator& r) {
  const auto scaled = [&r](const Affine& f) { return r.NextExtended() * f.scale + f.offset; };
  Arguments a;
  if (rule.coefficients) {
    for (int k = 0; k <= kPolyDegree; ++k) {
      const long double lo = r.NextExtended() * kPolyLowScale;
      const long double hi = r.NextExtended() * static_cast<long double>(2 * k);
      a.c[static_cast<std::size_t>(k)] = static_cast<double>(lo + hi);
    }
  }
  a.x = static_cast<double>(scaled(rule.x));
  switch (rule.secondIs) {
    case Second::kNone: break;
    case Second::kY: a.y = static_cast<double>(scaled(rule.second)); break;
    case Second::kExponent: a.e = static_cast<std::int16_t>(static_cast<std::int32_t>(scaled(rule.second))); break;
  }
  return a;
}

Arguments DrawRegion(const Region& g, Generator& r) {
  Arguments a;
  switch (g.kind) {
    case RegionKind::kNearHalfPi: {
      const double k = static_cast<double>(static_cast<std::int64_t>(Binade(g, r)));
      double x = k * 1.5707963267948966;
      // trunc(R * 7) - 3 lies in -3 to 3, and steps then counts towards zero: R = 0.9 moves x up
      // three ulps.
      for (int steps = static_cast<int>(r.Next() * 7) - 3; steps != 0; steps += steps > 0 ? -1 : 1)
        x = std::nextafter(x, steps > 0 ? INFINITY : -INFINITY);
      a.x = Signed(g.sign, r, x);
      break;
    }
    case RegionKind::kBinade: a.x = Signed(g.sign, r, Binade(g, r)); break;
    case RegionKind::kBelowOne: a.x = Signed(g.sign, r, 1 - Binade(g, r)); break;
    case RegionKind::kAboveOne: a.x = Signed(g.sign, r, 1 + Binade(g, r)); break;
    case RegionKind::kWideQuotient:
      // y and its sign are drawn before x.
      a.y = Signed(g.sign, r, 1 + r.Next());
      a.x = Signed(g.sign, r, Binade(g, r));
      break;
  }
  return a;
}

}  // namespace catalogue
