// Partial files: what one shard of a map run scored, every key's statistics
// in full, and their merge into the tallies that one whole run gives. A
// partial file is written under a temporary name in the same directory and
// renamed when complete, and ends with an "end" line, so a shard killed
// midway leaves nothing that a merge takes for whole.
#pragma once

#include <string>
#include <vector>

#include "accuracy/run_id.h"
#include "accuracy/score.h"

namespace accuracy {

// Empty on success, else the error.
std::string WritePartial(const std::string& path, const RunId& id, const Tallies& tallies);

// Reads and merges the partial files of one run: the same run, seed and
// draws, the same shard count, every shard once. Empty on success, else the
// error, naming the files.
std::string MergePartials(const std::vector<std::string>& paths, RunId& id, Tallies& tallies);

}  // namespace accuracy
