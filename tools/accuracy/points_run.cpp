/*
 * Prints the table of specified points for the rows chosen on the command line. An unknown row
 * name ends the run before anything is evaluated; otherwise every point is computed first and
 * those of other rows are dropped, so a selection shortens the table, not the work.
 */
#include "accuracy/points_run.h"

#include <algorithm>
#include <cstdio>

#include "accuracy/measure.h"
#include "accuracy/outputs.h"
#include "accuracy/points.h"
#include "accuracy/status.h"
#include "accuracy/usage.h"

namespace accuracy {

int RunPoints(const CommandLine& line) {
  std::vector<std::string> unknown;
  const std::vector<const Row*> rows = SelectRows(line.table.only, unknown);
  if (!unknown.empty()) {
    std::vector<const Row*> all;
    for (const Row& r : Rows()) all.push_back(&r);
    return UsageError("--only: no row named " + unknown.front() + " (the rows: " + RowNames(all) + ")");
  }
  // A point is its row's: the call names the row's library function.
  std::vector<PointResult> points = EvaluatePoints();
  // ARCSIN(-1) yields ARCSIN, which must equal a row's name exactly; a call without a parenthesis
  // is compared whole.
  std::erase_if(points, [&](const PointResult& p) {
    const std::string function = p.call.substr(0, p.call.find('('));
    return std::none_of(rows.begin(), rows.end(), [&](const Row* r) { return function == r->name; });
  });
  WritePoints(stdout, points);
  return FlushStandardOutput() ? kStatusOk : kStatusOutput;
}

}  // namespace accuracy
