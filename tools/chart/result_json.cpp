#include "result_json.h"

#include <cstdio>
#include <limits>
#include <optional>

#ifdef VELKORIN_CHART_JSON
#include <cmath>

#include "driver/calibration_estimate.h"
#include "driver/figures.h"
#include "driver/options.h"
#include "driver/samples.h"
#include "driver/verdict.h"
#include "json_fields.h"
#include "platform/real48.h"
#endif

namespace chart {

// Looks only at the first character after an optional UTF-8 byte order mark and JSON's four
// blanks. It does not validate, so a broken document starting with a brace still goes to the JSON
// reader and gets its error message.
bool LooksLikeResultJson(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

#ifdef VELKORIN_CHART_JSON

namespace {

using json_fields::FormatError;
using json_fields::json;
using json_fields::Member;

std::string TimeText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

double Number(const json& object, const char* key, const std::string& where) {
  const json& v = Member(object, key, where);
  if (!v.is_number()) throw FormatError{where + ": \"" + key + "\" is not a number"};
  return v.get<double>();
}

// An interval's samples in seconds: in format 1 plain numbers, in format 2
// objects {"seconds": S, "at": T}, T when the interval began.
std::vector<double> Samples(const json& object, const char* key, const std::string& where, int version) {
  const json& v = Member(object, key, where);
  // An empty list is refused here, before any count is compared with the run's repeat.
  if (!v.is_array() || v.empty()) throw FormatError{where + ": \"" + key + "\" is not a list of samples"};
  std::vector<double> out;
  for (const json& x : v) {
    if (version == 1) {
      if (!x.is_number()) throw FormatError{where + ": \"" + key + "\" holds a value that is not a number"};
      out.push_back(x.get<double>());
      continue;
    }
    // The "at" time is required and checked, but only the seconds are kept.
    if (!x.is_object() || !x.contains("seconds") || !x["seconds"].is_number() || !x.contains("at") ||
        !x["at"].is_number())
      throw FormatError{where + ": \"" + key + "\" holds a sample that is not {\"seconds\": S, \"at\": T}"};
    out.push_back(x["seconds"].get<double>());
  }
  return out;
}

// A format 1 file carries no verdict: the spread is worked out from the
// per-repetition ratios by the program's own rule (driver/verdict.h),
// against its default limit (driver/options.h).
Verdict WorkedOutVerdict(const std::vector<long double>& ratios) {
  Verdict v{1, false, driver::kDefaultUnstableLimit};
  v.spread = static_cast<double>(driver::Spread(ratios));
  v.unstable = !(v.spread <= v.limit);
  return v;
}

// An interval's samples as the driver keeps them (their moments do not
// enter the figures).
driver::IntervalSamples Interval(const std::vector<double>& seconds) {
  driver::IntervalSamples s;
  for (double x : seconds) s.Add({x, 0});
  return s;
}

// A time far beyond any run's: the 6-byte real would overflow on it.
bool Plausible(const std::vector<double>& seconds) {
  for (double x : seconds)
    if (!(std::fabs(x) < 1e30)) return false;
  return true;
}

std::optional<driver::Estimate> EstimateNamed(const json& v) {
  if (v == "min") return driver::Estimate::Min;
  if (v == "median") return driver::Estimate::Median;
  return std::nullopt;
}

// A format 2 row's own verdict: "spread" a number or "INF", "stable" true or
// false; both null for a run of one pass.
std::optional<Verdict> FileVerdict(const json& row, const std::string& where, double limit) {
  const json& spread = Member(row, "spread", where);
  const json& stable = Member(row, "stable", where);
  // Both must be null together; if only one is, a check below throws.
  if (spread.is_null() && stable.is_null()) return std::nullopt;
  Verdict v{0, false, limit};
  if (spread.is_number()) v.spread = spread.get<double>();
  else if (spread == "INF") v.spread = std::numeric_limits<double>::infinity();
  else throw FormatError{where + ": \"spread\" is neither a number nor INF"};
  if (!stable.is_boolean()) throw FormatError{where + ": \"stable\" is neither true nor false"};
  // The file's own word decides, not a comparison of spread and limit; the limit is only carried
  // along for display.
  v.unstable = !stable.get<bool>();
  return v;
}

// The file's ratio: a number, or the report's word for a non-finite one.
void CheckRatio(const json& row, const std::string& where) {
  const json& v = Member(row, "ratio", where);
  if (v.is_number() || v == "INF" || v == "-INF" || v == "NAN") return;
  throw FormatError{where + ": \"ratio\" is neither a number nor INF, -INF or NAN"};
}

// A ratio as the chart shows it: four decimals, or the report's word.
Field RatioField(long double r) {
  if (std::isnan(r)) return Field{"NAN", std::nullopt};
  if (std::isinf(r)) return Field{r > 0 ? "INF" : "-INF", std::nullopt};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(r));
  return Field{buf, static_cast<double>(r)};
}

// What the rows share: the format's version, K, a format 2 run's limit and
// the estimate the report took.
struct RunFacts {
  int version;
  std::size_t repeat;
  double limit;
  driver::Estimate estimate = driver::Estimate::Min;
};

// Samples of the calibration loop beside the library loop, where a format 2
// file has them (one written before the report took them off has not).
std::optional<std::vector<double>> Beside(const json& calibration, const char* key, const std::string& where) {
  if (!calibration.is_object() || !calibration.contains(key)) return std::nullopt;
  const json& v = calibration[key];
  if (v.is_array() && v.empty()) return std::vector<double>{};
  return Samples(calibration, key, where, 2);
}

Row ReadRow(const json& row, std::size_t index, const RunFacts& run) {
  std::string where = "row " + std::to_string(index + 1);
  const json& label = Member(row, "label", where);
  if (!label.is_string()) throw FormatError{where + ": \"label\" is not a string"};
  Row out;
  out.label = label.get<std::string>();
  where += " (" + out.label + ")";
  Number(row, "library", where);
  Number(row, "reference", where);
  CheckRatio(row, where);

  const json& calibration = Member(row, "calibration", where);
  std::vector<double> cal = Samples(calibration, "samples", where + " calibration", run.version);
  const json& samples = Member(row, "samples", where);
  std::vector<double> libs = Samples(samples, "library", where + " samples", run.version);
  std::vector<double> refs = Samples(samples, "reference", where + " samples", run.version);
  std::size_t k = run.repeat;
  if (libs.size() != k || refs.size() != k || cal.size() != k)
    throw FormatError{where + ": " + std::to_string(libs.size()) + " library, " + std::to_string(refs.size()) +
                      " reference and " + std::to_string(cal.size()) + " calibration samples; the run's repeat is " +
                      std::to_string(k)};

  // The figures by the driver's own code (figures.h): the estimate of every
  // calibration sample measured for the row taken off, in 6-byte reals. A
  // two-draw row's samples are already doubled in the file, and doubling
  // commutes with the rounding, so each row takes its calibration once.
  driver::IntervalSamples c = Interval(cal), before, after;
  std::vector<const driver::IntervalSamples*> groups{&c};
  if (run.version == 2) {
    auto b = Beside(calibration, "before", where + " calibration"),
         a = Beside(calibration, "after", where + " calibration");
    if (b && a) {
      before = Interval(*b);
      after = Interval(*a);
      // A row's own calibration is its samples before the library loop, counted once.
      const bool own = calibration.contains("kind") && calibration["kind"] == "own";
      groups = own ? std::vector<const driver::IntervalSamples*>{&c, &after}
                   : std::vector<const driver::IntervalSamples*>{&c, &before, &after};
    }
  }
  for (const std::vector<double>* v : {&cal, &libs, &refs})
    if (!Plausible(*v)) throw FormatError{where + ": a sample is not a time"};
  for (const driver::IntervalSamples* g : {&before, &after})
    for (const driver::Sample& x : g->samples())
      if (!(std::fabs(static_cast<double>(x.seconds)) < 1e30)) throw FormatError{where + ": a sample is not a time"};
  driver::RowSamples row_samples;
  row_samples.library = Interval(libs);
  row_samples.reference = Interval(refs);
  const platform::Real48 unit = platform::Real48FromExtended(driver::CalibrationEstimate(groups, run.estimate));
  const driver::RowFigures f = driver::FiguresOf(driver::Calibration::Base, unit, row_samples, run.estimate);
  const double lib = static_cast<double>(platform::Real48ToExtended(f.library));
  const double sys = static_cast<double>(platform::Real48ToExtended(f.reference));
  out.lib = Field{TimeText(lib), lib};
  out.sys = Field{TimeText(sys), sys};
  out.ratio = RatioField(f.ratio);

  // Each pass's ratio as the verdict takes it (driver::PassRatio).
  std::vector<long double> ratios;
  for (std::size_t i = 0; i < k; ++i) {
    const long double ci = cal[i];
    ratios.push_back((refs[i] - ci) / (libs[i] - ci));
    out.repetitions.push_back(static_cast<double>(ratios.back()));
  }
  if (run.version == 2) out.verdict = FileVerdict(row, where, run.limit);
  else if (k > 1) out.verdict = WorkedOutVerdict(ratios);
  return out;
}

}  // namespace

ParseResult ParseResultJson(std::string_view text, std::string name) {
  ParseResult result;
  result.report.name = std::move(name);
  json doc;
  if (!json_fields::Parse(text, doc, result.error)) return result;
  try {
    const json& format = Member(doc, "format", "the document");
    if (format != "velkorin-result")
      throw FormatError{"not a velkorin result file (\"format\" is not \"velkorin-result\")"};
    const json& version = Member(doc, "format_version", "the document");
    if (version != 1 && version != 2)
      throw FormatError{"result format version " + version.dump() + " is not known (only 1 and 2 are)"};
    RunFacts run{version.get<int>(), 0, driver::kDefaultUnstableLimit};
    const json& context = Member(doc, "context", "the document");
    const json& repeat = Member(context, "repeat", "context");
    if (!repeat.is_number_integer() || repeat.get<long long>() < 1)
      throw FormatError{"context: \"repeat\" is not a positive whole number"};
    run.repeat = repeat.get<std::size_t>();
    if (run.version == 2) {
      run.limit = Number(context, "unstable_limit", "context");
      if (!(run.limit > 1)) throw FormatError{"context: \"unstable_limit\" is not above 1"};
      if (context.contains("estimate")) {
        std::optional<driver::Estimate> e = EstimateNamed(context["estimate"]);
        if (!e) throw FormatError{"context: \"estimate\" is neither \"min\" nor \"median\""};
        run.estimate = *e;
      }
    }
    const json& rows = Member(doc, "rows", "the document");
    if (!rows.is_array() || rows.empty()) throw FormatError{"\"rows\" is not a list of rows"};
    for (std::size_t i = 0; i < rows.size(); ++i) result.report.rows.push_back(ReadRow(rows[i], i, run));
    result.report.passes = run.version == 2;
  } catch (const FormatError& e) {
    result.report.rows.clear();
    result.error = e.message;
  }
  return result;
}

#else

// Keeps the same signature, so callers need no conditional code and a JSON file gets this
// explanation instead of a text parser's message.
ParseResult ParseResultJson(std::string_view, std::string name) {
  ParseResult result;
  result.report.name = std::move(name);
  result.error =
      "a JSON result file, but this velkorin-chart was built without nlohmann-json (nlohmann-json3-dev): "
      "install it and rebuild to read result files, or chart the run's VELKORIN.DAT";
  return result;
}

#endif

}  // namespace chart
