// kestral-probe as a whole: its command line, the run, the recording
// written or compared with, the reports and the exit status (0 all lines
// agree, 1 a line differs, 2 usage, 3 a recording unreadable or malformed,
// 4 an output not written). main only calls it.
#pragma once

namespace probe {

int ProgramMain(int argc, char* argv[]);

}  // namespace probe
