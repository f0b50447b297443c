// The command line in-process: values in both forms and by unique prefix,
// the limits of each number with the message saying what was expected, the
// options that do not go together, and the mode that the rest select.
#include "accuracy/cli.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using accuracy::CommandLine;

// Gives the parser an argument vector shaped like main's. The words are copied into strings
// because the parser takes char* and not const char*, and the pointers are taken only once the
// vector is full, since a growing vector moves its strings and would leave them dangling.
CommandLine Parse(std::initializer_list<const char*> args) {
  std::vector<std::string> words{"kestral-accuracy"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // The null pointer closes the array as in main's argv and is not counted in the size passed as
  // argc.
  argv.push_back(nullptr);
  return accuracy::ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

// Each row gives the words and the count and threads they should yield, where 1000000 and 0 stand
// for an option not given. "--cou=0x10" tests a prefix and hexadecimal at once and gives 16.
TEST(CommandLine, ValuesInEitherFormAndByPrefix) {
  const struct {
    std::initializer_list<const char*> args;
    long count;
    int threads;
  } cases[] = {
      {{"--count", "10"}, 10, 0},      {{"--count=10"}, 10, 0},
      {{"--cou=0x10"}, 16, 0},         {{"--threads=3", "--count", "7"}, 7, 3},
      {{"--th", "256"}, 1000000, 256},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    SCOPED_TRACE(*c.args.begin());
    // An ASSERT, because a refused line holds only defaults: comparing those would add failures
    // that hide the message in line.error.
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.table.count, c.count);
    EXPECT_EQ(line.table.threads, c.threads);
  }
  EXPECT_EQ(Parse({"-h"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"--he"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::kVersion);
}

// Every refusal is a usage error whose one line says what was wrong and,
// for a number, what it should have been.
TEST(CommandLine, RefusedWithWhatWasExpected) {
  // A message may be just the beginning of the expected line. "--max-ulp -1" shows that a required
  // value is taken even when it starts with a dash, so the range check refuses it. "--m" fits
  // max-ulp, merge and mpfr-everywhere. --domain and --exhaustive=float appear in both orders
  // because the later one overwrites the mode.
  const struct {
    std::initializer_list<const char*> args;
    const char* message;
  } cases[] = {
      {{"--count", "abc"}, "--count: 'abc' is not a whole number of samples from 1 to 2147483647"},
      {{"--count=0"}, "--count: '0' is not a whole number"},
      {{"--count=-5"}, "--count: '-5' is not"},
      {{"--seed", "x"}, "--seed: 'x' is not a whole number from 0 to 0xFFFFFFFF"},
      {{"--seed=0x100000000"}, "--seed: '0x100000000' is not"},
      {{"--threads", "0"}, "--threads: '0' is not a thread count from 1 to 256"},
      {{"--threads", "1000"}, "--threads: '1000' is not a thread count from 1 to 256"},
      {{"--domain", "--binade-count=0"}, "--binade-count: '0' is not a number of draws from 1 to 2^30"},
      {{"--max-ulp", "-1"}, "--max-ulp: '-1' is not a number of ulps of 0 or more"},
      {{"--progress=sometimes"}, "--progress: 'sometimes' is none of auto, bar, lines and none"},
      {{"--exhaustive=double"}, "--exhaustive: 'double' is not float"},
      {{"--exhaustive=float", "--float-range=10:5"}, "--float-range: '10:5' is not LO:HI"},
      {{"--domain", "--shard=4/4", "--csv", "x"}, "--shard: bad shard '4/4'"},
      {{"--m"}, "unknown or ambiguous option --m"},
      {{"--bogus"}, "unknown or ambiguous option --bogus"},
      {{"--quiet=1"}, "unknown or ambiguous option --quiet=1"},
      {{"--count"}, "option --count needs a value"},
      {{"--csv="}, "--csv: the file's name is empty"},
      {{"--svg", "-"}, "--svg takes a directory, not the standard output (-)"},
      {{"stray"}, "unexpected argument stray"},
      {{"--merge"}, "--merge needs the partial files to merge"},
      {{"--shard=0/2", "--csv", "x"}, "--shard needs --domain or --exhaustive=float"},
      {{"--domain", "--shard=0/2"}, "--shard needs --csv FILE"},
      {{"--domain", "--shard=0/2", "--csv", "-"}, "--shard writes its partial file to a file, not -"},
      {{"--merge", "a", "--shard=0/2", "--csv", "x"}, "--shard and --merge do not go together"},
      {{"--domain", "--merge", "a"}, "--merge takes the run from its files"},
      {{"--domain", "--exhaustive=float"}, "--domain and --exhaustive=float do not go together"},
      {{"--exhaustive=float", "--domain"}, "--domain and --exhaustive=float do not go together"},
      {{"--points", "--domain"}, "--points does not go with the map's options"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(line.action, CommandLine::Action::kUsageError);
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the row's message.
    EXPECT_EQ(line.error.rfind(c.message, 0), 0u) << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
  }
}

TEST(CommandLine, ModesAndWhatTheyCarry) {
  // The options after the two files check that getopt_long moves the files to the end and that
  // they keep their order there.
  const CommandLine merge = Parse({"--merge", "a.part", "b.part", "--csv=out.csv", "--seed=7"});
  ASSERT_EQ(merge.action, CommandLine::Action::kRun) << merge.error;
  EXPECT_EQ(merge.mode, accuracy::Mode::kMap);
  EXPECT_EQ(merge.map.merge_files, (std::vector<std::string>{"a.part", "b.part"}));
  EXPECT_EQ(merge.map.csv, "out.csv");

  // --only, --threads and --svg are parsed outside the map's options, so the checks below hold
  // only if Combine has copied them over.
  const CommandLine domain = Parse({"--domain", "--only=SIN,LN", "--threads=2", "--svg", "d"});
  EXPECT_EQ(domain.mode, accuracy::Mode::kMap);
  EXPECT_EQ(domain.map.id.only, (std::vector<std::string>{"SIN", "LN"}));
  EXPECT_EQ(domain.map.threads, 2);
  EXPECT_EQ(domain.map.svg_dir, "d");

  // A points run takes its rows from the table's options, so the name is looked for there.
  const CommandLine points = Parse({"--points", "--only", "LN"});
  EXPECT_EQ(points.mode, accuracy::Mode::kPoints);
  EXPECT_EQ(points.table.only, std::vector<std::string>{"LN"});

  // --svg alone selects no other mode: the run stays a table, and the directory's name is what
  // switches columns on.
  const CommandLine table = Parse({"--svg=p", "--quiet"});
  EXPECT_EQ(table.mode, accuracy::Mode::kTable);
  EXPECT_TRUE(table.table.columns);
  EXPECT_EQ(table.progress, accuracy::ProgressStyle::kNone);
}

}  // namespace
