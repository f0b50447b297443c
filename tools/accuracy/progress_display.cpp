#include "accuracy/progress_display.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "accuracy/stop.h"

namespace accuracy {

ProgressDisplay::ProgressDisplay(ProgressStyle style, const Progress& progress) : style_(style), progress_(progress) {
  if (style_ == ProgressStyle::kAuto) style_ = isatty(STDERR_FILENO) == 1 ? ProgressStyle::kBar : ProgressStyle::kNone;
  if (style_ != ProgressStyle::kNone) thread_ = std::thread([this] { Run(); });
}

ProgressDisplay::~ProgressDisplay() {
  finished_ = true;
  if (thread_.joinable()) thread_.join();
}

void ProgressDisplay::Run() {
  while (!finished_) {
    Draw(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  Draw(true);
}

void ProgressDisplay::Draw(bool last) {
  const long total = progress_.total, done = progress_.done;
  const long percent = total ? 100 * done / total : 0;
  if (style_ == ProgressStyle::kLines) {
    // Nothing before the total is known; then a line at each tenth passed.
    if (total == 0) return;
    const int tenths = static_cast<int>(10 * done / total);
    if (tenths <= tenths_) return;
    tenths_ = tenths;
    std::fprintf(stderr, "kestral-accuracy: %3ld%% %ld/%ld\n", percent, done, total);
    std::fflush(stderr);
    return;
  }
  constexpr int kWidth = 40;
  const int filled = total ? static_cast<int>(kWidth * done / total) : 0;
  std::fprintf(stderr, "\r[%.*s%*s] %3ld%% %ld/%ld", filled, "########################################",
               kWidth - filled, "", percent, done, total);
  if (last) std::fputc('\n', stderr);
  std::fflush(stderr);
  SetLineOpen(!last);
}

}  // namespace accuracy
