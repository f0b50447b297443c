// Ending a program by the signal that stopped it.
//
// A shell that waits for a foreground job and sees it exit, rather than die
// of the SIGINT the terminal sent to the whole job, takes it that the job
// handled the key itself, and goes on with its script. So a program that
// catches a stop signal to clean up (a file finished, the terminal given
// back) ends afterwards as the signal would have ended it: the default
// action put back and the signal raised again. The shell then sees the
// signal (a status of 128 + its number) and stops its loop.
//
// A stop signal that the program was started with ignored (nohup, a script's
// background job) is left ignored: whoever started it did not want it
// stopped that way.
#pragma once

#include <csignal>
#include <initializer_list>

namespace platform {

// Ends the process by `signo`'s default action: the disposition set back to
// SIG_DFL, the signal unblocked, and raised again. A signal whose default
// action does not end a process (SIGCHLD, SIGCONT, SIGWINCH, ...) ends it
// with the exit status 128 + `signo` instead. Async-signal-safe; runs no
// exit handler and flushes no stdio buffer: the caller has finished its
// clean-up.
[[noreturn]] void EndBySignal(int signo);

// Whether `signo` is ignored now. Before the program installs its own
// handler this is the disposition it was started with.
bool SignalIgnored(int signo);

// Installs `handler` for each of `signals` that is not ignored, with all of
// `signals` blocked while it runs and `flags` (SA_RESTART or 0) for the
// calls it interrupts. Returns how many it installed.
int CatchUnlessIgnored(std::initializer_list<int> signals, void (*handler)(int), int flags = 0);

}  // namespace platform
