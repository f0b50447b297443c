// The progress line: what it says, when it is redrawn, how it is erased, and
// its time left from the intervals measured so far, on a clock the test sets.
#include "driver/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/schedule.h"
#include "platform/halt.h"

namespace {

using driver::Interval;
using driver::IntervalKind;
using driver::Progress;

TEST(Progress, LineText) {
  const struct {
    int pass, passes;
    Interval interval;
    double elapsed, left;
    const char* want;
  } cases[] = {
      // clang-format off
      {0, 5, {IntervalKind::BaseCalibration}, 0, -1, "velkorin: pass 1 of 5, base calibration, 0:00 elapsed"},
      {1, 5, {IntervalKind::HyperbolicCalibration}, 59.4, 61, "velkorin: pass 2 of 5, hyperbolic calibration, 0:59 elapsed, about 1:01 left"},
      {2, 3, {IntervalKind::OwnCalibration, 16}, 600, 3725, "velkorin: pass 3 of 3, row 17 FMOD, 10:00 elapsed, about 1:02:05 left"},
      {0, 2, {IntervalKind::Library, 2}, 1, 0, "velkorin: pass 1 of 2, row 3 Two2TheX, 0:01 elapsed, about 0:00 left"},
      {999, 1000, {IntervalKind::Reference, 27}, 3600, 5, "velkorin: pass 1000 of 1000, row 28 ATANH, 1:00:00 elapsed, about 0:05 left"},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(Progress::Line(c.pass, c.passes, c.interval, c.elapsed, c.left), c.want);
}

class ProgressRun : public ::testing::Test {
 protected:
  Progress Make(std::size_t columns = 80) {
    return Progress(
        [this](std::string_view bytes) {
          writes_.emplace_back(bytes);
          return !failing_;
        },
        [this] { return now_; }, columns);
  }
  std::vector<std::string> writes_;
  double now_ = 100;
  bool failing_ = false;
};

// Before any interval has been measured there is no estimate; after, each
// interval not yet measured takes the mean of those that were, and the
// passes to come take as long as the intervals did.
TEST_F(ProgressRun, RedrawnInPlaceWithTheTimeLeftAndErased) {
  Progress progress = Make();
  const std::vector<Interval> order = driver::PassOrder();
  progress.Before(0, 2, order[0]);
  now_ += 2;  // the base calibration took 2 s
  progress.Before(0, 2, order[1]);
  ASSERT_EQ(writes_.size(), 2u);
  EXPECT_EQ(writes_[0], "\rvelkorin: pass 1 of 2, base calibration, 0:00 elapsed\x1b[K");
  // 113 intervals left in this pass and 114 in the next, 2 s each.
  EXPECT_EQ(writes_[1], "\rvelkorin: pass 1 of 2, row 1 LN, 0:02 elapsed, about 7:34 left\x1b[K");
  // The rest of the pass at 1 s each; the second pass then knows them all.
  for (std::size_t i = 2; i < order.size(); ++i) {
    now_ += 1;
    progress.Before(0, 2, order[i]);
  }
  now_ += 1;
  progress.Before(1, 2, order[0]);
  EXPECT_EQ(writes_.back(), "\rvelkorin: pass 2 of 2, base calibration, 1:55 elapsed, about 1:55 left\x1b[K");
  now_ += 2;
  progress.Before(1, 2, order[1]);
  EXPECT_EQ(writes_.back(), "\rvelkorin: pass 2 of 2, row 1 LN, 1:57 elapsed, about 1:53 left\x1b[K");

  const std::size_t drawn = writes_.size();
  progress.Finish();
  ASSERT_EQ(writes_.size(), drawn + 1);
  EXPECT_EQ(writes_.back(), "\r\x1b[K");
  progress.Finish();
  progress.Before(1, 2, order[2]);
  EXPECT_EQ(writes_.size(), drawn + 1) << "nothing after the end";
}

TEST_F(ProgressRun, SameTextIsNotRedrawn) {
  Progress progress = Make();
  const Interval base{IntervalKind::BaseCalibration};
  progress.Before(0, 3, base);
  progress.Before(0, 3, base);  // no time passed: the same text, estimate and all
  EXPECT_EQ(writes_.size(), 2u) << "the estimate appeared";
  progress.Before(0, 3, base);
  EXPECT_EQ(writes_.size(), 2u);
}

// On a narrow terminal the line is cut one column short of the edge, so it
// never wraps onto a second line that the carriage return would not reach.
TEST_F(ProgressRun, CutToTheTerminalsWidth) {
  Progress progress = Make(30);
  progress.Before(0, 2, {IntervalKind::HyperbolicCalibration});
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0], "\rvelkorin: pass 1 of 2, hyperb\x1b[K");
}

TEST_F(ProgressRun, FailedWriteEndsTheDisplay) {
  Progress progress = Make();
  failing_ = true;
  progress.Before(0, 2, {IntervalKind::BaseCalibration});
  now_ += 1;
  progress.Before(0, 2, {IntervalKind::Library, 0});
  progress.Finish();
  EXPECT_EQ(writes_.size(), 1u);
}

// A program that ends while the line is shown erases it on its way out.
TEST_F(ProgressRun, ExitProcedureErasesTheLine) {
  const platform::ExitProcedure before = platform::ExitProc;
  {
    Progress progress = Make();
    ASSERT_NE(platform::ExitProc, before);
    progress.Before(0, 2, {IntervalKind::BaseCalibration});
    const platform::ExitProcedure handler = platform::ExitProc;
    platform::ExitProc = nullptr;
    handler();  // as the runtime walks the chain
    EXPECT_EQ(platform::ExitProc, before) << "the chain goes on";
    ASSERT_EQ(writes_.size(), 2u);
    EXPECT_EQ(writes_.back(), "\r\x1b[K");
  }
  EXPECT_EQ(platform::ExitProc, before);
  { Progress progress = Make(); }
  EXPECT_EQ(platform::ExitProc, before) << "a display that ends takes itself off the chain";
}

}  // namespace
