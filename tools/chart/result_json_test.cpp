#include "result_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "count_test_util.h"
#include "report.h"

// The fixtures are result files with chosen samples, all multiples of 1/64 s
// so that every per-repetition ratio is exact:
//   spread-k3.json  K = 3: LN 2, 3, 4; Expo 2, 1, -8 (a negative time);
//                   TAN 2, 2, 2 with its own calibration changing per
//                   repetition; HYPOT 3, 5, 12
//   single-k1.json  K = 1: LN 2, HYPOT 3
//   inf-ratio.json  K = 2: CEIL NAN, NAN (0/0); FREXP INF, 2
//   malformed.json  single-k1.json cut off in its first row
// and one of format 2, whose samples carry their start times and whose rows
// carry the program's verdict, against a limit of 1.25:
//   passes-k4.json  K = 4 passes: LN 2, 2, 2, 2.5 (spread 1.25, at the
//                   limit: stable); Expo 2 x 4; FMOD 2, 2, 0.5, 2 with its
//                   own calibration slow in pass 3 (4: unstable); POLY 2, -4,
//                   2, 2 (a negative time: INF, unstable); COSH 3, 3, 3, 3.25

namespace {

using chart_test::Count;

// Binary mode keeps line ends as stored, which matters to the edits below that span several lines.
// A file that cannot be opened gives an empty string and no failure here; the parse or comparison
// that follows has to notice it.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(CHART_TESTDATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a parse error
// the caller still gets a report, so a test that indexes rows needs its own ASSERT on their
// number.
chart::Report Parsed(const std::string& fixture) {
  chart::ParseResult r = chart::ParseResultJson(Fixture(fixture), fixture);
  EXPECT_EQ(r.error, "") << fixture;
  return r.report;
}

// The result points into `r`, so the report must outlive it; do not keep a row taken from a
// temporary. `rows` must not be empty, since the first row is what comes back after the failure
// for an unknown label.
const chart::Row& RowOf(const chart::Report& r, const std::string& label) {
  for (const chart::Row& row : r.rows)
    if (row.label == label) return row;
  ADD_FAILURE() << "no row " << label;
  return r.rows.front();
}

// `s` with the first `from` replaced by `to`.
std::string Edited(std::string s, const std::string& from, const std::string& to) {
  // Only the first occurrence changes, so an edit to a field that recurs in the rows lands in the
  // first row with exactly that text. If `from` is absent, the failure tells that the fixture no
  // longer fits the edit.
  std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// The whiskers of a chart, and the ratios their ends stand for, read back
// through the axis: the black line at 1 and the first other labelled mark.
struct Whisker {
  std::string title;
  double from, to;
};

std::vector<Whisker> Whiskers(const std::string& svg) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(svg, m, std::regex("<line x1=\"([0-9.]+)\"[^>]*stroke=\"black\"")));
  double x1 = std::stod(m[1]);
  std::regex mark("<text x=\"([0-9.]+)\"[^>]*text-anchor=\"middle\">([0-9.]+)</text>");
  double decade = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator(); ++it)
    if (std::stod((*it)[2]) != 1) {
      decade = (std::stod((*it)[1]) - x1) / std::log10(std::stod((*it)[2]));
      break;
    }
  EXPECT_NE(decade, 0);
  auto ratio_at = [&](const std::string& x) { return std::pow(10.0, (std::stod(x) - x1) / decade); };

  std::vector<Whisker> out;
  std::regex whisker(
      "<g class=\"whisker\"[^>]*><title>([^<]*)</title><line class=\"range\" x1=\"([0-9.]+)\"[^>]*x2=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), whisker); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1], ratio_at((*it)[2]), ratio_at((*it)[3])});
  return out;
}

// Only the first significant character decides, so a JSON array counts as no result file although
// it is valid JSON, and an empty text is not JSON either.
TEST(LooksLikeResultJson, ToldApartByContent) {
  struct Case {
    std::string text;
    bool json;
  } cases[] = {
      {Fixture("report.dat"), false},
      {Fixture("single-k1.json"), true},
      {"\xEF\xBB\xBF\r\n  {\"format\": 1}", true},
      {"\r\n           KESTRAL   SYS  Ratio\r\nLN:           0.07  0.10  1.43\r\n", false},
      {"", false},
      {"[1, 2]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::LooksLikeResultJson(c.text), c.json) << c.text.substr(0, 40);
}

// The row's own ratio is not the median of the repetitions: LN has ratio 2 where its repetitions
// 2, 3, 4 have median 3. The two are therefore checked separately.
TEST(ParseResultJson, ReportFiguresAndPerRepetitionRatios) {
  chart::Report r = Parsed("spread-k3.json");
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(r.name, "spread-k3.json");
  struct Case {
    const char* label;
    double lib, ratio;
    std::vector<double> repetitions;
  } cases[] = {
      {"LN", 0.125, 2, {2, 3, 4}},
      {"Expo", -0.03125, -8, {2, 1, -8}},
      {"TAN", 0.125, 2, {2, 2, 2}},  // each repetition takes off its own calibration sample
      {"HYPOT", 0.0625, 3, {3, 5, 12}},
  };
  for (const Case& c : cases) {
    const chart::Row& row = RowOf(r, c.label);
    EXPECT_EQ(*row.lib.value, c.lib) << c.label;
    EXPECT_EQ(*row.ratio.value, c.ratio) << c.label;
    EXPECT_EQ(row.repetitions, c.repetitions) << c.label;
  }
  EXPECT_EQ(RowOf(r, "Expo").ratio.text, "-8.0000");

  chart::Report one = Parsed("single-k1.json");
  ASSERT_EQ(one.rows.size(), 2u);
  EXPECT_EQ(one.rows[1].repetitions, std::vector<double>{3});
}

// A ratio given as a word keeps its text but has no value, so code using `value` must test for it.
// The per-repetition ratios are plain doubles and do hold infinity and NaN; NaN is unequal to
// itself, hence isnan instead of a comparison.
TEST(ParseResultJson, NonFiniteRatios) {
  chart::Report r = Parsed("inf-ratio.json");
  const chart::Row& ceil = RowOf(r, "CEIL");
  const chart::Row& frexp = RowOf(r, "FREXP");
  EXPECT_EQ(ceil.ratio.text, "NAN");
  EXPECT_FALSE(ceil.ratio.value.has_value());
  EXPECT_EQ(frexp.ratio.text, "INF");
  EXPECT_FALSE(frexp.ratio.value.has_value());
  ASSERT_EQ(frexp.repetitions.size(), 2u);
  EXPECT_TRUE(std::isinf(frexp.repetitions[0]) && frexp.repetitions[0] > 0);
  EXPECT_EQ(frexp.repetitions[1], 2);
  EXPECT_TRUE(std::isnan(ceil.repetitions[0]) && std::isnan(ceil.repetitions[1]));
}

// Messages are matched by a part that names the row and field, so the rest of the wording may
// change. Adding 0.5 to the first library list, for example, gives 2 library samples against 1
// reference and must be reported with those counts.
TEST(ParseResultJson, RefusesWhatIsNotAResultFile) {
  std::string good = Fixture("single-k1.json");
  struct Case {
    std::string text, error;
  } cases[] = {
      {Fixture("malformed.json"), "not valid JSON"},
      {"{}", "no \"format\""},
      {Edited(good, "velkorin-result", "other"), "not a velkorin result file"},
      {Edited(good, "\"format_version\": 1", "\"format_version\": 3"), "version 3 is not known (only 1 and 2 are)"},
      {Edited(good, "\"repeat\": 1", "\"repeat\": 0"), "\"repeat\""},
      {Edited(good, "\"rows\": [", "\"rowz\": ["), "no \"rows\""},
      {Edited(good, "\"label\": \"LN\"", "\"label\": 1"), "row 1: \"label\""},
      {Edited(good, "\"ratio\": 2.0", "\"ratio\": \"BIG\""), "row 1 (LN): \"ratio\""},
      {Edited(good, "\"library\": [", "\"library\": [ 0.5,"), "row 1 (LN): 2 library, 1 reference and 1 calibration"},
      {Edited(good, "\"reference\": [", "\"reference\": [ \"x\","), "row 1 (LN) samples: \"reference\""},
  };
  for (const Case& c : cases) {
    chart::ParseResult r = chart::ParseResultJson(c.text, "bad");
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "want \"" << c.error << "\", got \"" << r.error << "\"";
    // A refused document must leave no partly read rows behind.
    EXPECT_TRUE(r.report.rows.empty()) << c.error;
  }
}

TEST(RenderSvg, WhiskerOverTheRangeOfTheRepetitions) {
  std::string svg = chart::RenderSvg({Parsed("spread-k3.json")});
  std::vector<Whisker> w = Whiskers(svg);
  ASSERT_EQ(w.size(), 4u);  // Expo's is drawn although its bar is not
  struct Case {
    const char* label;
    double from, to;
    const char* numbers;
  } cases[] = {
      {"LN", 2, 4, "ratio 2.0000; K=3 repetitions: median 3.000, min 2.000, max 4.000"},
      {"Expo", 1, 2,
       "(not drawable on a logarithmic axis); K=3 repetitions: median 1.500, min 1.000, max 2.000; "
       "1 left out (not drawable on a logarithmic axis): -8.000"},
      {"TAN", 2, 2, "K=3 repetitions: median 2.000, min 2.000, max 2.000"},
      {"HYPOT", 3, 12, "K=3 repetitions: median 5.000, min 3.000, max 12.000"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    EXPECT_NE(w[i].title.find(std::string(", ") + c.label + ":"), std::string::npos) << w[i].title;
    EXPECT_NEAR(w[i].from, c.from, c.from * 0.01) << c.label;
    EXPECT_NEAR(w[i].to, c.to, c.to * 0.01) << c.label;
    EXPECT_NE(w[i].title.find(c.numbers), std::string::npos) << w[i].title;
    // The bar (or its mark) carries the same tooltip.
    std::size_t first = svg.find(w[i].title);
    EXPECT_NE(svg.find(w[i].title, first + 1), std::string::npos) << c.label;
  }
  // HYPOT's 12 widens the axis beyond the bars' decade, to the next mark.
  EXPECT_NE(svg.find(">20</text>"), std::string::npos);
}

TEST(RenderSvg, NoWhiskerForOneRepetitionOrNothingDrawable) {
  std::string single = chart::RenderSvg({Parsed("single-k1.json")});
  EXPECT_EQ(single.find("whisker"), std::string::npos);
  EXPECT_EQ(single.find("K="), std::string::npos);

  std::string inf = chart::RenderSvg({Parsed("inf-ratio.json")});
  // Of FREXP's INF and 2 only the 2 can be drawn, so its whisker has no length: both ends and the
  // median are 2.
  std::vector<Whisker> w = Whiskers(inf);
  ASSERT_EQ(w.size(), 1u);  // FREXP's one drawable repetition; CEIL has none
  EXPECT_NE(w[0].title.find("FREXP"), std::string::npos);
  EXPECT_NEAR(w[0].from, 2, 0.02);
  EXPECT_NEAR(w[0].to, 2, 0.02);
  EXPECT_NE(w[0].title.find("median 2.000, min 2.000, max 2.000; 1 left out (not drawable on a logarithmic axis): INF"),
            std::string::npos);
  EXPECT_NE(inf.find("CEIL: KESTRAL 0.000000 s, SYS 0.000000 s, ratio NAN (not drawable on a logarithmic axis); "
                     "K=2 repetitions, none drawable on a logarithmic axis: NAN, NAN"),
            std::string::npos);
}

// In format 2 the spread and stability are read from the file. FMOD's is 2 / 0.5 = 4, above 1.25.
// COSH's 3.25 / 3 has no exact binary form, so the file must hold enough digits to read back as
// the same double.
TEST(ParseResultJson, PassesAndTheirVerdicts) {
  chart::Report r = Parsed("passes-k4.json");
  EXPECT_TRUE(r.passes);
  ASSERT_EQ(r.rows.size(), 5u);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* label;
    double ratio;
    std::vector<double> passes;
    double spread;
    bool unstable;
  } cases[] = {
      {"LN", 2, {2, 2, 2, 2.5}, 1.25, false},  // at the limit is not above it
      {"Expo", 2, {2, 2, 2, 2}, 1, false},    {"FMOD", 2, {2, 2, 0.5, 2}, 4, true},
      {"POLY", -4, {2, -4, 2, 2}, inf, true}, {"COSH", 3, {3, 3, 3, 3.25}, 3.25 / 3, false},
  };
  for (const Case& c : cases) {
    const chart::Row& row = RowOf(r, c.label);
    EXPECT_EQ(*row.ratio.value, c.ratio) << c.label;
    EXPECT_EQ(row.repetitions, c.passes) << c.label;
    ASSERT_TRUE(row.verdict.has_value()) << c.label;
    EXPECT_EQ(row.verdict->spread, c.spread) << c.label;
    EXPECT_EQ(row.verdict->unstable, c.unstable) << c.label;
    EXPECT_EQ(row.verdict->limit, 1.25) << c.label;
  }

  // A run of one pass has neither spread nor verdict.
  std::string text = Edited(Fixture("passes-k4.json"), "\"spread\": 1.25,\n      \"stable\": true",
                            "\"spread\": null,\n      \"stable\": null");
  // Only LN's two fields became null and its four samples remain, so it is the nulls that leave
  // the verdict out, not the number of passes.
  chart::ParseResult nulls = chart::ParseResultJson(text, "k1");
  ASSERT_EQ(nulls.error, "");
  EXPECT_FALSE(RowOf(nulls.report, "LN").verdict.has_value());
}

// The spread is the largest ratio over the smallest: HYPOT gives 12 / 3 = 4, above 1.10, and TAN 2
// / 2 = 1. A negative, infinite or NaN ratio makes it infinite and the row unstable.
TEST(ParseResultJson, AFormatOneFileGetsItsVerdictWorkedOut) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* fixture;
    const char* label;
    double spread;
    bool unstable;
  } cases[] = {
      {"spread-k3.json", "LN", 2, true},
      {"spread-k3.json", "Expo", inf, true},  // one repetition's ratio is negative
      {"spread-k3.json", "TAN", 1, false},
      {"spread-k3.json", "HYPOT", 4, true},
      {"inf-ratio.json", "CEIL", inf, true},
      {"inf-ratio.json", "FREXP", inf, true},
  };
  for (const Case& c : cases) {
    chart::Report r = Parsed(c.fixture);
    EXPECT_FALSE(r.passes);
    const chart::Row& row = RowOf(r, c.label);
    ASSERT_TRUE(row.verdict.has_value()) << c.label;
    EXPECT_EQ(row.verdict->spread, c.spread) << c.label;
    EXPECT_EQ(row.verdict->unstable, c.unstable) << c.label;
    EXPECT_EQ(row.verdict->limit, 1.10) << c.label;
  }
  // The loop may run over a member of a temporary: binding to `rows` keeps the whole report alive
  // until the loop ends.
  for (const chart::Row& row : Parsed("single-k1.json").rows) EXPECT_FALSE(row.verdict.has_value()) << row.label;
}

TEST(ParseResultJson, RefusesAFormatTwoFileWithoutItsFields) {
  std::string good = Fixture("passes-k4.json");
  // Must match the fixture's indentation to the space. Its first occurrence is in the calibration
  // samples, which is why the expected message names them and no row.
  const std::string first_sample = "{\n            \"seconds\": 0.0625,\n            \"at\": 0.0\n          }";
  struct Case {
    std::string text, error;
  } cases[] = {
      {Edited(good, first_sample, "0.0625"), "calibration: \"samples\" holds a sample that is not {\"seconds\": S"},
      {Edited(good, "\"at\": 0.0625", "\"when\": 0.0625"), "row 1 (LN) samples: \"library\" holds a sample"},
      {Edited(good, "\"unstable_limit\": 1.25", "\"limit\": 1.25"), "context: no \"unstable_limit\""},
      {Edited(good, "\"unstable_limit\": 1.25", "\"unstable_limit\": 1.0"), "\"unstable_limit\" is not above 1"},
      {Edited(good, "\"spread\": 1.25", "\"spread\": \"BIG\""), "row 1 (LN): \"spread\" is neither"},
      {Edited(good, "\"stable\": true", "\"stable\": \"yes\""), "row 1 (LN): \"stable\" is neither"},
      {Edited(good, "\"stable\": true", "\"steady\": true"), "row 1 (LN): no \"stable\""},
  };
  for (const Case& c : cases) {
    chart::ParseResult r = chart::ParseResultJson(c.text, "bad");
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "want \"" << c.error << "\", got \"" << r.error << "\"";
    EXPECT_TRUE(r.report.rows.empty()) << c.error;
  }
}

// The element that draws a row's bar (or its mark) in the chart, and its tooltip.
std::string BarOf(const std::string& svg, const std::string& report, const std::string& label) {
  std::smatch m;
  // `report` and `label` go into the pattern unescaped, so they must be free of regex characters.
  // The class has to begin with "bar", which passes over the whisker with the same tooltip. The
  // match ends at the title, so anything drawn after it is not in the result.
  std::regex bar("<(rect|g) class=\"bar[^\"]*\"[^>]*><title>" + report + ", " + label + ":[^<]*</title>");
  EXPECT_TRUE(std::regex_search(svg, m, bar)) << report << " " << label;
  return m.str();
}

TEST(RenderSvg, UnstableRowsAreHatchedWithTheirSpreadInTheTooltip) {
  chart::Report v1 = Parsed("single-k1.json");
  chart::Report v2 = Parsed("passes-k4.json");
  // Tooltips begin with the report's name, so distinct names let BarOf tell the two LN rows apart.
  v1.name = "one";
  v2.name = "two";
  std::string svg = chart::RenderSvg({v1, v2});
  struct Case {
    const char* label;
    const char* element;  // how the bar begins
    const char* words;
  } cases[] = {
      {"LN", "<rect class=\"bar\"",
       "K=4 passes: median 2.000, min 2.000, max 2.500; spread 1.250 (max/min of the per-pass ratios): stable, "
       "within the limit 1.25"},
      {"FMOD", "<rect class=\"bar unstable\"",
       "spread 4.000 (max/min of the per-pass ratios): unstable, above the limit"},
      {"POLY", "<g class=\"bar marked unstable\"", "spread INF (max/min of the per-pass ratios): unstable"},
      {"COSH", "<rect class=\"bar\"", "spread 1.083"},
  };
  for (const Case& c : cases) {
    std::string bar = BarOf(svg, "two", c.label);
    // rfind at position 0 is a prefix test. The closing quote in class="bar" also proves that a
    // stable bar has no further class.
    EXPECT_EQ(bar.rfind(c.element, 0), 0u) << bar;
    EXPECT_NE(bar.find(c.words), std::string::npos) << bar;
  }
  // The unstable ones are filled with the second report's hatch, which is defined.
  EXPECT_NE(BarOf(svg, "two", "FMOD").find("fill=\"url(#hatch-1)\""), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"bar marked unstable\"><title>two, POLY"), std::string::npos);
  // A marked row is a group whose shapes follow its title, beyond what BarOf returns, so the fill
  // is looked for from the tooltip onwards.
  std::size_t poly = svg.find("two, POLY");
  EXPECT_NE(svg.find("fill=\"url(#hatch-1)\"", poly), std::string::npos);
  // FMOD and POLY are both unstable but share one pattern, numbered from 0 by report.
  EXPECT_EQ(Count(svg, "<pattern id=\"hatch-1\""), 1);
  EXPECT_EQ(svg.find("hatch-0"), std::string::npos);  // the first report has no unstable row
  EXPECT_EQ(Count(svg, "class=\"legend-unstable\""), 1);
  // A row measured once has no verdict in its tooltip.
  EXPECT_EQ(BarOf(svg, "one", "LN").find("spread"), std::string::npos);
}

TEST(RenderSvg, NoHatchWhereNoRowIsUnstable) {
  for (const char* fixture : {"single-k1.json", "passes-k4.json"}) {
    chart::Report r = Parsed(fixture);
    // Only the flag is cleared; FMOD keeps its spread of 4 against the limit 1.25. Hatching and
    // wording must therefore follow the flag, not compare the numbers again.
    for (chart::Row& row : r.rows)
      if (row.verdict) row.verdict->unstable = false;
    std::string svg = chart::RenderSvg({r});
    EXPECT_EQ(svg.find("<defs>"), std::string::npos) << fixture;
    EXPECT_EQ(svg.find("unstable"), std::string::npos) << fixture;
  }
}

// The committed runs and the driver's golden run: the chart forms each
// row's figures from its samples by the driver's code, and they are the
// file's own; a copy whose LN row had a quicker calibration after its
// library loop than the figures took off is drawn from its samples.
std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(VELKORIN_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ExpectFileFigures(const std::string& text, const std::string& name, const std::string& except = "") {
  chart::ParseResult r = chart::ParseResultJson(text, name);
  ASSERT_EQ(r.error, "") << name;
  const nlohmann::json doc = nlohmann::json::parse(text);
  ASSERT_EQ(r.report.rows.size(), doc["rows"].size());
  for (std::size_t i = 0; i < r.report.rows.size(); ++i) {
    const chart::Row& row = r.report.rows[i];
    const nlohmann::json& want = doc["rows"][i];
    const bool same = row.lib.value == want["library"].get<double>() &&
                      row.sys.value == want["reference"].get<double>() &&
                      (want["ratio"].is_number() ? row.ratio.value == want["ratio"].get<double>()
                                                 : row.ratio.text == want["ratio"].get<std::string>());
    EXPECT_EQ(same, row.label != except) << name << " " << row.label;
  }
}

TEST(ParseResultJson, FiguresAreTheDriversFromTheSamples) {
  for (const char* path : {"doc/report-80387.json", "doc/report-80287.json", "doc/reproducibility/compare/run-1.json",
                           "tests/driver/testdata/golden/result-repeat3.json", "tools/pylib/testdata/median-k4.json"})
    ExpectFileFigures(SourceFile(path), path);
  for (const char* fixture : {"spread-k3.json", "passes-k4.json", "inf-ratio.json", "single-k1.json"})
    ExpectFileFigures(Fixture(fixture), fixture);

  nlohmann::json drifted = nlohmann::json::parse(SourceFile("tests/driver/testdata/golden/result-repeat3.json"));
  nlohmann::json& ln = drifted["rows"][0]["calibration"];
  ln["after"][1]["seconds"] = 0.1;  // below every other of its samples
  ExpectFileFigures(drifted.dump(), "drifted", "LN");
}

}  // namespace
