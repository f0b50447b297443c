// A repeated run that a stop signal ends keeps what it measured: the result
// file is written from the passes completed so far, marked as interrupted.
// (The report file keeps what was written to it, as always: nothing of a
// repeated run, whose rows come after its last pass.)
#pragma once

#include <functional>

namespace driver {

// Chains an exit procedure that, when the program ends by a stop signal
// after one pass or more of a repeated run and before Disarm, calls `keep`
// with the number of passes completed. `keep` runs on the program's way
// out, with the report file already closed.
void KeepPassesOnStop(std::function<void(int passes)> keep);

// The result file is written: a stop from here on keeps nothing more.
void DisarmKeepPasses();

}  // namespace driver
