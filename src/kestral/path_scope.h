// CoprocessorType set for a scope, and put back at its end: the probe, the
// accuracy tool, the speed suite and the tests choose a path this way. Not
// one of the library's installed headers; it uses only the one variable
// that kestral.h declares. Not thread-safe, as CoprocessorType is not: set
// it where no library call is under way.
#pragma once

#include <cstdint>

#include "kestral/kestral.h"

namespace kestral {

class PathScope {
 public:
  PathScope() : saved_(CoprocessorType) {}
  explicit PathScope(std::int16_t type) : PathScope() { CoprocessorType = type; }
  ~PathScope() { CoprocessorType = saved_; }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

  // Another path within the scope; the end still puts back the first one.
  void Set(std::int16_t type) { CoprocessorType = type; }
  // The path the scope found, put back now as at its end.
  void Restore() { CoprocessorType = saved_; }

 private:
  std::int16_t saved_;
};

}  // namespace kestral
