// The accuracy pictures: one self-contained SVG per library function, path
// and region, the largest error per column of arguments on a logarithmic
// axis, with the row's reference or runtime function beside it.
#pragma once

#include <string>
#include <vector>

#include "accuracy/measure.h"
#include "accuracy/outputs.h"

namespace accuracy {

// A library result and the row's other implementation on the same region
// and output (null if there is none).
struct Picture {
  const Result* library = nullptr;
  const Result* other = nullptr;
  // The largest finite error of the pictures of this function and region
  // on either path, so that the two paths are drawn to one scale.
  double top = 0;
};

// The pictures of a run made with Options::columns, in the results' order.
std::vector<Picture> Pictures(const std::vector<Result>& results);

// "08-SIN-80387-row.svg".
std::string FileName(const Picture& p);

// Errors at or below the floor, exact results included, are drawn on it.
inline constexpr double kFloorUlps = 0x1p-10;

std::string RenderSvg(const Picture& p, const Options& opt);

// The Markdown index of the pictures, linked by file name.
std::string RenderIndex(const std::vector<Picture>& pictures, const Options& opt);

// Every picture and the index (README.md), for WriteOutputFiles.
std::vector<OutputFile> PictureFiles(const Options& opt, const std::vector<Result>& results);

}  // namespace accuracy
