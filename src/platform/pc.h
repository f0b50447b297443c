// The emulated PC: channel 0 of the 8253/8254 interval timer (ports 40h,
// 43h), the master 8259 interrupt controller (ports 20h, 21h), the BIOS tick
// word at 0040:006C and the processor's interrupt flag.
//
// Time is a count of PIT input clocks (1193181.667 Hz) from an injected clock.
// The channel's count is derived from the clocks elapsed since it was loaded;
// every 65536 clocks of a count of 0 (or every N of a count N) it raises
// IRQ 0. The timer interrupt is serviced (the tick word advanced, IRR bit 0
// cleared) only while interrupts are enabled and IRQ 0 is unmasked, so a read
// with interrupts disabled can see IRR bit 0 set and a tick word that does not
// yet count the new tick.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

inline constexpr double kPitHz = 1193181.667;

// Source of time in PIT input clocks.
class InputClock {
 public:
  virtual ~InputClock() = default;
  virtual std::uint64_t Now() = 0;
};

// Input clocks in `ns` nanoseconds, rounded down: ns * 1193181667 / 10^12,
// exact in integers.
std::uint64_t InputClocksFromNs(std::uint64_t ns);

// The OS monotonic clock, converted to input clocks.
class MonotonicInputClock final : public InputClock {
 public:
  std::uint64_t Now() override;
};

// The CPU time of the calling thread, converted to input clocks: while the
// program is not running (preempted, asleep, waiting for input) no time
// passes, as on a machine that runs nothing else.
class ThreadCpuInputClock final : public InputClock {
 public:
  std::uint64_t Now() override;
};

// A clock that a test steps by hand.
class FakeClock final : public InputClock {
 public:
  explicit FakeClock(std::uint64_t start = 0) : now_(start) {}
  std::uint64_t Now() override { return now_; }
  void Advance(std::uint64_t clocks) { now_ += clocks; }
  void Set(std::uint64_t clocks) { now_ = clocks; }

 private:
  std::uint64_t now_;
};

// Whose clock the machine runs on. A test's clock models the hardware and is
// followed exactly. A host's clock runs far faster than the PC's bus, and on
// through the OS's preemptions; on it the machine keeps two timings of the PC
// that the host lacks:
//  - The PC ran the timer's CLI window (a dozen port accesses and a memory
//    read) in a few microseconds. On the host the OS can preempt the program
//    inside it, and that time would pass with IRQ 0 held off: a tick raised
//    more than 255 clocks before the latch escapes the timer's pending-tick
//    correction and the read comes out one BIOS tick (65536 clocks) low. So
//    time stops `kHostInterruptsOffClocks` (54 us) after the CLI and catches
//    up at the STI: a preempted read is a snapshot taken inside its window.
//  - After a count is loaded, the channel shows N (0 for 65536) for one clock
//    and then N - 1 with no interrupt between: the joined timer value steps
//    back by 65535 over that clock. A PC's port accesses took about a
//    microsecond each, so no read ever fell into it; the host's take
//    nanoseconds. So the access that loads a count returns only once the
//    clock has passed the load clock.
enum class Pacing : unsigned char { Model, Host };

inline constexpr std::uint64_t kHostInterruptsOffClocks = 64;

class Pc {
 public:
  explicit Pc(InputClock& clock, Pacing pacing = Pacing::Model);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  void Out(std::uint16_t port, std::uint8_t value);
  std::uint8_t In(std::uint16_t port);
  void DisableInterrupts();  // CLI
  void EnableInterrupts();   // STI
  bool InterruptsEnabled() const;
  // 16-bit memory read; only the BIOS tick word 0040:006C exists.
  std::uint16_t ReadWord(std::uint16_t segment, std::uint16_t offset);

  // State visible for tests.
  std::uint8_t Channel0Mode() const;     // 0..5
  std::uint32_t Channel0Reload() const;  // 1..65536

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The machine the program runs on. A default one, on the monotonic clock, is
// created on first use; a test installs its own (nullptr puts the default back).
Pc& Machine();
void SetMachine(Pc* pc);

// The program's view of the machine.
void PortOut(std::uint16_t port, std::uint8_t value);
std::uint8_t PortIn(std::uint16_t port);
void DisableInterrupts();
void EnableInterrupts();
std::uint16_t MemW(std::uint16_t segment, std::uint16_t offset);
void IoDelay();  // the short delay between port writes

}  // namespace platform
