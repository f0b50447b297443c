// The points mode of kestral-accuracy: the specified points of the rows
// chosen (--only), on both paths, as a table on standard output.
#pragma once

#include "accuracy/cli.h"

namespace accuracy {

// Returns the exit status.
int RunPoints(const CommandLine& line);

}  // namespace accuracy
