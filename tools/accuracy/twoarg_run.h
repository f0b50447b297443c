// The two-argument maps' mode of kestral-accuracy: from parsed options to
// the CSV, the pictures, the page's section on standard output and the
// exit status.
#pragma once

#include "accuracy/measure.h"
#include "accuracy/twoarg_map.h"

namespace accuracy {

int RunTwoArgMaps(const TwoArgOptions& opt, const char* csv, const char* svg_dir, Progress& progress);

}  // namespace accuracy
