// The library's start-up: the coprocessor probe on this machine's x87, the
// detection override, and the identification box.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "kestral/kestral.h"
#include "kestral/kestral_startup.h"
#include "kestral/startup.h"
#include "platform/runtime.h"
#include "platform/textfile.h"
#include "support/x87_state.h"

namespace {

using namespace kestral;

class Detection : public ::testing::Test {
 protected:
  void TearDown() override {
    SetDetectionOverride(-1);
    x87::Init();
  }

  // A caller's state that the probe must not leave behind: rounding toward
  // zero, invalid and zero divide unmasked, two registers occupied, a sticky
  // flag.
  static void DisturbCoprocessor() {
    x87::SetControlWord(0x0F72);
    asm volatile("fld1\n\tfldz" ::: "memory");
    x87::RaiseFlags(x87::kInvalid);
  }

  static void ExpectInitialised() {
    EXPECT_EQ(x87::ControlWord(), x87::kDefaultCW);
    EXPECT_EQ(x87::OccupiedRegisters(), 0);
    EXPECT_EQ(x87::StatusWord() & x87::kExceptionFlags, 0);
  }
};

// Every x86-64 x87 ignores FDISI and closes the reals affinely.
TEST_F(Detection, ThisMachineIsAn80387OrLater) {
  DisturbCoprocessor();
  EXPECT_EQ(DetectCoprocessor(), 3);
  ExpectInitialised();
}

TEST_F(Detection, OverrideAnswersAsSetAndTheProbeStillInitialises) {
  for (std::int16_t type : {0, 1, 2, 3}) {
    SetDetectionOverride(type);
    DisturbCoprocessor();
    EXPECT_EQ(DetectCoprocessor(), type);
    ExpectInitialised();
  }
  SetDetectionOverride(-1);
  EXPECT_EQ(DetectCoprocessor(), 3);
}

// --- The identification box ----------------------------------------------------

std::string BoxText(const BoxLine& line) { return std::string(line.data(), line.size()); }

// A frame corner or side, `middle` centred between runs of `fill`, and the other.
std::string Framed(char left, char fill, std::string_view middle, char right) {
  std::string line(1, left);
  std::size_t side = (kBoxWidth - 2 - middle.size()) / 2;
  line.append(side, fill).append(middle).append(side, fill).push_back(right);
  return line;
}

TEST(CoprocessorBox, LinesAreTheCodePage437FrameByteForByte) {
  const std::string top = Framed('\xC9', '\xCD', " COPROCESSOR IDENTIFICATION ", '\xBB');
  const std::string blank = Framed('\xBA', ' ', "", '\xBA');
  const std::string bottom = Framed('\xC8', '\xCD', "", '\xBC');
  struct Case {
    std::int16_t type;
    std::string_view middle;  // between the two verticals
  };
  const Case cases[] = {
      {0, "      KESTRAL has identified no avail coprocessor.    "},
      {1, "      KESTRAL has identified an 8087  coprocessor.    "},  // the word ends in a blank
      {2, "      KESTRAL has identified an 80287 coprocessor.    "},
      {3, "      KESTRAL has identified an 80387 coprocessor.    "},
  };
  for (const auto& c : cases) {
    auto lines = CoprocessorBoxLines(c.type);
    const std::string want[] = {top, blank, Framed('\xBA', ' ', c.middle, '\xBA'), blank, bottom};
    for (std::size_t i = 0; i < kBoxLines; ++i) {
      ASSERT_EQ(want[i].size(), kBoxWidth);
      EXPECT_EQ(BoxText(lines[i]), want[i]) << "type " << c.type << " line " << i;
    }
  }
}

// --- The start-up on a redirected console ---------------------------------------

// What a child wrote to its standard output (a file) and how it ended.
struct ChildRun {
  int status = -1;
  std::string out;
};

// Runs `body` in a child whose standard input is a pipe holding `keys` and
// whose standard output is a file; the child ends through Halt(0) if `body`
// returns.
ChildRun RunRedirected(std::string_view keys, std::int16_t type, void (*body)(std::int16_t)) {
  char path[] = "/tmp/kestral_startup_XXXXXX";
  int out_fd = mkstemp(path);
  int in_pipe[2];
  if (out_fd < 0 || pipe(in_pipe) != 0) return {};
  if (write(in_pipe[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return {};
  close(in_pipe[1]);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_fd, 1);
    platform::InitRuntime();
    body(type);
    platform::Halt(0);
  }
  close(in_pipe[0]);
  close(out_fd);
  ChildRun run;
  waitpid(pid, &run.status, 0);
  std::ifstream file(path, std::ios::binary);
  run.out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  unlink(path);
  return run;
}

// The console shows code page 437 as UTF-8: the frame characters as the
// box-drawing block U+2550 onwards.
std::string AsUtf8(const BoxLine& line) {
  std::string text;
  for (char c : line) {
    switch (static_cast<unsigned char>(c)) {
      case 0xCD: text += "\u2550"; break;
      case 0xBA: text += "\u2551"; break;
      case 0xC9: text += "\u2554"; break;
      case 0xBB: text += "\u2557"; break;
      case 0xC8: text += "\u255A"; break;
      case 0xBC: text += "\u255D"; break;
      default: text += c;
    }
  }
  return text;
}

// Cleared screen, the box, cleared screen: a redirected console reads as
// lines, so the clears write nothing and the box is its five lines at
// column 13, each ended by the move to the next row.
std::string BoxScreenBytes(std::int16_t type) {
  std::string text;
  for (const auto& line : CoprocessorBoxLines(type)) text += std::string(13, ' ') + AsUtf8(line) + "\n";
  return text;
}

constexpr std::string_view kAfterStartup = "after start-up\n";

TEST(StartupConsole, BelowThe80287TheBoxIsFollowedByTheRefusal) {
  for (std::int16_t type : {0, 1, 2, 3}) {
    ChildRun run = RunRedirected("k", type, [](std::int16_t t) {
      SetDetectionOverride(t);
      LibraryStartup();
      platform::Write(platform::Output, kAfterStartup);
    });
    std::string want = BoxScreenBytes(type);
    want += type < 2 ? "\nA '287 or better coprocessor is required to run this program\n" : std::string(kAfterStartup);
    ASSERT_TRUE(WIFEXITED(run.status)) << "type " << type;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "type " << type;
    EXPECT_EQ(run.out, want) << "type " << type;
  }
}

}  // namespace
