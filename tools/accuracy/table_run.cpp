/*
 * Takes a parsed command line through one table run and returns its exit status. Row names and
 * output paths are tested before the long measurement, and a single set of results then feeds the
 * Markdown, the CSV, the pictures and the bound check. The first step that fails ends the run with
 * its own status.
 */
#include "accuracy/table_run.h"

#include <cstdio>

#include "accuracy/outputs.h"
#include "accuracy/progress_display.h"
#include "accuracy/report.h"
#include "accuracy/rows.h"
#include "accuracy/status.h"
#include "accuracy/svg.h"
#include "accuracy/usage.h"

namespace accuracy {

int RunTable(const CommandLine& line) {
  std::vector<std::string> unknown;
  SelectRows(line.table.only, unknown);
  if (!unknown.empty()) {
    std::vector<const Row*> all;
    for (const Row& r : Rows()) all.push_back(&r);
    return UsageError("--only: no row named " + unknown.front() + " (the rows: " + RowNames(all) + ")");
  }
  if (!line.csv.empty() && !CheckOutput(line.csv)) return kStatusOutput;
  if (!line.svg_dir.empty() && !PrepareOutputDirectory(line.svg_dir)) return kStatusOutput;

  const std::vector<Result> results = WithProgress(line.progress, [&](Progress& p) { return Measure(line.table, p); });

  WriteMarkdown(stdout, line.table, results);
  if (!FlushStandardOutput()) return kStatusOutput;
  if (!line.csv.empty() && !WriteOutput(line.csv, CsvText(results))) return kStatusOutput;
  if (!line.svg_dir.empty() && !WriteOutputFiles(line.svg_dir, PictureFiles(line.table, results))) return kStatusOutput;

  // A negative max_ulp turns the check off. It comes last, so the requested outputs are already
  // written when a bound fails the run.
  if (line.max_ulp >= 0) {
    const std::vector<std::string> over = BoundViolations(results, line.max_ulp);
    for (const std::string& l : over) std::fprintf(stderr, "bound exceeded: %s\n", l.c_str());
    if (!over.empty()) return kStatusFailed;
  }
  return kStatusOk;
}

}  // namespace accuracy
