#include "driver/result_json.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "driver/rows.h"
#include "driver/samples.h"

#ifndef VELKORIN_VERSION
#define VELKORIN_VERSION "unknown"
#endif

namespace driver {

namespace {

using Json = nlohmann::ordered_json;  // fields in the documented order
using platform::Real48ToExtended;

Json SampleJson(const Sample& s) {
  return {{"seconds", static_cast<double>(s.seconds)}, {"at", static_cast<double>(s.at)}};
}

// Each sample's seconds `factor` times over: a two-draw row's calibration
// loop as the row takes it off.
Json SampleList(const IntervalSamples& s, long double factor = 1) {
  Json list = Json::array();
  for (const Sample& sample : s.samples()) list.push_back(SampleJson({sample.seconds * factor, sample.at}));
  return list;
}

Json OptionalText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// A ratio (or a spread) that is not finite reads as the report writes it.
Json RatioJson(long double r) {
  if (std::isnan(r)) return "NAN";
  if (std::isinf(r)) return r < 0 ? "-INF" : "INF";
  return static_cast<double>(r);
}

}  // namespace

std::string ResultJson(const ResultHeader& header, const RunSamples& m, const RunFigures& figures,
                       const std::optional<std::vector<RowVerdict>>& verdicts) {
  const RunContext& c = header.context;
  Json doc;
  doc["format"] = "velkorin-result";
  doc["format_version"] = 2;
  doc["context"] = {
      {"program", "velkorin"},
      {"version", VELKORIN_VERSION},
      {"coprocessor", header.coprocessorType == 3 ? "80387" : "80287"},
      {"coprocessor_type", header.coprocessorType},
      {"trials", header.trials},
      {"repeat", m.repeat},
      {"clock", header.clock == ClockKind::Cpu ? "cpu" : "wall"},
      {"cpu_model", OptionalText(c.cpu.model)},
      {"microcode", OptionalText(c.cpu.microcode)},
      {"kernel", c.kernel},
      {"compiler", c.compiler},
      {"start_time", c.startTime},
      {"estimate", header.estimate == Estimate::Median ? "median" : "min"},
      {"unstable_limit", header.unstableLimit},
      {"x87_probe", {{"verdict", c.x87.verdict}, {"differing", c.x87.lines}}},
  };
  // The build's fields, where known; a reader of format 2 ignores what it
  // does not look for, so they need no new version.
  const std::pair<const char*, const std::string*> build[] = {
      {"architecture", &c.architecture},
      {"build_type", &c.buildType},
      {"compiler_flags", &c.compilerFlags},
      {"source", &c.source},
  };
  for (const auto& [name, value] : build)
    if (!value->empty()) doc["context"][name] = *value;
  // Stopped during its passes: "repeat" is the passes completed, whose
  // samples these are; the passes asked for come beside it.
  doc["context"]["interrupted"] = header.interrupted;
  if (header.interrupted) {
    doc["context"]["passes_completed"] = m.repeat;
    doc["context"]["repeat_asked"] = header.repeatAsked;
  }
  doc["calibrations"] = Json::array({
      {{"name", "base"},
       {"seconds", static_cast<double>(Real48ToExtended(figures.shared.base))},
       {"samples", SampleList(m.base)}},
      {{"name", "hyperbolic"},
       {"seconds", static_cast<double>(Real48ToExtended(figures.shared.hyperbolic))},
       {"samples", SampleList(m.hyperbolic)}},
  });
  Json rows = Json::array();
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const RowSamples& row = m.rows[r];
    const RowFigures& f = figures.rows[r];
    Json subtracted = Json::array();
    for (std::size_t i = 0; i < row.library.size(); ++i) subtracted.push_back(SampleJson(CalibrationSample(m, r, i)));
    // The calibration loop beside the library loop, as the row takes it off.
    const long double factor = KindOf(Rows[r].calibration).factor;
    rows.push_back({
        {"row", r + 1},
        {"label", RowName(r)},
        {"library", static_cast<double>(Real48ToExtended(f.library))},
        {"reference", static_cast<double>(Real48ToExtended(f.reference))},
        {"ratio", RatioJson(f.ratio)},
        {"spread", verdicts ? RatioJson((*verdicts)[r].spread) : Json(nullptr)},
        {"stable", verdicts ? Json((*verdicts)[r].stable) : Json(nullptr)},
        {"calibration",
         {{"kind", KindOf(Rows[r].calibration).name},
          {"seconds", static_cast<double>(Real48ToExtended(f.calibration))},
          {"samples", subtracted},
          {"before", SampleList(SamplesBefore(m, r), factor)},
          {"after", SampleList(row.after, factor)}}},
        {"samples", {{"library", SampleList(row.library)}, {"reference", SampleList(row.reference)}}},
    });
  }
  doc["rows"] = rows;
  return doc.dump(2) + "\n";
}

}  // namespace driver
