/*
 * Turns a comparison document into the series of bars that DrawBars draws. RenderChanges checks
 * the format and version, then walks the comparisons and has ReadBar make one Bar from each row:
 * what is drawn comes from the row's ratio, the tooltip from its ratio, library and reference
 * through FigureText. A helper that meets a missing or mistyped field throws a FormatError saying
 * where, which RenderChanges turns into the result's error. Without VELKORIN_CHART_JSON,
 * RenderChanges only returns an error.
 */
#include "changes.h"

#include <cmath>
#include <cstdio>

#include "bars.h"

#ifdef VELKORIN_CHART_JSON
#include "json_fields.h"
#endif

namespace chart {

#ifdef VELKORIN_CHART_JSON

namespace {

using json_fields::FormatError;
using json_fields::json;
using json_fields::Member;

std::string Text(const json& object, const char* key, const std::string& where) {
  const json& v = Member(object, key, where);
  if (!v.is_string()) throw FormatError{where + ": \"" + key + "\" is not a string"};
  return v.get<std::string>();
}

// A number or null; anything else is an error.
std::optional<double> MaybeNumber(const json& object, const char* key, const std::string& where) {
  const json& v = Member(object, key, where);
  if (v.is_null()) return std::nullopt;
  if (!v.is_number()) throw FormatError{where + ": \"" + key + "\" is neither a number nor null"};
  return v.get<double>();
}

// A figure of a run as the table shows it: a number, or its word (INF, NAN).
std::string ValueText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  // Null, a boolean or a nested value shows as a question mark, not an error; the key itself must
  // still be there, which Member checks in FigureText.
  if (!v.is_number()) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v.get<double>());
  return buf;
}

// Three significant digits and a times sign: 1.0234 gives 1.02×.
std::string FactorText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return std::string(buf) + "\u00d7";
}

// One figure's words in the tooltip: "ratio 1.28 to 1.30, 1.01× (interval
// 0.98× to 1.05×), p 0.42: no significant change".
std::string FigureText(const json& f, const char* name, const std::string& where) {
  std::string text = std::string(name) + " " + ValueText(Member(f, "base", where)) + " to " +
                     ValueText(Member(f, "other", where)) + ", ";
  std::optional<double> change = MaybeNumber(f, "change", where);
  text += change ? FactorText(*change) : "no factor";
  const json& interval = Member(f, "interval", where);
  // An interval of another shape is left out without an error. ReadBar has by then refused a
  // malformed one for the ratio, so this leniency matters for the library and reference figures.
  if (interval.is_array() && interval.size() == 2 && interval[0].is_number() && interval[1].is_number())
    text += " (interval " + FactorText(interval[0].get<double>()) + " to " + FactorText(interval[1].get<double>()) +
            ")";
  if (std::optional<double> p = MaybeNumber(f, "p", where)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", *p);
    text += std::string(", p ") + buf;
  }
  return text + ": " + Text(f, "verdict", where);
}

// How a run is named on the chart: its label, or where the label is only
// the file's path (none was given), the file's name without its directory
// and extension.
std::string RunName(const json& run, const std::string& where) {
  std::string label = Text(run, "label", where);
  // Text has already shown that run is an object; contains comes first because a const json must
  // not be indexed by an absent key.
  if (!run.contains("file") || !run["file"].is_string() || run["file"].get<std::string>() != label) return label;
  // Without a slash, npos + 1 wraps to 0 and the whole label is kept. runs/x387.json becomes
  // x387.json here and x387 below; a leading dot, as in .json, is not taken for an extension.
  std::string name = label.substr(label.find_last_of('/') + 1);
  if (std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? label : name;
}

// An absent key, null or a value of another type counts as false, so flags are optional where
// Member's fields are not.
bool Flag(const json& row, const char* key) {
  const json& v = row.contains(key) ? row[key] : json();
  return v.is_boolean() && v.get<bool>();
}

Bar ReadBar(const json& row, std::size_t index, const std::string& series, const std::string& where_series) {
  std::string where = where_series + ", row " + std::to_string(index + 1);
  Bar bar;
  // The label is read before it joins the location, so an error in the label itself names the row
  // by number alone, and later ones read "comparison 1, row 1 (LN)".
  bar.row = Text(row, "label", where);
  where += " (" + bar.row + ")";
  const json& ratio = Member(row, "ratio", where);
  std::optional<double> change = MaybeNumber(ratio, "change", where + " ratio");
  // A logarithmic axis has no place for zero, negative or infinite values. Such a change, like
  // null, leaves the value unset, and the bar becomes a mark with the word set below.
  if (change && std::isfinite(*change) && *change > 0) {
    bar.value = change;
    bar.value_text = FactorText(*change);
  }
  bar.text = "no factor";
  const json& interval = Member(ratio, "interval", where + " ratio");
  if (!interval.is_null()) {
    if (!interval.is_array() || interval.size() != 2 || !interval[0].is_number() || !interval[1].is_number())
      throw FormatError{where + ": the ratio's \"interval\" is neither [LOW, HIGH] nor null"};
    double lo = interval[0].get<double>(), hi = interval[1].get<double>();
    // A well-formed pair that the axis cannot hold, such as 0 to 2, costs the bar its whisker but
    // is no error, unlike a wrong shape.
    if (std::isfinite(lo) && std::isfinite(hi) && lo > 0 && hi >= lo) bar.whisker = {lo, hi};
  }
  std::string verdict = Text(ratio, "verdict", where + " ratio");
  // Tested against the two significant verdicts, so every other word, "one sample" for instance,
  // draws pale.
  bar.pale = verdict != "faster" && verdict != "slower";
  bool in_base = Flag(row, "unstable_base"), in_other = Flag(row, "unstable_other");
  bar.hatched = in_base || in_other;
  bar.tip = series + ", " + bar.row + ": " + FigureText(ratio, "ratio", where + " ratio") + "; " +
            FigureText(Member(row, "library", where), "KESTRAL", where + " library") + "; " +
            FigureText(Member(row, "reference", where), "SYS", where + " reference");
  if (bar.hatched)
    bar.tip += std::string("; unstable in ") + (in_base && in_other ? "both runs" : in_base ? "BASE" : "OTHER");
  return bar;
}

}  // namespace

ChangesResult RenderChanges(std::string_view text) {
  ChangesResult result;
  json doc;
  if (!json_fields::Parse(text, doc, result.error)) return result;
  try {
    if (Member(doc, "format", "the document") != "velkorin-compare")
      throw FormatError{"not a velkorin-compare document (\"format\" is not \"velkorin-compare\")"};
    const json& version = Member(doc, "format_version", "the document");
    if (version != 1) throw FormatError{"velkorin-compare format version " + version.dump() + " is not known"};
    std::string base = RunName(Member(doc, "base", "the document"), "base");
    const json& comparisons = Member(doc, "comparisons", "the document");
    // At least one comparison is needed, but a comparison's list of rows may be empty.
    if (!comparisons.is_array() || comparisons.empty())
      throw FormatError{"\"comparisons\" is not a list of comparisons"};
    std::vector<Series> series;
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
      std::string where = "comparison " + std::to_string(i + 1);
      // The reference holds only until the next emplace_back, which may move the series; it is not
      // used beyond its own turn of the loop. The name is set before the rows because ReadBar
      // writes it into each tooltip.
      Series& s = series.emplace_back();
      s.name = RunName(Member(comparisons[i], "other", where), where + " other");
      const json& rows = Member(comparisons[i], "rows", where);
      if (!rows.is_array()) throw FormatError{where + ": \"rows\" is not a list"};
      for (std::size_t r = 0; r < rows.size(); ++r) s.bars.push_back(ReadBar(rows[r], r, s.name, where));
    }
    // Assigned only once every row has been read, so a FormatError from any of them leaves svg
    // empty.
    result.svg = DrawBars(series,
                          ChartText{"Change of the ratio against " + base + " (higher: the library is faster)",
                                    "change of the ratio, OTHER / BASE (logarithmic; whiskers: the interval)",
                                    "hatched: unstable in either run", "pale: no significant change, or no test"});
  } catch (const FormatError& e) {
    result.error = e.message;
  }
  return result;
}

#else

ChangesResult RenderChanges(std::string_view) {
  return ChangesResult{"",
                       "velkorin-compare's changes are JSON, but this velkorin-chart was built without "
                       "nlohmann-json (nlohmann-json3-dev): install it and rebuild"};
}

#endif

}  // namespace chart
