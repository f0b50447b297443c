/*
 * Takes the two-argument maps from parsed options to an exit status. Row names and output places
 * are checked before the scoring, so a bad one ends the run early. The CSV and the pictures are
 * written before the section goes to standard output, and a failure on the way returns at once,
 * leaving the later outputs unwritten.
 */
#include "accuracy/twoarg_run.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "accuracy/outputs.h"
#include "accuracy/progress_display.h"
#include "accuracy/status.h"
#include "accuracy/twoarg_map.h"
#include "accuracy/twoarg_svg.h"
#include "accuracy/usage.h"

namespace accuracy {

int RunTwoArgMaps(const CommandLine& line) {
  TwoArgOptions opt;
  opt.seed = line.table.seed;
  opt.draws = line.map.id.draws;
  // Zero or less picks one thread below the hardware's count; hardware_concurrency may return 0,
  // which gives max(1, -1) = 1.
  opt.threads = line.table.threads > 0 ? line.table.threads
                                       : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  opt.only = line.table.only;
  std::vector<std::string> unknown;
  TwoArgUnknown(opt.only, unknown);
  if (!unknown.empty())
    return UsageError("--only: no two-argument map named " + unknown.front() +
                      " (the maps: ArcTangent, FMOD, HYPOT, LDEXP, POLY)");
  if (!line.csv.empty() && !CheckOutput(line.csv)) return kStatusOutput;
  if (!line.svg_dir.empty() && !PrepareOutputDirectory(line.svg_dir)) return kStatusOutput;
  const std::vector<TwoArgSeries> series = WithProgress(
      line.progress, [&](Progress& progress) { return ScoreTwoArgs(opt, progress); });
  if (!line.csv.empty() && !WriteOutput(line.csv, TextOf([&](std::FILE* f) { WriteTwoArgCsv(f, series); })))
    return kStatusOutput;
  if (!line.svg_dir.empty() && !WriteOutputFiles(line.svg_dir, TwoArgPictureFiles(opt, series))) return kStatusOutput;
  WriteTwoArgSections(stdout, opt, series);
  return FlushStandardOutput() ? kStatusOk : kStatusOutput;
}

}  // namespace accuracy
