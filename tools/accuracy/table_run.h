// The table mode of kestral-accuracy: every row and region measured, the
// Markdown table to standard output, the CSV, the pictures and the bound.
#pragma once

#include "accuracy/cli.h"

namespace accuracy {

// Returns the exit status.
int RunTable(const CommandLine& line);

}  // namespace accuracy
