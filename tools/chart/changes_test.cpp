#include "changes.h"

#include <gtest/gtest.h>

#include <string>

#include "count_test_util.h"

namespace {

using chart_test::Count;

// A figure of velkorin-compare's document.
std::string Figure(const std::string& change, const std::string& interval, const std::string& verdict) {
  return "{\"base\": 2.0, \"other\": \"INF\", \"change\": " + change + ", \"no_factor\": null, \"verdict\": \"" +
         verdict + "\", \"p\": 0.0079, \"interval\": " + interval + ", \"passes_needed\": null, \"note\": null}";
}

std::string Row(const std::string& label, const std::string& ratio, bool unstable_other) {
  std::string plain = Figure("1.0", "[0.9, 1.1]", "no significant change");
  return "{\"label\": \"" + label +
         "\", \"unstable_base\": false, \"unstable_other\": " + (unstable_other ? "true" : "null") +
         ", \"library\": " + plain + ", \"reference\": " + plain + ", \"ratio\": " + ratio + "}";
}

// Two OTHER runs against one BASE: LN halved and significant, with its
// interval; EXP unchanged, unstable in OTHER; FMOD without a factor or an
// interval. The second run has LN alone.
std::string Document() {
  std::string rows = Row("LN", Figure("0.5", "[0.45, 0.55]", "slower"), false) + ", " +
                     Row("EXP", Figure("1.02", "[0.97, 1.08]", "no significant change"), true) + ", " +
                     Row("FMOD", Figure("null", "null", "one sample"), false);
  return "{\"format\": \"velkorin-compare\", \"format_version\": 1, \"base\": {\"label\": \"before <&>\"}, "
         "\"comparisons\": [{\"other\": {\"label\": \"after\"}, \"rows\": [" +
         rows + "]}, {\"other\": {\"label\": \"again\"}, \"rows\": [" +
         Row("LN", Figure("0.5", "[0.45, 0.55]", "slower"), false) + "]}]}";
}

TEST(ChangesTest, DrawsEachRowsChangeWithItsInterval) {
  chart::ChangesResult r = chart::RenderChanges(Document());
  ASSERT_EQ(r.error, "");
  const std::string& svg = r.svg;
  EXPECT_NE(svg.find("Change of the ratio against before &lt;&amp;&gt;"), std::string::npos);
  // Every colour in the legend: the two runs, and a pale swatch for each.
  EXPECT_EQ(Count(svg, "class=\"legend\""), 2);
  EXPECT_EQ(Count(svg, "class=\"legend-pale\""), 1);  // only "after" has a pale bar
  // Four bars: three of the first run, LN of the second; FMOD's is a mark.
  EXPECT_EQ(Count(svg, "class=\"bar"), 4);
  EXPECT_EQ(Count(svg, "class=\"bar marked"), 1);
  EXPECT_NE(svg.find(">no factor</text>"), std::string::npos);
  // An interval is a whisker; FMOD has none.
  EXPECT_EQ(Count(svg, "class=\"whisker\""), 3);
  // EXP: unstable in OTHER, hatched; not significant, pale (so is FMOD's mark).
  EXPECT_EQ(Count(svg, "class=\"bar unstable pale\""), 1);
  EXPECT_EQ(Count(svg, " pale\""), 2);
  EXPECT_NE(svg.find("<pattern id=\"hatch-0\""), std::string::npos);
  EXPECT_NE(svg.find("unstable in OTHER"), std::string::npos);
  // The tooltip gives the ratio's figures, change, interval, p and verdict.
  EXPECT_NE(svg.find("after, LN: ratio 2 to INF, 0.5\u00d7 (interval 0.45\u00d7 to 0.55\u00d7), p 0.0079: slower"),
            std::string::npos);
  // The axis holds the halved ratio and the whiskers, from the 1-2-5 mark
  // below 0.45 to the one above 1.08: 0.2 to 2.
  EXPECT_NE(svg.find(">0.2</text>"), std::string::npos);
  EXPECT_NE(svg.find(">2</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">10</text>"), std::string::npos);
  // Each drawn bar carries its change at its end; the mark its word.
  EXPECT_EQ(Count(svg, "class=\"value\""), 3);
  EXPECT_NE(svg.find(">0.5\u00d7</text>"), std::string::npos);
}

TEST(ChangesTest, NamesARunByItsFileWhereItHasNoLabel) {
  std::string doc = Document();
  const std::string base = "{\"label\": \"before <&>\"}";
  doc.replace(doc.find(base), base.size(), "{\"file\": \"runs/x387.json\", \"label\": \"runs/x387.json\"}");
  chart::ChangesResult r = chart::RenderChanges(doc);
  ASSERT_EQ(r.error, "");
  EXPECT_NE(r.svg.find("Change of the ratio against x387 ("), std::string::npos);
}

TEST(ChangesTest, RefusesWhatIsNotItsDocument) {
  std::string doc = Document();
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string s = doc;
    return s.replace(s.find(from), from.size(), to);
  };
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"{\"format\": ", "not valid JSON"},
      {edited("velkorin-compare", "velkorin-result"), "not a velkorin-compare document"},
      {edited("\"format_version\": 1", "\"format_version\": 2"), "format version 2 is not known"},
      {edited("\"comparisons\": [", "\"comparisons\": 3, \"x\": ["), "\"comparisons\" is not a list"},
      {edited("\"interval\": [0.45, 0.55]", "\"interval\": \"wide\""),
       "comparison 1, row 1 (LN): the ratio's \"interval\" is neither [LOW, HIGH] nor null"},
      {edited("\"verdict\": \"slower\"", "\"verdict\": 1"),
       "comparison 1, row 1 (LN) ratio: \"verdict\" is not a string"},
  };
  for (const Case& c : cases) {
    chart::ChangesResult r = chart::RenderChanges(c.text);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << "\n" << r.error;
    EXPECT_EQ(r.svg, "");
  }
}

}  // namespace
