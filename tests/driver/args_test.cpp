#include "driver/args.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Action = driver::CommandLine::Action;

struct ParseCase {
  std::vector<const char*> args;
  Action action;
  std::int16_t coprocessor;
};

TEST(CommandLine, Parse) {
  const ParseCase cases[] = {
      {{}, Action::Run, -1},
      {{"--coprocessor=none"}, Action::Run, 0},
      {{"--coprocessor=8087"}, Action::Run, 1},
      {{"--coprocessor=80287"}, Action::Run, 2},
      {{"--coprocessor=80387"}, Action::Run, 3},
      {{"--coprocessor=8087", "--coprocessor=80387"}, Action::Run, 3},
      {{"--help"}, Action::Help, -1},
      {{"--version"}, Action::Version, -1},
      {{"--coprocessor=80287", "--help"}, Action::Help, 2},
      {{"--coprocessor=80487"}, Action::Invalid, -1},
      {{"--coprocessor="}, Action::Invalid, -1},
      {{"--coprocessor"}, Action::Invalid, -1},
      {{"--help", "extra"}, Action::Invalid, -1},
      {{"-h"}, Action::Invalid, -1},
      {{""}, Action::Invalid, -1},
  };
  for (const ParseCase& c : cases) {
    std::vector<const char*> argv{"velkorin"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const driver::CommandLine line = driver::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : c.args) shown += std::string(" '") + a + "'";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.coprocessor, c.coprocessor) << shown;
  }
}

std::string Contents(std::FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(CommandLine, ReportGoesToTheRightStreamWithItsExitCode) {
  const struct {
    Action action;
    int code;
    bool onOut;
  } cases[] = {{Action::Help, 0, true}, {Action::Version, 0, true}, {Action::Invalid, 2, false}};
  for (const auto& c : cases) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(driver::ReportCommandLine({c.action, -1}, out, err), c.code);
    const std::string o = Contents(out), e = Contents(err);
    EXPECT_EQ(o.empty(), !c.onOut);
    EXPECT_EQ(e.empty(), c.onOut);
    if (c.action == Action::Version) {
      EXPECT_EQ(o, "velkorin " VELKORIN_VERSION "\n");
    } else {
      EXPECT_NE((o + e).find("usage: velkorin"), std::string::npos);
    }
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
