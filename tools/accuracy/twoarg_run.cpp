#include "accuracy/twoarg_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "accuracy/map_run.h"
#include "accuracy/twoarg_svg.h"

namespace accuracy {

int RunTwoArgMaps(const TwoArgOptions& opt, const char* csv, const char* svg_dir, Progress& progress) {
  std::vector<std::string> unknown;
  std::vector<TwoArgSeries> series = ScoreTwoArgs(opt, unknown, progress);
  for (const std::string& n : unknown)
    std::fprintf(stderr, "kestral-accuracy: no two-argument map named %s\n", n.c_str());
  if (!unknown.empty()) return kMapUsage;
  if (csv) {
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* mem = open_memstream(&buf, &size);
    WriteTwoArgCsv(mem, series);
    std::fclose(mem);
    const std::string text(buf, size);
    std::free(buf);
    const std::string e = WriteFileAtomically(csv, text);
    if (!e.empty()) return std::fprintf(stderr, "kestral-accuracy: %s\n", e.c_str()), kMapFailure;
  }
  if (svg_dir) {
    const std::string e = WriteTwoArgPictures(svg_dir, opt, series);
    if (!e.empty()) return std::fprintf(stderr, "kestral-accuracy: %s\n", e.c_str()), kMapFailure;
  }
  WriteTwoArgSections(stdout, opt, series);
  return std::fflush(stdout) == 0 ? 0 : kMapFailure;
}

}  // namespace accuracy
