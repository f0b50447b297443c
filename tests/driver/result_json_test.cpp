// The result document against the report file of the same run: every
// figure, sample and moment, each row's calibration and verdict, and a run
// of one pass without a verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver/figures.h"
#include "driver/passes.h"
#include "driver/rows.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "driver/traced_run.h"
#include "driver/verdict.h"
#include "platform/numfmt.h"
#include "platform/real48.h"

#ifdef VELKORIN_JSON
#include <nlohmann/json.hpp>

#include "driver/result_json.h"

namespace {

using driver::Calibration;
using driver::Estimate;
using driver::Rows;
using driver::Samples;
using platform::Real48ToExtended;
using namespace tracing_support;

// The shape of a result document's row that the report file is checked
// against: every number the line shows, formatted from the document.
long double RatioOf(const nlohmann::json& r) {
  if (!r.is_string()) return r.get<long double>();
  const std::string s = r.get<std::string>();
  if (s == "INF") return INFINITY;
  if (s == "-INF") return -INFINITY;
  EXPECT_EQ(s, "NAN");
  return NAN;
}

// A list of samples against the interval's: seconds and moments as doubles.
void ExpectSamples(const nlohmann::json& got, const driver::IntervalSamples& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].size(), 2u) << what;
    EXPECT_EQ(got[i]["seconds"].get<double>(), static_cast<double>(want.samples()[i].seconds)) << what << " " << i;
    EXPECT_EQ(got[i]["at"].get<double>(), static_cast<double>(want.samples()[i].at)) << what << " " << i;
  }
}

// A whole run of two passes on the loop clock: each report line is the
// document's figures in the report's number format, each sample is the one
// measured with its moment, each row's calibration samples are the ones its
// kind subtracts, and its spread and verdict are those of its per-pass
// ratios. The base calibration's least pass and the first rows' loops take
// no time, so those rows' ratios are INF and NAN, and their spread infinite.
TEST_F(TracedRun, ResultDocumentAgreesWithTheReportFile) {
  constexpr int kRepeat = 2;
  driver::PrepareSamples(kRepeat);
  clock_.step = [](int loop) -> std::uint64_t {
    constexpr int kPerPass = static_cast<int>(driver::kIntervalsPerPass);
    const int pass = loop / kPerPass, at = loop % kPerPass;
    if (at == 0) return pass == 0 ? 0 : 5000;  // the base calibration: least 0
    if (at <= 4) return at < 4 ? 0 : 20000;    // LN: calibrations and library 0, reference 20000
    if (at <= 8) return 0;                     // LOG: 0 over 0
    return 20000 + static_cast<std::uint64_t>(loop) * 7919 % 60000;
  };
  clock_.Reset();
  driver::MeasurePasses(nullptr);
  const driver::RunFigures figures = driver::FiguresOf(driver::Samples);
  for (std::size_t r = 0; r < driver::kRowCount; ++r) driver::WriteRow(r, figures.rows[r]);
  const std::string report = ReportText();

  driver::ResultHeader header;
  header.context.startTime = "2026-12-22T07:01:02Z";
  header.trials = driver::TrialCount;
  header.estimate = Estimate::Min;
  header.unstableLimit = 1.25;
  const auto verdicts = driver::Verdicts(Samples, header.unstableLimit);
  ASSERT_TRUE(verdicts.has_value());
  const auto doc = nlohmann::json::parse(driver::ResultJson(header, Samples, figures, verdicts));
  EXPECT_EQ(doc["format_version"], 2);
  EXPECT_EQ(doc["context"]["repeat"], kRepeat);
  EXPECT_EQ(doc["context"]["trials"], 0);
  EXPECT_EQ(doc["context"]["start_time"], "2026-12-22T07:01:02Z");
  EXPECT_EQ(doc["context"]["estimate"], "min");
  EXPECT_EQ(doc["context"]["unstable_limit"], 1.25);
  ASSERT_EQ(doc["calibrations"].size(), 2u);
  ExpectSamples(doc["calibrations"][0]["samples"], Samples.base, "base calibration");
  EXPECT_EQ(doc["calibrations"][0]["samples"][0]["seconds"], 0.0);
  EXPECT_EQ(doc["calibrations"][0]["samples"][0]["at"], 0.0);
  ExpectSamples(doc["calibrations"][1]["samples"], Samples.hyperbolic, "hyperbolic calibration");
  EXPECT_EQ(doc["calibrations"][1]["seconds"].get<long double>(), Real48ToExtended(figures.shared.hyperbolic));

  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(report.substr(at, end - at));
  ASSERT_EQ(lines.size(), driver::kRowCount);
  ASSERT_EQ(doc["rows"].size(), driver::kRowCount);
  const char* kinds[] = {"base", "twice_base", "own", "hyperbolic"};
  for (std::size_t r = 0; r < driver::kRowCount; ++r) {
    const auto& row = doc["rows"][r];
    const driver::RowSamples& m = Samples.rows[r];
    const driver::RowFigures& f = figures.rows[r];
    SCOPED_TRACE(lines[r]);
    EXPECT_EQ(row["row"], r + 1);
    const std::string label = Rows[r].label;
    EXPECT_EQ(row["label"], label.substr(0, label.find(':')));
    const std::string line = label + platform::FormatFixed(row["library"].get<long double>(), 6, 2) +
                             platform::FormatFixed(row["reference"].get<long double>(), 6, 2) +
                             platform::FormatFixed(RatioOf(row["ratio"]), 6, 2);
    EXPECT_EQ(line, lines[r]);
    EXPECT_EQ(row["library"].get<long double>(), Real48ToExtended(f.library));
    EXPECT_EQ(row["reference"].get<long double>(), Real48ToExtended(f.reference));

    // The spread of the per-pass ratios, each less the pass's calibration.
    std::vector<long double> ratios;
    for (int i = 0; i < kRepeat; ++i) {
      long double c = 0;
      switch (Rows[r].calibration) {
        case Calibration::Base: c = Samples.base.Seconds(i); break;
        case Calibration::TwiceBase: c = 2 * Samples.base.Seconds(i); break;
        case Calibration::Own: c = m.own.Seconds(i); break;
        case Calibration::Hyperbolic: c = Samples.hyperbolic.Seconds(i); break;
      }
      ratios.push_back((m.reference.Seconds(i) - c) / (m.library.Seconds(i) - c));
    }
    const bool meaningful = std::all_of(ratios.begin(), ratios.end(),
                                        [](long double q) { return std::isfinite(q) && q > 0; });
    if (meaningful) {
      const long double spread = *std::max_element(ratios.begin(), ratios.end()) /
                                 *std::min_element(ratios.begin(), ratios.end());
      EXPECT_EQ(row["spread"].get<double>(), static_cast<double>(spread));
      EXPECT_EQ(row["stable"], spread <= 1.25);
    } else {
      EXPECT_EQ(row["spread"], "INF");
      EXPECT_EQ(row["stable"], false);
    }

    const auto& cal = row["calibration"];
    EXPECT_EQ(cal["kind"], kinds[static_cast<int>(Rows[r].calibration)]);
    EXPECT_EQ(cal["seconds"].get<long double>(), Real48ToExtended(f.calibration));
    ExpectSamples(row["samples"]["library"], m.library, "library");
    ExpectSamples(row["samples"]["reference"], m.reference, "reference");
    // What each pass subtracts, at the moment of the calibration it came from.
    driver::IntervalSamples subtracted;
    for (int i = 0; i < kRepeat; ++i) {
      switch (Rows[r].calibration) {
        case Calibration::Base: subtracted.Add(Samples.base.samples()[i]); break;
        case Calibration::TwiceBase: subtracted.Add({2 * Samples.base.Seconds(i), Samples.base.samples()[i].at}); break;
        case Calibration::Own: subtracted.Add(m.own.samples()[i]); break;
        case Calibration::Hyperbolic: subtracted.Add(Samples.hyperbolic.samples()[i]); break;
      }
    }
    ExpectSamples(cal["samples"], subtracted, "calibration");
    // Those beside the library loop, as the row takes them off.
    const auto times = [&](const driver::IntervalSamples& s) {
      driver::IntervalSamples out;
      const long double k = Rows[r].calibration == Calibration::TwiceBase ? 2 : 1;
      for (const driver::Sample& x : s.samples()) out.Add({k * x.seconds, x.at});
      return out;
    };
    ExpectSamples(cal["before"], times(Rows[r].calibration == Calibration::Own ? m.own : m.before), "before");
    ExpectSamples(cal["after"], times(m.after), "after");
  }
  EXPECT_EQ(doc["rows"][0]["ratio"], "INF");
  EXPECT_EQ(doc["rows"][1]["ratio"], "NAN");
  EXPECT_EQ(doc["rows"][0]["spread"], "INF");
}

// One pass has no verdict: spread and stable are null.
TEST_F(TracedRun, ResultDocumentOfOnePassHasNoVerdict) {
  driver::PrepareSamples(1);
  clock_.step = [](int loop) { return std::uint64_t{1000} + static_cast<std::uint64_t>(loop); };
  clock_.Reset();
  driver::MeasurePasses(nullptr);
  const driver::RunFigures figures = driver::FiguresOf(driver::Samples);
  driver::ResultHeader header;
  header.estimate = Estimate::Median;
  const auto verdicts = driver::Verdicts(Samples, header.unstableLimit);
  EXPECT_FALSE(verdicts.has_value());
  const auto doc = nlohmann::json::parse(driver::ResultJson(header, Samples, figures, verdicts));
  EXPECT_EQ(doc["context"]["estimate"], "median");
  EXPECT_EQ(doc["context"]["unstable_limit"], 1.1);
  for (const auto& row : doc["rows"]) {
    EXPECT_TRUE(row["spread"].is_null()) << row["label"];
    EXPECT_TRUE(row["stable"].is_null()) << row["label"];
  }
}
}  // namespace
#endif
