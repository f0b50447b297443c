/*
 * Turns a run's settings into one line of text, and reads a shard argument strictly, leaving the
 * outputs untouched on failure.
 */
#include "accuracy/run_id.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace accuracy {

std::string RunId::Describe() const {
  std::string d = mode + " only=";
  for (std::size_t i = 0; i < only.size(); ++i) d += (i ? "," : "") + only[i];
  if (only.empty()) d += "all";
  if (mode != "domain") {
    char buf[64];
    std::snprintf(buf, sizeof buf, " range=0x%llx:0x%llx", static_cast<unsigned long long>(lo),
                  static_cast<unsigned long long>(hi));
    d += buf;
  }
  return d;
}

namespace {
bool ParseCount(const char* s, const char* stop, long& out) {
  // strtol would accept leading blanks or a sign, so the first character must be a digit.
  if (s == stop || *s < '0' || *s > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  // Overflow sets errno; stopping short of `stop` means stray characters, as in "3x/8" or "1/2/3".
  return errno == 0 && end == stop;
}
}  // namespace

bool ParseShard(const std::string& text, int& index, int& count) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  long i = 0, n = 0;
  const char* s = text.c_str();
  if (!ParseCount(s, s + slash, i) || !ParseCount(s + slash + 1, s + text.size(), n)) return false;
  // "0/1" and "7/8" pass, "8/8" fails; the cap on n keeps both casts within int.
  if (n <= 0 || n > 1000000 || i >= n) return false;
  index = static_cast<int>(i);
  count = static_cast<int>(n);
  return true;
}

}  // namespace accuracy
