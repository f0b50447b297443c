// Passes over the run: the plain run's one pass and its pieces written as it
// goes, and K passes that measure every interval once per pass in the run
// order, each sample with the moment its interval began.
#include "driver/passes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/figures.h"
#include "driver/rows.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "driver/schedule.h"
#include "driver/traced_run.h"
#include "platform/pc.h"
#include "support/screen_text.h"

namespace {

using driver::Calibration;
using driver::Interval;
using driver::Rows;
using namespace tracing_support;

// The plain run, one pass that writes as it goes: each loop between two
// timer reads; the header (screen, then file) after the base calibration;
// each row's label and library time (file, then screen) between its library
// and its reference loop and the rest of its line after it; the hyperbolic
// calibration and each own calibration one loop each, writing nothing.
TEST_F(TracedRun, PlainPassWritesAsItGoes) {
  const std::string loop = "TLT";
  const std::string row = loop + "FS" + loop + "FS";
  std::string want = loop + "SSFF";
  std::size_t hyperbolicAt = 0;
  std::vector<std::size_t> rowAt(driver::kRowCount);
  for (std::size_t r = 0; r < driver::kRowCount; ++r) {
    if (r == 14) hyperbolicAt = want.size(), want += loop;
    rowAt[r] = want.size();
    if (Rows[r].calibration == Calibration::Own) want += loop;
    want += row;
  }
  driver::PrepareSamples(1);
  driver::RunFigures figures;
  driver::PlainPass(figures);
  const std::string events = Events();
  EXPECT_EQ(events, want);

  // The rows of each calibration kind: a row with its own calibration one
  // loop more.
  const struct {
    std::size_t row;  // 1-based
    std::string want;
  } cases[] = {
      {1, loop + "FS" + loop + "FS"},
      {6, loop + "FS" + loop + "FS"},
      {15, loop + loop + "FS" + loop + "FS"},
      {23, loop + "FS" + loop + "FS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    EXPECT_EQ(events.substr(rowAt[c.row - 1], c.want.size()), c.want);
  }
  EXPECT_EQ(events.substr(0, loop.size()), loop) << "base calibration";
  EXPECT_EQ(events.substr(hyperbolicAt, loop.size()), loop) << "hyperbolic calibration";
}

// K passes over the run: every interval once per pass, each between two
// timer reads, nothing written. Every loop takes its own number of clocks,
// so each sample's moment shows where it ran: sample i of an interval lies
// in pass i at the interval's place in the run's order, one pass apart.
TEST_F(TracedRun, PassesMeasureEveryIntervalOncePerPassInRunOrder) {
  const std::vector<Interval> order = RunOrder();
  ASSERT_EQ(order.size(), driver::kIntervalsPerPass);
  for (const int passes : {1, 2, 4}) {
    SCOPED_TRACE("passes " + std::to_string(passes));
    driver::PrepareSamples(passes);
    clock_.step = [](int loop) { return std::uint64_t{1000} + 3 * static_cast<std::uint64_t>(loop); };
    clock_.Reset();
    driver::MeasurePasses(nullptr);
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

}  // namespace
