#include "accuracy/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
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
  // The bar is 40 wide, narrower where the terminal would wrap the line (a
  // wrapped line is not redrawn in place by a carriage return), with room
  // left for the terminal's echo of a Ctrl-C.
  char figures[64];
  const int tail = std::snprintf(figures, sizeof figures, "] %3ld%% %ld/%ld", percent, done, total);
  int width = 40;
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
    width = std::clamp(static_cast<int>(ws.ws_col) - 4 - tail, 1, 40);
  const int filled = total ? static_cast<int>(width * done / total) : 0;
  std::fprintf(stderr, "\r[%.*s%*s%s", filled, "########################################", width - filled, "", figures);
  if (last) std::fputc('\n', stderr);
  std::fflush(stderr);
  SetLineOpen(!last);
}

}  // namespace accuracy
