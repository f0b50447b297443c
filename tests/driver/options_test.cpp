// The real program with --repeat, --clock, --trials and --json: usage errors
// that run nothing, scripted runs that never touch standard input, and the
// result file against the report of the same run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "driver/build_info.h"
#include "driver/harness.h"
#include "driver/usage_errors.h"
#include "platform/numfmt.h"

#ifdef VELKORIN_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

using namespace harness;

class Options : public WorkDir {};

// Every refused command line: exit status 2, a first line on standard error
// that names the option, nothing on standard output, no file at all.
TEST_F(Options, UsageErrorsRunNothing) {
  for (const auto& c : usage_errors::kUsageErrors) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const Outcome o = RunPiped(dir_, c.args, "k\n5\n");
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "");
    const std::string first = o.err.substr(0, o.err.find('\n'));
    EXPECT_NE(first.find(c.named), std::string::npos) << o.err;
    EXPECT_EQ(o.err.substr(first.size()), "\nTry 'velkorin --help' for more information.\n") << o.err;
    EXPECT_EQ(DirEntries(dir_), std::vector<std::string>{});
  }
}

enum class Stdin { Closed, DevNull, UnreadPipe };

// A scripted run: the box, no key, the prompt answered with N as if typed,
// the whole report. Standard input is closed, at /dev/null, or a pipe that
// holds a line, which is still there afterwards.
TEST_F(Options, ScriptedRunNeverReadsStandardInput) {
  for (const Stdin mode : {Stdin::Closed, Stdin::DevNull, Stdin::UnreadPipe}) {
    SCOPED_TRACE(mode == Stdin::Closed ? "closed" : mode == Stdin::DevNull ? "/dev/null" : "pipe");
    std::error_code ec;
    fs::remove(Report(), ec);
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    (void)!write(in[1], "7\n", 2);
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      if (mode == Stdin::UnreadPipe) {
        dup2(in[0], 0);
      } else if (mode == Stdin::DevNull) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        close(null);
      } else {
        close(0);
      }
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      ExecInChild(dir_, {"--trials=3"});
    }
    close(out[1]);
    close(err[1]);
    close(in[1]);
    const Outcome o = Collect(pid, out[0], err[0]);
    // What the program left in its input.
    std::string left;
    char chunk[16];
    for (ssize_t n; (n = read(in[0], chunk, sizeof chunk)) > 0;) left.append(chunk, static_cast<std::size_t>(n));
    close(in[0]);

    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(left, "7\n");
    const std::string report = ReadFile(Report());
    ExpectReportForm(report);
    const std::string screen = "Input number of trials: 3\n" + Replace(report, "\r\n", "\n");
    ASSERT_GE(o.out.size(), screen.size());
    EXPECT_EQ(o.out.substr(o.out.size() - screen.size()), screen);
  }
}

// On a terminal the box is shown and the run goes on without a key; the
// typed-looking answer stands after the prompt.
TEST_F(Options, ScriptedRunOnATerminal) {
  PtyRun run(dir_, {"--trials=2"});
  ASSERT_EQ(run.WaitExit(60), 0) << run.err();
  EXPECT_TRUE(run.AttributesRestored());
  EXPECT_NE(run.out().find("\u2554"), std::string::npos) << "no box";
  EXPECT_NE(run.out().find("an 80387"), std::string::npos);
  EXPECT_NE(run.out().find("Input number of trials: 2\r\n"), std::string::npos) << run.out();
  ExpectReportForm(ReadFile(Report()));
}

// On the CPU-time clock nothing that waits needs the clock to move: the box
// waits for its key and the prompt for its line while the program sleeps.
TEST_F(Options, CpuClockRunWaitsForTheKeyAndThePrompt) {
  PtyRun run(dir_, {"--clock=cpu"});
  ASSERT_TRUE(WaitForBox(run)) << run.out();
  run.Drain(0.5);
  EXPECT_EQ(run.out().find("Input number"), std::string::npos);
  run.Type("k");
  ASSERT_TRUE(run.WaitFor("Input number of trials: ", 10));
  run.Drain(0.5);
  run.Type("3\r");
  ASSERT_EQ(run.WaitExit(60), 0) << run.err();
  EXPECT_TRUE(run.AttributesRestored());
  ExpectReportForm(ReadFile(Report()));
}

// Whether any line of the screen shows the progress display.
bool ShowsProgress(const Screen& screen) {
  for (int r = 0; r < Screen::kRows; ++r)
    if (screen.RowText(r).find("velkorin: pass") != std::string::npos) return true;
  return false;
}

// A run of passes with standard error on the terminal shows its progress
// there, one line redrawn in place and erased before the header, so the
// screen then reads as it would without it. With standard error on a pipe
// nothing of it is written.
TEST_F(Options, ProgressOnATerminalOnly) {
  {
    PtyRun run(dir_, {"--trials=2000", "--repeat=2"}, "", PtyRun::Group::SessionLeader, PtyRun::Stderr::Terminal);
    ASSERT_EQ(run.WaitExit(60), 0) << run.out();
    EXPECT_TRUE(run.AttributesRestored());
    const std::string& out = run.out();
    EXPECT_NE(out.find("\rvelkorin: pass 1 of 2, base calibration, 0:00 elapsed\x1b[K"), std::string::npos) << out;
    EXPECT_NE(out.find("\rvelkorin: pass 2 of 2, row 28 ATANH, "), std::string::npos) << out;
    const std::size_t header = out.find(kHeader);
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(out.find("velkorin: pass", header), std::string::npos);
    EXPECT_LT(out.rfind("velkorin: pass", header), out.rfind("\r\x1b[K", header));
    EXPECT_FALSE(ShowsProgress(run.ScreenNow()));
    ExpectReportForm(ReadFile(Report()));
  }
  PtyRun run(dir_, {"--trials=2000", "--repeat=2", "--unstable=1000"});
  ASSERT_EQ(run.WaitExit(60), 0) << run.err();
  EXPECT_EQ(run.out().find("velkorin: pass"), std::string::npos);
  EXPECT_EQ(run.err().find("velkorin: pass"), std::string::npos) << run.err();
  EXPECT_EQ(run.err().find('\r'), std::string::npos) << run.err();
}

// A stop signal while the passes run ends the program with its exit code and
// the terminal restored, the progress line erased; the report file exists
// and holds what was written: nothing, since the rows come after the last
// pass.
TEST_F(Options, StopDuringThePasses) {
  const struct { int signo, code; } cases[] = {{SIGINT, -SIGINT}, {SIGTERM, -SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signo));
    std::error_code ec;
    fs::remove(Report(), ec);
    PtyRun run(dir_, {"--trials=20000", "--repeat=1000"}, "", PtyRun::Group::SessionLeader, PtyRun::Stderr::Terminal);
    ASSERT_TRUE(run.WaitFor("velkorin: pass 2 of 1000", 60)) << run.out();
    kill(run.pid(), c.signo);
    ASSERT_EQ(run.WaitExit(30), c.code) << run.out();
    EXPECT_TRUE(run.AttributesRestored());
    const std::string& out = run.out();
    EXPECT_LT(out.rfind("velkorin: pass"), out.rfind("\r\x1b[K"));
    EXPECT_FALSE(ShowsProgress(run.ScreenNow()));
    ASSERT_TRUE(fs::exists(Report()));
    EXPECT_EQ(ReadFile(Report()), "");
  }
}

#ifdef VELKORIN_JSON
// Stopped during its passes, a repeated run writes the passes it completed
// to its result file, marked interrupted, says so on standard error and
// ends by the signal; the report file holds what it did before: nothing.
TEST_F(Options, StopDuringThePassesKeepsThePassesCompleted) {
  PtyRun run(dir_, {"--trials=20000", "--repeat=1000", "--json=r.json"}, "", PtyRun::Group::SessionLeader,
             PtyRun::Stderr::Terminal);
  ASSERT_TRUE(run.WaitFor("velkorin: pass 3 of 1000", 60)) << run.out();
  kill(run.pid(), SIGTERM);
  ASSERT_EQ(run.WaitExit(30), -SIGTERM) << run.out();
  EXPECT_EQ(ReadFile(Report()), "");
  ASSERT_TRUE(fs::exists(dir_ / "r.json")) << run.out();
  const auto doc = nlohmann::json::parse(ReadFile(dir_ / "r.json"));
  EXPECT_EQ(doc["format_version"], 2);
  const auto& ctx = doc["context"];
  EXPECT_EQ(ctx["interrupted"], true);
  EXPECT_EQ(ctx["repeat_asked"], 1000);
  const int passes = ctx["passes_completed"];
  EXPECT_GE(passes, 2);
  EXPECT_LT(passes, 1000);
  EXPECT_EQ(ctx["repeat"], passes);
  std::smatch said;
  const std::string err = Replace(run.out(), "\r\n", "\n");
  ASSERT_TRUE(std::regex_search(err, said,
                                std::regex("velkorin: stopped after ([0-9]+) of 1000 passes; r\\.json holds "
                                           "them, marked interrupted\n")))
      << err;
  EXPECT_EQ(std::stoi(said[1]), passes);
  // Every interval has the samples of the passes completed, no more: the
  // pass that the stop cut short is left out.
  for (const auto& c : doc["calibrations"]) EXPECT_EQ(c["samples"].size(), static_cast<std::size_t>(passes));
  for (const auto& row : doc["rows"]) {
    SCOPED_TRACE(row["label"].get<std::string>());
    for (const char* kind : {"library", "reference"})
      EXPECT_EQ(row["samples"][kind].size(), static_cast<std::size_t>(passes));
    EXPECT_EQ(row["calibration"]["after"].size(), static_cast<std::size_t>(passes));
    EXPECT_TRUE(row["stable"].is_boolean());
  }
}

long double RatioOf(const nlohmann::json& r) {
  if (!r.is_string()) return r.get<long double>();
  const std::string s = r.get<std::string>();
  return s == "INF" ? INFINITY : s == "-INF" ? -INFINITY : NAN;
}

// The seconds of a list of samples, each checked to be {"seconds", "at"}
// with a moment from the start of the run.
std::vector<long double> SecondsOf(const nlohmann::json& samples) {
  std::vector<long double> seconds;
  for (const auto& s : samples) {
    EXPECT_EQ(s.size(), 2u) << s;
    EXPECT_TRUE(s["at"].is_number()) << s;
    EXPECT_GE(s["at"].get<double>(), 0.0) << s;
    seconds.push_back(s["seconds"].get<long double>());
  }
  return seconds;
}

// The least of the samples' seconds, or their median (of an even count, the
// mean of the two middle ones).
long double EstimateOf(const nlohmann::json& samples, const std::string& estimate) {
  std::vector<long double> s = SecondsOf(samples);
  std::sort(s.begin(), s.end());
  if (s.empty()) return NAN;
  if (estimate == "min") return s.front();
  const std::size_t h = s.size() / 2;
  return s.size() % 2 != 0 ? s[h] : (s[h - 1] + s[h]) / 2;
}

// Equal but for the 6-byte real's rounding (39 fraction bits) of the larger.
void ExpectNear48(long double got, long double want, long double scale, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), std::ldexp(std::fabs(scale), -38) + 1e-15L) << what << ": " << got << " vs " << want;
}

// The report's ratio field is the unrounded ratio to two decimals; the file
// holds that ratio rounded to a double, which from about 2^46 up (a library
// time near zero) keeps less than a hundredth. The field must lie within half
// a hundredth of some number that rounds to the file's double, in the
// report's number form.
void ExpectRatioField(const std::string& field, const nlohmann::json& ratio) {
  if (ratio.is_string()) {
    EXPECT_EQ(field, platform::FormatFixed(RatioOf(ratio), 6, 2));
    return;
  }
  const double d = ratio.get<double>();
  const long double halfUlp = (static_cast<long double>(std::nextafter(std::fabs(d), INFINITY)) - std::fabs(d)) / 2;
  EXPECT_TRUE(std::regex_match(field, std::regex(field.size() == 6 ? " *-?[0-9]+\\.[0-9]{2}" : "-?[0-9]+\\.[0-9]{2}")))
      << field;
  EXPECT_LE(std::fabs(std::stold(field) - d), halfUlp + 0.005L) << field << " vs " << d;
}

// The warning's rows and spreads: "LDEXP 1.23, POLY 1.15" from its line, or
// nothing for no warning.
std::vector<std::pair<std::string, std::string>> WarnedRows(const std::string& err) {
  std::vector<std::pair<std::string, std::string>> rows;
  const std::regex line(
      "velkorin: ([0-9]+) of 28 rows varied by more than ([0-9.]+)% between passes: (.*); their "
      "ratios may not repeat( \\(INF: a pass timed the library or the reference loop no longer than its "
      "calibration\\))?; see velkorin\\(1\\)\n");
  std::smatch m;
  if (!std::regex_match(err, m, line)) {
    EXPECT_EQ(err, "");
    return rows;
  }
  const std::regex item("([A-Za-z0-9]+) ([0-9]+\\.[0-9]{2}|INF)(, )?");
  const std::string list = m[3];
  // INF is explained exactly when a row has it.
  EXPECT_EQ(m[4].matched, list.find("INF") != std::string::npos) << err;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
    rows.emplace_back((*it)[1], (*it)[2]);
  EXPECT_EQ(std::to_string(rows.size()), m[1].str()) << err;
  return rows;
}

// The result file of a real run: its context, and rows whose figures give the
// report file's lines in the report's format and come from the estimate of
// their K samples less the calibration they name; the rows it calls
// unstable are those the warning names, with the same spreads.
TEST_F(Options, ResultFileAgreesWithTheReport) {
  const struct {
    std::vector<std::string> args;
    int trials, repeat;
    const char* clock;
    int type;
    const char* estimate = "min";
    double limit = 1.10;
  } cases[] = {
      {{"--trials=50", "--repeat=3", "--json=r.json"}, 50, 3, "wall", 3},
      {{"--trials=50", "--json=r.json"}, 50, 1, "wall", 3},
      {{"--trials=20", "--repeat=2", "--clock=cpu", "--coprocessor=80287", "--json=r.json"}, 20, 2, "cpu", 2},
      {{"--trials=30", "--repeat=4", "--estimate=median", "--unstable=1.5", "--json=r.json"},
       30,
       4,
       "wall",
       3,
       "median",
       1.5},
      {{"--trials=10", "--repeat=3", "--estimate=median", "--clock=cpu", "--json=r.json"}, 10, 3, "cpu", 3, "median"},
  };
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    for (const std::string& name : DirEntries(dir_)) fs::remove_all(dir_ / name);
    const Outcome o = RunPiped(dir_, c.args, "");
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(DirEntries(dir_), (std::vector<std::string>{"VELKORIN.DAT", "r.json"}));
    const std::string report = ReadFile(Report());
    ExpectReportForm(report);
    const auto doc = nlohmann::json::parse(ReadFile(dir_ / "r.json"));
    const std::vector<std::pair<std::string, std::string>> warned = WarnedRows(o.err);

    EXPECT_EQ(doc["format"], "velkorin-result");
    EXPECT_EQ(doc["format_version"], 2);
    const auto& ctx = doc["context"];
    EXPECT_EQ(ctx["program"], "velkorin");
    EXPECT_EQ(ctx["version"], VELKORIN_VERSION);
    EXPECT_EQ(ctx["coprocessor"], c.type == 3 ? "80387" : "80287");
    EXPECT_EQ(ctx["coprocessor_type"], c.type);
    EXPECT_EQ(ctx["trials"], c.trials);
    EXPECT_EQ(ctx["repeat"], c.repeat);
    EXPECT_EQ(ctx["clock"], c.clock);
    EXPECT_EQ(ctx["kernel"], names.release);
    EXPECT_TRUE(ctx["cpu_model"].is_string() || ctx["cpu_model"].is_null());
    EXPECT_TRUE(ctx["microcode"].is_string() || ctx["microcode"].is_null());
    EXPECT_TRUE(std::regex_match(ctx["compiler"].get<std::string>(), std::regex("[A-Za-z]+ [0-9.]+")))
        << ctx["compiler"];
    EXPECT_TRUE(std::regex_match(ctx["start_time"].get<std::string>(),
                                 std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
        << ctx["start_time"];
    EXPECT_EQ(ctx["estimate"], c.estimate);
    EXPECT_EQ(ctx["unstable_limit"], c.limit);
    EXPECT_EQ(ctx["interrupted"], false);
    EXPECT_FALSE(ctx.contains("passes_completed"));
    // The build's fields, as this very build's configuration gave them.
    EXPECT_EQ(ctx["architecture"], sizeof(void*) == 8 ? "x86-64" : "i386");
    EXPECT_EQ(ctx["build_type"], VELKORIN_BUILD_TYPE);
    EXPECT_EQ(ctx["compiler_flags"], VELKORIN_CXX_FLAGS);
    EXPECT_EQ(ctx["source"], VELKORIN_SOURCE);
    EXPECT_TRUE(std::regex_match(ctx["source"].get<std::string>(),
                                 std::regex(VELKORIN_VERSION "|([-.A-Za-z0-9]+-g)?[0-9a-f]{7,}(-dirty)?")))
        << ctx["source"];
    // The processor model the recording was made on computes its bits;
    // another model needs a recording of its own.
    const std::string recording = ReadFile(PROBE_RECORDING);
    const std::size_t cpuAt = recording.find("\ncpu ") + 5;
    const std::string recordedCpu = recording.substr(cpuAt, recording.find('\n', cpuAt) - cpuAt);
    if (ctx["cpu_model"] == recordedCpu) {
      EXPECT_EQ(ctx["x87_probe"]["verdict"], "same bits") << ctx["x87_probe"];
      EXPECT_EQ(ctx["x87_probe"]["differing"].size(), 0u);
    } else {
      EXPECT_TRUE(ctx["x87_probe"]["verdict"].is_string()) << ctx["x87_probe"];
    }

    ASSERT_EQ(doc["calibrations"].size(), 2u);
    for (const auto& cal : doc["calibrations"]) {
      ASSERT_EQ(cal["samples"].size(), static_cast<std::size_t>(c.repeat)) << cal["name"];
      const long double estimate = EstimateOf(cal["samples"], c.estimate);
      ExpectNear48(cal["seconds"].get<long double>(), estimate, estimate, cal["name"].get<std::string>());
    }
    // The run starts with the first pass's base calibration.
    EXPECT_EQ(doc["calibrations"][0]["samples"][0]["at"], 0.0);

    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(report.substr(at, end - at));
    ASSERT_EQ(doc["rows"].size(), 28u);
    for (std::size_t r = 0; r < 28; ++r) {
      const auto& row = doc["rows"][r];
      SCOPED_TRACE(lines[r + 2]);
      const long double lib = row["library"].get<long double>();
      const long double ref = row["reference"].get<long double>();
      const std::string times = kLabels[r] + platform::FormatFixed(lib, 6, 2) + platform::FormatFixed(ref, 6, 2);
      ASSERT_EQ(lines[r + 2].substr(0, times.size()), times);
      ExpectRatioField(lines[r + 2].substr(times.size()), row["ratio"]);
      const auto& cal = row["calibration"];
      for (const char* interval : {"library", "reference"})
        ASSERT_EQ(row["samples"][interval].size(), static_cast<std::size_t>(c.repeat)) << interval;
      ASSERT_EQ(cal["samples"].size(), static_cast<std::size_t>(c.repeat));
      // After passes, the calibration is the estimate of every sample of its
      // loop measured for the row: those it subtracts in each pass and those
      // just before and after its library loop (its own calibration is the
      // one before). A plain run has only the first.
      nlohmann::json all = cal["kind"] == "own" ? cal["before"] : cal["samples"];
      if (c.repeat > 1) {
        ASSERT_EQ(cal["before"].size(), static_cast<std::size_t>(c.repeat));
        ASSERT_EQ(cal["after"].size(), static_cast<std::size_t>(c.repeat));
        if (cal["kind"] != "own")
          for (const auto& s : cal["before"]) all.push_back(s);
        for (const auto& s : cal["after"]) all.push_back(s);
      }
      const long double subtracted = cal["seconds"].get<long double>();
      ExpectNear48(subtracted, EstimateOf(all, c.estimate), subtracted, "calibration");
      const long double libEstimate = EstimateOf(row["samples"]["library"], c.estimate);
      const long double refEstimate = EstimateOf(row["samples"]["reference"], c.estimate);
      ExpectNear48(lib, libEstimate - subtracted, std::max(libEstimate, subtracted), "library");
      ExpectNear48(ref, refEstimate - subtracted, std::max(refEstimate, subtracted), "reference");
      // A row's intervals in each pass: its calibration (where it has its own),
      // then the library loop, then the reference loop; a pass after the last.
      // After passes the library loop lies between two calibrations. Each
      // moment is a reading of the run's clock: an interval of 30 short trials
      // can take less than one of its ticks, so two moments may be equal.
      for (int i = 0; i < c.repeat; ++i) {
        const double libAt = row["samples"]["library"][i]["at"], refAt = row["samples"]["reference"][i]["at"];
        EXPECT_LE(libAt, refAt);
        if (cal["kind"] == "own") {
          EXPECT_LE(cal["samples"][i]["at"].get<double>(), libAt);
        }
        if (c.repeat > 1) {
          EXPECT_LE(cal["before"][i]["at"].get<double>(), libAt);
          EXPECT_LE(libAt, cal["after"][i]["at"].get<double>());
          EXPECT_LE(cal["after"][i]["at"].get<double>(), refAt);
        }
        if (i > 0) {
          EXPECT_LE(row["samples"]["reference"][i - 1]["at"].get<double>(), libAt);
        }
      }

      if (c.repeat == 1) {
        EXPECT_TRUE(row["spread"].is_null());
        EXPECT_TRUE(row["stable"].is_null());
        continue;
      }
      const auto named = std::find_if(warned.begin(), warned.end(),
                                      [&](const auto& w) { return w.first == row["label"].get<std::string>(); });
      ASSERT_TRUE(row["stable"].is_boolean());
      EXPECT_EQ(row["stable"].get<bool>(), named == warned.end()) << o.err;
      if (row["spread"].is_string()) {
        EXPECT_EQ(row["spread"], "INF");
        EXPECT_FALSE(row["stable"].get<bool>());
      } else {
        EXPECT_GE(row["spread"].get<double>(), 1.0);
        EXPECT_EQ(row["stable"].get<bool>(), row["spread"].get<double>() <= c.limit);
      }
      if (named != warned.end()) {
        EXPECT_EQ(named->second,
                  row["spread"].is_string() ? "INF" : platform::FormatFixed(row["spread"].get<double>(), 0, 2));
      }
    }
  }
}
#endif

}  // namespace
