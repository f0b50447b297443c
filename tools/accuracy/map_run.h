// The map modes of kestral-accuracy: --domain, --exhaustive=float, --merge
// and --points, from parsed options to files and exit status.
#pragma once

#include <string>
#include <vector>

#include "accuracy/measure.h"
#include "accuracy/run_id.h"

namespace accuracy {

inline constexpr int kMapUsage = 2;    // bad --shard, --merge refused, ...
inline constexpr int kMapFailure = 1;  // a file could not be written

struct MapOptions {
  RunId id;
  bool merge = false;
  std::vector<std::string> merge_files;
  bool sharded = false;  // --shard given: write a partial file
  int threads = 0;
  const char* csv = nullptr;
  const char* svg_dir = nullptr;
};

// Runs the map (or merges partial files) and writes the CSV (or the partial
// file) to opt.csv, the pictures to opt.svg_dir and the page's sections to
// standard output. Returns the exit status.
int RunMap(const MapOptions& opt, Progress& progress);

// Writes `text` to `path` under a temporary name, renamed when complete.
std::string WriteFileAtomically(const std::string& path, const std::string& text);

}  // namespace accuracy
