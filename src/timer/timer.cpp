#include "timer/timer.h"

#include "platform/console.h"
#include "platform/halt.h"
#include "platform/pc.h"
#include "platform/stoppable.h"

namespace timer {

namespace {

using platform::Real48;

// Ports of the PIT and of the master interrupt controller.
constexpr std::uint16_t kPicCommand = 0x20;  // OCW3 out; IRR (after 0Ah) in
constexpr std::uint16_t kPicMask = 0x21;     // interrupt mask register
constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint16_t kPitControl = 0x43;

// Control bytes of port 43h: channel 0, low byte then high byte, binary.
constexpr std::uint8_t kRateGeneratorMode = 0x34;  // mode 2
constexpr std::uint8_t kSquareWaveMode = 0x36;     // mode 3, the BIOS setting
constexpr std::uint8_t kLatchChannel0 = 0x00;
constexpr std::uint8_t kReadIrr = 0x0A;  // OCW3: next read of port 20h is the IRR

// The BIOS tick word at 0040:006C.
constexpr std::uint16_t kBiosSegment = 0x40;
constexpr std::uint16_t kTickWordOffset = 0x6C;

// Input clock frequency in Hz as the 6-byte real nearest 1193181.667:
// 2^20 * (1 + 11A6ED5604h / 2^39) = 1193181.66699981689453125.
constexpr Real48 kInputClockHz{{0x95, 0x04, 0x56, 0xED, 0xA6, 0x11}};
// 2^32 = 2^31 * 1.0, exact.
constexpr Real48 kTwoTo32{{0xA1, 0x00, 0x00, 0x00, 0x00, 0x00}};

platform::ExitProcedure SavedExitProc = nullptr;

// Loads channel 0 with `mode` and the count 0, which the PIT reads as 65536.
void ProgramChannel0(std::uint8_t mode) {
  platform::PortOut(kPitControl, mode);
  platform::IoDelay();
  platform::PortOut(kPitChannel0, 0x00);
  platform::IoDelay();
  platform::PortOut(kPitChannel0, 0x00);
}

}  // namespace

std::int32_t TimerOverhead = 32767;

void StartTimer() { ProgramChannel0(kRateGeneratorMode); }

void RestoreTimer() { ProgramChannel0(kSquareWaveMode); }

// One snapshot of (tick word, complemented count). The latch, the IRR and the
// tick word are taken with interrupts off, and all lines masked while the tick
// word is read, so IRQ 0 cannot be serviced in between. A wrap whose interrupt
// is still pending shows as IRR bit 0 with a small complemented count: the tick
// word does not count that tick yet, so it is added here. A large count with
// IRR bit 0 set means the wrap came after the latch, and the word is right.
TimerValue ReadTimer() {
  platform::DisableInterrupts();
  platform::PortOut(kPicCommand, kReadIrr);
  platform::PortOut(kPitControl, kLatchChannel0);
  const std::uint8_t irr = platform::PortIn(kPicCommand);
  const std::uint8_t countLow = platform::PortIn(kPitChannel0);
  const std::uint8_t countHigh = platform::PortIn(kPitChannel0);
  const auto low = static_cast<std::uint16_t>(~(countHigh << 8 | countLow));
  const std::uint8_t mask = platform::PortIn(kPicMask);
  platform::PortOut(kPicMask, 0xFF);
  auto high = platform::MemW(kBiosSegment, kTickWordOffset);
  platform::PortOut(kPicMask, mask);
  platform::EnableInterrupts();
  if ((irr & 0x01) != 0 && low <= 0x00FF) high = static_cast<std::uint16_t>(high + 1);
  return static_cast<TimerValue>(high) << 16 | low;
}

// The mark stays off the reads themselves: a stop run from the handler
// restores the timer through the machine, which must not be caught in a
// read's stretch with its interrupts off (there its time stands still).
TimerValue ReadTimerAtLoopStart() {
  const TimerValue start = ReadTimer();
  platform::EnterStoppableStretch();
  // A stop signal before the mark was only recorded; one after it is the
  // handler's. Acted on here, none is left waiting for the end of the loop.
  platform::CheckBreak();
  return start;
}

TimerValue ReadTimerAtLoopEnd() {
  platform::LeaveStoppableStretch();
  return ReadTimer();
}

void CalibrateTimer() {
  TimerOverhead = 32767;
  for (int pair = 0; pair < 1000; ++pair) {
    const TimerValue a = ReadTimer();
    const TimerValue b = ReadTimer();
    const auto d = static_cast<std::int32_t>(b - a);
    if (d < TimerOverhead) TimerOverhead = d;
  }
}

Real48 UnsignedToReal(std::uint32_t d) {
  const auto asSigned = static_cast<std::int32_t>(d);
  Real48 r = platform::Real48FromInt(asSigned);
  if (asSigned < 0) r = platform::Real48Add(r, kTwoTo32);
  return r;
}

// ms = (clocks - overhead) * 1000 / f, rounded to the 6-byte format after each
// step. Stop - Start is the interval in clocks modulo 2^32; the overhead is
// taken off in 64 bits, so an interval shorter than the overhead gives the
// small negative time it is, while one of 2^31 clocks or more stays positive.
Real48 ElapsedMs(TimerValue start, TimerValue stop) {
  const std::uint32_t interval = stop - start;
  const std::int64_t d = static_cast<std::int64_t>(interval) - TimerOverhead;
  const Real48 clocks = d < 0 ? platform::Real48FromInt(static_cast<std::int32_t>(d))
                              : UnsignedToReal(static_cast<std::uint32_t>(d));
  const Real48 ms = platform::Real48Mul(clocks, platform::Real48FromInt(1000));
  return platform::Real48Div(ms, kInputClockHz);
}

void TimerExit() {
  platform::ExitProc = SavedExitProc;
  RestoreTimer();
}

void TimerStartup() {
  SavedExitProc = platform::ExitProc;
  platform::ExitProc = &TimerExit;
  StartTimer();
  CalibrateTimer();
}

}  // namespace timer
