// Program end, the exit-procedure chain and runtime errors: the bottom of
// the runtime, which every other part of it may call.
//
// The chain is one pointer. Every way out (normal end, Halt, a runtime error,
// Ctrl-C) walks it: the runtime empties the pointer, calls the handler it held,
// and repeats until the pointer stays empty. A handler that wants the chain to
// go on puts back the head it saved when it installed itself.
#pragma once

#include "platform/runerror.h"

namespace platform {

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;  // head of the exit-procedure chain; nullptr when empty

// The last steps of every way out, after the chain: the runtime's start-up
// (runtime.h) installs the standard output's flush and the terminal's
// restore here, so that this bottom part calls up into neither. `flushOutput`
// returns the runtime error of screen text that never reached the OS, 0 if
// none; `restoreTerminal` must be async-signal-safe. An empty step is skipped.
struct ExitSteps {
  int (*flushOutput)() = nullptr;
  void (*restoreTerminal)() = nullptr;
};
void SetExitSteps(ExitSteps steps);

// Ends the program with `code`: walks the exit chain, flushes the standard
// output, restores the terminal and exits. Never returns. A Halt or runtime
// error raised by a handler of the chain replaces the exit code (and the
// pending error report) and the walk goes on with the rest of the chain.
[[noreturn]] void Halt(int code);

// Ends the program as Halt does, then by the stop signal `signo` raised
// again with its default action (signal_end.h), so that the shell sees the
// signal: the report file closed, the screen flushed and the terminal
// restored first. A Halt or runtime error raised by a handler of the chain
// replaces the signal with its exit code, as it replaces Halt's.
[[noreturn]] void HaltBySignal(int signo);

// Writes "Runtime error NNN at SSSS:OOOO." to standard error and ends the
// program through Halt's path with `code` as exit code.
[[noreturn]] void RunError(int code);
// The same for a fault at a known code address (the SIGFPE handler's path).
[[noreturn]] void RunErrorAt(int code, const void* address);

}  // namespace platform
