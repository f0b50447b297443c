// Waiting for a descriptor without missing a stop signal.
//
// The handler of a stop signal (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP) only
// records it; the program acts on it at its next console input or output. A
// read or write that sleeps would hide a signal that came after that look and
// before the call began to sleep. So the runtime never sleeps in a read or a
// write: it waits in poll, on the descriptor and on the read end of a pipe
// that the handler writes one byte into (the self-pipe), and reads or writes
// only once the descriptor is ready. A stop signal at any moment before the
// wait, or during it, ends the wait. Once poll has found room in a pipe or a
// FIFO, a write of the runtime's size (a buffer, a cursor move) goes in
// whole without sleeping. A terminal may take only part of it and keep the
// rest waiting: a stop signal during that wait cuts it short, but one in the
// instant between the poll and the write is acted on only once the terminal
// has taken the rest (or at a second signal).
#pragma once

#include <poll.h>

namespace platform {

// Makes the pipe afresh: both ends non-blocking, closed on exec and off the
// standard handles. Call it before the handlers that write into it are
// installed, or with their signals blocked. Without a pipe (no descriptor
// left) a wait sees its descriptor only.
void OpenStopPipe();

// For the stop signal's handler: one byte into the pipe. Async-signal-safe;
// errno is kept.
void NotifyStopPipe();

// Empties the pipe, so that a stop already acted on ends no more waits.
void DrainStopPipe();

enum class WaitEnd {
  Ready,        // the descriptor is ready, or reports an error or a hang-up, which the call then reports
  Stop,         // a stop signal has come, and the descriptor is not ready
  Interrupted,  // another signal ended the wait (Ctrl-Z and fg among them): look again
};

// Waits, without a time limit, for `fd` to be ready for `events` (POLLIN or
// POLLOUT) or for a byte in the stop pipe. A descriptor that is ready wins:
// the call that follows does not sleep, and the stop is acted on at the next
// look. The poll goes through the OS-call table.
WaitEnd WaitReady(int fd, short events);

}  // namespace platform
