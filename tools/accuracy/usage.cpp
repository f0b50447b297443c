/*
 * Prints a usage error and hands back the status to exit with, and joins row names with commas; an
 * empty list gives an empty string.
 */
#include "accuracy/usage.h"

#include <cstdio>

#include "accuracy/status.h"

namespace accuracy {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kestral-accuracy: %s\nTry 'kestral-accuracy --help' for more information.\n", message.c_str());
  return kStatusUsage;
}

std::string RowNames(const std::vector<const Row*>& rows) {
  std::string names;
  for (const Row* r : rows) names += (names.empty() ? "" : ", ") + std::string(r->name);
  return names;
}

}  // namespace accuracy
