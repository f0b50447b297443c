/*
 * Carries a map run from parsed options to an exit status. Row names, output paths and limits are
 * checked first, then one set of tallies is filled, either by merging partial files or by scoring
 * jobs. Those tallies end in one of three ways, tried in this order: a self-check report, a
 * partial file, or the CSV, pictures and page.
 */
#include "accuracy/map_run.h"

#include <cstdio>
#include <thread>

#include "accuracy/domain.h"
#include "accuracy/domain_svg.h"
#include "accuracy/map_report.h"
#include "accuracy/more_draws.h"
#include "accuracy/outputs.h"
#include "accuracy/progress_display.h"
#include "accuracy/refine.h"
#include "accuracy/self_check.h"
#include "accuracy/shards.h"
#include "accuracy/status.h"
#include "accuracy/usage.h"

namespace accuracy {

namespace {

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "kestral-accuracy: %s\n", message.c_str());
  return code;
}

}  // namespace

int RunMap(const MapOptions& opt, ProgressStyle style) {
  RunId id = opt.id;
  // Stays empty in a merge, which scores nothing.
  std::vector<const Row*> rows;
  if (!opt.merge) {
    std::vector<std::string> unknown;
    rows = OneArgumentRows(id.only, unknown);
    if (!unknown.empty()) {
      // An empty filter selects every one-argument row, so the message can list the valid names;
      // none only fills the second parameter.
      std::vector<std::string> none;
      return UsageError("--only: no one-argument row named " + unknown.front() +
                        " (the rows: " + RowNames(OneArgumentRows({}, none)) + ")");
    }
  }
  if (!opt.csv.empty() && !CheckOutput(opt.csv)) return kStatusOutput;
  if (!opt.svg_dir.empty() && !PrepareOutputDirectory(opt.svg_dir)) return kStatusOutput;

  LimitTable limits;
  if (!opt.self_check.empty()) {
    std::string e = ReadLimits(opt.self_check, rows, limits);
    if (!e.empty()) return Fail(e, kStatusInput);
  }
  Tallies tallies;
  if (opt.merge) {
    std::string e = MergePartials(opt.merge_files, id, tallies);
    if (!e.empty()) return Fail(e, kStatusInput);
  } else {
    WithProgress(style, [&](Progress& progress) {
      // Filled in while the jobs are made, so progress.total can be set only afterwards.
      long total = 0;
      auto jobs = id.mode == "domain" ? DomainJobs(rows, id, total) : FloatJobs(rows, id, total);
      progress.total = total;
      ScoreOptions so;
      // With 8 hardware threads this gives 7 workers; an unknown count, reported as 0, still gives
      // 1.
      so.threads = opt.threads > 0 ? opt.threads
                                   : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
      so.fast = id.fast;
      // Every float is scored for the library's two paths; the map has the
      // reference and runtime functions beside them.
      so.library_only = id.mode != "domain";
      if (!opt.self_check.empty()) so.limits = &limits;
      Score(jobs, so, tallies, progress);
      // The search goes on: more draws where the errors vary, then around
      // each key's worst arguments.
      if (id.mode == "domain" && opt.refine && opt.self_check.empty()) {
        // Must precede the refinement, which starts from the worst arguments in the tallies:
        // further draws may replace them.
        MoreDraws(id, so, tallies);
        RefineTallies(tallies, so.threads);
      }
      return 0;
    });
  }
  if (!opt.self_check.empty()) {
    // A failed flush outranks the count, since the report may then be incomplete.
    const long over = WriteSelfCheck(stdout, id, opt.self_check, tallies, limits);
    if (!FlushStandardOutput()) return kStatusOutput;
    return over ? kStatusFailed : kStatusOk;
  }
  // A shard leaves here, with nothing printed to standard output.
  if (opt.sharded) {
    std::string e = WritePartial(opt.csv, id, tallies);
    return e.empty() ? kStatusOk : Fail(e, kStatusOutput);
  }
  if (!opt.csv.empty() && !WriteOutput(opt.csv, MapCsvText(tallies, id))) return kStatusOutput;
  if (!opt.svg_dir.empty() && !WriteOutputFiles(opt.svg_dir, DomainPictureFiles(id, tallies))) return kStatusOutput;
  WriteMapSections(stdout, id, tallies);
  // Buffered text can fail as late as the flush, so success is decided here.
  return FlushStandardOutput() ? kStatusOk : kStatusOutput;
}

}  // namespace accuracy
