// Running probe code that may trap: in-process behind a signal guard, or in
// a forked child under the runtime's own SIGFPE handling.
#pragma once

#include <string>

namespace probe {

// Runs fn(context) with SIGFPE, SIGILL, SIGSEGV, SIGBUS and SIGTRAP caught.
// Returns 0, or the signal that ended it; the coprocessor is then
// initialised again and the handlers in force before are put back.
int RunGuarded(void (*fn)(void*), void* context);

// Forks a child with standard input and output on /dev/null and standard
// error on a pipe; the child starts the runtime (platform::InitRuntime) and
// runs `child`, which reports with ChildReport when it comes back. The
// outcome: "runtime error NNN" (the runtime's report on standard error and
// its exit status), the child's own report, "killed by signal N", or
// "no end within N s".
std::string RunInRuntimeChild(void (*child)());

// The child's report of an outcome that did not end it; it exits with 0.
[[noreturn]] void ChildReport(const std::string& text);

}  // namespace probe
