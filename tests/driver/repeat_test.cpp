// Repeated measurement: the order of loops, timer reads and report pieces a
// row makes for one and for several repetitions, the samples it keeps and the
// least of them that its report line uses, and the result document against
// the report file of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/globals.h"
#include "driver/harness.h"
#include "driver/rows.h"
#include "driver/samples.h"
#include "platform/numfmt.h"
#include "platform/osio.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "platform/real48.h"
#include "platform/textfile.h"
#include "timer/timer.h"

#ifdef VELKORIN_JSON
#include <nlohmann/json.hpp>

#include "driver/result_json.h"
#endif

namespace {

using driver::Calibration;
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
    platform::SetIo(platform::OsIo{platform::PosixIo().create, platform::PosixIo().read, TraceWrite,
                                   platform::PosixIo().close});
    savedOutput_ = platform::Output;
    platform::Output.device = true;
    path_ = ::testing::TempDir() + "repeat_test.dat";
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

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One repetition is the plain row: each loop between two timer reads, the
// label and library time (file, then screen) between the library and the
// reference loop, the rest of the line after it. More repetitions interleave
// the row's loops and write both pieces once, after the last.
TEST_F(RepeatTest, RowSequenceForOneAndSeveralRepetitions) {
  const std::string loop = "TLT";
  const struct {
    std::size_t row;  // 1-based
    int repeat;
    std::string want;
  } cases[] = {
      {1, 1, loop + "FS" + loop + "FS"},
      {6, 1, loop + "FS" + loop + "FS"},
      {15, 1, loop + loop + "FS" + loop + "FS"},
      {23, 1, loop + "FS" + loop + "FS"},
      {1, 3, Times(loop + loop, 3) + "FSFS"},
      {6, 2, Times(loop + loop, 2) + "FSFS"},
      {15, 3, Times(loop + loop + loop, 3) + "FSFS"},
      {22, 2, Times(loop + loop + loop, 2) + "FSFS"},
      {23, 4, Times(loop + loop, 4) + "FSFS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", repeat " + std::to_string(c.repeat));
    driver::PrepareMeasurements(c.repeat);
    clock_.Reset();
    Rows[c.row - 1].run(Rows[c.row - 1].label);
    EXPECT_EQ(Events(), c.want);
  }
  for (const int repeat : {1, 3}) {
    driver::PrepareMeasurements(repeat);
    clock_.Reset();
    driver::MeasureBaseCalibration();
    EXPECT_EQ(Events(), Times(loop, repeat)) << "base calibration, repeat " << repeat;
    clock_.Reset();
    driver::MeasureHypCalibration();
    EXPECT_EQ(Events(), Times(loop, repeat)) << "hyperbolic calibration, repeat " << repeat;
  }
}

// Every repetition is kept in run order, and the line is made of the least
// of each interval: the same subtractions and 6-byte reals as a plain row.
TEST_F(RepeatTest, SamplesKeptAndTheLeastOfEachUsed) {
  const long double calTime = 0.0125L, hypCalTime = 0.0375L;
  struct Case {
    std::size_t row;  // 1-based
    std::vector<std::uint64_t> steps;  // clocks of each loop, in run order
    std::vector<std::uint64_t> own, library, reference;  // the same, per interval
  };
  const Case cases[] = {
      {1, {50000, 90000, 30000, 70000, 40000, 80000}, {}, {50000, 30000, 40000}, {90000, 70000, 80000}},
      {12, {61000, 99000, 64000, 98000, 60000, 97000}, {}, {61000, 64000, 60000}, {99000, 98000, 97000}},
      {17,
       {20000, 50000, 70000, 10000, 60000, 90000, 15000, 30000, 80000},
       {20000, 10000, 15000},
       {50000, 60000, 30000},
       {70000, 90000, 80000}},
      {27, {45000, 46000, 44000, 47000, 43000, 48000}, {}, {45000, 44000, 43000}, {46000, 47000, 48000}},
  };
  driver::PrepareMeasurements(3);
  for (const Case& c : cases) {
    const driver::Row& row = Rows[c.row - 1];
    SCOPED_TRACE(row.label);
    driver::CalTime = Real48FromExtended(calTime);
    driver::HypCalTime = Real48FromExtended(hypCalTime);
    clock_.step = [&c](int loop) { return c.steps.at(static_cast<std::size_t>(loop)); };
    clock_.Reset();
    row.run(row.label);
    const driver::RowMeasurement& m = Measured.rows[Measured.current];

    const auto expectSamples = [](const driver::IntervalSamples& got, const std::vector<std::uint64_t>& clocks,
                                  const char* name) {
      ASSERT_EQ(got.seconds().size(), clocks.size()) << name;
      for (std::size_t i = 0; i < clocks.size(); ++i) EXPECT_EQ(got.seconds()[i], Seconds(clocks[i])) << name << " " << i;
    };
    expectSamples(m.calibration, c.own, "own calibration");
    expectSamples(m.library, c.library, "library");
    expectSamples(m.reference, c.reference, "reference");

    const auto least = [](const std::vector<std::uint64_t>& v) { return Seconds(*std::min_element(v.begin(), v.end())); };
    long double cLib = 0, cSys = 0;
    switch (row.calibration) {
      case Calibration::Base: cLib = cSys = Real48ToExtended(driver::CalTime); break;
      case Calibration::TwiceBase:
        cLib = Real48ToExtended(driver::CalTime) * 2.0L;
        cSys = Real48ToExtended(Real48FromExtended(cLib));
        break;
      case Calibration::Own:
        EXPECT_EQ(driver::RowCalTime, Real48FromExtended(least(c.own)));
        cLib = cSys = Real48ToExtended(Real48FromExtended(least(c.own)));
        break;
      case Calibration::Hyp: cLib = cSys = Real48ToExtended(driver::HypCalTime); break;
    }
    EXPECT_EQ(driver::LibTime, Real48FromExtended(least(c.library) - cLib));
    EXPECT_EQ(driver::SysTime, Real48FromExtended(least(c.reference) - cSys));
    EXPECT_EQ(m.libTime, driver::LibTime);
    EXPECT_EQ(m.sysTime, driver::SysTime);
    EXPECT_EQ(Real48ToExtended(m.subtracted), cSys);
  }

  // The shared calibrations take the least of their passes too.
  clock_.step = [](int loop) { return std::uint64_t{3000} - 1000 * static_cast<std::uint64_t>(loop % 3 == 1); };
  clock_.Reset();
  driver::MeasureBaseCalibration();
  ASSERT_EQ(Measured.base.seconds().size(), 3u);
  EXPECT_EQ(Measured.base.seconds()[1], Seconds(2000));
  EXPECT_EQ(driver::CalTime, Real48FromExtended(Seconds(2000)));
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

std::vector<long double> Numbers(const nlohmann::json& a) {
  std::vector<long double> v;
  for (const auto& x : a) v.push_back(x.get<long double>());
  return v;
}

// A whole run of the rows with two repetitions on the loop clock: each
// report line is the document's figures in the report's number format, each
// sample is the one measured, and each row's calibration samples are the
// ones its kind subtracts. The base calibration's least pass and the first
// rows' loops take no time, so those rows' ratios are INF and NAN.
TEST_F(RepeatTest, ResultDocumentAgreesWithTheReportFile) {
  constexpr int kRepeat = 2;
  driver::PrepareMeasurements(kRepeat);
  clock_.step = [](int loop) -> std::uint64_t {
    if (loop < 2) return loop == 0 ? 0 : 5000;  // the base calibration: least 0
    if (loop < 6) return loop % 2 == 0 ? 0 : 20000;  // LN: library 0, reference 20000
    if (loop < 10) return 0;                // LOG: 0 over 0
    return 20000 + static_cast<std::uint64_t>(loop) * 7919 % 60000;
  };
  clock_.Reset();
  driver::MeasureBaseCalibration();
  driver::RunRows();
  const std::string report = ReportText();

  driver::ResultHeader header;
  header.context.startTime = "2026-12-22T07:01:02Z";
  header.trials = driver::TrialCount;
  const auto doc = nlohmann::json::parse(driver::ResultJson(header, Measured, driver::CalTime, driver::HypCalTime));
  EXPECT_EQ(doc["context"]["repeat"], kRepeat);
  EXPECT_EQ(doc["context"]["trials"], 0);
  EXPECT_EQ(doc["context"]["start_time"], "2026-12-22T07:01:02Z");
  ASSERT_EQ(doc["calibrations"].size(), 2u);
  EXPECT_EQ(Numbers(doc["calibrations"][0]["samples"]),
            (std::vector<long double>{0, static_cast<double>(Seconds(5000))}));
  const std::vector<long double> hyp = Numbers(doc["calibrations"][1]["samples"]);
  ASSERT_EQ(hyp.size(), 2u);
  for (int i = 0; i < kRepeat; ++i) EXPECT_EQ(hyp[i], static_cast<double>(Measured.hyperbolic.seconds()[i]));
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

    const auto& cal = row["calibration"];
    EXPECT_EQ(cal["kind"], kinds[static_cast<int>(Rows[r].calibration)]);
    EXPECT_EQ(cal["seconds"].get<long double>(), Real48ToExtended(m.subtracted));
    const std::vector<long double> library = Numbers(row["samples"]["library"]);
    const std::vector<long double> reference = Numbers(row["samples"]["reference"]);
    const std::vector<long double> subtracted = Numbers(cal["samples"]);
    ASSERT_EQ(library.size(), static_cast<std::size_t>(kRepeat));
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kRepeat));
    ASSERT_EQ(subtracted.size(), static_cast<std::size_t>(kRepeat));
    for (int i = 0; i < kRepeat; ++i) {
      EXPECT_EQ(library[i], static_cast<double>(m.library.seconds()[i]));
      EXPECT_EQ(reference[i], static_cast<double>(m.reference.seconds()[i]));
      long double want = 0;
      switch (Rows[r].calibration) {
        case Calibration::Base: want = Measured.base.seconds()[i]; break;
        case Calibration::TwiceBase: want = 2 * Measured.base.seconds()[i]; break;
        case Calibration::Own: want = m.calibration.seconds()[i]; break;
        case Calibration::Hyp: want = Measured.hyperbolic.seconds()[i]; break;
      }
      EXPECT_EQ(subtracted[i], static_cast<double>(want)) << "repetition " << i;
    }
  }
  EXPECT_EQ(doc["rows"][0]["ratio"], "INF");
  EXPECT_EQ(doc["rows"][1]["ratio"], "NAN");
}
#endif

}  // namespace
