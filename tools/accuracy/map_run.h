// The map modes of kestral-accuracy: --domain, --exhaustive=float and
// --merge, from parsed options to files and exit status.
#pragma once

#include <string>
#include <vector>

#include "accuracy/progress.h"
#include "accuracy/run_id.h"

namespace accuracy {

struct MapOptions {
  RunId id;
  bool merge = false;
  std::vector<std::string> merge_files;
  bool sharded = false;  // --shard given: write a partial file
  int threads = 0;
  std::string csv;
  std::string svg_dir;
  std::string self_check;  // --self-check=CSV: count the arguments over its figures
  bool refine = true;      // the climbs after the draws (the map; not the self-check)
};

// Runs the map (or merges partial files) and writes the CSV (or the partial
// file) to opt.csv, the pictures to opt.svg_dir and the page's sections to
// standard output; the output paths are checked before the work. Returns
// the exit status.
int RunMap(const MapOptions& opt, ProgressStyle progress);

}  // namespace accuracy
