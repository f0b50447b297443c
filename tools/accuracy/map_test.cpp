#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "accuracy/binade.h"
#include "accuracy/domain.h"
#include "accuracy/map_report.h"
#include "accuracy/reduction.h"
#include "accuracy/run_id.h"
#include "accuracy/score.h"
#include "kestral/kestral.h"

namespace {

using accuracy::Key;
using accuracy::KeyClass;

TEST(Binade, KeysOfEdgesAndSpecialValues) {
  struct Case {
    double x;
    const char* sign;
    const char* binade;
  } cases[] = {
      {0x1p-1074, "+", "-1074"},
      {0x1p-1073, "+", "-1073"},
      {0x1.8p-1073, "+", "-1073"},              // 3 * 2^-1074
      {0x0.fffffffffffffp-1022, "+", "-1023"},  // the largest subnormal
      {0x1p-1022, "+", "-1022"},                // the least normal
      {-0x1.fffffffffffffp-1, "-", "-1"},       // just below 1
      {1.0, "+", "0"},
      {-1.0, "-", "0"},
      {0x1.fffffffffffffp+62, "+", "62"},
      {0x1p63, "+", "63"},
      {DBL_MAX, "+", "1023"},
      {0.0, "+", "zero"},
      {-0.0, "-", "zero"},
      {INFINITY, "+", "inf"},
      {-INFINITY, "-", "inf"},
      {std::bit_cast<double>(0x7FF8000000000000ull), "+", "nan"},
      {std::bit_cast<double>(0xFFF8000000000001ull), "-", "nan"},
  };
  for (const Case& c : cases) {
    const Key k = accuracy::KeyOf(c.x);
    EXPECT_STREQ(accuracy::SignName(k), c.sign) << c.x;
    EXPECT_EQ(accuracy::BinadeName(k), c.binade) << c.x;
    EXPECT_EQ(accuracy::KeyAt(accuracy::Ordinal(k)), k) << c.x;
  }
}

TEST(Binade, OrdinalsRunAlongTheRealLine) {
  // Every key once, in the order of its values: -NaN, -inf, the negative
  // binades from the largest, -0, +0, ..., +inf, +NaN.
  double previous = -INFINITY;
  for (int o = 0; o < accuracy::kKeys; ++o) {
    const Key k = accuracy::KeyAt(o);
    ASSERT_EQ(accuracy::Ordinal(k), o);
    if (k.cls != KeyClass::kBinade) continue;
    const double lo = accuracy::NthIn(k, 0);
    EXPECT_GT(lo, previous) << o;
    previous = lo;
  }
  EXPECT_EQ(accuracy::kKeys, 2 * (2098 + 3));
}

TEST(Binade, EndsBelongToTheirBinadeAndNeighboursDoNot) {
  for (int e : {-1074, -1073, -1050, -1023, -1022, -1, 0, 52, 1023}) {
    for (bool negative : {false, true}) {
      const Key k{negative, KeyClass::kBinade, e};
      const std::uint64_t n = accuracy::DoublesIn(k);
      const double lo = accuracy::NthIn(k, 0), hi = accuracy::NthIn(k, n - 1);
      EXPECT_EQ(std::fabs(lo), std::ldexp(1.0, e));
      EXPECT_EQ(accuracy::KeyOf(hi), k) << e;
      const double outside = std::nextafter(hi, negative ? -INFINITY : INFINITY);
      EXPECT_NE(accuracy::KeyOf(outside), k) << e;
      EXPECT_NE(accuracy::KeyOf(std::nextafter(lo, 0.0)), k) << e;
    }
  }
}

TEST(Binade, ArgumentsOfAKey) {
  const std::vector<double> specials{1.5, 1.25};
  const Key one{false, KeyClass::kBinade, 0};
  std::vector<double> a = accuracy::BinadeArguments(one, specials, 100, 7);
  ASSERT_EQ(a.size(), 4u + 2u + 100u);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], std::nextafter(1.0, 2.0));
  EXPECT_EQ(a[3], std::nextafter(2.0, 0.0));
  EXPECT_EQ(a[4], 1.5);
  for (double x : a) EXPECT_EQ(accuracy::KeyOf(x), one) << x;
  // The same stream for the same seed and key, another for another seed.
  EXPECT_EQ(a, accuracy::BinadeArguments(one, specials, 100, 7));
  EXPECT_NE(a, accuracy::BinadeArguments(one, specials, 100, 8));
  // A binade with fewer doubles than draws: each of them once.
  const Key tiny{true, KeyClass::kBinade, -1070};
  std::vector<double> all = accuracy::BinadeArguments(tiny, {}, 100, 7);
  ASSERT_EQ(all.size(), 16u);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], -std::ldexp(16.0 + i, -1074));
}

TEST(Binade, ReductionArgumentsHoldTheKnownClosestDoubles) {
  // 6381956970095103 * 2^797 is the double closest to a multiple of pi/2
  // over the whole range.
  std::vector<double> near = accuracy::ReductionArguments(849);
  EXPECT_NE(std::find(near.begin(), near.end(), std::ldexp(6381956970095103.0, 797)), near.end());
  // In [2, 4) the nearest doubles to pi (sin near 0) and in [4, 8) to 3pi/2
  // and 2pi are among them.
  std::vector<double> two = accuracy::ReductionArguments(1);
  EXPECT_NE(std::find(two.begin(), two.end(), M_PI), two.end());
  std::vector<double> four = accuracy::ReductionArguments(2);
  EXPECT_NE(std::find(four.begin(), four.end(), 2 * M_PI), four.end());
  EXPECT_NE(std::find(four.begin(), four.end(), 0x1.2d97c7f3321d2p+2), four.end());  // 3pi/2
}

TEST(Shard, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    int index, count;
  } cases[] = {
      {"0/1", true, 0, 1},   {"3/4", true, 3, 4},
      {"4/4", false, 0, 0},  {"1/0", false, 0, 0},
      {"0/0", false, 0, 0},  {"a/b", false, 0, 0},
      {"1", false, 0, 0},    {"-1/4", false, 0, 0},
      {"1/4x", false, 0, 0}, {"", false, 0, 0},
      {"/4", false, 0, 0},   {"1/", false, 0, 0},
      {" 1/4", false, 0, 0}, {"99999999999999999999/4", false, 0, 0},
  };
  for (const Case& c : cases) {
    int i = -1, n = -1;
    EXPECT_EQ(accuracy::ParseShard(c.text, i, n), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(i, c.index) << c.text;
      EXPECT_EQ(n, c.count) << c.text;
    }
  }
}

TEST(KeyStat, EqualMaximaKeepTheLowerIndexInEitherOrder) {
  accuracy::KeyStat a, b;
  a.count = b.count = 10;
  a.max = b.max = 3.0;
  a.worst = 7;
  a.worst_at = 7.0;
  b.worst = 2;
  b.worst_at = 2.0;
  accuracy::KeyStat ab = a, ba = b;
  ab.Merge(b);
  ba.Merge(a);
  EXPECT_EQ(ab.worst, 2u);
  EXPECT_EQ(ba.worst, 2u);
  EXPECT_EQ(ab.count, 20);
}

// The map of a few keys of every one-argument row, as CSV text.
std::string MapOf(bool fast, const std::vector<int>& binades, long draws = 48) {
  std::vector<std::string> unknown;
  std::vector<const accuracy::Row*> rows = accuracy::OneArgumentRows({}, unknown);
  std::vector<accuracy::Job> jobs;
  for (const accuracy::Row* row : rows) {
    const std::vector<double> specials = accuracy::SpecialArguments(*row, 1);
    for (bool negative : {false, true}) {
      std::vector<Key> keys{
          {negative, KeyClass::kZero, 0}, {negative, KeyClass::kInf, 0}, {negative, KeyClass::kNan, 0}};
      for (int e : binades) keys.push_back({negative, KeyClass::kBinade, e});
      for (const Key& k : keys) {
        std::vector<double> in;
        for (double x : specials)
          if (accuracy::KeyOf(x) == k) in.push_back(x);
        jobs.push_back({row, accuracy::Ordinal(k), 0, accuracy::BinadeArguments(k, in, draws, 1)});
      }
    }
  }
  std::size_t next = 0;
  accuracy::Tallies tallies;
  accuracy::Progress progress;
  accuracy::ScoreOptions opt;
  opt.threads = 2;
  opt.fast = fast;
  accuracy::Score(
      [&](accuracy::Job& j) {
        if (next == jobs.size()) return false;
        j = jobs[next++];
        return true;
      },
      opt, tallies, progress);
  accuracy::RunId id;
  id.mode = "domain";
  id.draws = draws;
  return accuracy::MapCsvText(tallies, id);
}

TEST(FastScoring, SameFiguresAsMpfrOnEveryArgument) {
  // Binades where the cheap values are exact, series, long double or out of
  // range: tiny, near 1, the trigonometric reduction's end, overflow.
  const std::vector<int> binades{-1074, -1040, -200, -13, -12, -1, 0, 1, 3, 9, 13, 62, 63, 300, 1023};
  const std::string fast = MapOf(true, binades), slow = MapOf(false, binades);
  EXPECT_GT(fast.size(), 1000u);
  EXPECT_EQ(fast, slow);
}

TEST(FastScoring, LongRunsOfEqualResultsInDrawOrder) {
  // Below 2^-64 SINH and TANH give 0 for positive x: hundreds of draws in a
  // row with one result, in no order, whose largest error is at the
  // binade's upper end, not at the run's first or last draw.
  const std::vector<int> binades{-100};
  EXPECT_EQ(MapOf(true, binades, 300), MapOf(false, binades, 300));
}

// The float run's CSV of every one-argument row over float bit patterns
// [lo, hi).
std::string FloatsOf(bool fast, std::uint64_t lo, std::uint64_t hi) {
  std::vector<std::string> unknown;
  accuracy::RunId id;
  id.mode = "exhaustive=float";
  id.lo = lo;
  id.hi = hi;
  auto jobs = [&] {
    long total = 0;
    return accuracy::FloatJobs(accuracy::OneArgumentRows({}, unknown), id, total);
  }();
  accuracy::Tallies tallies;
  accuracy::Progress progress;
  accuracy::ScoreOptions opt;
  opt.threads = 2;
  opt.fast = fast;
  opt.library_only = true;
  accuracy::Score(jobs, opt, tallies, progress);
  return accuracy::MapCsvText(tallies, id);
}

TEST(FastScoring, SameFiguresOnFloats) {
  // Every level of the fast scoring and the edges between them, on both
  // signs where the functions differ there.
  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
      {0x00000000, 0x00000800},                            // subnormal
      {0x00800000, 0x00800800},                            // the least normal: errors tied by the oracle's rounding
      {0x08000000, 0x08000800},                            // 2^-111: series, results within 2^-111 of 1
      {0x88000000, 0x88000800}, {0x397ff800, 0x39800800},  // the series' limit, 2^-12
      {0xb97ff800, 0xb9800800}, {0x3f7ff800, 0x3f800800},  // 1 and its neighbours
      {0xbf7ff800, 0xbf800800}, {0x437ff800, 0x43800800},  // 256: TANH's +-1 from here
      {0x45a59800, 0x45a5a800},                            // 5300, 12200, 17600: the exponentials beyond
      {0x463e9800, 0x463ea800},                            // the extended range
      {0xc6897800, 0xc6898800}, {0x4d7ff800, 0x4d800800},  // 2^28 and 2^31: MPFR's range
      {0xcefff800, 0xcf000800}, {0x68000000, 0x68000800},  // 2^81
  };
  for (const auto& [lo, hi] : ranges) EXPECT_EQ(FloatsOf(true, lo, hi), FloatsOf(false, lo, hi)) << std::hex << lo;
}

TEST(FastScoring, CheapValuesStayWithinTheirBound) {
  // The long double functions behind the first level: their error against
  // MPFR, in extended ulps, over the special arguments of every row.
  std::vector<std::string> unknown;
  for (const accuracy::Row* row : accuracy::OneArgumentRows({}, unknown)) {
    std::vector<double> xs = accuracy::SpecialArguments(*row, 1);
    for (int e = -60; e <= 60; e += 3)
      for (double m : {1.1, 1.7}) {
        xs.push_back(std::ldexp(m, e));
        xs.push_back(-std::ldexp(m, e));
      }
    for (double x : xs) {
      std::array<oracle::Exact, 2> exact;
      row->exact(accuracy::Args{x, 0, 0, {}}, exact);
      for (int k = 0; k < row->outputs; ++k) {
        long double c = 0;
        ASSERT_TRUE(accuracy::CheapValue(*row, k, x, c));
        if (!std::isfinite(c) || !mpfr_regular_p(exact[k].get()) || std::fabs(c) < LDBL_MIN) continue;
        const double err = oracle::UlpErrorExtended(c, exact[k]);
        EXPECT_LE(err, static_cast<double>(accuracy::kCheapBound) / 2) << row->name << " at " << std::hexfloat << x;
      }
    }
  }
}

}  // namespace

namespace {

// SINCOS is scored with the extended values it rounds: FSINCOS of x on the
// 80387 path, SIN and COS's kernels on the compatible one. Its doubles must be
// those values rounded, over every kind of argument, or the extended
// figures would not be its own.
TEST(SinCosExtended, RoundsToTheStoredDoubles) {
  std::vector<std::string> unknown;
  const accuracy::Row* row = accuracy::OneArgumentRows({"SINCOS"}, unknown).at(0);
  const accuracy::Impl* lib = &row->impls.at(0);
  ASSERT_EQ(lib->kind, accuracy::ImplKind::kLibrary);
  const std::int16_t saved = kestral::CoprocessorType;
  std::uint64_t state = 12345;
  long compared = 0;
  for (std::int16_t path : {std::int16_t{3}, std::int16_t{2}}) {
    kestral::CoprocessorType = path;
    for (int i = 0; i < 20000; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Exponents from 2^-30 to 2^70: small, near pi/2, reduced, unreduced.
      const double x = std::ldexp(1.0 + static_cast<double>(state >> 12) * 0x1p-52,
                                  static_cast<int>(state % 101) - 30) *
                       ((state >> 7) & 1 ? -1 : 1);
      accuracy::Outputs o;
      lib->call(accuracy::Args{x, 0, 0, {}}, o);
      double s = 0, c = 0;
      kestral::SINCOS(x, s, c);
      const long double es = path == 3 ? o.v[0] : kestral::SIN(x), ec = path == 3 ? o.v[1] : kestral::COS(x);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(es)), std::bit_cast<std::uint64_t>(s)) << x;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(ec)), std::bit_cast<std::uint64_t>(c)) << x;
      // And the scored values are the extended ones, not the doubles.
      if (path == 2) {
        EXPECT_EQ(o.v[0], es);
      }
      if (o.v[0] != static_cast<long double>(s)) ++compared;
    }
  }
  kestral::CoprocessorType = saved;
  EXPECT_GT(compared, 30000);  // most extended results are not doubles
}

}  // namespace
