#include "result_json.h"

#include <cstdio>

#ifdef VELKORIN_CHART_JSON
#include <nlohmann/json.hpp>
#endif

namespace chart {

bool LooksLikeResultJson(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

#ifdef VELKORIN_CHART_JSON

namespace {

using nlohmann::json;

// Thrown with a message that names where in the document a field is wrong.
struct FormatError {
  std::string message;
};

std::string TimeText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

const json& Member(const json& object, const char* key, const std::string& where) {
  if (!object.is_object() || !object.contains(key)) throw FormatError{where + ": no \"" + key + "\""};
  return object[key];
}

double Number(const json& object, const char* key, const std::string& where) {
  const json& v = Member(object, key, where);
  if (!v.is_number()) throw FormatError{where + ": \"" + key + "\" is not a number"};
  return v.get<double>();
}

std::vector<double> Numbers(const json& object, const char* key, const std::string& where) {
  const json& v = Member(object, key, where);
  if (!v.is_array() || v.empty()) throw FormatError{where + ": \"" + key + "\" is not a list of samples"};
  std::vector<double> out;
  for (const json& x : v) {
    if (!x.is_number()) throw FormatError{where + ": \"" + key + "\" holds a value that is not a number"};
    out.push_back(x.get<double>());
  }
  return out;
}

// The report's ratio: a number, or the report's word for a non-finite one.
Field Ratio(const json& row, const std::string& where) {
  const json& v = Member(row, "ratio", where);
  if (v.is_number()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v.get<double>());
    return Field{buf, v.get<double>()};
  }
  if (v.is_string()) {
    std::string word = v.get<std::string>();
    if (word == "INF" || word == "-INF" || word == "NAN") return Field{word, std::nullopt};
  }
  throw FormatError{where + ": \"ratio\" is neither a number nor INF, -INF or NAN"};
}

Row ReadRow(const json& row, std::size_t index, std::size_t repeat) {
  std::string where = "row " + std::to_string(index + 1);
  const json& label = Member(row, "label", where);
  if (!label.is_string()) throw FormatError{where + ": \"label\" is not a string"};
  Row out;
  out.label = label.get<std::string>();
  where += " (" + out.label + ")";
  double lib = Number(row, "library", where), sys = Number(row, "reference", where);
  out.lib = Field{TimeText(lib), lib};
  out.sys = Field{TimeText(sys), sys};
  out.ratio = Ratio(row, where);

  std::vector<double> cal = Numbers(Member(row, "calibration", where), "samples", where + " calibration");
  const json& samples = Member(row, "samples", where);
  std::vector<double> libs = Numbers(samples, "library", where + " samples");
  std::vector<double> refs = Numbers(samples, "reference", where + " samples");
  if (libs.size() != repeat || refs.size() != repeat || cal.size() != repeat)
    throw FormatError{where + ": " + std::to_string(libs.size()) + " library, " + std::to_string(refs.size()) +
                      " reference and " + std::to_string(cal.size()) + " calibration samples; the run's repeat is " +
                      std::to_string(repeat)};
  for (std::size_t i = 0; i < repeat; ++i) out.repetitions.push_back((refs[i] - cal[i]) / (libs[i] - cal[i]));
  return out;
}

}  // namespace

ParseResult ParseResultJson(std::string_view text, std::string name) {
  ParseResult result;
  result.report.name = std::move(name);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    result.error = std::string("not valid JSON: ") + e.what();
    return result;
  }
  try {
    const json& format = Member(doc, "format", "the document");
    if (format != "velkorin-result")
      throw FormatError{"not a velkorin result file (\"format\" is not \"velkorin-result\")"};
    const json& version = Member(doc, "format_version", "the document");
    if (version != 1) throw FormatError{"result format version " + version.dump() + " is not known (only 1 is)"};
    const json& repeat = Member(Member(doc, "context", "the document"), "repeat", "context");
    if (!repeat.is_number_integer() || repeat.get<long long>() < 1)
      throw FormatError{"context: \"repeat\" is not a positive whole number"};
    const json& rows = Member(doc, "rows", "the document");
    if (!rows.is_array() || rows.empty()) throw FormatError{"\"rows\" is not a list of rows"};
    for (std::size_t i = 0; i < rows.size(); ++i)
      result.report.rows.push_back(ReadRow(rows[i], i, repeat.get<std::size_t>()));
  } catch (const FormatError& e) {
    result.report.rows.clear();
    result.error = e.message;
  }
  return result;
}

#else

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
