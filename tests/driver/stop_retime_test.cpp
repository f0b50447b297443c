// A stop costs no time: the real program stopped with SIGSTOP (or Ctrl-Z at
// a terminal) in the middle of LN's reference loop for two seconds, then
// continued. The row must read what an undisturbed row reads, far below the
// two seconds, and one line on standard error must name the interval and
// say whether it was timed again (the wall clock) or kept (the CPU clock,
// which stood still). At a terminal the row is whole on the line below the
// note. Each run is ended by SIGTERM once LN's row is out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#ifdef VELKORIN_JSON
#include <nlohmann/json.hpp>
#endif

#include "driver/harness.h"
#include "support/process.h"

namespace {

using namespace harness;

// LN's reference loop takes about 0.15 s of this: time enough for the stop
// to land in it a moment after its row's first piece has shown (at once,
// it could land before the loop has begun, and cost no time anyway).
constexpr const char* kTrials = "--trials=5000000";
constexpr auto kIntoTheLoop = std::chrono::milliseconds(40);
constexpr double kStopSeconds = 2.0;
// Far above LN's undisturbed time on any machine the tests run on, far
// below it with the stop counted in.
constexpr double kBand = 1.0;

const char* kRetimed = "velkorin: stopped during row 1 LN's reference loop; timed again\n";
const char* kKept =
    "velkorin: stopped during row 1 LN's reference loop; kept, since the CPU clock does not run while the program "
    "is stopped\n";

// LN's two times from its row, or {-1, -1}.
std::pair<double, double> LnTimes(const std::string& text) {
  std::smatch m;
  static const std::regex row("LN:  +(-?[0-9]+\\.[0-9]{2}) +(-?[0-9]+\\.[0-9]{2}) +[-0-9.INFA]+\r?\n");
  if (!std::regex_search(text, m, row)) return {-1, -1};
  return {std::stod(m[1]), std::stod(m[2])};
}

class StopRetime : public WorkDir {};

TEST_F(StopRetime, AStoppedIntervalIsTimedAgainOnTheWallClockAndKeptOnTheCpuClock) {
  const struct {
    const char* clock;
    const char* note;
  } cases[] = {{"--clock=wall", kRetimed}, {"--clock=cpu", kKept}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = Spawn(dir_, {kTrials, c.clock}, -1, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    std::string screen, errText;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    Pump({{out[0], &screen}}, deadline, [&] { return screen.find("LN:   ") != std::string::npos; });
    ASSERT_NE(screen.find("LN:   "), std::string::npos) << screen;
    std::this_thread::sleep_for(kIntoTheLoop);
    kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::duration<double>(kStopSeconds));
    kill(pid, SIGCONT);
    Pump({{out[0], &screen}, {err[0], &errText}}, deadline, [&] { return LnTimes(screen).second >= 0; });
    kill(pid, SIGTERM);
    Pump({{out[0], &screen}, {err[0], &errText}}, deadline, [] { return false; });
    close(out[0]);
    close(err[0]);
    EXPECT_EQ(Reap(pid, deadline), -SIGTERM);

    EXPECT_EQ(errText, c.note);
    const auto [library, reference] = LnTimes(screen);
    EXPECT_GE(reference, 0) << screen;
    EXPECT_LT(reference, kBand) << "the stop was counted in LN's reference time";
    EXPECT_LT(library, kBand);
    // The report file has the row as the screen has it.
    EXPECT_EQ(LnTimes(ReadFile(Report())), LnTimes(screen));
  }
}

#ifdef VELKORIN_JSON
// In a pass of a repeated run the same: stopped somewhere in its passes for
// two seconds, the run's result file holds no sample that took them in.
TEST_F(StopRetime, ARepeatedRunKeepsNoStoppedSample) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = Spawn(dir_, {"--trials=200000", "--repeat=3", "--json=r.json"}, -1, null, err[1]);
  close(null);
  close(err[1]);
  std::string errText;
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  Pump({{err[0], &errText}}, Clock::now() + std::chrono::milliseconds(1500), [] { return false; });
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::duration<double>(kStopSeconds));
  kill(pid, SIGCONT);
  Pump({{err[0], &errText}}, deadline, [] { return false; });
  close(err[0]);
  ASSERT_EQ(Reap(pid, deadline), 0) << errText;
  // One note (a stop that fell between two intervals would cost nothing and
  // say nothing; at this size the intervals fill nearly all of a pass).
  std::smatch note;
  ASSERT_TRUE(std::regex_search(errText, note, std::regex("velkorin: stopped during [^\n]*; timed again\n")))
      << errText;
  const auto doc = nlohmann::json::parse(ReadFile(dir_ / "r.json"));
  double longest = 0;
  const auto longestOf = [&](const nlohmann::json& samples) {
    for (const auto& sample : samples) longest = std::max(longest, sample["seconds"].get<double>());
  };
  for (const auto& c : doc["calibrations"]) longestOf(c["samples"]);
  for (const auto& row : doc["rows"]) {
    longestOf(row["samples"]["library"]);
    longestOf(row["samples"]["reference"]);
    longestOf(row["calibration"]["before"]);
    longestOf(row["calibration"]["after"]);
  }
  EXPECT_LT(longest, kBand) << "a sample took the stop in";
}
#endif

// Ctrl-Z at a terminal while LN's reference loop runs, then the job
// continued as `fg` continues it: the note stands on its own line, the row
// whole on the next, its first piece written again there.
TEST_F(StopRetime, AtATerminalTheRowIsWholeBelowTheNote) {
  PtyRun run(dir_, {kTrials}, "", PtyRun::Group::ForegroundJob, PtyRun::Stderr::Terminal);
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(run.WaitFor("LN:   ", 60)) << run.out();
  std::this_thread::sleep_for(kIntoTheLoop);
  run.Type("\x1a");
  const auto give = Clock::now() + std::chrono::seconds(10);
  while (!support::Stopped(run.pid()) && Clock::now() < give) run.Drain(0.01);
  ASSERT_TRUE(support::Stopped(run.pid())) << "Ctrl-Z did not stop the program";
  run.Drain(kStopSeconds);
  kill(-run.pid(), SIGCONT);
  ASSERT_TRUE(run.WaitFor("LOG:", 60)) << run.out();
  kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.WaitExit(30), -SIGTERM);

  const Screen screen = run.ScreenNow();
  int note = -1;
  for (int r = 0; r < Screen::kRows; ++r)
    if (screen.RowText(r) + "\n" == kRetimed) note = r;
  ASSERT_GE(note, 0) << run.out();
  ASSERT_LT(note + 1, Screen::kRows);
  const auto [library, reference] = LnTimes(screen.RowText(note + 1) + "\n");
  EXPECT_GE(reference, 0) << screen.RowText(note + 1);
  EXPECT_LT(reference, kBand);
  EXPECT_EQ(screen.RowText(note + 2).rfind("LOG:", 0), 0u) << screen.RowText(note + 2);
}

}  // namespace
