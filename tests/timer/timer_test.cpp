// The interval timer on the emulated PC, with the input clock stepped by the
// test.
#include "timer/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

#include "platform/halt.h"
#include "platform/pc.h"
#include "platform/real48.h"

namespace {

using platform::Real48;

// A clock that stands still during one ReadTimer, as a read takes a handful of
// clocks on the PC, and moves by a scripted step before each read. The number
// of clock samples one read takes is measured, not assumed.
class PerReadClock final : public platform::InputClock {
 public:
  std::uint64_t Now() override {
    if (samplesPerRead_ != 0 && samples_ % samplesPerRead_ == 0) now_ += step_(reads_++);
    ++samples_;
    return now_;
  }
  void Start(std::uint64_t samplesPerRead, std::function<std::uint64_t(int)> step) {
    samplesPerRead_ = samplesPerRead;
    step_ = std::move(step);
    samples_ = 0;
    reads_ = 0;
  }
  std::uint64_t samples() const { return samples_; }
  int reads() const { return reads_; }

 private:
  std::uint64_t now_ = 1000;
  std::uint64_t samples_ = 0;
  std::uint64_t samplesPerRead_ = 0;
  int reads_ = 0;
  std::function<std::uint64_t(int)> step_;
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMachine(&pc_);
    timer::StartTimer();  // channel 0 loaded at clock 0
  }
  void TearDown() override { platform::SetMachine(nullptr); }

  platform::FakeClock clock_{0};
  platform::Pc pc_{clock_};
};

// The clock at which the complemented count first shows 0 after the wrap that
// ends the first period of channel 0: found from one read, not assumed.
std::uint64_t SecondPeriodStart(platform::FakeClock& clock) {
  clock.Set(1000);
  const std::uint16_t low = timer::ReadTimer() & 0xFFFF;
  return 1000 - low + 0x10000;
}

struct ReadCase {
  const char* name;
  std::int64_t offset;       // clocks from the complement's pass through 0
  bool interruptsOffBefore;  // the wrap happened with interrupts disabled
  timer::TimerValue want;
};

TEST_F(TimerTest, ReadTimerPendingTickCorrection) {
  const ReadCase cases[] = {
      // Interrupts off across the wrap: IRR bit 0 is set, the tick word is 0.
      {"pending, low 0000h", 0, true, 0x0001'0000},
      {"pending, low 00FFh", 0xFF, true, 0x0001'00FF},
      {"pending, low 0100h", 0x100, true, 0x0000'0100},
      {"one clock before the wrap", -1, true, 0x0000'FFFF},
      // Interrupts on: the tick is serviced, IRR is clear, the word counts it.
      {"serviced, low 00FFh", 0xFF, false, 0x0001'00FF},
      {"serviced, low 0100h", 0x100, false, 0x0001'0100},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeClock clock(0);
    platform::Pc pc(clock);
    platform::SetMachine(&pc);
    timer::StartTimer();
    const std::uint64_t wrap = SecondPeriodStart(clock);
    clock.Set(wrap - 0x1000);
    (void)timer::ReadTimer();
    if (c.interruptsOffBefore) platform::DisableInterrupts();
    clock.Set(static_cast<std::uint64_t>(static_cast<std::int64_t>(wrap) + c.offset));
    EXPECT_EQ(timer::ReadTimer(), c.want) << std::hex << "got " << timer::ReadTimer();
    EXPECT_TRUE(pc.InterruptsEnabled());
    platform::SetMachine(&pc_);
  }
}

TEST_F(TimerTest, ReadTimerNoCorrectionWithoutPendingRequest) {
  // A small complemented count in the first period, before any wrap.
  clock_.Set(1000);
  const std::uint16_t low = timer::ReadTimer() & 0xFFFF;
  clock_.Set(1000 - low + 0x10);
  EXPECT_EQ(timer::ReadTimer(), 0x0000'0010u);
}

TEST_F(TimerTest, ReadTimerLeavesMaskAndInterruptFlagAsFound) {
  platform::PortOut(0x21, 0x5A);
  clock_.Set(5000);
  (void)timer::ReadTimer();
  EXPECT_EQ(platform::PortIn(0x21), 0x5A);
  EXPECT_TRUE(pc_.InterruptsEnabled());
}

TEST_F(TimerTest, ReadTimerCountsOneUnitPerClockAcrossTicks) {
  clock_.Set(1000);
  const timer::TimerValue a = timer::ReadTimer();
  for (std::uint64_t step : {1ull, 255ull, 65536ull, 3 * 65536ull + 17}) {
    clock_.Set(1000 + step);
    EXPECT_EQ(timer::ReadTimer() - a, step);
  }
}

class CalibrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMachine(&pc_);
    timer::StartTimer();
    clock_.Start(0, nullptr);
    (void)timer::ReadTimer();
    samplesPerRead_ = clock_.samples();
    ASSERT_GT(samplesPerRead_, 0u);
  }
  void TearDown() override { platform::SetMachine(nullptr); }

  // Calibrates with `pairGap(p)` clocks from A to B of pair p, and 70000 clocks
  // (more than a tick) from one pair to the next.
  void Calibrate(std::function<std::uint64_t(int)> pairGap) {
    clock_.Start(samplesPerRead_, [pairGap](int read) { return read % 2 == 0 ? 70000 : pairGap(read / 2); });
    timer::CalibrateTimer();
    ASSERT_EQ(clock_.reads(), 2000);
  }

  PerReadClock clock_;
  platform::Pc pc_{clock_};
  std::uint64_t samplesPerRead_ = 0;
};

TEST_F(CalibrateTest, KeepsTheLeastDifference) {
  Calibrate([](int pair) -> std::uint64_t {
    switch (pair) {
      case 0: return 900;
      case 417: return 300;
      case 999: return 212;
      default: return 40000;
    }
  });
  EXPECT_EQ(timer::TimerOverhead, 212);
}

TEST_F(CalibrateTest, NeverExceeds32767) {
  timer::TimerOverhead = 5;  // a stale value is not kept
  Calibrate([](int pair) -> std::uint64_t { return 32768 + pair; });
  EXPECT_EQ(timer::TimerOverhead, 32767);
}

TEST(UnsignedToReal, ReadsTheWordAsUnsigned) {
  const struct {
    std::uint32_t d;
    long double want;
  } cases[] = {{0, 0}, {1, 1}, {0x7FFFFFFF, 2147483647.0L}, {0x80000000u, 2147483648.0L}, {0xFFFFFFFFu, 4294967295.0L}};
  for (const auto& c : cases) {
    const long double got = platform::Real48ToExtended(timer::UnsignedToReal(c.d));
    EXPECT_EQ(got, c.want) << std::hexfloat << "x=" << c.d << " want=" << c.want << " got=" << got;
  }
}

std::string Hex(const Real48& r) {
  char text[40];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", r.bytes[0], r.bytes[1], r.bytes[2], r.bytes[3],
                r.bytes[4], r.bytes[5]);
  return text;
}

// Expected bytes from an exact rational model of the three roundings:
// (clocks) * 1000 rounded, / 1193181.66699981689453125 rounded, to nearest
// with ties away from zero on 40 significant bits.
TEST(ElapsedMs, ExactBytes) {
  const struct {
    const char* name;
    timer::TimerValue start, stop;
    Real48 want;
  } cases[] = {
      {"interval equal to the overhead", 5000, 5100, {}},
      {"one clock", 5000, 5101, {{0x76, 0xE9, 0x60, 0xA0, 0xB3, 0x5B}}},
      {"one second of clocks", 5000, 5100 + 1193182, {{0x8A, 0x92, 0x92, 0x04, 0x00, 0x7A}}},
      {"across the 32-bit wrap", 0xFFFFFF00u, 0x00000100u, {{0x7F, 0xFB, 0x0D, 0x8B, 0xCA, 0x30}}},
      // Shorter than the overhead: the small negative time it is.
      {"40 clocks, overhead 100", 5000, 5040, {{0x7C, 0xDA, 0x5A, 0x66, 0xF8, 0xCD}}},
      // 2^31 clocks after the overhead: negative as a signed word, still positive.
      {"2^31 clocks", 0, 0x80000000u + 100, {{0x95, 0xE9, 0x60, 0xA0, 0xB3, 0x5B}}},
      {"just below 2^32 clocks", 0, 0xFFFFFFFFu, {{0x96, 0x3B, 0x0A, 0xA0, 0xB3, 0x5B}}},
  };
  timer::TimerOverhead = 100;
  for (const auto& c : cases) {
    const Real48 got = timer::ElapsedMs(c.start, c.stop);
    EXPECT_EQ(Hex(got), Hex(c.want)) << c.name << ": ms=" << platform::Real48ToExtended(got);
  }
}

TEST(ElapsedMs, ShortIntervalIsNotNearTheWrap) {
  timer::TimerOverhead = 32767;
  for (timer::TimerValue interval : {0u, 1u, 32766u}) {
    const long double ms = platform::Real48ToExtended(timer::ElapsedMs(7, 7 + interval));
    EXPECT_LT(ms, 0) << "interval=" << interval;
    EXPECT_GT(ms, -27.5L) << "interval=" << interval;
  }
}

void ChainSentinel() {}

TEST_F(TimerTest, StartupProgramsModeTwoAndExitRestoresModeThree) {
  platform::ExitProc = &ChainSentinel;
  timer::TimerStartup();
  EXPECT_EQ(pc_.Channel0Mode(), 2);
  EXPECT_EQ(pc_.Channel0Reload(), 65536u);
  EXPECT_EQ(platform::ExitProc, &timer::TimerExit);
  EXPECT_EQ(timer::TimerOverhead, 0);  // the clock stands still

  // The runtime's walk: empty the pointer, call the handler it held.
  const platform::ExitProcedure handler = platform::ExitProc;
  platform::ExitProc = nullptr;
  handler();
  EXPECT_EQ(platform::ExitProc, &ChainSentinel);
  EXPECT_EQ(pc_.Channel0Mode(), 3);
  EXPECT_EQ(pc_.Channel0Reload(), 65536u);
  platform::ExitProc = nullptr;
}

// The timer on the thread's CPU-time clock: an interval holds the time the
// program ran and leaves out a sleep; on the monotonic clock the sleep counts.
// The bounds are loose: this checks what is counted, not how fast. Both
// machines are paced as the program's are, so no read is a tick off.
long double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3L + ts.tv_nsec / 1e6L;
}

TEST(InputClocks, CpuClockLeavesOutASleepInsideAnInterval) {
  constexpr long double kBusyMs = 50, kSleepMs = 300;
  platform::ThreadCpuInputClock cpu;
  platform::MonotonicInputClock wall;
  const struct {
    const char* name;
    platform::InputClock& clock;
    long double atLeast, below;
  } cases[] = {
      {"cpu", cpu, kBusyMs - 1, kBusyMs + kSleepMs / 2},
      {"wall", wall, kBusyMs + kSleepMs - 1, 1e9},
  };
  for (const auto& c : cases) {
    platform::Pc pc(c.clock, platform::Pacing::Host);
    platform::SetMachine(&pc);
    timer::StartTimer();
    timer::TimerOverhead = 0;
    const timer::TimerValue start = timer::ReadTimer();
    // Work for kBusyMs of CPU time, then sleep.
    const long double until = ThreadCpuMs() + kBusyMs;
    volatile unsigned spin = 0;
    while (ThreadCpuMs() < until) spin = spin + 1;
    const timespec pause{0, static_cast<long>(kSleepMs * 1e6L)};
    nanosleep(&pause, nullptr);
    const long double ms = platform::Real48ToExtended(timer::ElapsedMs(start, timer::ReadTimer()));
    platform::SetMachine(nullptr);
    EXPECT_GE(ms, c.atLeast) << c.name;
    EXPECT_LT(ms, c.below) << c.name;
  }
}

}  // namespace
