// The real program in a pseudo-terminal, stopped a few hundred times by
// SIGINT, SIGQUIT, SIGTERM or SIGHUP at a random moment of its life: during
// detection, the box, the key wait, the prompt, a timed loop or a write.
// Every stop must be the runtime's clean one, with the terminal given back
// and the report file holding a prefix of a whole report that keeps every
// row piece the screen showed. And Ctrl-Z at the box, then `fg`, run as a
// shell runs a job; and stop signals that the program was started with
// ignored.
//
// VELKORIN_SIGNAL_RUNS (300), VELKORIN_SIGNAL_TRIALS (2000) and
// VELKORIN_SIGNAL_SEED set the loop; the seed is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "driver/harness.h"
#include "support/process.h"

namespace {

using namespace harness;

long EnvOr(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

// True once the runtime catches all four stop signals. Before that moment a
// signal ends any process by its default action; nothing of ours runs yet.
bool CatchesStopSignals(pid_t pid) { return support::Catches(pid, {SIGINT, SIGQUIT, SIGTERM, SIGHUP}); }

using support::Sleeping;  // asleep: blocked in a read of the keyboard, once its output has stopped

int ExitCodeOf(int signo) { return support::EndedBy(signo); }

const char* NameOf(int signo) {
  switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
  }
}

struct Life {
  int code = -1000;
  bool sent = false;
  double sentAfter = 0;  // seconds after the handlers were in place
  double lived = 0;      // seconds from then to the end
};

class Signals : public WorkDir {
 protected:
  // One run: the key typed once the keyboard wait has begun (the flush before
  // it would swallow an earlier key), the trial count at the prompt, and
  // `signo` sent `delay` seconds after the runtime began catching signals (a
  // negative delay sends nothing). The key comes `keyDelay` seconds into the
  // wait, so that the wait itself is a stage a signal can hit.
  Life LiveOnce(PtyRun& run, int signo, double delay, double keyDelay = 0) {
    Life life;
    const auto give = Clock::now() + std::chrono::seconds(10);
    while (!CatchesStopSignals(run.pid()) && run.Ended() == -1000 && Clock::now() < give) run.ReadUntil(Clock::now());
    const auto start = Clock::now();
    const auto sendAt = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
    const auto deadline = start + std::chrono::seconds(60);
    bool keyTyped = false, countTyped = false, waiting = false;
    Clock::time_point keyAt;
    while ((life.code = run.Ended()) == -1000 && Clock::now() < deadline) {
      if (delay >= 0 && !life.sent && Clock::now() >= sendAt) {
        kill(run.pid(), signo);
        life.sent = true;
        life.sentAfter = std::chrono::duration<double>(Clock::now() - start).count();
      }
      run.ReadUntil(
          std::min(Clock::now() + std::chrono::microseconds(500), life.sent || delay < 0 ? deadline : sendAt));
      if (!waiting && run.out().find("\x1b[26;") != std::string::npos && Sleeping(run.pid())) {
        waiting = true;
        keyAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(keyDelay));
      }
      if (waiting && !keyTyped && Clock::now() >= keyAt) {
        run.Type("k");
        keyTyped = true;
      }
      if (keyTyped && !countTyped && run.out().find("Input number of trials: ") != std::string::npos) {
        run.Type(std::to_string(trials_) + "\r");
        countTyped = true;
      }
    }
    if (life.code == -1000) life.code = run.WaitExit(5);
    life.lived = std::chrono::duration<double>(Clock::now() - start).count();
    run.ReadUntil(Clock::now() + std::chrono::milliseconds(20));
    return life;
  }

  // The report file: a prefix of a whole report, holding every row piece
  // that reached the screen (each piece goes to the file first). The header
  // goes to the screen first, so a stop noticed at its screen statement can
  // show it (the exit flushes the screen's buffer) before the file has it.
  void ExpectReportKeepsTheScreen(const PtyRun& run) {
    if (!fs::exists(Report())) return;
    const std::string report = ReadFile(Report());
    ExpectReportPrefixForm(report);
    const std::string header = std::string(kHeader) + "\r\n";
    const std::size_t at = run.out().find(header);
    if (at == std::string::npos) return;
    const std::string shown = Replace(run.out().substr(at + header.size()), "\r\n", "\n");
    if (shown.empty()) return;
    const std::string fileHead = "\r\n" + header;
    ASSERT_EQ(report.rfind(fileHead, 0), 0u) << "the screen showed a row, the file lacks the header; file:\n" << report;
    const std::string written = Replace(report.substr(fileHead.size()), "\r\n", "\n");
    EXPECT_EQ(written.substr(0, shown.size()), shown) << "shown:\n" << shown << "\nin the file:\n" << written;
  }

  // Reads the terminal until `done` holds, ten seconds at the most; whether
  // it does.
  static bool WaitUntil(PtyRun& run, const std::function<bool()>& done) {
    const auto give = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < give) run.ReadUntil(Clock::now() + std::chrono::milliseconds(5));
    return done();
  }

  long trials_ = EnvOr("VELKORIN_SIGNAL_TRIALS", 2000);
};

TEST_F(Signals, StopAtRandomMomentsIsCleanAndKeepsTheReport) {
  const long runs = EnvOr("VELKORIN_SIGNAL_RUNS", 300);
  const auto seed = static_cast<std::uint32_t>(EnvOr("VELKORIN_SIGNAL_SEED", 20240607));
  std::printf("signal loop: %ld runs of %ld trials, seed %u (VELKORIN_SIGNAL_SEED)\n", runs, trials_, seed);

  // How long a whole run lives here, so that the delays cover all of it.
  double life = 0;
  {
    PtyRun run(dir_, {});
    const Life whole = LiveOnce(run, 0, -1);
    ASSERT_EQ(whole.code, 0) << run.err();
    life = whole.lived;
    ExpectReportForm(ReadFile(Report()));
  }
  std::printf("signal loop: a whole run takes %.3f s\n", life);

  std::mt19937 random(seed);
  const int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  std::map<std::string, int> outcomes;
  int delivered = 0;
  for (long i = 0; i < runs; ++i) {
    std::error_code ec;
    fs::remove(Report(), ec);
    const int signo = kSignals[random() % 4];
    // Most delays spread evenly to a little past the run's end; one in four
    // is drawn on a log scale from 20 us, where start-up and detection lie.
    double delay = std::uniform_real_distribution<double>(0, 1.3 * life)(random);
    if (random() % 4 == 0) delay = 20e-6 * std::pow(life / 20e-6, std::uniform_real_distribution<double>(0, 1)(random));

    const double keyDelay = std::uniform_real_distribution<double>(0, 0.25 * life)(random);

    PtyRun run(dir_, {});
    const Life l = LiveOnce(run, signo, delay, keyDelay);
    char trace[128];
    std::snprintf(trace, sizeof trace, "run %ld: %s after %.6f s (planned %.6f s)", i, NameOf(signo), l.sentAfter,
                  delay);
    SCOPED_TRACE(trace);

    ASSERT_NE(l.code, -1000) << "did not end in time";
    ASSERT_TRUE(l.code == 0 || l.code == ExitCodeOf(signo)) << "ended with " << l.code << "\n" << run.err();
    if (l.code == 0) {
      // The signal came after the last screen output, or not at all.
      ExpectReportForm(ReadFile(Report()));
      EXPECT_NE(run.out().find("ATANH:"), std::string::npos);
      ++outcomes["0 (run complete)"];
    } else {
      EXPECT_EQ(l.code, ExitCodeOf(signo)) << run.err();
      EXPECT_EQ(run.err(), "");
      ++delivered;
      ++outcomes[std::to_string(l.code) + " (" + NameOf(signo) + ")"];
      // Where the stop came, by what the screen had shown.
      const std::string& out = run.out();
      const char* stage = out.find("\x1b[26;") == std::string::npos       ? "stage: detection or box"
                          : out.find("Input number") == std::string::npos ? "stage: key wait"
                          : out.find(kHeader) == std::string::npos        ? "stage: prompt or calibration"
                          : out.find("ATANH:") == std::string::npos       ? "stage: rows"
                                                                          : "stage: last row";
      ++outcomes[stage];
    }
    EXPECT_TRUE(run.AttributesRestored());
    ExpectReportKeepsTheScreen(run);
    if (fs::exists(Report())) ++outcomes["report file present"];
    if (HasFailure()) return;
  }
  std::ostringstream summary;
  for (const auto& [what, count] : outcomes) summary << " " << what << ": " << count << ";";
  std::printf("signal loop: %d of %ld signals stopped the run;%s\n", delivered, runs, summary.str().c_str());
}

// Ctrl-Z at the box, then `fg`, with the program a shell's foreground job
// (a stop for an orphaned process group would be discarded). While it is
// stopped the terminal has the attributes it had before the program; the
// shell continues it with the terminal left in that line mode, and one key,
// without Enter and not echoed, dismisses the box.
TEST_F(Signals, CtrlZAtTheBoxThenFgTakesOneKey) {
  PtyRun run(dir_, {}, "", PtyRun::Group::ForegroundJob);
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(WaitForBox(run)) << run.out();
  ASSERT_TRUE(WaitUntil(run, [&] { return !run.AttributesRestored(); })) << "the key mode never began";

  run.Type("\x1a");
  ASSERT_TRUE(WaitUntil(run, [&] { return support::Stopped(run.pid()); })) << "Ctrl-Z did not stop the program";
  EXPECT_TRUE(run.AttributesRestored()) << "stopped with the terminal in the key mode";

  kill(-run.pid(), SIGCONT);  // as `fg` continues the job's group
  ASSERT_TRUE(WaitUntil(run, [&] { return !support::Stopped(run.pid()) && !run.AttributesRestored(); }))
      << "continued without the key mode";
  const std::size_t typedAt = run.out().size();
  run.Type("k");
  ASSERT_TRUE(run.WaitFor("Input number of trials: ", 10)) << "one key did not dismiss the box";
  EXPECT_NE(run.out().substr(typedAt, 1), "k") << "the key was echoed";
  run.Type("3\r");
  EXPECT_EQ(run.WaitExit(60), 0) << run.err();
  EXPECT_TRUE(run.AttributesRestored());
  ExpectReportForm(ReadFile(Report()));
}

// Ctrl-Z at the prompt, then `fg`: the shell has written its lines below
// the prompt meanwhile, so the program writes the prompt again, once, and
// the count typed then runs.
TEST_F(Signals, CtrlZAtThePromptThenFgShowsThePromptAgain) {
  PtyRun run(dir_, {}, "", PtyRun::Group::ForegroundJob);
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(WaitForBox(run)) << run.out();
  ASSERT_TRUE(WaitUntil(run, [&] { return !run.AttributesRestored(); })) << "the key mode never began";
  run.Type("k");
  const std::string prompt = "Input number of trials: ";
  ASSERT_TRUE(run.WaitFor(prompt, 10)) << run.out();
  ASSERT_TRUE(WaitUntil(run, [&] { return Sleeping(run.pid()) && run.AttributesRestored(); }))
      << "never waited for the count in line mode";

  run.Type("\x1a");
  ASSERT_TRUE(WaitUntil(run, [&] { return support::Stopped(run.pid()); })) << "Ctrl-Z did not stop the program";
  const std::size_t stoppedAt = run.out().size();
  kill(-run.pid(), SIGCONT);
  ASSERT_TRUE(WaitUntil(run, [&] { return run.out().find(prompt, stoppedAt) != std::string::npos; }))
      << "no prompt after fg: " << run.out().substr(stoppedAt);
  EXPECT_EQ(run.out().find(prompt, run.out().find(prompt, stoppedAt) + 1), std::string::npos) << "prompt twice";
  run.Type("3\r");
  EXPECT_EQ(run.WaitExit(60), 0) << run.err();
  ExpectReportForm(ReadFile(Report()));
}

}  // namespace

namespace {

using namespace harness;

class InheritedIgnore : public WorkDir {};

// Started with a stop signal ignored, as nohup starts a program (SIGHUP) and
// a script its background jobs (SIGINT, SIGQUIT): the program keeps it
// ignored, and the signal sent during the rows leaves the run alone, which
// ends with exit 0, the whole report and the whole screen. Not ignored, the
// same signal ends the run with its exit code. The run is held in a screen
// write (its reader stops reading) while the signal is sent.
TEST_F(InheritedIgnore, AStopSignalIgnoredAtTheStartStaysIgnored) {
  for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    for (const bool ignored : {true, false}) {
      SCOPED_TRACE(std::string(NameOf(signo)) + (ignored ? ", ignored at the start" : ", not ignored"));
      std::error_code ec;
      fs::remove(Report(), ec);
      support::FullPipe out;
      ASSERT_TRUE(out.ok());
      int err[2];
      ASSERT_EQ(pipe(err), 0);
      const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      ASSERT_GE(in, 0);
      // An ignored disposition is what exec hands on.
      struct sigaction ignore {
      }, before{};
      ignore.sa_handler = ignored ? SIG_IGN : SIG_DFL;
      sigemptyset(&ignore.sa_mask);
      sigaction(signo, &ignore, &before);
      const pid_t pid = Spawn(dir_, {"--trials=3"}, in, out.writer(), err[1]);
      sigaction(signo, &before, nullptr);
      close(in);
      close(err[1]);
      out.CloseWriter();

      std::string screen, errText;
      const auto deadline = Clock::now() + std::chrono::seconds(60);
      Pump({{out.reader(), &screen}}, deadline, [&] { return screen.find("LN:") != std::string::npos; });
      ASSERT_TRUE(out.Fill());
      const auto give = Clock::now() + std::chrono::seconds(10);
      while (!Sleeping(pid) && Clock::now() < give) usleep(1000);
      ASSERT_TRUE(Sleeping(pid)) << "never waited in a screen write";
      const std::uint64_t ignoring = std::strtoull(support::StatusField(pid, "SigIgn").c_str(), nullptr, 16);
      EXPECT_EQ((ignoring >> (signo - 1) & 1) != 0, ignored);
      EXPECT_EQ(support::Catches(pid, {signo}), !ignored);

      kill(pid, signo);
      Pump({{out.reader(), &screen}, {err[0], &errText}}, deadline, [] { return false; });
      const int code = Reap(pid, deadline);
      close(err[0]);
      EXPECT_EQ(errText, "");
      if (ignored) {
        EXPECT_EQ(code, 0);
        ExpectReportForm(ReadFile(Report()));
        EXPECT_NE(screen.find("ATANH:"), std::string::npos);
      } else {
        EXPECT_EQ(code, ExitCodeOf(signo));
        ExpectReportPrefixForm(ReadFile(Report()));
      }
    }
  }
}

}  // namespace

namespace {

using namespace harness;

class ShellLoop : public WorkDir {};

// A shell waiting for a foreground child takes a child that exits after
// Ctrl-C to have handled the key, and goes on with its loop; one that dies
// of the signal stops the loop and the shell with it. Ctrl-C at the terminal
// goes to the shell and the program alike, as it does to a script's
// foreground group.
TEST_F(ShellLoop, CtrlCStopsTheLoopAtTheFirstRun) {
  const std::string script = "for i in 1 2 3; do echo run $i; '" + Binary() +
                             "' --trials=100000000 >/dev/null; echo after $i; done; echo loop done";
  support::PtyRun run("/bin/sh", dir_, {"-c", script});
  ASSERT_TRUE(run.WaitFor("run 1", 10)) << run.out();
  // Into the rows: the runtime catches the stop signals by then.
  run.Drain(0.5);
  run.Type("\x03");
  EXPECT_EQ(run.WaitExit(30), -SIGINT) << run.out();
  EXPECT_EQ(run.out().find("after 1"), std::string::npos) << run.out();
  EXPECT_EQ(run.out().find("run 2"), std::string::npos) << run.out();
}

}  // namespace
