// Program end, the exit-procedure chain and runtime errors.
//
// The chain is one pointer. Every way out (normal end, Halt, a runtime error,
// Ctrl-C) walks it: the runtime empties the pointer, calls the handler it held,
// and repeats until the pointer stays empty. A handler that wants the chain to
// go on puts back the head it saved when it installed itself.
#pragma once

namespace platform {

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;  // head of the exit-procedure chain; nullptr when empty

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

// Runtime start-up: standard input and output files (the screen's text read
// as lines when standard output is not a terminal, or is one smaller than
// 80 columns by 24 rows), terminal state, signal
// handling (Ctrl-C, Ctrl-Z, SIGTERM, SIGHUP, SIGPIPE, SIGFPE). Called once by main.
void InitRuntime();

}  // namespace platform
