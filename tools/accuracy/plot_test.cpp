#include <gtest/gtest.h>

#include <cmath>

#include "accuracy/measure.h"
#include "accuracy/plot.h"

namespace {

using accuracy::plot::Axis;
using accuracy::plot::Cell;
using accuracy::plot::Collector;
using accuracy::plot::Columns;
using accuracy::plot::Coordinate;
using accuracy::plot::Scale;

TEST(Axis, ColumnsOfKnownCoordinates) {
  const Axis linear = Axis::Linear(Coordinate::kX, -100, 100, 200);
  // |x| from 2^-60 to 2^-1 on both sides, two columns a binade: 118 columns
  // a side, the negative side mirrored to the left of the positive one.
  const Axis both = Axis::Log(Coordinate::kX, -60, -1, true, true, 2);
  const Axis negative = Axis::Log(Coordinate::kX, 0, 40, true, false, 6);
  struct Case {
    const Axis* axis;
    double t;
    int want;
  } cases[] = {
      {&linear, -100, 0},     {&linear, -99.5, 0},     {&linear, -99, 1},       {&linear, 0, 100},
      {&linear, 99.99, 199},  {&linear, 100, 199},  // the right end belongs to the last column
      {&linear, 1e9, 199},    {&linear, -1e9, 0},      {&linear, NAN, 0},       {&both, 0x1p-60, 118},
      {&both, -0x1p-60, 117}, {&both, 0x1.8p-60, 119},  // the second half of the binade
      {&both, 0x1p-2, 234},   {&both, -0x1p-2, 1},     {&both, 0x1p-1, 235},    {&both, -0x1p-1, 0},
      {&both, 0x1p-70, 118},  // below the range: innermost
      {&both, 0.0, 118},      {&negative, -1, 239},    {&negative, -0x1p40, 0}, {&negative, -0x1p20, 119},
  };
  for (const Case& c : cases) EXPECT_EQ(c.axis->Column(c.t), c.want) << "t=" << c.t;
  EXPECT_EQ(linear.Columns(), 200);
  EXPECT_EQ(both.Columns(), 236);
  EXPECT_EQ(negative.Columns(), 240);
}

// The drawing places column c at [c, c + 1) / Columns() and labels it with
// Left(c) and Right(c): both must agree with Column() on every column.
TEST(Axis, EdgesAndPositionsAgreeWithColumns) {
  const Axis axes[] = {
      Axis::Linear(Coordinate::kX, 0, 1e6, 200),
      Axis::Log(Coordinate::kX, -60, -1, true, true, 2),
      Axis::Log(Coordinate::kFromUnit, -53, -1, true, true, 2),
      Axis::Log(Coordinate::kX, 0, 40, true, false, 6),
      Axis::Log(Coordinate::kAboveOne, -52, 0, false, true, 4),
  };
  for (const Axis& a : axes) {
    for (int c = 0; c < a.Columns(); ++c) {
      double l = a.Left(c), r = a.Right(c);
      ASSERT_LT(l, r) << "column " << c;
      double mid = a.scale() == Scale::kLinear ? (l + r) / 2 : std::copysign(std::sqrt(l * r), l);
      ASSERT_EQ(a.Column(mid), c) << "mid=" << mid;
      ASSERT_NEAR(a.Position(mid) * a.Columns(), c + 0.5, 1e-6) << "column " << c;
      // Adjacent columns share an edge, but for the sign change in the
      // middle: -2^emin, then 2^emin.
      if (c + 1 < a.Columns()) {
        double next = a.Left(c + 1);
        ASSERT_DOUBLE_EQ(r < 0 && next > 0 ? -r : r, next) << "column " << c;
      }
    }
  }
}

TEST(Axis, CoordinatesOfTheHardRegions) {
  accuracy::Args a;
  a.x = -(1 - 0x1p-30);
  a.y = 1.5;
  EXPECT_EQ(Axis::Linear(Coordinate::kFromUnit, 0, 1, 1).Value(a), -0x1p-30);
  EXPECT_EQ(Axis::Linear(Coordinate::kQuotient, 0, 1, 1).Value(a), a.x / 1.5);
  a.x = 1 + 0x1p-40;
  EXPECT_EQ(Axis::Linear(Coordinate::kAboveOne, 0, 1, 1).Value(a), 0x1p-40);
}

// Every region gets an axis that holds its arguments: the fit from the
// first draws must not clip later ones, and a region without a style of
// its own would be drawn against the wrong coordinate.
TEST(Axis, EveryRegionsArgumentsFitItsAxis) {
  for (const accuracy::Row& row : accuracy::Rows()) {
    for (int g = 0; g < static_cast<int>(row.regions.size()); ++g) {
      SCOPED_TRACE(std::string(row.name) + ", " + row.regions[g].name);
      EXPECT_TRUE(accuracy::plot::StyleOf(row.regions[g]).known);
      const Axis axis = Axis::ForRegion(row, g, accuracy::Lcg(accuracy::RegionSeed(0x4B53544Cu, row.number, g)));
      accuracy::Lcg other(0x12345678u + g);
      for (int i = 0; i < 20000; ++i) {
        accuracy::Args a;
        row.regions[g].draw(other, a);
        double t = axis.Value(a);
        if (axis.scale() == Scale::kLinear) {
          ASSERT_GE(t, axis.lo());
          ASSERT_LE(t, axis.hi());
        } else {
          ASSERT_TRUE(t < 0 ? axis.negative() : axis.positive()) << "t=" << t;
          ASSERT_GE(std::fabs(t), std::ldexp(1.0, axis.emin())) << "t=" << t;
          ASSERT_LE(std::fabs(t), std::ldexp(1.0, axis.emax())) << "t=" << t;
        }
      }
      EXPECT_LE(axis.Columns(), std::max(Axis::kLinearColumns, Axis::kLogColumns));
      EXPECT_GE(axis.Columns(), 40);
    }
  }
}

TEST(Axis, RowRulesGetRoundedLinearBounds) {
  struct Case {
    const char* row;
    double lo, hi;
  } cases[] = {{"LN", 0, 1e6}, {"SIN", -1e6, 1e6}, {"EXP", -100, 100}, {"ATANH", 0, 1}, {"ACOSH", 1, 20}};
  for (const Case& c : cases) {
    for (const accuracy::Row& row : accuracy::Rows()) {
      if (std::string(row.name) != c.row) continue;
      Axis a = Axis::ForRegion(row, 0, accuracy::Lcg(accuracy::RegionSeed(0x4B53544Cu, row.number, 0)));
      EXPECT_EQ(a.scale(), Scale::kLinear) << c.row;
      EXPECT_EQ(a.lo(), c.lo) << c.row;
      EXPECT_EQ(a.hi(), c.hi) << c.row;
    }
  }
}

TEST(Columns, KnownErrorsLandInTheirColumns) {
  const Axis axis = Axis::Linear(Coordinate::kX, 0, 10, 10);
  Columns cols(2, 1, axis.Columns());
  struct Sample {
    double x, dbl, ext;
  } samples[] = {
      {0.5, 0, 0},           // exact
      {1.5, 0.25, 300},      //
      {1.7, 0.5, 100},       // same column: the larger and the mean
      {4.5, INFINITY, NAN},  // non-finite only
      {5.5, 1000, 2e6},     {5.6, NAN, INFINITY},
  };
  for (const Sample& s : samples) cols.Add(axis.Column(s.x), 1, 0, s.dbl, s.ext);
  std::vector<Cell> dbl = cols.Of(1, 0, false), ext = cols.Of(1, 0, true);
  EXPECT_EQ(cols.Of(0, 0, false)[1].Count(), 0);  // the other slot is untouched

  EXPECT_EQ(dbl[0].max, 0);
  EXPECT_EQ(dbl[0].finite, 1);
  EXPECT_EQ(dbl[1].max, 0.5);
  EXPECT_EQ(dbl[1].Mean(), 0.375);
  EXPECT_EQ(ext[1].max, 300);
  EXPECT_EQ(dbl[2].Count(), 0);
  EXPECT_EQ(dbl[2].max, -1);
  EXPECT_EQ(dbl[4].nonfinite, 1);
  EXPECT_EQ(dbl[4].finite, 0);
  EXPECT_EQ(dbl[4].max, -1);  // no finite error: nothing to draw
  EXPECT_EQ(dbl[5].max, 1000);
  EXPECT_EQ(dbl[5].nonfinite, 1);
  EXPECT_EQ(dbl[5].Mean(), 1000);
  EXPECT_EQ(ext[5].max, 2e6);
  EXPECT_EQ(ext[5].nonfinite, 1);
}

// Three chunks whose sums round differently in another order: 2^53 + 1 + 1
// is 2^53 from the left and 2^53 + 2 from the right.
TEST(Collector, MergesInSampleOrderWhateverTheOrderOfDeposits) {
  const Axis axis = Axis::Linear(Coordinate::kX, 0, 1, 1);
  auto run = [&](std::vector<int> order) {
    Collector c(axis, 1, 1);
    const double errs[] = {0x1p53, 1, 1};
    std::vector<std::unique_ptr<Columns>> chunks;
    for (int i = 0; i < 3; ++i) {
      chunks.push_back(c.NewChunk(static_cast<std::size_t>(i) * 10, 10));
      chunks.back()->Add(0, 0, 0, errs[i], errs[i]);
    }
    for (int i : order) c.Deposit(std::move(chunks[i]));
    return c.Take(0, 0);
  };
  auto in_order = run({0, 1, 2});
  auto reversed = run({2, 1, 0});
  auto mixed = run({1, 2, 0});
  EXPECT_EQ(in_order->dbl[0].sum, 0x1p53);
  EXPECT_EQ(reversed->dbl[0].sum, in_order->dbl[0].sum);
  EXPECT_EQ(mixed->dbl[0].sum, in_order->dbl[0].sum);
  EXPECT_EQ(mixed->dbl[0].finite, 3);
  EXPECT_EQ(mixed->ext[0].max, 0x1p53);
}

}  // namespace
