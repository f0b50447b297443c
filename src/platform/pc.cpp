#include "platform/pc.h"

#include <algorithm>
#include <ctime>

#include "platform/uint128.h"

namespace platform {

namespace {

constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint16_t kPicData = 0x21;

// 0040:006C, the low word of the BIOS tick count, as a linear address.
constexpr std::uint32_t kTickWordAddress = 0x46C;

// Input clocks per second, as a ratio of integers: 1193181.667 Hz.
constexpr std::uint64_t kPitMilliHz = 1193181667;
constexpr std::uint64_t kNsPerSecondTimesMilli = 1000000000000ULL;

// Fields of a control word written to port 43h: SC1 SC0 RW1 RW0 M2 M1 M0 BCD.
enum class Access : std::uint8_t {
  Latch = 0,  // counter-latch command, not an access mode
  LowOnly = 1,
  HighOnly = 2,
  LowHigh = 3,  // low byte, then high byte
};

// Which byte of a low-then-high sequence comes next.
enum class Byte : std::uint8_t { Low, High };

// The counting modes. Modes 6 and 7 are modes 2 and 3 again.
enum class Mode : std::uint8_t {
  InterruptOnTerminalCount = 0,
  OneShot = 1,
  RateGenerator = 2,
  SquareWave = 3,
  SoftwareStrobe = 4,
  HardwareStrobe = 5,
};

Mode DecodeMode(std::uint8_t control) {
  const std::uint8_t m = (control >> 1) & 7;
  return static_cast<Mode>(m >= 6 ? m - 4 : m);
}

bool Periodic(Mode mode) { return mode == Mode::RateGenerator || mode == Mode::SquareWave; }

// A count register of 0 stands for 65536.
std::uint32_t ReloadValue(std::uint16_t count) { return count == 0 ? 0x10000u : count; }

// Channel 0 of the 8254. The count is never stepped: it is derived from the
// reload value and the input clocks since the count was loaded.
struct Channel {
  Mode mode = Mode::SquareWave;
  Access access = Access::LowHigh;
  Byte writeNext = Byte::Low;
  Byte readNext = Byte::Low;
  std::uint16_t count = 0;      // the count register as written (0 = 65536)
  std::uint8_t pendingLow = 0;  // low byte written, high byte awaited
  bool counting = true;         // false from a control word until its count is written
  std::uint64_t loadTime = 0;   // input clock at which `count` was loaded
  std::uint16_t frozen = 0;     // the count while not counting
  bool latched = false;
  std::uint16_t latchedValue = 0;
};

// The value the count register shows `now`, truncated to 16 bits.
std::uint16_t CountAt(const Channel& ch, std::uint64_t now) {
  if (!ch.counting) return ch.frozen;
  const std::uint64_t reload = ReloadValue(ch.count);
  const std::uint64_t elapsed = now - ch.loadTime;
  std::uint64_t value;
  switch (ch.mode) {
    case Mode::RateGenerator:
      // N, N-1, ..., 1, then N again: the reload and IRQ 0 fall on one clock.
      value = reload - elapsed % reload;
      break;
    case Mode::SquareWave:
      // Steps of two through each half period, two halves per N clocks. An
      // odd N is not split unevenly as the chip does; nothing here loads one.
      value = reload - (2 * elapsed) % reload;
      break;
    default:
      // One-shot modes run on past zero through the full 16-bit range.
      value = reload - elapsed % 0x10000u;
      break;
  }
  return static_cast<std::uint16_t>(value);
}

// IRQ 0 requests raised by the channel from its load up to and including `now`.
// The periodic modes raise one at every reload, once per N clocks; the others
// once, at terminal count.
std::uint64_t RequestsBy(const Channel& ch, std::uint64_t now) {
  if (!ch.counting || now < ch.loadTime) return 0;
  const std::uint64_t reload = ReloadValue(ch.count);
  const std::uint64_t elapsed = now - ch.loadTime;
  if (Periodic(ch.mode)) return elapsed / reload;
  return elapsed >= reload ? 1 : 0;
}

}  // namespace

struct Pc::State {
  State(InputClock& c, Pacing p) : clock(c), pacing(p) {}

  InputClock& clock;
  Pacing pacing;
  std::uint64_t disabledAt = 0;  // input clock of the last CLI
  Channel channel0;

  // IRQ 0 requests of earlier programmings of channel 0, and how many of all
  // requests the BIOS handler has run for. IRR bit 0 is set while
  // raised > serviced.
  std::uint64_t requestsBefore = 0;
  std::uint64_t serviced = 0;

  std::uint8_t imr = 0;  // interrupt mask register
  bool readIsr = false;  // OCW3: next read of 20h gives ISR, else IRR
  bool interruptsEnabled = true;
  std::uint16_t tickWord = 0;  // 0040:006C

  // The machine's time: the clock's, on a host's clock held at most
  // kHostInterruptsOffClocks past the CLI while interrupts are disabled.
  // Never earlier than a time already seen: a held value is below the clock,
  // which only moves on.
  std::uint64_t Now() const {
    const std::uint64_t now = clock.Now();
    if (interruptsEnabled || pacing == Pacing::Model) return now;
    return std::min(now, disabledAt + kHostInterruptsOffClocks);
  }

  // On a host's clock, the access that loaded a count lasts past the load
  // clock (at most one input clock, 838 ns).
  void PassLoadClock() const {
    if (pacing == Pacing::Model || !channel0.counting) return;
    while (Now() <= channel0.loadTime) {
    }
  }

  std::uint64_t Raised(std::uint64_t now) const { return requestsBefore + RequestsBy(channel0, now); }

  bool Irq0Pending(std::uint64_t now) const { return Raised(now) > serviced; }

  // Runs the BIOS timer handler for every request it could have taken by
  // `now`. The processor takes a request one input clock after it is raised,
  // so a read on the very clock of a reload still sees it pending, with the
  // reloaded count: the tick word and the count never disagree.
  void Service(std::uint64_t now) {
    if (!interruptsEnabled || (imr & 1) != 0 || now == 0) return;
    const std::uint64_t takeable = Raised(now - 1);
    if (takeable <= serviced) return;
    tickWord = static_cast<std::uint16_t>(tickWord + (takeable - serviced));
    serviced = takeable;
  }

  // The counter-latch command: a second latch before the first is read is ignored.
  void Latch(std::uint64_t now) {
    if (channel0.latched) return;
    channel0.latched = true;
    channel0.latchedValue = CountAt(channel0, now);
  }

  void WriteControl(std::uint8_t value, std::uint64_t now) {
    const std::uint8_t select = value >> 6;
    const auto access = static_cast<Access>((value >> 4) & 3);
    if (select != 0) return;  // channels 1 and 2 and the read-back command are not wired
    if (access == Access::Latch) {
      Latch(now);
      return;
    }
    // A control word stops the channel until its new count is written. The
    // requests it raised so far stay raised.
    requestsBefore = Raised(now);
    channel0.frozen = CountAt(channel0, now);
    channel0.counting = false;
    channel0.mode = DecodeMode(value);
    channel0.access = access;
    channel0.writeNext = Byte::Low;
    channel0.readNext = Byte::Low;
    channel0.latched = false;
  }

  void Load(std::uint16_t count, std::uint64_t now) {
    requestsBefore = Raised(now);
    channel0.count = count;
    channel0.loadTime = now;
    channel0.counting = true;
  }

  // True when the write completed a count and loaded it.
  bool WriteCount(std::uint8_t value, std::uint64_t now) {
    switch (channel0.access) {
      case Access::LowOnly: Load(value, now); return true;
      case Access::HighOnly: Load(static_cast<std::uint16_t>(value << 8), now); return true;
      case Access::LowHigh:
        if (channel0.writeNext == Byte::Low) {
          channel0.pendingLow = value;
          channel0.writeNext = Byte::High;
        } else {
          channel0.writeNext = Byte::Low;
          Load(static_cast<std::uint16_t>(value << 8 | channel0.pendingLow), now);
          return true;
        }
        return false;
      case Access::Latch: break;
    }
    return false;
  }

  std::uint8_t ReadCount(std::uint64_t now) {
    const std::uint16_t value = channel0.latched ? channel0.latchedValue : CountAt(channel0, now);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    switch (channel0.access) {
      case Access::LowOnly: channel0.latched = false; return low;
      case Access::HighOnly: channel0.latched = false; return high;
      case Access::LowHigh:
      case Access::Latch:
        if (channel0.readNext == Byte::Low) {
          channel0.readNext = Byte::High;
          return low;
        }
        channel0.readNext = Byte::Low;
        channel0.latched = false;
        return high;
    }
    return 0xFF;
  }

  void WritePicCommand(std::uint8_t value) {
    // OCW3 (bits 4-3 = 01) with RR set selects the register that 20h reads.
    // ICW1 and OCW2 (end of interrupt) have nothing to act on: the handler
    // is modelled as finished the moment it runs, so no bit stays in service.
    if ((value & 0x18) == 0x08 && (value & 0x02) != 0) readIsr = (value & 0x01) != 0;
  }

  std::uint8_t ReadPicCommand(std::uint64_t now) const {
    if (readIsr) return 0;
    return Irq0Pending(now) ? 0x01 : 0x00;
  }
};

Pc::Pc(InputClock& clock, Pacing pacing) : s_(std::make_unique<State>(clock, pacing)) {
  // The BIOS left channel 0 in mode 3 with count 65536, counting since the
  // clock's origin, and has serviced every tick so far.
  const std::uint64_t now = clock.Now();
  s_->channel0.loadTime = 0;
  s_->serviced = s_->Raised(now);
  s_->tickWord = static_cast<std::uint16_t>(s_->serviced);
}

Pc::~Pc() = default;

void Pc::Out(std::uint16_t port, std::uint8_t value) {
  const std::uint64_t now = s_->Now();
  s_->Service(now);
  switch (port) {
    case kPitChannel0:
      if (s_->WriteCount(value, now)) s_->PassLoadClock();
      break;
    case kPitControl: s_->WriteControl(value, now); break;
    case kPicCommand: s_->WritePicCommand(value); break;
    case kPicData: s_->imr = value; break;
    default: break;
  }
  s_->Service(now);
}

std::uint8_t Pc::In(std::uint16_t port) {
  const std::uint64_t now = s_->Now();
  s_->Service(now);
  switch (port) {
    case kPitChannel0: return s_->ReadCount(now);
    case kPicCommand: return s_->ReadPicCommand(now);
    case kPicData: return s_->imr;
    default: return 0xFF;  // nothing answers: the bus floats high
  }
}

void Pc::DisableInterrupts() {
  const std::uint64_t now = s_->Now();
  s_->Service(now);
  if (s_->interruptsEnabled) s_->disabledAt = now;
  s_->interruptsEnabled = false;
}

void Pc::EnableInterrupts() {
  s_->interruptsEnabled = true;
  s_->Service(s_->Now());
}

bool Pc::InterruptsEnabled() const { return s_->interruptsEnabled; }

std::uint16_t Pc::ReadWord(std::uint16_t segment, std::uint16_t offset) {
  s_->Service(s_->Now());
  const std::uint32_t linear = (std::uint32_t{segment} << 4) + offset;
  return linear == kTickWordAddress ? s_->tickWord : 0;
}

std::uint8_t Pc::Channel0Mode() const { return static_cast<std::uint8_t>(s_->channel0.mode); }

std::uint32_t Pc::Channel0Reload() const { return ReloadValue(s_->channel0.count); }

std::uint64_t InputClocksFromNs(std::uint64_t ns) {
  // The product needs up to 95 bits; the quotient fits 64 (ns < 2^64).
  return Divide(Multiply(ns, kPitMilliHz), kNsPerSecondTimesMilli).low;
}

namespace {

std::uint64_t InputClocksOf(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return InputClocksFromNs(static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
                           static_cast<std::uint64_t>(ts.tv_nsec));
}

}  // namespace

std::uint64_t MonotonicInputClock::Now() { return InputClocksOf(CLOCK_MONOTONIC); }

std::uint64_t ThreadCpuInputClock::Now() { return InputClocksOf(CLOCK_THREAD_CPUTIME_ID); }

namespace {

Pc* installed = nullptr;

// Never destroyed: exit procedures may still reach the machine while the
// process winds down.
Pc& DefaultMachine() {
  static Pc* const pc = new Pc(*new MonotonicInputClock, Pacing::Host);
  return *pc;
}

}  // namespace

Pc& Machine() { return installed != nullptr ? *installed : DefaultMachine(); }
void SetMachine(Pc* pc) { installed = pc; }

void PortOut(std::uint16_t port, std::uint8_t value) { Machine().Out(port, value); }
std::uint8_t PortIn(std::uint16_t port) { return Machine().In(port); }
void DisableInterrupts() { Machine().DisableInterrupts(); }
void EnableInterrupts() { Machine().EnableInterrupts(); }
std::uint16_t MemW(std::uint16_t segment, std::uint16_t offset) { return Machine().ReadWord(segment, offset); }

// On the PC this was a jump to the next instruction, to give the bus time
// between two writes to the same port; nothing needs the time here.
void IoDelay() {}

}  // namespace platform
