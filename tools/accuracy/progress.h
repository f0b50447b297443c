// Samples to measure and samples finished, advanced by the workers and read
// by a progress display on another thread.
#pragma once

#include <atomic>

namespace accuracy {

struct Progress {
  std::atomic<long> total{0};
  std::atomic<long> done{0};
};

// How progress is shown on standard error: a bar redrawn in place at a
// terminal (kAuto there, else nothing), a line per tenth of the work
// (for a log), or nothing.
enum class ProgressStyle { kAuto, kBar, kLines, kNone };

}  // namespace accuracy
