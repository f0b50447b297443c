// The two-argument maps' mode of kestral-accuracy (--two-argument): from the
// parsed command line to the CSV, the pictures, the page's section on
// standard output and the exit status.
#pragma once

#include "accuracy/cli.h"

namespace accuracy {

int RunTwoArgMaps(const CommandLine& line);

}  // namespace accuracy
