// Pictures of the two-argument maps: per function and path, its keys as a
// grid of cells (the major part down, the minor part across), each coloured
// by its largest figure on a logarithmic scale, non-finite results black.
#pragma once

#include <string>
#include <vector>

#include "accuracy/outputs.h"
#include "accuracy/twoarg_map.h"

namespace accuracy {

// "12-ArcTangent-80387.svg", "19-HYPOT-both.svg".
std::string TwoArgPictureName(const TwoArgSeries& s);

std::string RenderTwoArgSvg(const TwoArgSeries& s);

// Every library series' picture and an index (README.md), for
// WriteOutputFiles.
std::vector<OutputFile> TwoArgPictureFiles(const TwoArgOptions& opt, const std::vector<TwoArgSeries>& series);

}  // namespace accuracy
