// Runtime start-up: the top of the runtime, which sets up its other parts.
// The way out (Halt, RunError and the exit chain) is halt.h.
#pragma once

#include "platform/halt.h"

namespace platform {

// Standard input and output files (the screen's text read as lines when
// standard output is not a terminal, or is one smaller than 80 columns by
// 24 rows), terminal state, signal handling (Ctrl-C, Ctrl-Z, SIGTERM,
// SIGHUP, SIGPIPE, SIGFPE), and the exit chain's last steps (SetExitSteps:
// the standard output flushed, the terminal restored). Called once by main.
void InitRuntime();

}  // namespace platform
