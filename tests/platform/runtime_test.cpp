// Program end: the exit chain's order and re-entry, the runtime error report,
// the standard output flushed after the chain, unmasked coprocessor
// exceptions; and the random generator.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/random.h"
#include "platform/textfile.h"

extern "C" const char __executable_start[];

namespace platform {
namespace {

// Two handlers that chain themselves as the program's units do: each saves
// the head it found and puts it back when it runs.
ExitProcedure savedByA = nullptr;
ExitProcedure savedByB = nullptr;
int haltCodeInB = -1;  // B calls Halt with it when not negative

void HandlerA() {
  ::write(2, "A", 1);
  ExitProc = savedByA;
}
void HandlerB() {
  ::write(2, "B", 1);
  ExitProc = savedByB;
  if (haltCodeInB >= 0) Halt(haltCodeInB);
}
void HandlerThatEndsTheChain() { ::write(2, "C", 1); }

void InstallAThenB() {
  savedByA = ExitProc;
  ExitProc = HandlerA;
  savedByB = ExitProc;
  ExitProc = HandlerB;
}

TEST(ExitChainDeathTest, HandlersRunLastInstalledFirst) {
  EXPECT_EXIT(
      {
        InstallAThenB();
        Halt(7);
      },
      testing::ExitedWithCode(7), "^BA$");
}

TEST(ExitChainDeathTest, AHandlerThatDoesNotPutTheHeadBackEndsTheWalk) {
  EXPECT_EXIT(
      {
        ExitProc = HandlerA;
        savedByA = nullptr;
        InstallAThenB();  // B's saved head is A
        savedByB = HandlerThatEndsTheChain;
        Halt(0);
      },
      testing::ExitedWithCode(0), "^BC$");
}

TEST(ExitChainDeathTest, HaltInsideAHandlerGoesOnWithTheRestOfTheChain) {
  EXPECT_EXIT(
      {
        haltCodeInB = 9;
        InstallAThenB();
        Halt(0);
      },
      testing::ExitedWithCode(9), "^BA$");
}

TEST(RunErrorDeathTest, ReportFollowsTheChainWithAThreeDigitCode) {
  const struct {
    int code;
    const char* report;
  } cases[] = {
      {2, "^BARuntime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$"},
      {106, "^BARuntime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$"},
      {205, "^BARuntime error 205 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          InstallAThenB();
          RunError(c.code);
        },
        testing::ExitedWithCode(c.code), c.report);
  }
}

// The address is taken from the start of the program image, so that a fault
// names the same SSSS:OOOO on every run whatever the load address.
TEST(RunErrorDeathTest, ErrorAddressIsRelativeToTheProgramImage) {
  const auto address = reinterpret_cast<std::uintptr_t>(&HandlerA) -
                       reinterpret_cast<std::uintptr_t>(__executable_start);
  char want[64];
  std::snprintf(want, sizeof want, "^Runtime error 200 at %04X:%04X\\.\n$",
                static_cast<unsigned>(address >> 16 & 0xFFFF), static_cast<unsigned>(address & 0xFFFF));
  EXPECT_EXIT(RunErrorAt(200, reinterpret_cast<const void*>(&HandlerA)), testing::ExitedWithCode(200), want);
}

// What the program wrote to a redirected standard output, the exit chain's
// output included, reaches the file after the chain has run: the flush is
// one of the last steps that the start-up installs, run after the chain.
TEST(HaltDeathTest, FlushesTheStandardOutputAfterTheChain) {
  char path[] = "/tmp/velkorin-halt-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  EXPECT_EXIT(
      {
        dup2(fd, 1);
        Output.handle = 1;
        Output.mode = FileMode::Output;
        Output.device = false;
        SetExitSteps({[] { return FlushForExit(Output); }, nullptr});
        savedByA = nullptr;
        ExitProc = [] {
          WriteItem(Output, " row piece");
          ::write(2, "A", 1);
        };
        Write(Output, "Input number of trials: ");
        Halt(0);
      },
      testing::ExitedWithCode(0), "^A$");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "Input number of trials:  row piece");
  close(fd);
  unlink(path);
}

// An unmasked x87 exception is a runtime error, reported through the chain.
void Unmask(std::uint16_t exceptionBit) {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<std::uint16_t>(cw & ~exceptionBit);
  asm volatile("fldcw %0" : : "m"(cw));
}

TEST(FloatingPointExceptionDeathTest, BecomesTheRuntimeError) {
  const struct {
    std::uint16_t mask;  // control-word bit: IM 1, ZM 4, OM 8
    long double a, b;
    int code;
  } cases[] = {
      {0x04, 1.0L, 0.0L, 200},            // division by zero
      {0x08, 0x1p16383L, 0x1p-10L, 205},  // overflow
      {0x01, 0.0L, 0.0L, 207},            // invalid operation
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          InitRuntime();
          savedByA = nullptr;
          ExitProc = HandlerA;
          volatile long double a = c.a;
          volatile long double b = c.b;
          Unmask(c.mask);
          volatile long double q = a / b;
          (void)q;
          asm volatile("fwait");
          ::write(2, "not reached", 11);
        },
        testing::ExitedWithCode(c.code),
        "^ARuntime error " + std::to_string(c.code) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
  }
}

// The generator, from known seeds: seed := seed * 134775813 + 1 (mod 2^32),
// and the draw is (seed as signed + 2^31) / 2^32, i.e. seed ^ 80000000h over
// 2^32. The expected seeds were worked out apart from the code.
TEST(Random, FirstDrawsFromKnownSeeds) {
  const struct {
    std::uint32_t seed;
    int count;
    std::uint32_t draws[5];  // the draw times 2^32
  } cases[] = {
      {0x00000000, 5, {0x80000001, 0x88088406, 0x5C6DAC1F, 0xB3DC589C, 0xC5DE2B0D}},
      {0x12345678, 5, {0x4B5B9059, 0xF9FFB5BE, 0x59A484B7, 0x725CF394, 0x660911E5}},
      {0xA6B05733, 1, {0x00000000}},  // the next seed is 80000000h: the draw is 0
      {0xCD60AE66, 1, {0xFFFFFFFF}},  // the next seed is 7FFFFFFFh: 1 - 2^-32
  };
  for (const auto& c : cases) {
    std::printf("seed=%#010" PRIx32 "\n", c.seed);
    RandSeed = c.seed;
    for (int i = 0; i < c.count; ++i) {
      const long double want = static_cast<long double>(c.draws[i]) / 4294967296.0L;
      const long double got = Random();
      EXPECT_EQ(got, want) << "draw " << i << ": x=" << c.seed << " want=" << std::hexfloat << static_cast<double>(want)
                           << " got=" << static_cast<double>(got);
      EXPECT_LT(got, 1.0L);
    }
  }
}

TEST(Random, SeedFromTheTimeOfDay) {
  const struct {
    TimeOfDay t;
    std::uint32_t seed;
  } cases[] = {
      {{0, 0, 0, 0}, 0x00000000},
      {{12, 34, 56, 78}, 0x384E0C22},  // high 56*256+78, low 12*256+34
      {{23, 59, 59, 99}, 0x3B63173B},
  };
  for (const auto& c : cases) EXPECT_EQ(SeedFromTime(c.t), c.seed);

  const TimeOfDay now = GetTime();
  EXPECT_LT(now.hours, 24);
  EXPECT_LT(now.minutes, 60);
  EXPECT_LT(now.seconds, 60);
  EXPECT_LT(now.hundredths, 100);
}

}  // namespace
}  // namespace platform
