// Stretches of the run where a stop signal ends the program at once.
//
// A stop signal is acted on at the next console input or output (console.h).
// A timed loop makes neither for as long as it runs, and nothing but its
// draws, calls and stores may run inside it, so it cannot look for the
// signal itself. Instead the code around the loop marks the stretch, once
// the start time is read and before the stop time is: inside it the program
// holds no runtime state half changed (no text file mid-write, no
// allocation, no lock taken), so the stop signal's handler can run there the
// very stop that the next output would have run: the exit chain (the report
// file closed with every byte written to it, the timer restored), the screen
// flushed, the terminal restored, the signal's exit code. The handler does
// that once, as CheckBreak does; a second signal ends the program at once.
//
// That stop allocates and writes through the runtime's files, which a
// handler may do only where it cannot have interrupted them: the stretch
// holds the loop alone (the argument draws, the library or reference call,
// the stores), which allocates nothing, takes no lock and touches no text
// file or emulated machine, and the program runs one thread. The handler starts
// with a fresh x87 state, whatever the loop left on the stack, and never
// returns into the loop.
#pragma once

namespace platform {

// Puts the mark up. A stop signal that came before it was only recorded:
// the caller acts on it (CheckBreak, console.h) once the mark is up, so that
// no signal is left waiting for the end of the loop.
void EnterStoppableStretch();
// Takes the mark down: from here the signal waits for the next output again.
void LeaveStoppableStretch();

// For the stop signal's handler: the program is inside such a stretch.
// Async-signal-safe.
bool InStoppableStretch();

}  // namespace platform
