// The progress of a long run on standard error, drawn by a thread of its own
// from the counters the workers advance: a bar redrawn in place at a
// terminal, or for a log a line at each tenth of the work, or nothing.
#pragma once

#include <atomic>
#include <thread>

#include "accuracy/progress.h"

namespace accuracy {

class ProgressDisplay {
 public:
  // kAuto is the bar where standard error is a terminal, nothing elsewhere.
  ProgressDisplay(ProgressStyle style, const Progress& progress);
  ~ProgressDisplay();  // the last state drawn, and the bar's line ended
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

 private:
  void Run();
  void Draw(bool last);

  ProgressStyle style_;
  const Progress& progress_;
  std::atomic<bool> finished_{false};
  int tenths_ = 0;  // lines: the tenths already reported
  std::thread thread_;
};

// Runs work(progress) with the progress drawn meanwhile; returns its result.
template <class Work>
auto WithProgress(ProgressStyle style, Work&& work) {
  Progress progress;
  ProgressDisplay display(style, progress);
  return work(progress);
}

}  // namespace accuracy
