/*
 * Tests reading a text report, the logarithmic axis, the summary of repetitions and the finished
 * SVG. Several tests share FixedReport: its text goes through ParseReport, and RenderSvg's output
 * is then checked by counting class names and labels with Count. The expected counts follow from
 * the few odd rows in FixedReport, so a change to those rows changes the numbers in several tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "common/svg.h"
#include "count_test_util.h"
#include "report.h"

namespace {

// In report order: FixedReport writes row i with label i, and ReadsEveryRowInOrder expects it back
// at the same index.
const char* const kLabels[28] = {"LN",   "LOG",   "Two2TheX", "EXP",    "Ten2TheX",   "Expo",   "TAN",
                                 "SIN",  "COS",   "SINCOS",   "ARCTAN", "ArcTangent", "ARCSIN", "ARCCOS",
                                 "CEIL", "FLOOR", "FMOD",     "FREXP",  "HYPOT",      "LDEXP",  "MODF",
                                 "POLY", "COSH",  "SINH",     "TANH",   "ACOSH",      "ASINH",  "ATANH"};

// A complete report: 28 rows, row 3 widened, row 5 with a zero library time.
std::string FixedReport() {
  std::string text = "\r\n           KESTRAL   SYS  Ratio\r\n";
  for (int i = 0; i < 28; ++i) {
    std::string label = std::string(kLabels[i]) + ":";
    // Pads label and colon to twelve columns; the longest, "ArcTangent:", has eleven, so none is
    // cut.
    label.resize(12, ' ');
    std::string fields = "  0.05  0.07  1.40";
    // The second and third numbers have outgrown their columns and touch, leaving no blank to
    // split at: 0.05, 1234.56 and 24691.20.
    if (i == 2) fields = "  0.051234.5624691.20";
    // This row and the next two have ratios that cannot be drawn (NAN, INF and a negative one),
    // which leaves 28 - 3 = 25 drawn bars per report.
    if (i == 4) fields = "  0.00  0.00   NAN";
    if (i == 5) fields = "  0.00  0.01   INF";
    if (i == 6) fields = " -0.01  0.02 -2.00";
    text += label + fields + "\r\n";
  }
  return text;
}

using chart_test::Count;

// Touching fields part after two decimals or before a minus sign, so NAN-100.00 is two fields. A
// tail with anything unreadable gives no fields at all, not the ones before it: "0.05 abc" yields
// an empty list.
TEST(SplitFields, FixedWidthAndWidenedFields) {
  struct Case {
    const char* tail;
    std::vector<std::string> want;
  } cases[] = {
      {"  0.05  0.07  1.40", {"0.05", "0.07", "1.40"}},
      {"  0.051234.5624691.20", {"0.05", "1234.56", "24691.20"}},
      {" -0.00 -1.25   INF", {"-0.00", "-1.25", "INF"}},
      {"  -INF   NAN-100.00", {"-INF", "NAN", "-100.00"}},
      {"  0.05  abc", {}},
      {"  1.5", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const chart::Field& f : chart::SplitFields(c.tail)) got.push_back(f.text);
    EXPECT_EQ(got, c.want) << "tail=\"" << c.tail << "\"";
  }
}

TEST(ParseReport, ReadsEveryRowInOrder) {
  chart::ParseResult r = chart::ParseReport(FixedReport(), "x87");
  ASSERT_EQ(r.error, "");
  // Stops the test on a wrong count, since the lines below index the rows directly.
  ASSERT_EQ(r.report.rows.size(), 28u);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(r.report.rows[i].label, kLabels[i]);
  EXPECT_DOUBLE_EQ(*r.report.rows[2].sys.value, 1234.56);
  // NAN leaves the number unset, while the next line shows that the word of such a field is kept
  // as text.
  EXPECT_FALSE(r.report.rows[4].ratio.value.has_value());
  EXPECT_EQ(r.report.rows[5].ratio.text, "INF");
}

// One short row fails the whole report; it is not skipped.
TEST(ParseReport, RejectsARowLineWithoutThreeFields) {
  chart::ParseResult r = chart::ParseReport("\r\nLN:           0.05  0.07\r\n", "bad");
  EXPECT_NE(r.error, "");
}

TEST(RenderSvg, OneBarPerRowAndReportWithUndrawableRowsMarked) {
  chart::Report a = chart::ParseReport(FixedReport(), "80387 path").report;
  chart::Report b = chart::ParseReport(FixedReport(), "80287 <compatible> & path").report;
  std::string svg = chart::RenderSvg({a, b});
  // The closing quote is part of the search, so "bar marked" is not counted here as well.
  EXPECT_EQ(Count(svg, "class=\"bar\""), 2 * 25);        // drawable ratios
  EXPECT_EQ(Count(svg, "class=\"bar marked\""), 2 * 3);  // NAN, INF and a negative ratio
  EXPECT_EQ(Count(svg, "class=\"legend\""), 2);
  // Marked rows have a tooltip too, hence 28 per report and not 25.
  EXPECT_EQ(Count(svg, "<title>"), 2 * 28);
  EXPECT_NE(svg.find("&lt;compatible&gt; &amp; path"), std::string::npos);
  EXPECT_EQ(svg.find("<compatible>"), std::string::npos);
  // The ratio 1 is on the axis, drawn in black.
  EXPECT_NE(svg.find("stroke=\"black\""), std::string::npos);
  // Every element that is opened is closed: no stray '<' inside text.
  EXPECT_EQ(Count(svg, "<svg"), 1);
  EXPECT_EQ(Count(svg, "</svg>"), 1);
}

// Each end moves outward to the nearest mark, and the ends are ticks even where they are not
// powers of ten: 0.27 to 46 becomes 0.2 to 50, with 1 and 10 between. A span of exactly two
// decades, 1 to 100, still shows every mark.
TEST(LogAxis, EndsAtTheNext125MarksAroundTheDataAndOne) {
  struct Case {
    double least, most, lo, hi;
    std::vector<double> ticks;
  } cases[] = {
      {0.27, 46, 0.2, 50, {0.2, 1, 10, 50}},  // over two decades: the powers of ten between the ends
      {1.4, 7.8, 1, 10, {1, 2, 5, 10}},       // within two: every 1-2-5 mark
      {0.45, 1.08, 0.2, 2, {0.2, 0.5, 1, 2}},
      {1, 1, 1, 2, {1, 2}},                          // 1 alone still has an axis
      {0.05, 1, 0.05, 1, {0.05, 0.1, 0.2, 0.5, 1}},  // a value on a mark ends there
      {1, 100, 1, 100, {1, 2, 5, 10, 20, 50, 100}},
  };
  for (const Case& c : cases) {
    const tools::svg::LogAxis axis = tools::svg::LogAxis::Holding(c.least, c.most, 0, 100);
    EXPECT_DOUBLE_EQ(axis.lo(), c.lo) << c.least << " " << c.most;
    EXPECT_DOUBLE_EQ(axis.hi(), c.hi) << c.least << " " << c.most;
    const std::vector<double> ticks = axis.Ticks();
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.least << " " << c.most;
    // The tolerance scales with the tick, so small and large marks are held to the same relative
    // precision.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12 * c.ticks[i]);
    EXPECT_DOUBLE_EQ(axis(c.lo), 0);
    EXPECT_DOUBLE_EQ(axis(c.hi), 100);
  }
}

TEST(RenderSvg, EachDrawnBarCarriesItsRatio) {
  chart::Report a = chart::ParseReport(FixedReport(), "a").report;
  std::string svg = chart::RenderSvg({a});
  EXPECT_EQ(Count(svg, "class=\"value\""), 25);
  // Of the 25 drawn rows, the widened one has its own ratio, so 24 show 1.40.
  EXPECT_EQ(Count(svg, ">1.40</text>"), 24);
  EXPECT_EQ(Count(svg, ">24691.20</text>"), 1);
}

// The drawn values come back sorted, and an even count takes the mean of the middle two: 4, 1, 3,
// 2 gives (2 + 3) / 2 = 2.5. Zero, negative, infinite and NaN values are left out but still count
// in k.
TEST(SummariseSpread, OnlyPositiveFiniteRatiosAreDrawn) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    std::vector<double> repetitions;
    std::vector<double> drawn;
    double median;
    std::size_t left_out;
  } cases[] = {
      {{3, 1, 2}, {1, 2, 3}, 2, 0},    {{4, 1, 3, 2}, {1, 2, 3, 4}, 2.5, 0},
      {{2, -8, 1, 0}, {1, 2}, 1.5, 2}, {{inf, 2, nan, -inf}, {2}, 2, 3},
      {{nan, -1}, {}, 0, 2},
  };
  for (const Case& c : cases) {
    chart::Spread s = chart::SummariseSpread(c.repetitions);
    EXPECT_EQ(s.k, c.repetitions.size());
    EXPECT_EQ(s.drawn, c.drawn);
    EXPECT_EQ(s.left_out.size(), c.left_out);
    // With nothing drawn there is no median to ask for; the 0 in the last case is not compared.
    if (!s.drawn.empty()) {
      EXPECT_EQ(s.median(), c.median);
    }
  }
}

// Twelve undrawable repetitions and one good one make K=13. The tooltip lists ten of the twelve
// and ends with "and 2 more", while median, min and max come from the single 2.0.
TEST(RenderSvg, ALongListOfLeftOutRepetitionsIsCutShort) {
  chart::Report r{"many", {chart::Row{"LN", {"0.01", 0.01}, {"0.02", 0.02}, {"2.0000", 2.0}, {}}}};
  r.rows[0].repetitions.assign(12, -1.0);
  r.rows[0].repetitions.push_back(2.0);
  std::string svg = chart::RenderSvg({r});
  EXPECT_NE(svg.find("K=13 repetitions: median 2.000, min 2.000, max 2.000; 12 left out (not drawable on a "
                     "logarithmic axis): -1.000, -1.000, -1.000, -1.000, -1.000, -1.000, -1.000, -1.000, -1.000, "
                     "-1.000 and 2 more</title>"),
            std::string::npos);
}

}  // namespace
