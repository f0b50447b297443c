// Pictures of the map: per library function (and output), the largest
// double-ulp error against the binade, on a logarithmic axis, for both
// signs and both paths, with the binades where the function is accurate
// marked below the plot.
#pragma once

#include <string>
#include <vector>

#include "accuracy/outputs.h"
#include "accuracy/run_id.h"
#include "accuracy/score.h"

namespace accuracy {

// "08-SIN.svg", "10-SINCOS-sin.svg".
std::string DomainPictureName(const Row& row, int output);

std::string RenderDomainSvg(const Tallies& tallies, const RowTally& t, int output);

// Every picture and an index (README.md), for WriteOutputFiles.
std::vector<OutputFile> DomainPictureFiles(const RunId& id, const Tallies& tallies);

}  // namespace accuracy
