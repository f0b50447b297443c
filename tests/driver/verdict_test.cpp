// The verdict on a row: its per-pass ratios less each pass's own
// calibration sample, their spread, the limit and the warning's text.
#include "driver/verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "driver/rows.h"
#include "driver/samples.h"

namespace {

using driver::RowVerdict;

// Stands for a spread with no usable value. Because infinity exceeds every finite limit, such a
// row counts as unstable without a separate flag.
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The spread is the largest ratio over the smallest, whatever their order: 3, 2, 2.5 gives 3 / 2 =
// 1.5. An empty list, or a zero, negative, infinite or NaN ratio, gives infinity; -2 and -3 do
// too, although their quotient would be finite.
TEST(Verdict, SpreadOfRatios) {
  const struct {
    std::vector<long double> ratios;
    long double spread;
  } cases[] = {
      {{2, 2}, 1},
      {{2, 3}, 1.5L},
      {{3, 2, 2.5L}, 1.5L},
      {{0.25L, 0.5L}, 2},
      {{2, kInf}, kInf},
      {{2, -kInf}, kInf},
      {{2, std::numeric_limits<long double>::quiet_NaN()}, kInf},
      {{2, 0}, kInf},
      {{2, -0.0L}, kInf},
      {{-2, -3}, kInf},
      {{}, kInf},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const long double q : c.ratios) shown += std::to_string(static_cast<double>(q)) + " ";
    // Exact comparison works because the finite expectations are exact in binary and infinity
    // equals itself. A NaN result would fail, since NaN equals nothing.
    EXPECT_EQ(driver::Spread(c.ratios), c.spread) << shown;
  }
}

// Seconds chosen so that every ratio is exact. Each pass i subtracts that
// pass's calibration sample c_i: the base one, twice it, the row's own or
// the hyperbolic one.
class Passes : public ::testing::Test {
 protected:
  // Add appends, so each test starts from a new, empty set of samples.
  void SetUp() override { m_ = std::make_unique<driver::RunSamples>(); }
  // Both lists need at least `passes` entries, as they are indexed without a check.
  void Fill(int passes, const std::vector<long double>& base, const std::vector<long double>& hyp) {
    m_->repeat = passes;
    for (int i = 0; i < passes; ++i) {
      m_->base.Add({base[i], 0});
      m_->hyperbolic.Add({hyp[i], 0});
    }
  }
  // The length of `lib` sets the number of passes; `ref`, and `own` when given, must be at least
  // as long. A second call for the same row would append to its samples, not replace them.
  void Row(std::size_t r, const std::vector<long double>& lib, const std::vector<long double>& ref,
           const std::vector<long double>& own = {}) {
    for (std::size_t i = 0; i < lib.size(); ++i) {
      m_->rows[r].library.Add({lib[i], 0});
      m_->rows[r].reference.Add({ref[i], 0});
      if (!own.empty()) m_->rows[r].own.Add({own[i], 0});
    }
  }
  std::unique_ptr<driver::RunSamples> m_;
};

// Each ratio is (reference - c_i) / (library - c_i). For row 0 that is (2.5 - 0.5) / (1.5 - 0.5) =
// 2, then (4.25 - 0.25) / (1.25 - 0.25) = 4. The calibrations differ between passes, so using one
// value for both would change the results.
TEST_F(Passes, RatiosTakeOffEachPasssCalibration) {
  Fill(2, {0.5L, 0.25L}, {1, 2});
  Row(0, {1.5L, 1.25L}, {2.5L, 4.25L});  // LN, base: 2/1, 4/1
  Row(5, {2, 1.5L}, {3, 2.5L});          // Expo, twice the base: 2/1, 2/1
  Row(14, {3, 4}, {5, 7}, {1, 2});       // CEIL, own: 4/2, 5/2
  Row(22, {2, 3}, {4, 8});               // COSH, hyperbolic: 3/1, 6/1
  EXPECT_EQ(driver::PassRatios(*m_, 0), (std::vector<long double>{2, 4}));
  EXPECT_EQ(driver::PassRatios(*m_, 5), (std::vector<long double>{2, 2}));
  EXPECT_EQ(driver::PassRatios(*m_, 14), (std::vector<long double>{2, 2.5L}));
  EXPECT_EQ(driver::PassRatios(*m_, 22), (std::vector<long double>{3, 6}));
}

// Stable up to the limit itself, unstable just past it; a ratio that means
// nothing makes the row unstable.
TEST_F(Passes, VerdictAtTheLimitAndJustPast) {
  const long double past = 3 + std::ldexp(1.0L, -40);  // a hair over 1.5 times 2
  // With zero calibrations a ratio is simply reference over library, so every row starts at 2 / 1
  // in all passes, a spread of 1.
  Fill(3, {0, 0, 0}, {0, 0, 0});
  for (std::size_t r = 0; r < driver::kRowCount; ++r) Row(r, {1, 1, 1}, {2, 2, 2}, {0, 0, 0});
  // Without the Clear the new samples would follow the three old ones.
  m_->rows[0].reference.Clear();
  for (const long double q : {2.0L, 3.0L, 2.5L}) m_->rows[0].reference.Add({q, 0});  // spread 1.5
  m_->rows[1].reference.Clear();
  for (const long double q : {2.0L, past, 2.0L}) m_->rows[1].reference.Add({q, 0});  // just past 1.5
  m_->rows[2].library.Clear();
  for (const long double q : {1.0L, 0.0L, 1.0L}) m_->rows[2].library.Add({q, 0});  // 2/0: INF
  m_->rows[3].reference.Clear();
  for (const long double q : {2.0L, -1.0L, 2.0L}) m_->rows[3].reference.Add({q, 0});  // negative

  const auto verdicts = driver::Verdicts(*m_, 1.5);
  // Stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(verdicts.has_value());
  ASSERT_EQ(verdicts->size(), driver::kRowCount);
  EXPECT_EQ((*verdicts)[0].spread, 1.5L);
  EXPECT_TRUE((*verdicts)[0].stable) << "at the limit";
  EXPECT_GT((*verdicts)[1].spread, 1.5L);
  EXPECT_FALSE((*verdicts)[1].stable) << "just past the limit";
  EXPECT_EQ((*verdicts)[2].spread, kInf);
  EXPECT_FALSE((*verdicts)[2].stable);
  EXPECT_EQ((*verdicts)[3].spread, kInf);
  EXPECT_FALSE((*verdicts)[3].stable);
  // The untouched rows show that a bad row does not affect its neighbours.
  for (std::size_t r = 4; r < driver::kRowCount; ++r) {
    EXPECT_EQ((*verdicts)[r].spread, 1) << r;
    EXPECT_TRUE((*verdicts)[r].stable) << r;
  }
  // Row 0's spread of exactly 1.5 now exceeds the limit by one step of a double, so the comparison
  // may not allow any tolerance.
  EXPECT_FALSE(driver::Verdicts(*m_, std::nextafter(1.5, 1.0))->at(0).stable) << "a limit just below";
}

// A single pass has nothing to be compared with, so the result is empty instead of a list of
// stable rows.
TEST_F(Passes, OnePassHasNoVerdict) {
  Fill(1, {0}, {0});
  for (std::size_t r = 0; r < driver::kRowCount; ++r) Row(r, {1}, {2}, {0});
  EXPECT_FALSE(driver::Verdicts(*m_, 1.1).has_value());
}

std::vector<RowVerdict> AllStable() { return std::vector<RowVerdict>(driver::kRowCount, RowVerdict{1.01L, true}); }

TEST(Warning, NamesEachUnstableRowWithItsSpread) {
  std::vector<RowVerdict> two = AllStable();
  two[19] = {1.234L, false};  // LDEXP
  two[21] = {1.15L, false};   // POLY
  // Indices count from 0 and spreads are shown to two decimals, so 1.234 appears as 1.23. The
  // percentage is (limit - 1) * 100, which needs rounding because 1.10 is not exact in binary.
  EXPECT_EQ(driver::UnstableWarning(two, 1.10),
            "velkorin: 2 of 28 rows varied by more than 10% between passes: LDEXP 1.23, POLY 1.15; their ratios may "
            "not repeat; see velkorin(1)\n");

  std::vector<RowVerdict> one = AllStable();
  // An infinite spread prints as INF and brings in the explanation in parentheses, which the
  // finite case above lacks.
  one[0] = {kInf, false};
  EXPECT_EQ(driver::UnstableWarning(one, 1.05),
            "velkorin: 1 of 28 rows varied by more than 5% between passes: LN INF; their ratios may not repeat (INF: a "
            "pass timed the library or the reference loop no longer than its calibration); see "
            "velkorin(1)\n");

  // The percentage follows the limit, in as few digits as it needs.
  const struct {
    double limit;
    const char* percent;
  } limits[] = {{1.10, "10%"}, {1.125, "12.5%"}, {2, "100%"}, {1.001, "0.1%"}, {1.5, "50%"}};
  for (const auto& l : limits) {
    const std::string text = driver::UnstableWarning(one, l.limit);
    // The words on both sides pin the whole number, so "110%" or "10.0%" could not pass for "10%".
    EXPECT_NE(text.find(std::string(" more than ") + l.percent + " between"), std::string::npos) << text;
  }
  EXPECT_EQ(driver::UnstableWarning(AllStable(), 1.10), "");
}

}  // namespace
