/*
 * Checks the pictures on hand-made results, without running a measurement. `Make` and `Of` build
 * results with chosen errors per column, which pass through `Pictures`, `RenderSvg`, `FileName`
 * and `RenderIndex`. The SVG is then examined as text: `Element` and `Attribute` cut out a tag and
 * a value, and `Count` counts markers, so these tests depend on the class names and number format
 * of the renderer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "accuracy/svg.h"

namespace {

using accuracy::PathLabel;
using accuracy::Result;
using accuracy::plot::Axis;
using accuracy::plot::Cell;
using accuracy::plot::Coordinate;

// Returns a reference into the table of `Rows()`, so a result can keep its address. A wrong name
// throws and fails the test instead of testing another row.
const accuracy::Row& RowNamed(const char* name) {
  for (const accuracy::Row& r : accuracy::Rows())
    if (std::string(r.name) == name) return r;
  throw std::runtime_error(name);
}

// One column holding the given errors. `Of({1000, NAN})` has one finite and one non-finite error,
// while `Cell{}` is a column without samples.
Cell Of(std::initializer_list<double> errs) {
  Cell c;
  for (double e : errs) c.Add(e);
  return c;
}

// Builds a result on a linear axis from 0 to 10 with one column per cell of `dbl`; `ext` needs as
// many cells if it is drawn. The result keeps the address of `row`, which must outlive it.
Result Make(const accuracy::Row& row, const char* function, PathLabel path, const char* region, int output,
            bool extended, std::vector<Cell> dbl, std::vector<Cell> ext) {
  auto s = std::make_shared<accuracy::plot::Series>();
  // The column count is read here, before `dbl` is moved from.
  s->axis = std::make_shared<const Axis>(Axis::Linear(Coordinate::kX, 0, 10, static_cast<int>(dbl.size())));
  s->dbl = std::move(dbl);
  s->ext = std::move(ext);
  Result r;
  r.row = &row;
  r.output = output;
  r.function = function;
  r.path = path;
  r.region = region;
  r.count = 10;
  r.has_extended = extended;
  r.columns = s;
  return r;
}

// The search resumes one character after a match, so overlapping matches would count separately.
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The space before the name keeps "d" from matching the end of a longer attribute name such as
// "id". A missing attribute gives an empty string.
std::string Attribute(const std::string& element, const char* name) {
  std::smatch m;
  std::regex re(std::string(" ") + name + "=\"([^\"]*)\"");
  return std::regex_search(element, m, re) ? m[1].str() : "";
}

// The opening tag of the `tag` element that holds the first `marker`.
std::string Element(const std::string& svg, const std::string& marker, const std::string& tag) {
  // Searches backwards from the marker, so the marker may be an attribute of the element or text
  // in a child such as its title.
  std::size_t at = svg.find(marker);
  if (at == std::string::npos) return "";
  std::size_t open = svg.rfind("<" + tag + " ", at);
  return svg.substr(open, svg.find('>', open) - open + 1);
}

// LOG over ten columns: exact, a quarter ulp, empty, only non-finite, a
// large error beside a non-finite one, then half an ulp; the reference's
// errors are constant.
class LogPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    const accuracy::Row& row = RowNamed("LOG");
    std::vector<Cell> dbl = {Of({0}), Of({0.25}), Cell{}, Of({INFINITY}), Of({1000, NAN})};
    std::vector<Cell> ext = {Of({0}), Of({300}), Cell{}, Of({NAN}), Of({2e6, INFINITY})};
    // Columns 5 to 9, which bring the series to ten.
    for (int i = 0; i < 5; ++i) {
      dbl.push_back(Of({0.5}));
      ext.push_back(Of({1}));
    }
    // 16300 ulps is above the library's double errors but below its extended 2e6. Column 2 is
    // emptied to match the library, as one draw of arguments would leave it.
    std::vector<Cell> ref(10, Of({16300}));
    ref[2] = Cell{};
    // Kept in the fixture because the pictures point into this vector.
    results = {Make(row, "LOG", PathLabel::kBoth, "row", 0, true, dbl, ext),
               Make(row, "SysLog", PathLabel::kReference, "row", 0, false, ref, ref)};
    pictures = accuracy::Pictures(results);
    // An assertion that stops the setup, since the next line reads the first picture.
    ASSERT_EQ(pictures.size(), 1u);
    svg = accuracy::RenderSvg(pictures[0], opt);
  }
  accuracy::Options opt;
  std::vector<Result> results;
  std::vector<accuracy::Picture> pictures;
  std::string svg;
};

TEST_F(LogPicture, HasItsTitleLegendAndSeries) {
  EXPECT_EQ(pictures[0].other, &results[1]);
  EXPECT_NE(svg.find("LOG, both paths (bit-identical): the row's own arguments"), std::string::npos)
      << svg.substr(0, 600);
  EXPECT_EQ(Count(svg, "class=\"series\""), 3);  // LOG double and extended, SysLog double
  EXPECT_EQ(Count(svg, "class=\"legend\""), 4);  // and the non-finite marker
  // The maximum is the finite 1000 of column 4; the two non-finite errors are the infinity in
  // column 3 and the NaN in column 4.
  EXPECT_NE(svg.find("LOG: stored double, ulps of 53 bits, max 1e+03 (2 non-finite)"), std::string::npos);
  EXPECT_NE(svg.find("SysLog (reference): double, ulps of 53 bits, max 1.63e+04"), std::string::npos);
  EXPECT_NE(svg.find(">exact</text>"), std::string::npos);
  // The seed of default options, which the subtitle prints in hex.
  EXPECT_NE(svg.find("0x4B53544C"), std::string::npos);
  // One tooltip per column with samples.
  EXPECT_EQ(Count(svg, "</title></rect>"), 9);
}

TEST_F(LogPicture, ZeroErrorsSitOnTheFloorAndGapsBreakTheLine) {
  // The height is read from the drawing rather than computed, so the test holds when the layout
  // changes.
  std::string floor_y = Attribute(Element(svg, "class=\"floor\"", "line"), "y1");
  ASSERT_NE(floor_y, "");
  std::string d = Attribute(Element(svg, "<title>LOG: stored double", "path"), "d");
  ASSERT_NE(d, "");
  // Column 0 is exact; columns 2 and 3 hold no finite error.
  EXPECT_EQ(d.rfind("M82.0 " + floor_y + "H", 0), 0u) << d;
  // One run covers columns 0 and 1, the other columns 4 to 9; a line drawn across the gap would
  // leave a single M.
  EXPECT_EQ(Count(d, "M"), 2) << d;
}

TEST_F(LogPicture, NonFiniteErrorsAreMarkedNotDrawn) {
  // Only the library's double and extended series have non-finite errors,
  // in columns 3 and 4: two markers each.
  EXPECT_EQ(Count(svg, "class=\"nonfinite\""), 2);
  // Each marker's triangle closes with one z, so this counts the marked columns of the first
  // series.
  EXPECT_EQ(Count(Attribute(Element(svg, "class=\"nonfinite\"", "path"), "d"), "z"), 2);
  // Looks for "nan" or "inf" inside coordinate attributes alone, as the legend legitimately
  // contains "non-finite".
  std::regex bad(R"re((?:^| )(?:x|y|x1|x2|y1|y2|width|height|d)="[^"]*(?:nan|inf))re", std::regex::icase);
  EXPECT_FALSE(std::regex_search(svg, bad));
}

TEST(Pictures, PairEachLibraryPathWithTheOtherImplementationOfItsOutputAndRegion) {
  const accuracy::Row& row = RowNamed("SINCOS");
  // `worse` goes to the 80387 sine only, so a `top` of 1e6 on the other path can only come from
  // the shared scale.
  std::vector<Cell> cells(4, Of({1})), worse(4, Of({1e6}));
  std::vector<Result> results = {
      Make(row, "SINCOS (sin)", PathLabel::k387, "row", 0, false, worse, worse),
      Make(row, "SINCOS (sin)", PathLabel::k287, "row", 0, false, cells, cells),
      Make(row, "SysSinCos (sin)", PathLabel::kReference, "row", 0, false, cells, cells),
      Make(row, "SINCOS (cos)", PathLabel::kBoth, "row", 1, false, cells, cells),
      Make(row, "SysSinCos (cos)", PathLabel::kReference, "row", 1, false, cells, cells),
      Make(row, "SINCOS (sin)", PathLabel::kBoth, "near k*pi/2", 0, false, cells, cells),
      Make(row, "SysSinCos (sin)", PathLabel::kReference, "near k*pi/2", 0, false, cells, cells),
  };
  std::vector<accuracy::Picture> p = accuracy::Pictures(results);
  // Of the seven results four are on library paths; the three reference results appear only as
  // partners.
  ASSERT_EQ(p.size(), 4u);
  // Both paths of one function and region share a scale.
  struct Want {
    const Result* other;
    const char* file;
    double top;
  } want[] = {
      {&results[2], "10-SINCOS-sin-80387-row.svg", 1e6},
      {&results[2], "10-SINCOS-sin-80287-row.svg", 1e6},
      {&results[4], "10-SINCOS-cos-both-row.svg", 1},
      {&results[6], "10-SINCOS-sin-both-near-half-pi.svg", 1},
  };
  // The pictures are still in the order of the results here, as sorting happens in
  // `WritePictures`.
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].other, want[i].other) << i;
    EXPECT_EQ(accuracy::FileName(p[i]), want[i].file);
    EXPECT_EQ(p[i].top, want[i].top) << i;
  }
  // The first table row has a single link, because the next picture is of the other path and
  // starts a new row.
  std::string index = accuracy::RenderIndex(p, accuracy::Options{});
  EXPECT_NE(index.find("| 10 | SINCOS (sin) | 80387 | [row](10-SINCOS-sin-80387-row.svg) |"), std::string::npos)
      << index;
}

}  // namespace
