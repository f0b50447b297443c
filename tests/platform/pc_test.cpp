// The emulated PC driven through its ports, on a clock the test steps.
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

constexpr std::uint16_t kCh0 = 0x40, kCtl = 0x43, kPic = 0x20, kImr = 0x21;
constexpr std::uint64_t kTick = 65536;

// Starts a little after the 0x1234th tick, so the tick word is not 0.
constexpr std::uint64_t kStart = 0x1234 * kTick + 77;

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMachine(&pc); }
  void TearDown() override { SetMachine(nullptr); }

  static void outb(std::uint16_t port, std::uint8_t v) { PortOut(port, v); }
  static std::uint8_t inb(std::uint16_t port) { return PortIn(port); }
  void Step(std::uint64_t clocks) { clock.Advance(clocks); }

  // Control word, then the count low byte then high byte.
  static void Program(std::uint8_t control, std::uint16_t count) {
    outb(kCtl, control);
    outb(kCh0, static_cast<std::uint8_t>(count & 0xFF));
    outb(kCh0, static_cast<std::uint8_t>(count >> 8));
  }
  // Counter-latch command, then the latched count low byte then high byte.
  static std::uint16_t Latched() {
    outb(kCtl, 0x00);
    const std::uint8_t lo = inb(kCh0);
    const std::uint8_t hi = inb(kCh0);
    return static_cast<std::uint16_t>(hi << 8 | lo);
  }
  static bool Irr0() {
    outb(kPic, 0x0A);
    return (inb(kPic) & 1) != 0;
  }
  static std::uint16_t Ticks() { return MemW(0x0040, 0x006C); }

  // The interval timer's snapshot: CLI, OCW3 + latch, IRR, count, IMR masked
  // around the tick word read, STI, the pending-tick correction.
  static std::uint32_t Snapshot() {
    DisableInterrupts();
    outb(kPic, 0x0A);
    outb(kCtl, 0x00);
    const std::uint8_t irr = inb(kPic);
    const std::uint8_t lo = inb(kCh0);
    const std::uint8_t hi = inb(kCh0);
    const auto low = static_cast<std::uint16_t>(~(hi << 8 | lo));
    const std::uint8_t mask = inb(kImr);
    outb(kImr, 0xFF);
    std::uint16_t high = MemW(0x0040, 0x006C);
    outb(kImr, mask);
    EnableInterrupts();
    if ((irr & 1) != 0 && low <= 0x00FF) ++high;
    return std::uint32_t{high} << 16 | low;
  }

  // Steps to `offset` clocks from the next reload of a channel loaded at `load`.
  void StepToWrap(std::uint64_t load, std::int64_t offset) {
    const std::uint64_t wrap = load + ((clock.Now() - load) / kTick + 1) * kTick;
    clock.Set(static_cast<std::uint64_t>(static_cast<std::int64_t>(wrap) + offset));
  }

  FakeClock clock{kStart};
  Pc pc{clock};
};

TEST(PcStart, ChannelAndTickWordAsTheBiosLeftThem) {
  struct Case {
    std::uint64_t clocks;
    std::uint16_t ticks;
    std::uint16_t count;
  };
  const Case cases[] = {
      {0, 0, 0x0000},
      {1, 0, 0xFFFE},
      {kTick - 1, 0, 0x0002},
      {kTick, 1, 0x0000},
      {0x1234 * kTick + 100, 0x1234, 0xFF38},
      {0x10000 * kTick + 5, 0, 0xFFF6},  // the word wraps; no midnight reset
      {70000 * kTick, 70000 - 0x10000, 0x0000},
  };
  for (const Case& c : cases) {
    FakeClock clock(c.clocks);
    Pc pc(clock);
    SCOPED_TRACE(testing::Message() << "clocks=" << c.clocks);
    EXPECT_EQ(pc.Channel0Mode(), 3);
    EXPECT_EQ(pc.Channel0Reload(), 65536u);
    EXPECT_TRUE(pc.InterruptsEnabled());
    EXPECT_EQ(pc.ReadWord(0x0040, 0x006C), c.ticks);
    EXPECT_EQ(pc.ReadWord(0x0000, 0x046C), c.ticks);  // the same linear address
    pc.Out(kCtl, 0x00);
    const std::uint8_t lo = pc.In(kCh0);
    const std::uint8_t hi = pc.In(kCh0);
    EXPECT_EQ(hi << 8 | lo, c.count);
  }
}

TEST_F(PcTest, LatchedCountAfterProgramming) {
  struct Case {
    std::uint8_t control;
    std::uint16_t count;
    std::uint64_t elapsed;
    std::uint8_t lo, hi;  // the two bytes read after the latch command
  };
  const Case cases[] = {
      // Mode 2, count 0 = 65536: 65536, 65535, ..., 1, then reloaded.
      {0x34, 0, 0, 0x00, 0x00},
      {0x34, 0, 1, 0xFF, 0xFF},
      {0x34, 0, 0x1234, 0xCC, 0xED},
      {0x34, 0, kTick - 1, 0x01, 0x00},
      {0x34, 0, kTick, 0x00, 0x00},
      {0x34, 0, kTick + 1, 0xFF, 0xFF},
      {0x34, 1000, 999, 0x01, 0x00},
      {0x34, 1000, 1000, 0xE8, 0x03},
      {0x34, 1000, 2500, 0xF4, 0x01},
      // Mode 3, count 0: steps of two, twice per 65536 clocks.
      {0x36, 0, 0, 0x00, 0x00},
      {0x36, 0, 1, 0xFE, 0xFF},
      {0x36, 0, 32767, 0x02, 0x00},
      {0x36, 0, 32768, 0x00, 0x00},
      {0x36, 0, 32769, 0xFE, 0xFF},
      {0x36, 1000, 499, 0x02, 0x00},
      {0x36, 1000, 501, 0xE6, 0x03},
      // Mode 2 written low byte only: each read gives the low byte.
      {0x14, 100, 10, 90, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "control=" << int{c.control} << " count=" << c.count << std::dec
                                    << " elapsed=" << c.elapsed);
    outb(kCtl, c.control);
    outb(kCh0, static_cast<std::uint8_t>(c.count & 0xFF));
    if ((c.control & 0x30) == 0x30) outb(kCh0, static_cast<std::uint8_t>(c.count >> 8));
    Step(c.elapsed);
    outb(kCtl, 0x00);
    const std::uint8_t lo = inb(kCh0);
    const std::uint8_t hi = inb(kCh0);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    EXPECT_EQ(pc.Channel0Mode(), (c.control >> 1) & 7);
    EXPECT_EQ(pc.Channel0Reload(), c.count == 0 ? 65536u : c.count);
  }
}

TEST_F(PcTest, SecondLatchBeforeTheReadIsIgnored) {
  Program(0x34, 0);
  Step(100);
  outb(kCtl, 0x00);
  Step(50);
  outb(kCtl, 0x00);  // still latched: keeps the first value
  Step(50);
  EXPECT_EQ(inb(kCh0), 0x9C);  // 65536 - 100
  outb(kCtl, 0x00);            // half read: still latched
  EXPECT_EQ(inb(kCh0), 0xFF);
  EXPECT_EQ(Latched(), 0x10000 - 200);  // both bytes read: the next latch is new
}

TEST_F(PcTest, CountRestartsWhenTheHighByteIsWritten) {
  outb(kCtl, 0x34);
  Step(40);
  outb(kCh0, 0x00);
  Step(60);
  outb(kCh0, 0x00);
  Step(10);
  EXPECT_EQ(Latched(), 0x10000 - 10);
}

TEST_F(PcTest, UnlatchedReadsFollowTheCount) {
  Program(0x34, 0x0300);
  Step(0x10);
  EXPECT_EQ(inb(kCh0), 0xF0);
  EXPECT_EQ(inb(kCh0), 0x02);
}

// Where a read falls around a reload of channel 0 (mode 2, count 65536), with
// interrupts disabled since before the reload or enabled all along. IRQ 0 is
// requested on the clock of the reload and taken one clock later.
TEST_F(PcTest, Irq0AroundAWrap) {
  struct Case {
    bool interruptsEnabled;
    std::int64_t offset;  // clocks from the reload
    bool irr;
    bool tickCounted;
    std::uint16_t count;
  };
  const Case cases[] = {
      {false, -1, false, false, 0x0001}, {false, 0, true, false, 0x0000},  {false, 1, true, false, 0xFFFF},
      {false, 300, true, false, 0xFED4}, {true, -1, false, false, 0x0001}, {true, 0, true, false, 0x0000},
      {true, 1, false, true, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "interrupts=" << c.interruptsEnabled << " offset=" << c.offset);
    EnableInterrupts();
    Program(0x34, 0);
    const std::uint64_t load = clock.Now();
    Step(1000);
    const std::uint16_t before = Ticks();
    if (!c.interruptsEnabled) DisableInterrupts();
    StepToWrap(load, c.offset);
    EXPECT_EQ(Latched(), c.count);
    EXPECT_EQ(Irr0(), c.irr);
    EXPECT_EQ(Ticks(), static_cast<std::uint16_t>(before + (c.tickCounted ? 1 : 0)));
    EnableInterrupts();
    Step(2);  // past the reload and the clock on which it is taken
    EXPECT_FALSE(Irr0());
    EXPECT_EQ(Ticks(), static_cast<std::uint16_t>(before + 1));
  }
}

TEST_F(PcTest, MaskedIrq0StaysPendingAndEveryRequestCounts) {
  Program(0x34, 0);
  const std::uint16_t before = Ticks();
  outb(kImr, 0x01);
  Step(3 * kTick + 20);
  EXPECT_TRUE(Irr0());
  EXPECT_EQ(Ticks(), before);
  EXPECT_EQ(inb(kImr), 0x01);
  outb(kImr, 0x00);
  EXPECT_FALSE(Irr0());
  EXPECT_EQ(Ticks(), static_cast<std::uint16_t>(before + 3));
}

TEST_F(PcTest, RequestsBeforeReprogrammingStayRaised) {
  Program(0x34, 0);
  const std::uint16_t before = Ticks();
  DisableInterrupts();
  Step(kTick + 10);
  Program(0x36, 0);  // the new count starts here, the earlier request stays
  Step(5);
  EXPECT_TRUE(Irr0());
  EnableInterrupts();
  EXPECT_EQ(Ticks(), static_cast<std::uint16_t>(before + 1));
  EXPECT_EQ(Latched(), 0x10000 - 10);
}

TEST_F(PcTest, Ocw3SelectsTheRegisterThatPort20hReads) {
  outb(kImr, 0xB8);
  EXPECT_EQ(inb(kImr), 0xB8);
  outb(kImr, 0x00);
  DisableInterrupts();
  StepToWrap(0, 3);
  outb(kPic, 0x0B);
  EXPECT_EQ(inb(kPic), 0x00);  // in service: nothing, the handler has not run
  outb(kPic, 0x0A);
  EXPECT_EQ(inb(kPic), 0x01);
  EXPECT_EQ(inb(kPic), 0x01);  // the selection stays until the next OCW3
}

// The snapshot joined from the tick word, the IRR bit and the count moves on
// by exactly one per input clock through a reload, whether or not the
// interrupt has been taken by then.
TEST_F(PcTest, SnapshotAdvancesOneUnitPerClockThroughAWrap) {
  Program(0x34, 0);
  const std::uint64_t load = clock.Now();
  for (int enabledBetween = 0; enabledBetween < 2; ++enabledBetween) {
    StepToWrap(load, -4);
    std::uint32_t previous = Snapshot();
    for (int i = 0; i < 8; ++i) {
      if (enabledBetween == 0) DisableInterrupts();
      Step(1);
      if (enabledBetween == 0) EnableInterrupts();
      const std::uint32_t now = Snapshot();
      EXPECT_EQ(now, previous + 1) << "enabledBetween=" << enabledBetween << " step=" << i;
      previous = now;
    }
  }
}

// A host's clock as a test drives it: stepped by hand, and while `running`
// also one input clock per look, as a real clock moves on under a busy wait.
class HostClock final : public InputClock {
 public:
  explicit HostClock(std::uint64_t start) : now_(start) {}
  std::uint64_t Now() override { return running ? ++now_ : now_; }
  void Advance(std::uint64_t clocks) { now_ += clocks; }
  bool running = false;

 private:
  std::uint64_t now_;
};

// Channel 0 to mode 2, count 65536, while the host's clock runs.
void LoadModeTwo(HostClock& host) {
  host.running = true;
  PortOut(kCtl, 0x34);
  PortOut(kCh0, 0);
  PortOut(kCh0, 0);
  host.running = false;
}

// The timer value just after channel 0 is loaded. The channel shows 65536
// (0) on the load clock and 65535 on the next with no interrupt between, so
// a read on the load clock is 65535 units ahead of the next one. A test's
// machine shows that; a host-paced one returns from the loading write only
// after the load clock, so the first reads step on by one a clock.
TEST_F(PcTest, FirstReadsAfterALoad) {
  const struct {
    Pacing pacing;
    std::uint32_t step;
  } cases[] = {{Pacing::Model, 1u - 65536u}, {Pacing::Host, 1u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pacing == Pacing::Host ? "host" : "model");
    HostClock host(kStart);
    Pc machine(host, c.pacing);
    SetMachine(&machine);
    LoadModeTwo(host);
    const std::uint32_t first = Snapshot();
    host.Advance(1);
    EXPECT_EQ(Snapshot() - first, c.step);
  }
}

// A snapshot whose CLI window the host stretched across a reload: the tick is
// raised 990 clocks before the latch, beyond the pending-tick correction's
// 255. Followed as it is, the clock makes the read one tick low; held 64
// clocks past the CLI, as on a host-paced machine, the read is the snapshot
// of a moment inside the window, and after the STI the reads follow the
// clock again.
TEST_F(PcTest, HostPreemptionInsideTheInterruptsOffWindow) {
  const struct {
    Pacing pacing;
    std::int32_t seen;  // snapshot units since the read before the window
  } cases[] = {{Pacing::Model, 1000 - 65536}, {Pacing::Host, kHostInterruptsOffClocks}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pacing == Pacing::Host ? "host" : "model");
    HostClock host(kStart);
    Pc machine(host, c.pacing);
    SetMachine(&machine);
    LoadModeTwo(host);
    host.Advance(1);  // past the load clock on either machine
    host.Advance(0xFFF5 - (Snapshot() & 0xFFFF));
    const std::uint32_t before = Snapshot();
    ASSERT_EQ(before & 0xFFFF, 0xFFF5u) << "ten clocks before the reload";
    DisableInterrupts();
    host.Advance(1000);  // preempted between the CLI and the latch
    const std::uint32_t during = Snapshot();
    EXPECT_EQ(static_cast<std::int32_t>(during - before), c.seen);
    EXPECT_EQ(Snapshot() - before, 1000u);
  }
}

TEST(InputClock, NanosecondsConvertExactly) {
  struct Case {
    std::uint64_t ns, clocks;
  };
  const Case cases[] = {
      {0, 0},
      {838, 0},  // one input clock is 838.0953... ns
      {839, 1},
      {1000000000, 1193181},  // 1193181.667 rounded down
      {3000000000, 3579545},  // 3579545.001
      {1000000000000, 1193181667},
      {86400000000000, 103090896028},  // one day
      {1ull << 62, 5502579211147783},  // no overflow in the product
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputClocksFromNs(c.ns), c.clocks) << "ns=" << c.ns;
  }
}

}  // namespace
}  // namespace platform
