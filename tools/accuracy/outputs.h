// kestral-accuracy's output files: the CSV, the partial files and the
// pictures, all written by the family's one rule (outfile.h), checked before
// the run so that a bad path fails before the work, and each failure said
// on standard error with the file and the system's reason.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace accuracy {

// A file to write: its name (within a directory, for pictures) and text.
struct OutputFile {
  std::string name;
  std::string text;
};

// Whether `path` can be written now; if not, says why and returns false.
bool CheckOutput(const std::string& path);

// Creates `dir` if it is not there (its parent must be: missing parents are
// not made) and checks that a file can be written in it; if not, says why
// and returns false.
bool PrepareOutputDirectory(const std::string& dir);

// Writes `text` to `path`; if that fails, says why and returns false.
bool WriteOutput(const std::string& path, const std::string& text);

// Flushes the standard output; if that fails, says why and returns false.
bool FlushStandardOutput();

// Writes every file into `dir` (made by PrepareOutputDirectory if need be).
bool WriteOutputFiles(const std::string& dir, const std::vector<OutputFile>& files);

// A CSV field in double quotes (the tool's fields hold none themselves).
inline std::string CsvQuoted(const std::string& s) { return '"' + s + '"'; }

// What a writer of a FILE* puts out, as a string: for a text built with
// fprintf that then goes to WriteOutput.
template <class Writer>
std::string TextOf(Writer&& write) {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buf, &size);
  if (!mem) return {};
  write(mem);
  std::fclose(mem);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

}  // namespace accuracy
