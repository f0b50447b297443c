#include "result_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "report.h"

// The fixtures are result files with chosen samples, all multiples of 1/64 s
// so that every per-repetition ratio is exact:
//   spread-k3.json  K = 3: LN 2, 3, 4; Expo 2, 1, -8 (a negative time);
//                   TAN 2, 2, 2 with its own calibration changing per
//                   repetition; HYPOT 3, 5, 12
//   single-k1.json  K = 1: LN 2, HYPOT 3
//   inf-ratio.json  K = 2: CEIL NAN, NAN (0/0); FREXP INF, 2
//   malformed.json  single-k1.json cut off in its first row

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(CHART_TESTDATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

chart::Report Parsed(const std::string& fixture) {
  chart::ParseResult r = chart::ParseResultJson(Fixture(fixture), fixture);
  EXPECT_EQ(r.error, "") << fixture;
  return r.report;
}

const chart::Row& RowOf(const chart::Report& r, const std::string& label) {
  for (const chart::Row& row : r.rows)
    if (row.label == label) return row;
  ADD_FAILURE() << "no row " << label;
  return r.rows.front();
}

// The whiskers of a chart, and the ratios their ends stand for, read back
// through the axis: the black line at 1 and the tick labelled 10.
struct Whisker {
  std::string title;
  double from, to;
};

std::vector<Whisker> Whiskers(const std::string& svg) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(svg, m, std::regex("<line x1=\"([0-9.]+)\"[^>]*stroke=\"black\"")));
  double x1 = std::stod(m[1]);
  EXPECT_TRUE(std::regex_search(svg, m, std::regex("<text x=\"([0-9.]+)\"[^>]*>10</text>")));
  double decade = std::stod(m[1]) - x1;
  auto ratio_at = [&](const std::string& x) { return std::pow(10.0, (std::stod(x) - x1) / decade); };

  std::vector<Whisker> out;
  std::regex whisker(
      "<g class=\"whisker\"[^>]*><title>([^<]*)</title><line class=\"range\" x1=\"([0-9.]+)\"[^>]*x2=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), whisker); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1], ratio_at((*it)[2]), ratio_at((*it)[3])});
  return out;
}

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

TEST(ParseResultJson, RefusesWhatIsNotAResultFile) {
  std::string good = Fixture("single-k1.json");
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  struct Case {
    std::string text, error;
  } cases[] = {
      {Fixture("malformed.json"), "not valid JSON"},
      {"{}", "no \"format\""},
      {edited("velkorin-result", "other"), "not a velkorin result file"},
      {edited("\"format_version\": 1", "\"format_version\": 2"), "version 2"},
      {edited("\"repeat\": 1", "\"repeat\": 0"), "\"repeat\""},
      {edited("\"rows\": [", "\"rowz\": ["), "no \"rows\""},
      {edited("\"label\": \"LN\"", "\"label\": 1"), "row 1: \"label\""},
      {edited("\"ratio\": 2.0", "\"ratio\": \"BIG\""), "row 1 (LN): \"ratio\""},
      {edited("\"library\": [", "\"library\": [ 0.5,"), "row 1 (LN): 2 library, 1 reference and 1 calibration"},
      {edited("\"reference\": [", "\"reference\": [ \"x\","), "row 1 (LN) samples: \"reference\""},
  };
  for (const Case& c : cases) {
    chart::ParseResult r = chart::ParseResultJson(c.text, "bad");
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "want \"" << c.error << "\", got \"" << r.error << "\"";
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
  // HYPOT's 12 widens the axis beyond the bars' decade.
  EXPECT_NE(svg.find(">100</text>"), std::string::npos);
}

TEST(RenderSvg, NoWhiskerForOneRepetitionOrNothingDrawable) {
  std::string single = chart::RenderSvg({Parsed("single-k1.json")});
  EXPECT_EQ(single.find("whisker"), std::string::npos);
  EXPECT_EQ(single.find("K="), std::string::npos);

  std::string inf = chart::RenderSvg({Parsed("inf-ratio.json")});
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

}  // namespace
