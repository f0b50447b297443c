/*
 * Wraps the outfile calls so that an error number becomes one line on standard error and a false
 * result, which callers can pass straight on. WriteOutputFiles prepares the directory before its
 * first write and stops at the first failure, leaving the files already written in place. No state
 * is kept between calls.
 */
#include "accuracy/outputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "outfile/outfile.h"

namespace accuracy {

namespace {

bool Said(const std::string& path, int err) {
  std::fprintf(stderr, "kestral-accuracy: %s: %s\n", path.c_str(), outfile::Reason(err).c_str());
  return false;
}

std::string Inside(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

bool CheckOutput(const std::string& path) {
  const int err = outfile::Check(path);
  return err == 0 || Said(path, err);
}

bool PrepareOutputDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0) {
    // Copied at once, because the stat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err != EEXIST) return Said(dir, err);
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Said(dir, ENOTDIR);
  }
  const std::string probe = Inside(dir, "README.md");
  const int err = outfile::Check(probe);
  // If README.md is itself a directory, the message names it; other errors are put down to the
  // directory.
  return err == 0 || Said(err == EISDIR ? probe : dir, err);
}

bool WriteOutput(const std::string& path, const std::string& text) {
  const outfile::Failure failure = outfile::Write(path, text);
  return !failure || Said(path, failure.error);
}

bool FlushStandardOutput() {
  if (std::fflush(stdout) == 0) return true;
  std::fprintf(stderr, "kestral-accuracy: the standard output: %s\n", outfile::Reason(errno).c_str());
  return false;
}

bool WriteOutputFiles(const std::string& dir, const std::vector<OutputFile>& files) {
  if (!PrepareOutputDirectory(dir)) return false;
  for (const OutputFile& f : files)
    if (!WriteOutput(Inside(dir, f.name), f.text)) return false;
  return true;
}

}  // namespace accuracy
