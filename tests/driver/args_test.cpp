/*
 * Feeds literal argument lists to driver::ParseCommandLine and checks the CommandLine that comes
 * back, then hands refused lines to driver::ReportCommandLine and reads what it writes. Accepted
 * lines are compared field by field, refused ones by their message, and the last test reports on
 * lines built by hand. Each argument list gets the program name put in front, to stand as argv[0].
 * Reports go to temporary files, which Contents reads back as text.
 */
#include "driver/args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/usage_errors.h"

namespace {

using Action = driver::CommandLine::Action;

using driver::ClockKind;
using driver::Estimate;

// A case that gives --json=FILE is a run only where the build has JSON support.
constexpr bool kWithJson = true;

// One argument list and the fields expected from it. The rows fill it by position and leave off
// trailing fields, so a new field belongs at the end, with the value the parser gives when the
// option is absent as its default.
struct ParseCase {
  std::vector<const char*> args;
  Action action;
  // -1 expects that no --coprocessor was given; none, 8087, 80287 and 80387 expect 0, 1, 2 and 3.
  std::int16_t coprocessor;
  int repeat = 1;
  ClockKind clock = ClockKind::Wall;
  // No value expects line.scripted to be false. A value, 0 included, expects scripted to be true
  // and trials to be equal to it.
  std::optional<std::int32_t> trials = std::nullopt;
  const char* json = "";
  // Set on the rows with --json: where JsonSupported() is false they expect a refusal instead of
  // their action.
  bool needsJson = false;
  Estimate estimate = Estimate::Min;
  double unstableLimit = 1.10;
};

// The rewind is needed because the writer leaves the position at the end of the text, and a stream
// must be repositioned between writing and reading.
std::string Contents(std::FILE* f) {
  std::rewind(f);
  std::string text;
  // c is an int so that EOF stays distinct from the byte 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The usage error's message, as ReportCommandLine writes it.
std::string ErrorText(const driver::CommandLine& line) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Every caller thus also checks exit code 2 and, below, that standard output stays empty. These
  // are EXPECTs because a failing ASSERT returns without a value, which a function returning a
  // string cannot do.
  EXPECT_EQ(driver::ReportCommandLine(line, out, err), 2);
  std::string text = Contents(err);
  EXPECT_EQ(Contents(out), "");
  std::fclose(out);
  std::fclose(err);
  return text;
}

TEST(CommandLine, Parse) {
  // The last --coprocessor wins: 8087 followed by 80387 expects 3. Options given before --help
  // keep their values, so --coprocessor=80287 --help expects Help with coprocessor 2. On Invalid
  // rows the fields after the action are not compared.
  const ParseCase cases[] = {
      {{}, Action::Measure, -1},
      {{"--coprocessor=none"}, Action::Measure, 0},
      {{"--coprocessor=8087"}, Action::Measure, 1},
      {{"--coprocessor=80287"}, Action::Measure, 2},
      {{"--coprocessor=80387"}, Action::Measure, 3},
      {{"--coprocessor=8087", "--coprocessor=80387"}, Action::Measure, 3},
      {{"--help"}, Action::Help, -1},
      {{"--version"}, Action::Version, -1},
      {{"--coprocessor=80287", "--help"}, Action::Help, 2},
      {{"--coprocessor=80487"}, Action::Invalid, -1},
      {{"--coprocessor="}, Action::Invalid, -1},
      {{"--coprocessor"}, Action::Invalid, -1},
      {{"--help", "extra"}, Action::Invalid, -1},
      {{"-h"}, Action::Help, -1},
      {{"-h", "--trials=3"}, Action::Help, -1, 1, ClockKind::Wall, 3},
      {{"-x"}, Action::Invalid, -1},
      {{"-hx"}, Action::Invalid, -1},
      {{"--"}, Action::Measure, -1},
      {{"--repeat=2", "--"}, Action::Measure, -1, 2},
      {{"--", "--repeat=2"}, Action::Invalid, -1},
      {{"-"}, Action::Invalid, -1},
      {{""}, Action::Invalid, -1},

      {{"--repeat=1"}, Action::Measure, -1, 1},
      {{"--repeat=5"}, Action::Measure, -1, 5},
      {{"--repeat=1000"}, Action::Measure, -1, 1000},

      {{"--clock=wall"}, Action::Measure, -1, 1, ClockKind::Wall},
      {{"--clock=cpu"}, Action::Measure, -1, 1, ClockKind::Cpu},

      {{"--trials=12"}, Action::Measure, -1, 1, ClockKind::Wall, 12},
      {{"--trials=0"}, Action::Measure, -1, 1, ClockKind::Wall, 0},
      {{"--trials=2147483647"}, Action::Measure, -1, 1, ClockKind::Wall, 2147483647},

      {{"--json=run.json"}, Action::Measure, -1, 1, ClockKind::Wall, {}, "run.json", kWithJson},
      {{"--json=dir/a b.json"}, Action::Measure, -1, 1, ClockKind::Wall, {}, "dir/a b.json", kWithJson},

      {{"--coprocessor=80287", "--repeat=3", "--clock=cpu", "--trials=7", "--json=r.json"},
       Action::Measure,
       2,
       3,
       ClockKind::Cpu,
       7,
       "r.json",
       kWithJson},
      {{"--trials=7", "--help"}, Action::Help, -1, 1, ClockKind::Wall, 7},

      {{"--repeat=2", "--estimate=min"}, Action::Measure, -1, 2, ClockKind::Wall, {}, "", false, Estimate::Min},
      {{"--estimate=median", "--repeat=2"}, Action::Measure, -1, 2, ClockKind::Wall, {}, "", false, Estimate::Median},
      {{"--repeat=2", "--unstable=1.05"}, Action::Measure, -1, 2, ClockKind::Wall, {}, "", false, Estimate::Min, 1.05},
      {{"--repeat=2", "--unstable=2"}, Action::Measure, -1, 2, ClockKind::Wall, {}, "", false, Estimate::Min, 2.0},
      {{"--repeat=2", "--unstable=1.0000001"},
       Action::Measure,
       -1,
       2,
       ClockKind::Wall,
       {},
       "",
       false,
       Estimate::Min,
       1.0000001},
      {{"--repeat=2", "--unstable=1e3"}, Action::Measure, -1, 2, ClockKind::Wall, {}, "", false, Estimate::Min, 1000.0},
      {{"--estimate=median", "--help"}, Action::Help, -1, 1, ClockKind::Wall, {}, "", false, Estimate::Median},

      // getopt_long's forms: the value as the next argument, a unique
      // prefix in either form, and a value that looks like an option.
      {{"--repeat", "3"}, Action::Measure, -1, 3},
      {{"--rep=3"}, Action::Measure, -1, 3},
      {{"--r", "4"}, Action::Measure, -1, 4},
      {{"--coprocessor", "8087"}, Action::Measure, 1},
      {{"--co=80287"}, Action::Measure, 2},
      {{"--cl", "cpu"}, Action::Measure, -1, 1, ClockKind::Cpu},
      {{"--trials", "3"}, Action::Measure, -1, 1, ClockKind::Wall, 3},
      {{"--tr=9"}, Action::Measure, -1, 1, ClockKind::Wall, 9},
      {{"--json", "--repeat=2"}, Action::Measure, -1, 1, ClockKind::Wall, {}, "--repeat=2", kWithJson},
      {{"--js", "r.json"}, Action::Measure, -1, 1, ClockKind::Wall, {}, "r.json", kWithJson},
      {{"--repeat", "2", "--est", "median", "--unst", "1.3"},
       Action::Measure,
       -1,
       2,
       ClockKind::Wall,
       {},
       "",
       false,
       Estimate::Median,
       1.3},
      {{"--he"}, Action::Help, -1},
      {{"--vers"}, Action::Version, -1},
      {{"--repeat=5", "--estimate=median", "--unstable=1.2", "--clock=cpu"},
       Action::Measure,
       -1,
       5,
       ClockKind::Cpu,
       {},
       "",
       false,
       Estimate::Median,
       1.2},
  };
  for (const ParseCase& c : cases) {
    // Unlike main's argv, this one has no closing null pointer: the count alone tells the parser
    // where the list ends, as when --repeat comes last without its value.
    std::vector<const char*> argv{"velkorin"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const driver::CommandLine line = driver::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // The quotes make an empty argument visible in a failure's trace, as ''.
    std::string shown;
    for (const char* a : c.args) shown += std::string(" '") + a + "'";
    SCOPED_TRACE(shown);
    if (c.needsJson && !driver::JsonSupported()) {
      // Without the JSON library the option is refused, saying why.
      ASSERT_EQ(line.action, Action::Invalid);
      const std::string err = ErrorText(line);
      EXPECT_NE(err.find("--json"), std::string::npos) << err;
      EXPECT_NE(err.find("no JSON support"), std::string::npos) << err;
      // The row's other expectations describe a build with JSON support, so they are skipped.
      continue;
    }
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::Invalid) {
      // ErrorText also checks the exit code and the streams; the message may point to the usage
      // but must not print it.
      EXPECT_EQ(ErrorText(line).find("usage: velkorin"), std::string::npos);
      continue;
    }
    EXPECT_EQ(line.coprocessor, c.coprocessor);
    EXPECT_EQ(line.repeat, c.repeat);
    EXPECT_EQ(line.clock, c.clock);
    // This is what tells --trials=0 from no --trials at all.
    EXPECT_EQ(line.scripted, c.trials.has_value());
    if (c.trials) {
      EXPECT_EQ(line.trials, *c.trials);
    }
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.estimate, c.estimate);
    // An exact comparison: the text 1.05 must convert to the very double the compiler gives for
    // the literal.
    EXPECT_EQ(line.unstableLimit, c.unstableLimit);
  }
}

// Refused values, empty values and repeated options: a usage error of two
// lines, the first naming the option, the second pointing to --help (not
// the usage itself). A bad value stops the parse wherever it stands.
TEST(CommandLine, UsageErrorsNameTheOption) {
  for (const auto& c : usage_errors::kUsageErrors) {
    std::vector<const char*> argv{"velkorin"};
    // arg must be a reference: the pointers kept in argv would dangle if they came from a loop
    // copy.
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    std::string shown;
    for (const std::string& arg : c.args) shown += " '" + arg + "'";
    SCOPED_TRACE(shown);
    const driver::CommandLine line = driver::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(line.action, Action::Invalid);
    const std::string err = ErrorText(line);
    // Without any newline the whole text becomes the first line, and the check of the remainder
    // below fails on an empty string.
    const std::string first = err.substr(0, err.find('\n'));
    // rfind from position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(first.rfind("velkorin: ", 0), 0u) << err;
    EXPECT_NE(first.find(c.named), std::string::npos) << err;
    // The remainder is compared whole, so a third line fails as well.
    EXPECT_EQ(err.substr(first.size()), "\nTry 'velkorin --help' for more information.\n") << err;
  }
}

// The whole first line of the errors that getopt_long's conventions bring.
TEST(CommandLine, RefusalsSayWhy) {
  // --c is refused because two options begin with it, while Parse accepts the longer --co and
  // --cl. --estimate and --unstable are judged against the repeat count of the whole line, not of
  // the arguments before them: alone or with --repeat=1 they are refused, yet Parse accepts
  // --estimate=median ahead of --repeat=2.
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"--c=8087"}, "velkorin: '--c' is ambiguous: it begins --coprocessor, --clock"},
      {{"--c"}, "velkorin: '--c' is ambiguous: it begins --coprocessor, --clock"},
      {{"--help=x"}, "velkorin: unknown argument '--help=x'"},
      {{"--repeat=3", "stray"}, "velkorin: unknown argument 'stray'"},
      {{"--", "--repeat=3"}, "velkorin: unknown argument '--repeat=3'"},
      {{"-hq"}, "velkorin: unknown argument '-hq'"},
      {{"-repeat=3"}, "velkorin: unknown argument '-repeat=3'"},
      {{"--trials=3", "-x"}, "velkorin: unknown argument '-x'"},
      {{"--repeat"}, "velkorin: --repeat: K must be an integer from 1 to 1000"},
      {{"--estimate=median"},
       "velkorin: --estimate needs --repeat=K with K of 2 or more: a single pass has one time per interval"},
      {{"--repeat=1", "--unstable=1.2"},
       "velkorin: --unstable needs --repeat=K with K of 2 or more: a single pass has one time per interval"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"velkorin"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const driver::CommandLine line = driver::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(line.action, Action::Invalid) << c.message;
    const std::string err = ErrorText(line);
    // Only the first line is compared here; UsageErrorsNameTheOption holds the second.
    EXPECT_EQ(err.substr(0, err.find('\n')), c.message);
  }
}

TEST(CommandLine, ReportGoesToTheRightStreamWithItsExitCode) {
  const struct {
    Action action;
    int code;
    // Which stream must hold the text; the other one must stay empty.
    bool onOut;
  } cases[] = {{Action::Help, 0, true}, {Action::Version, 0, true}, {Action::Invalid, 2, false}};
  for (const auto& c : cases) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    // A line built by hand carries no message, so Invalid prints only the pointer to --help, where
    // a line refused by the parser has its message first.
    EXPECT_EQ(driver::ReportCommandLine({c.action, -1}, out, err), c.code);
    const std::string o = Contents(out), e = Contents(err);
    EXPECT_EQ(o.empty(), !c.onOut);
    EXPECT_EQ(e.empty(), c.onOut);
    if (c.action == Action::Version) {
      // VELKORIN_VERSION has to be a string literal, since it is joined to its neighbours at
      // compile time.
      EXPECT_EQ(o, "velkorin " VELKORIN_VERSION "\n");
    } else if (c.action == Action::Help) {
      EXPECT_EQ(o.rfind("usage: velkorin", 0), 0u) << o;
    } else {
      EXPECT_EQ(e, "Try 'velkorin --help' for more information.\n");
    }
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
