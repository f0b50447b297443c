// The real program with --repeat, --clock, --trials and --json: usage errors
// that run nothing, scripted runs that never touch standard input, and the
// result file against the report of the same run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "driver/harness.h"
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
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"--repeat=0"}, "--repeat"},
      {{"--repeat=1001"}, "--repeat"},
      {{"--repeat=x"}, "--repeat"},
      {{"--clock=gpu"}, "--clock"},
      {{"--trials=12x"}, "--trials"},
      {{"--trials=2147483648"}, "--trials"},
      {{"--trials="}, "--trials"},
      {{"--json="}, "--json"},
      {{"--repeat=2", "--repeat=2"}, "--repeat"},
      {{"--clock=cpu", "--clock=cpu"}, "--clock"},
      {{"--trials=1", "--trials=2"}, "--trials"},
      {{"--json=a.json", "--json=b.json"}, "--json"},
      // The bad option comes first: a build without JSON support refuses
      // --json itself.
      {{"--repeat=0", "--trials=5", "--json=r.json"}, "--repeat"},
      {{"--clock=gpu", "--trials=1", "--json=r.json"}, "--clock"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const Outcome o = RunPiped(dir_, c.args, "k\n5\n");
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "");
    const std::string first = o.err.substr(0, o.err.find('\n'));
    EXPECT_NE(first.find(c.named), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage: velkorin"), std::string::npos) << o.err;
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

#ifdef VELKORIN_JSON
long double RatioOf(const nlohmann::json& r) {
  if (!r.is_string()) return r.get<long double>();
  const std::string s = r.get<std::string>();
  return s == "INF" ? INFINITY : s == "-INF" ? -INFINITY : NAN;
}

long double Least(const nlohmann::json& samples) {
  long double least = INFINITY;
  for (const auto& s : samples) least = std::min(least, s.get<long double>());
  return least;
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

// The result file of a real run: its context, and rows whose figures give the
// report file's lines in the report's format and come from the least of
// their K samples less the calibration they name.
TEST_F(Options, ResultFileAgreesWithTheReport) {
  const struct {
    std::vector<std::string> args;
    int trials, repeat;
    const char* clock;
    int type;
  } cases[] = {
      {{"--trials=50", "--repeat=3", "--json=r.json"}, 50, 3, "wall", 3},
      {{"--trials=50", "--json=r.json"}, 50, 1, "wall", 3},
      {{"--trials=20", "--repeat=2", "--clock=cpu", "--coprocessor=80287", "--json=r.json"}, 20, 2, "cpu", 2},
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

    EXPECT_EQ(doc["format"], "velkorin-result");
    EXPECT_EQ(doc["format_version"], 1);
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

    ASSERT_EQ(doc["calibrations"].size(), 2u);
    for (const auto& cal : doc["calibrations"]) {
      ASSERT_EQ(cal["samples"].size(), static_cast<std::size_t>(c.repeat)) << cal["name"];
      ExpectNear48(cal["seconds"].get<long double>(), Least(cal["samples"]), Least(cal["samples"]),
                   cal["name"].get<std::string>());
    }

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
      const long double subtracted = cal["seconds"].get<long double>();
      ExpectNear48(subtracted, Least(cal["samples"]), subtracted, "calibration");
      const long double leastLib = Least(row["samples"]["library"]);
      const long double leastRef = Least(row["samples"]["reference"]);
      ExpectNear48(lib, leastLib - subtracted, std::max(leastLib, subtracted), "library");
      ExpectNear48(ref, leastRef - subtracted, std::max(leastRef, subtracted), "reference");
    }
  }
}
#endif

}  // namespace
