// Repeated measurement: the order of loops, timer reads and report pieces of
// the plain row and of passes over the run, the samples kept with the moment
// each interval began, the least or the median of them that a report line
// uses, and the result document against the report file of the same run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/globals.h"
#include "driver/harness.h"
#include "driver/passes.h"
#include "driver/rows.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "driver/verdict.h"
#include "platform/numfmt.h"
#include "platform/osio.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "platform/real48.h"
#include "platform/textfile.h"
#include "support/screen_text.h"
#include "timer/timer.h"

#ifdef VELKORIN_JSON
#include <nlohmann/json.hpp>

#include "driver/result_json.h"
#endif

namespace {

using driver::Calibration;
using driver::Estimate;
using driver::Interval;
using driver::IntervalKind;
using driver::Measured;
using driver::Rows;
using platform::Real48;
using platform::Real48FromExtended;
using platform::Real48ToExtended;

// A clock that notices every loop: a draw made since its last look means a
// loop ran, and the clock then moves on by the step of that loop (numbered
// from 0 in run order). It stands still otherwise, so a timer read takes no
// time. The trace gets 'L' for a loop and 'c' for each look at the clock.
class LoopClock final : public platform::InputClock {
 public:
  std::uint64_t Now() override {
    if (platform::RandSeed != seed_) {
      seed_ = platform::RandSeed;
      trace += 'L';
      now_ += step ? step(loops_) : 0;
      ++loops_;
    }
    trace += 'c';
    return now_;
  }
  void Advance(std::uint64_t clocks) { now_ += clocks; }
  void Reset() {
    seed_ = platform::RandSeed;
    loops_ = 0;
    trace.clear();
  }

  std::string trace;
  std::function<std::uint64_t(int loop)> step;

 private:
  std::uint64_t now_ = 1;
  std::uint32_t seed_ = 0;
  int loops_ = 0;
};

LoopClock* tracing = nullptr;

// Every write statement reaches the OS (both files are marked as devices);
// the report file's are traced 'F', the screen's 'S' (and not written).
ssize_t TraceWrite(int fd, const void* buf, std::size_t n) {
  if (tracing != nullptr && fd == driver::ReportFile.handle) tracing->trace += 'F';
  if (fd == platform::Output.handle) {
    if (tracing != nullptr) tracing->trace += 'S';
    return static_cast<ssize_t>(n);
  }
  return platform::PosixIo().write(fd, buf, n);
}

// The seconds the timer gives for `clocks` input clocks, without overhead.
long double Seconds(std::uint64_t clocks) {
  return Real48ToExtended(timer::ElapsedMs(0, static_cast<timer::TimerValue>(clocks))) / 1000.0L;
}

class RepeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMachine(&pc_);
    timer::StartTimer();
    // Off the clock of the load, where the count shows 0 (65536) and its
    // complement reads as the end of the period.
    clock_.Advance(100);
    timer::TimerOverhead = 0;
    platform::SetIo(
        platform::OsIo{platform::PosixIo().create, platform::PosixIo().read, TraceWrite, platform::PosixIo().close});
    savedOutput_ = platform::Output;
    platform::Output.device = true;
    // One file per process: ctest runs the cases of this suite side by side.
    path_ = ::testing::TempDir() + "repeat_test-" + std::to_string(getpid()) + ".dat";
    platform::Assign(driver::ReportFile, path_.c_str());
    platform::Rewrite(driver::ReportFile);
    ASSERT_EQ(platform::IOResult(), 0);
    driver::ReportFile.device = true;
    driver::TrialCount = 0;
    platform::RandSeed = 0x13579BDFu;
    // A timer read is this many looks at the clock.
    clock_.Reset();
    (void)timer::ReadTimer();
    looksPerRead_ = clock_.trace.size();
    clock_.Reset();
    tracing = &clock_;
  }
  void TearDown() override {
    tracing = nullptr;
    platform::Close(driver::ReportFile);
    (void)platform::IOResult();
    std::remove(path_.c_str());
    platform::Output = savedOutput_;
    platform::SetIo(platform::PosixIo());
    platform::SetMachine(nullptr);
    driver::PrepareMeasurements(1);
    driver::Measured.current = 0;
  }

  // The trace with each timer read shown as 'T'.
  std::string Events() const {
    std::string events;
    for (std::size_t i = 0; i < clock_.trace.size();) {
      if (clock_.trace[i] != 'c') {
        events += clock_.trace[i++];
        continue;
      }
      std::size_t run = 0;
      while (i < clock_.trace.size() && clock_.trace[i] == 'c') ++run, ++i;
      if (run % looksPerRead_ != 0) return events + "?";
      events += std::string(run / looksPerRead_, 'T');
    }
    return events;
  }

  std::string ReportText() {
    platform::Close(driver::ReportFile);
    EXPECT_EQ(platform::IOResult(), 0);
    return harness::ReadFile(path_);
  }

  LoopClock clock_;
  platform::Pc pc_{clock_};
  platform::TextFile savedOutput_;
  std::string path_;
  std::size_t looksPerRead_ = 0;
};

// The intervals of one pass in the run's order, written out: the base
// calibration, rows 1 to 14, the hyperbolic calibration, rows 15 to 22 each
// after its own calibration, rows 23 to 28; each row's library loop between
// two of its calibration loops (its own calibration the first of them).
std::vector<Interval> RunOrder() {
  std::vector<Interval> order{{IntervalKind::BaseCalibration}};
  for (std::size_t r = 0; r < 28; ++r) {
    if (r == 14) order.push_back({IntervalKind::HypCalibration});
    const bool own = r >= 14 && r < 22;
    order.push_back({own ? IntervalKind::OwnCalibration : IntervalKind::CalibrationBefore, r});
    order.push_back({IntervalKind::Library, r});
    order.push_back({IntervalKind::CalibrationAfter, r});
    order.push_back({IntervalKind::Reference, r});
  }
  return order;
}

// The samples of one interval in Measured.
const driver::IntervalSamples& SamplesOf(const Interval& iv) {
  switch (iv.kind) {
    case IntervalKind::BaseCalibration: return Measured.base;
    case IntervalKind::HypCalibration: return Measured.hyperbolic;
    case IntervalKind::OwnCalibration: return Measured.rows[iv.row].calibration;
    case IntervalKind::Library: return Measured.rows[iv.row].library;
    case IntervalKind::CalibrationBefore: return Measured.rows[iv.row].before;
    case IntervalKind::CalibrationAfter: return Measured.rows[iv.row].after;
    case IntervalKind::Reference: break;
  }
  return Measured.rows[iv.row].reference;
}

std::string Name(const Interval& iv) {
  const char* kinds[] = {"base calibration", "hyperbolic calibration", "own calibration",  "library",
                         "reference",        "calibration before",     "calibration after"};
  return std::string(kinds[static_cast<int>(iv.kind)]) + " of row " + std::to_string(iv.row + 1);
}

// The plain row: each loop between two timer reads, the label and library
// time (file, then screen) between the library and the reference loop, the
// rest of the line after it; the plain shared calibrations one loop each.
TEST_F(RepeatTest, PlainRowSequence) {
  const std::string loop = "TLT";
  const struct {
    std::size_t row;  // 1-based
    std::string want;
  } cases[] = {
      {1, loop + "FS" + loop + "FS"},
      {6, loop + "FS" + loop + "FS"},
      {15, loop + loop + "FS" + loop + "FS"},
      {23, loop + "FS" + loop + "FS"},
  };
  driver::PrepareMeasurements(1);
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    clock_.Reset();
    Rows[c.row - 1].run(Rows[c.row - 1].label);
    EXPECT_EQ(Events(), c.want);
  }
  clock_.Reset();
  driver::MeasureBaseCalibration();
  EXPECT_EQ(Events(), loop) << "base calibration";
  clock_.Reset();
  driver::MeasureHypCalibration();
  EXPECT_EQ(Events(), loop) << "hyperbolic calibration";
}

// K passes over the run: every interval once per pass, each between two
// timer reads, nothing written. Every loop takes its own number of clocks,
// so each sample's moment shows where it ran: sample i of an interval lies
// in pass i at the interval's place in the run's order, one pass apart.
TEST_F(RepeatTest, PassesMeasureEveryIntervalOncePerPassInRunOrder) {
  const std::vector<Interval> order = RunOrder();
  ASSERT_EQ(order.size(), driver::kIntervalsPerPass);
  for (const int passes : {1, 2, 4}) {
    SCOPED_TRACE("passes " + std::to_string(passes));
    driver::PrepareMeasurements(passes);
    clock_.step = [](int loop) { return std::uint64_t{1000} + 3 * static_cast<std::uint64_t>(loop); };
    clock_.Reset();
    driver::RunPasses({});
    EXPECT_EQ(Events(), support::Times("TLT", passes * static_cast<int>(order.size())));

    // The loop before loop n took 1000 + 3m clocks for each m < n.
    const auto start = [](int n) { return static_cast<long double>(1000 * n + 3 * n * (n - 1) / 2); };
    for (std::size_t at = 0; at < order.size(); ++at) {
      const driver::IntervalSamples& s = SamplesOf(order[at]);
      ASSERT_EQ(s.size(), static_cast<std::size_t>(passes)) << Name(order[at]);
      for (int pass = 0; pass < passes; ++pass) {
        const int loop = pass * static_cast<int>(order.size()) + static_cast<int>(at);
        EXPECT_EQ(s.Seconds(static_cast<std::size_t>(pass)), Seconds(1000 + 3 * static_cast<std::uint64_t>(loop)))
            << Name(order[at]) << ", pass " << pass;
        EXPECT_NEAR(static_cast<double>(s.samples()[static_cast<std::size_t>(pass)].at),
                    static_cast<double>(start(loop) / static_cast<long double>(platform::kPitHz)), 1e-12)
            << Name(order[at]) << ", pass " << pass;
      }
    }
  }
}

// A report line after the passes is made of the estimate of each interval's
// samples (the least, or the median: the middle one, or the mean of the two
// middle ones) in the same subtractions and 6-byte reals as a plain row. The
// calibration a row takes off is the estimate of all of its calibration
// loop's samples: those of the shared or own calibration and those beside
// its library loop.
TEST_F(RepeatTest, ReportUsesTheLeastOrTheMedianOfThePasses) {
  const std::vector<Interval> order = RunOrder();
  // Clocks of each pass's loop of an interval: a base that depends on the
  // interval, times a factor per pass. The calibrations beside a library
  // loop are quicker than the shared or own one, the one after the quickest,
  // so the least and the median of all of them differ from theirs.
  const std::vector<std::uint64_t> factors = {5, 3, 4, 9};
  const auto clocksOf = [&](const Interval& iv, int pass) {
    const std::uint64_t offsets[] = {300, 400, 500, 1500, 1600, 80, 50};
    return (std::uint64_t{1000} + offsets[static_cast<int>(iv.kind)] + 7 * iv.row) *
           factors[static_cast<std::size_t>(pass)];
  };
  const struct {
    Estimate estimate;
    int passes;
  } cases[] = {{Estimate::Min, 3}, {Estimate::Median, 3}, {Estimate::Min, 4}, {Estimate::Median, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.estimate == Estimate::Min ? "min" : "median") + " of " + std::to_string(c.passes));
    driver::PrepareMeasurements(c.passes, c.estimate);
    clock_.step = [&](int loop) {
      const auto n = static_cast<int>(order.size());
      return clocksOf(order[static_cast<std::size_t>(loop % n)], loop / n);
    };
    clock_.Reset();
    driver::RunPasses({});
    driver::SetSharedCalibrations();

    // The estimate, in seconds, of the intervals' clocks over the passes.
    const auto estimateOf = [&](const std::vector<Interval>& intervals) {
      std::vector<long double> s;
      for (const Interval& iv : intervals)
        for (int p = 0; p < c.passes; ++p) s.push_back(Seconds(clocksOf(iv, p)));
      std::sort(s.begin(), s.end());
      if (c.estimate == Estimate::Min) return s.front();
      const std::size_t h = s.size() / 2;
      return s.size() % 2 != 0 ? s[h] : (s[h - 1] + s[h]) / 2;
    };
    const auto estimate = [&](const Interval& iv) { return estimateOf({iv}); };
    EXPECT_EQ(driver::CalTime, Real48FromExtended(estimate({IntervalKind::BaseCalibration})));
    EXPECT_EQ(driver::HypCalTime, Real48FromExtended(estimate({IntervalKind::HypCalibration})));
    for (const std::size_t r : {0u, 11u, 16u, 26u}) {
      SCOPED_TRACE(Rows[r].label);
      clock_.Reset();
      driver::ReportRow(r);
      EXPECT_EQ(Events(), "FSFS");
      const Interval before{IntervalKind::CalibrationBefore, r}, after{IntervalKind::CalibrationAfter, r};
      long double cLib = 0, cSys = 0;
      switch (Rows[r].calibration) {
        case Calibration::Base:
          cLib = cSys =
              Real48ToExtended(Real48FromExtended(estimateOf({{IntervalKind::BaseCalibration}, before, after})));
          break;
        case Calibration::TwiceBase:
          cLib = Real48ToExtended(Real48FromExtended(estimateOf({{IntervalKind::BaseCalibration}, before, after}))) *
                 2.0L;
          cSys = Real48ToExtended(Real48FromExtended(cLib));
          break;
        case Calibration::Own: {
          const Real48 own = Real48FromExtended(estimateOf({{IntervalKind::OwnCalibration, r}, after}));
          EXPECT_EQ(driver::RowCalTime, own);
          cLib = cSys = Real48ToExtended(own);
          break;
        }
        case Calibration::Hyp:
          cLib = cSys =
              Real48ToExtended(Real48FromExtended(estimateOf({{IntervalKind::HypCalibration}, before, after})));
          break;
      }
      EXPECT_EQ(driver::LibTime, Real48FromExtended(estimate({IntervalKind::Library, r}) - cLib));
      EXPECT_EQ(driver::SysTime, Real48FromExtended(estimate({IntervalKind::Reference, r}) - cSys));
      EXPECT_EQ(Measured.rows[r].libTime, driver::LibTime);
      EXPECT_EQ(Measured.rows[r].sysTime, driver::SysTime);
      EXPECT_EQ(Real48ToExtended(Measured.rows[r].subtracted), cSys);
    }
  }
}

#ifdef VELKORIN_JSON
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
TEST_F(RepeatTest, ResultDocumentAgreesWithTheReportFile) {
  constexpr int kRepeat = 2;
  driver::PrepareMeasurements(kRepeat);
  clock_.step = [](int loop) -> std::uint64_t {
    constexpr int kPerPass = static_cast<int>(driver::kIntervalsPerPass);
    const int pass = loop / kPerPass, at = loop % kPerPass;
    if (at == 0) return pass == 0 ? 0 : 5000;  // the base calibration: least 0
    if (at <= 4) return at < 4 ? 0 : 20000;    // LN: calibrations and library 0, reference 20000
    if (at <= 8) return 0;                     // LOG: 0 over 0
    return 20000 + static_cast<std::uint64_t>(loop) * 7919 % 60000;
  };
  clock_.Reset();
  driver::RunPasses({});
  driver::SetSharedCalibrations();
  for (std::size_t r = 0; r < driver::kRowCount; ++r) driver::ReportRow(r);
  const std::string report = ReportText();

  driver::ResultHeader header;
  header.context.startTime = "2026-12-22T07:01:02Z";
  header.trials = driver::TrialCount;
  header.estimate = Estimate::Min;
  header.unstableLimit = 1.25;
  const auto verdicts = driver::Verdicts(Measured, header.unstableLimit);
  ASSERT_TRUE(verdicts.has_value());
  const auto doc =
      nlohmann::json::parse(driver::ResultJson(header, Measured, driver::CalTime, driver::HypCalTime, verdicts));
  EXPECT_EQ(doc["format_version"], 2);
  EXPECT_EQ(doc["context"]["repeat"], kRepeat);
  EXPECT_EQ(doc["context"]["trials"], 0);
  EXPECT_EQ(doc["context"]["start_time"], "2026-12-22T07:01:02Z");
  EXPECT_EQ(doc["context"]["estimate"], "min");
  EXPECT_EQ(doc["context"]["unstable_limit"], 1.25);
  ASSERT_EQ(doc["calibrations"].size(), 2u);
  ExpectSamples(doc["calibrations"][0]["samples"], Measured.base, "base calibration");
  EXPECT_EQ(doc["calibrations"][0]["samples"][0]["seconds"], 0.0);
  EXPECT_EQ(doc["calibrations"][0]["samples"][0]["at"], 0.0);
  ExpectSamples(doc["calibrations"][1]["samples"], Measured.hyperbolic, "hyperbolic calibration");
  EXPECT_EQ(doc["calibrations"][1]["seconds"].get<long double>(), Real48ToExtended(driver::HypCalTime));

  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(report.substr(at, end - at));
  ASSERT_EQ(lines.size(), driver::kRowCount);
  ASSERT_EQ(doc["rows"].size(), driver::kRowCount);
  const char* kinds[] = {"base", "twice_base", "own", "hyperbolic"};
  for (std::size_t r = 0; r < driver::kRowCount; ++r) {
    const auto& row = doc["rows"][r];
    const driver::RowMeasurement& m = Measured.rows[r];
    SCOPED_TRACE(lines[r]);
    EXPECT_EQ(row["row"], r + 1);
    const std::string label = Rows[r].label;
    EXPECT_EQ(row["label"], label.substr(0, label.find(':')));
    const std::string line = label + platform::FormatFixed(row["library"].get<long double>(), 6, 2) +
                             platform::FormatFixed(row["reference"].get<long double>(), 6, 2) +
                             platform::FormatFixed(RatioOf(row["ratio"]), 6, 2);
    EXPECT_EQ(line, lines[r]);
    EXPECT_EQ(row["library"].get<long double>(), Real48ToExtended(m.libTime));
    EXPECT_EQ(row["reference"].get<long double>(), Real48ToExtended(m.sysTime));

    // The spread of the per-pass ratios, each less the pass's calibration.
    std::vector<long double> ratios;
    for (int i = 0; i < kRepeat; ++i) {
      long double c = 0;
      switch (Rows[r].calibration) {
        case Calibration::Base: c = Measured.base.Seconds(i); break;
        case Calibration::TwiceBase: c = 2 * Measured.base.Seconds(i); break;
        case Calibration::Own: c = m.calibration.Seconds(i); break;
        case Calibration::Hyp: c = Measured.hyperbolic.Seconds(i); break;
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
    EXPECT_EQ(cal["seconds"].get<long double>(), Real48ToExtended(m.subtracted));
    ExpectSamples(row["samples"]["library"], m.library, "library");
    ExpectSamples(row["samples"]["reference"], m.reference, "reference");
    // What each pass subtracts, at the moment of the calibration it came from.
    driver::IntervalSamples subtracted;
    for (int i = 0; i < kRepeat; ++i) {
      switch (Rows[r].calibration) {
        case Calibration::Base: subtracted.Add(Measured.base.samples()[i]); break;
        case Calibration::TwiceBase:
          subtracted.Add({2 * Measured.base.Seconds(i), Measured.base.samples()[i].at});
          break;
        case Calibration::Own: subtracted.Add(m.calibration.samples()[i]); break;
        case Calibration::Hyp: subtracted.Add(Measured.hyperbolic.samples()[i]); break;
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
    ExpectSamples(cal["before"], times(Rows[r].calibration == Calibration::Own ? m.calibration : m.before), "before");
    ExpectSamples(cal["after"], times(m.after), "after");
  }
  EXPECT_EQ(doc["rows"][0]["ratio"], "INF");
  EXPECT_EQ(doc["rows"][1]["ratio"], "NAN");
  EXPECT_EQ(doc["rows"][0]["spread"], "INF");
}

// One pass has no verdict: spread and stable are null.
TEST_F(RepeatTest, ResultDocumentOfOnePassHasNoVerdict) {
  driver::PrepareMeasurements(1);
  clock_.step = [](int loop) { return std::uint64_t{1000} + static_cast<std::uint64_t>(loop); };
  clock_.Reset();
  driver::RunPasses({});
  driver::SetSharedCalibrations();
  driver::ResultHeader header;
  header.estimate = Estimate::Median;
  const auto verdicts = driver::Verdicts(Measured, header.unstableLimit);
  EXPECT_FALSE(verdicts.has_value());
  const auto doc =
      nlohmann::json::parse(driver::ResultJson(header, Measured, driver::CalTime, driver::HypCalTime, verdicts));
  EXPECT_EQ(doc["context"]["estimate"], "median");
  EXPECT_EQ(doc["context"]["unstable_limit"], 1.1);
  for (const auto& row : doc["rows"]) {
    EXPECT_TRUE(row["spread"].is_null()) << row["label"];
    EXPECT_TRUE(row["stable"].is_null()) << row["label"];
  }
}
#endif

}  // namespace
