#include "accuracy/map_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "accuracy/domain.h"
#include "accuracy/domain_svg.h"
#include "accuracy/map_report.h"
#include "accuracy/shards.h"

namespace accuracy {

std::string WriteFileAtomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp." + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return "cannot create " + temp + ": " + std::strerror(errno);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return "cannot write " + path;
  }
  return "";
}

namespace {

std::string CsvText(const Tallies& tallies) {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buf, &size);
  WriteMapCsv(mem, tallies);
  std::fclose(mem);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "kestral-accuracy: %s\n", message.c_str());
  return code;
}

}  // namespace

int RunMap(const MapOptions& opt, Progress& progress) {
  RunId id = opt.id;
  Tallies tallies;
  if (opt.merge) {
    std::string e = MergePartials(opt.merge_files, id, tallies);
    if (!e.empty()) return Fail(e, kMapUsage);
  } else {
    std::vector<std::string> unknown;
    std::vector<const Row*> rows = OneArgumentRows(id.only, unknown);
    for (const std::string& n : unknown)
      std::fprintf(stderr, "kestral-accuracy: no one-argument row named %s\n", n.c_str());
    if (!unknown.empty()) return kMapUsage;
    long total = 0;
    auto jobs = id.mode == "domain" ? DomainJobs(rows, id, total) : FloatJobs(rows, id, total);
    progress.total = total;
    ScoreOptions so;
    so.threads = opt.threads > 0 ? opt.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    so.fast = id.fast;
    // Every float is scored for the library's two paths; the map has the
    // reference and runtime functions beside them.
    so.library_only = id.mode != "domain";
    Score(jobs, so, tallies, progress);
  }
  if (opt.sharded) {
    std::string e = WritePartial(opt.csv, id, tallies);
    return e.empty() ? 0 : Fail(e, kMapFailure);
  }
  if (opt.csv) {
    std::string e = WriteFileAtomically(opt.csv, CsvText(tallies));
    if (!e.empty()) return Fail(e, kMapFailure);
  }
  if (opt.svg_dir) {
    std::string e = WriteDomainPictures(opt.svg_dir, id, tallies);
    if (!e.empty()) return Fail(e, kMapFailure);
  }
  WriteMapSections(stdout, id, tallies);
  return std::fflush(stdout) == 0 ? 0 : kMapFailure;
}

}  // namespace accuracy
