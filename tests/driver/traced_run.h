// A run traced on a clock that notices every loop: the order of loops, timer
// reads and report pieces, each written to the report file or the screen as
// its own OS call, with the globals and the run's samples put back after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "driver/globals.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "platform/osio.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "platform/real48.h"
#include "platform/textfile.h"
#include "timer/timer.h"

namespace tracing_support {

using driver::Interval;
using driver::IntervalKind;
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

inline LoopClock* tracing = nullptr;

// Every write statement reaches the OS (both files are marked as devices);
// the report file's are traced 'F', the screen's 'S' (and not written).
inline ssize_t TraceWrite(int fd, const void* buf, std::size_t n) {
  if (tracing != nullptr && fd == driver::ReportFile.handle) tracing->trace += 'F';
  if (fd == platform::Output.handle) {
    if (tracing != nullptr) tracing->trace += 'S';
    return static_cast<ssize_t>(n);
  }
  return platform::PosixIo().write(fd, buf, n);
}

// The seconds the timer gives for `clocks` input clocks, without overhead.
inline long double Seconds(std::uint64_t clocks) {
  return Real48ToExtended(timer::ElapsedMs(0, static_cast<timer::TimerValue>(clocks))) / 1000.0L;
}

class TracedRun : public ::testing::Test {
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
    path_ = ::testing::TempDir() + "traced_run-" + std::to_string(getpid()) + ".dat";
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
    driver::PrepareSamples(1);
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
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  LoopClock clock_;
  platform::Pc pc_{clock_};
  platform::TextFile savedOutput_;
  std::string path_;
  std::size_t looksPerRead_ = 0;
};

// The intervals of one pass of a repeated run in the run's order, written
// out: the base calibration, rows 1 to 14, the hyperbolic calibration, rows
// 15 to 22 each after its own calibration, rows 23 to 28; each row's library
// loop between two of its calibration loops (its own calibration the first
// of them).
inline std::vector<Interval> RunOrder() {
  std::vector<Interval> order{{IntervalKind::BaseCalibration}};
  for (std::size_t r = 0; r < 28; ++r) {
    if (r == 14) order.push_back({IntervalKind::HyperbolicCalibration});
    const bool own = r >= 14 && r < 22;
    order.push_back({own ? IntervalKind::OwnCalibration : IntervalKind::CalibrationBefore, r});
    order.push_back({IntervalKind::Library, r});
    order.push_back({IntervalKind::CalibrationAfter, r});
    order.push_back({IntervalKind::Reference, r});
  }
  return order;
}

// The samples of one interval in Samples.
inline const driver::IntervalSamples& SamplesOf(const Interval& iv) { return driver::SamplesOf(driver::Samples, iv); }

inline std::string Name(const Interval& iv) {
  const char* kinds[] = {"base calibration", "hyperbolic calibration", "own calibration",  "library",
                         "reference",        "calibration before",     "calibration after"};
  return std::string(kinds[static_cast<int>(iv.kind)]) + " of row " + std::to_string(iv.row + 1);
}

}  // namespace tracing_support
