// The interval timer: time stamps in PIT input clocks from channel 0 and the
// BIOS tick word, and intervals in milliseconds.
//
// A timer value's high word is the BIOS tick word (plus one when a wrap's
// interrupt is still pending), its low word the complemented latched count of
// channel 0 running in mode 2 with count 65536: one unit is one input clock.
#pragma once

#include <cstdint>

#include "platform/real48.h"

namespace timer {

using TimerValue = std::uint32_t;

// Least difference of two back-to-back ReadTimer calls, in input clocks;
// at most 32767.
extern std::int32_t TimerOverhead;

void TimerStartup();  // chains TimerExit, programs channel 0 (mode 2), calibrates
TimerValue ReadTimer();
// The two reads around a timed loop: ReadTimer, with the loop marked between
// them as a stretch that a stop signal ends at once (platform/stoppable.h).
// The mark goes up after the first read and down before the second: a store
// and a look for a pending stop, a few nanoseconds against the timer's unit
// of 838 ns. For the loop's code they are calls like ReadTimer, which leave
// it as it is.
TimerValue ReadTimerAtLoopStart();
TimerValue ReadTimerAtLoopEnd();
platform::Real48 ElapsedMs(TimerValue start, TimerValue stop);

// Internal steps, visible for tests.
void StartTimer();
void RestoreTimer();
void CalibrateTimer();
platform::Real48 UnsignedToReal(std::uint32_t d);
void TimerExit();

}  // namespace timer
