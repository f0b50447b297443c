// The driver's own arithmetic in fixed bits, the same on every target: the
// argument draws of every row and a whole run's report, screen and result
// document computed from fixed loop times, against data files made on
// x86-64. A 32-bit build that computed a double or a float at the x87's
// extended precision (or rounded it twice) would differ in a draw's last bit
// or a time's last digit.
//
// testdata/golden/ holds, as made by this test with VELKORIN_GOLDEN_WRITE
// set to that directory on an x86-64 build:
//   draws.txt        per row, a digest of its first 100000 draws and the
//                    first and last draw's arguments as bit patterns
//   report.dat       VELKORIN.DAT of a plain run on the loop clock below
//   screen.txt       what the same run wrote to the screen
//   report-repeat3.dat, result-repeat3.json
//                    the report and the --json document of --repeat=3
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "driver/globals.h"
#include "driver/harness.h"
#include "driver/report.h"
#include "driver/rows.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "platform/halt.h"
#include "platform/osio.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "platform/textfile.h"
#include "timer/timer.h"

#ifdef VELKORIN_JSON
#include "driver/result_json.h"
#include "driver/verdict.h"
#endif

#ifndef GOLDEN_DIR
#error "GOLDEN_DIR: the directory of the data files"
#endif

namespace {

namespace fs = std::filesystem;
using driver::Rows;

constexpr std::uint32_t kDrawSeed = 0x2468ACE1u;
constexpr int kDraws = 100000;

// Where to write the data instead of checking it; unset for a check.
const char* WriteDir() { return std::getenv("VELKORIN_GOLDEN_WRITE"); }

std::string Golden(const std::string& name) { return harness::ReadFile(fs::path(GOLDEN_DIR) / name); }

// Checks `got` against the data file, or writes it there.
void ExpectGolden(const std::string& name, const std::string& got) {
  if (const char* dir = WriteDir()) {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(got, Golden(name)) << "differs from " << GOLDEN_DIR << "/" << name;
}

// FNV-1a, 64 bits, over the bytes of the values.
struct Digest {
  std::uint64_t h = 0xCBF29CE484222325u;
  template <class T>
  void Add(const T& v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001B3u;
  }
};

std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Every argument a rule can store, zeroed before a row's draws so that the
// ones its rule leaves alone stay fixed.
void ClearArguments() {
  driver::X = driver::Y = 0;
  driver::Exponent = 0;
  for (int k = 0; k < 7; ++k) driver::Coef[k] = 0;
}

void AddArguments(Digest& d) {
  d.Add(Bits(driver::X));
  d.Add(Bits(driver::Y));
  d.Add(driver::Exponent);
  for (int k = 0; k < 7; ++k) d.Add(Bits(driver::Coef[k]));
}

std::string Arguments() {
  char text[96];
  std::snprintf(text, sizeof text, "%016" PRIX64 " %016" PRIX64 " %d", Bits(driver::X), Bits(driver::Y),
                driver::Exponent);
  return text;
}

TEST(Golden, FirstDrawsOfEveryRule) {
  std::printf("seed %08X, %d draws a row\n", kDrawSeed, kDraws);
  std::string got =
      "# row, FNV-1a 64 of X Y Exponent Coef[0..6] after each draw; X Y Exponent of the first and last draw\n";
  for (std::size_t i = 0; i < driver::kRowCount; ++i) {
    ClearArguments();
    platform::RandSeed = kDrawSeed;
    Digest digest;
    std::string first;
    for (int n = 0; n < kDraws; ++n) {
      Rows[i].draw();
      AddArguments(digest);
      if (n == 0) first = Arguments();
    }
    char digestText[24];
    std::snprintf(digestText, sizeof digestText, "%016" PRIX64, digest.h);
    got += driver::RowName(i) + " " + digestText + " " + first + " " + Arguments() + "\n";
  }
  ExpectGolden("draws.txt", got);
}

// The program's double arithmetic rounds once, to double, as on x86-64 (a
// 32-bit build computes it in SSE2 for this): the exact product below lies
// just above the midpoint of two doubles and rounds onto it at the x87's 64
// bits, so the x87's product, stored, would be the even double below.
TEST(Golden, DoubleArithmeticRoundsOnce) {
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  volatile double a = 0x1.606040b76f84ep+0, b = 0x1.f0f7e912309dap+0;
  const double product = a * b;
  EXPECT_EQ(Bits(product), Bits(0x1.5607dd893ed25p+1)) << std::hexfloat << "got " << product;
}

// A clock that moves only when a loop has run (a draw since its last look),
// by a fixed amount per loop in run order: from 0 to about 3.4 seconds,
// spread by a multiplicative hash, with a few loops of no time at all, so
// that negative times and ratios come up. The run's seeding counts as the
// first loop, at the first timer read after it.
class LoopClock final : public platform::InputClock {
 public:
  std::uint64_t Now() override {
    if (synced_ && platform::RandSeed != seed_) {
      seed_ = platform::RandSeed;
      now_ += Step(loops_++);
    }
    return now_;
  }
  // Starts counting loops from here: the seed as it now stands is no draw.
  void Sync() {
    seed_ = platform::RandSeed;
    synced_ = true;
  }
  static std::uint64_t Step(std::uint32_t loop) {
    if (loop % 17 == 5) return 0;
    return (loop + 1) * 2654435761u % 4000000u;
  }

 private:
  std::uint64_t now_ = 100;  // off the clock of the count's load
  std::uint32_t seed_ = 0;
  std::uint32_t loops_ = 0;
  bool synced_ = false;  // no loop counted before the run's start
};

std::string* screen = nullptr;

// The screen's writes are kept, not shown.
ssize_t KeepScreen(int fd, const void* buf, std::size_t n) {
  if (screen != nullptr && fd == platform::Output.handle) {
    screen->append(static_cast<const char*>(buf), n);
    return static_cast<ssize_t>(n);
  }
  return platform::PosixIo().write(fd, buf, n);
}

class GoldenRun : public harness::WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    previous_ = fs::current_path();
    fs::current_path(dir_);
    platform::SetMachine(&pc_);
    platform::RandSeed = kDrawSeed;
    clock_.Sync();
    timer::StartTimer();
    timer::TimerOverhead = 37;
    savedOutput_ = platform::Output;
    savedExit_ = platform::ExitProc;
    platform::Output.device = true;
    platform::SetIo(
        platform::OsIo{platform::PosixIo().create, platform::PosixIo().read, KeepScreen, platform::PosixIo().close});
    screen = &screenText_;
    driver::ScriptTrialCount(2);
  }
  void TearDown() override {
    screen = nullptr;
    driver::ScriptTrialCount(std::nullopt);
    platform::SetIo(platform::PosixIo());
    platform::ExitProc = savedExit_;
    platform::Output = savedOutput_;
    platform::SetMachine(nullptr);
    driver::PrepareSamples(1);

    fs::current_path(previous_);
    WorkDir::TearDown();
  }

  std::string RunOnce(int repeat) {
    driver::PrepareSamples(repeat);
    figures_ = driver::MainBody();
    return harness::ReadFile(dir_ / driver::kReportName);
  }

  LoopClock clock_;
  platform::Pc pc_{clock_};
  platform::TextFile savedOutput_;
  platform::ExitProcedure savedExit_ = nullptr;
  std::string screenText_;
  driver::RunFigures figures_;
  fs::path previous_;
};

TEST_F(GoldenRun, PlainReportAndScreen) {
  const std::string report = RunOnce(1);
  harness::ExpectReportForm(report);
  ExpectGolden("report.dat", report);
  ExpectGolden("screen.txt", screenText_);
}

TEST_F(GoldenRun, RepeatedReportAndResultDocument) {
  const std::string report = RunOnce(3);
  harness::ExpectReportForm(report);
  ExpectGolden("report-repeat3.dat", report);
#ifdef VELKORIN_JSON
  driver::ResultHeader header;
  header.context.startTime = "2026-12-25T10:00:00Z";
  header.context.cpu.model = "fixed";
  header.context.kernel = "fixed";
  header.context.compiler = "fixed";
  header.context.x87 = {"same bits", {}};
  header.trials = driver::TrialCount;
  // As the program writes it: a run of passes carries each row's verdict.
  const auto verdicts = driver::Verdicts(driver::Samples, header.unstableLimit);
  // The program's version is the build's, not the arithmetic's.
  const std::string json = std::regex_replace(driver::ResultJson(header, driver::Samples, figures_, verdicts),
                                              std::regex(R"("version": "[^"]*")"), R"("version": "any")");
  ExpectGolden("result-repeat3.json", json);
#else
  GTEST_SKIP() << "built without the JSON library: the result document is not checked";
#endif
}

}  // namespace
