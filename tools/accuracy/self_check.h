// The self-check: a run of the map with its own seed (and, as documented,
// ten times the draws) that counts the arguments whose errors exceed the
// published map's figures beyond the allowance its CSV states.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "accuracy/run_id.h"
#include "accuracy/score.h"

namespace accuracy {

// The limits of the library series of `rows` from a published map CSV: per
// key, an argument may reach the key's allowance_ulp (max_ulp where the CSV
// has none) in double ulps and its allowance_ulp_ext (or max_ulp_ext) in
// extended ulps; a series
// published as "both" holds for either path. Keys the CSV lacks are not
// checked. Returns an error message, empty on success.
std::string ReadLimits(const std::string& csv_path, const std::vector<const Row*>& rows, LimitTable& limits);

// The report of a self-check run: the total, and a line per series and key
// with arguments over. Returns the arguments over.
long WriteSelfCheck(std::FILE* out, const RunId& id, const std::string& csv_path, const Tallies& tallies,
                    const LimitTable& limits);

}  // namespace accuracy
