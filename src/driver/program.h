// The whole program: command line, start-up in its fixed order, the run.
#pragma once

namespace driver {

// Parses the command line and, for a run, starts the runtime, the library
// (which may refuse the coprocessor), the interval timer, then the benchmark
// run; ends the program through the runtime (it returns only the exit code of
// --help, --version or a usage error).
int ProgramMain(int argc, const char* const argv[]);

}  // namespace driver
