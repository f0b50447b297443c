/*
 * Keeps one status line on the terminal and forecasts the time left. Before runs ahead of each
 * interval: the time since its previous call becomes the duration of the interval that just ended,
 * stored by slot, and TimeLeft adds these durations up for the text that Line words and Show
 * draws. One display at a time is registered as active, which is how the exit procedure and
 * ProgressLineLost reach it. Finish erases the line and ends drawing for good.
 */
#include "driver/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "driver/rows.h"
#include "platform/console.h"
#include "platform/halt.h"

namespace driver {

namespace {

constexpr const char* kEraseLine = "\r\x1b[K";

// The display that the exit procedure erases, and the chain's head it found.
Progress* active = nullptr;
platform::ExitProcedure savedExitProc = nullptr;

// "0:07", "12:34", "1:02:03".
std::string Duration(double seconds) {
  // Negative times count as zero; 3725.4 rounds to 3725 and is written 1:02:05.
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string What(const Interval& interval) {
  switch (interval.kind) {
    case IntervalKind::BaseCalibration: return std::string(KindOf(Calibration::Base).name) + " calibration";
    case IntervalKind::HyperbolicCalibration: return std::string(KindOf(Calibration::Hyperbolic).name) + " calibration";
    default: break;
  }
  return "row " + std::to_string(interval.row + 1) + " " + RowName(interval.row);
}

}  // namespace

// A duration of -1 marks a slot not measured yet. The width is at least 2, so the columns_ - 1 in
// Show leaves room for a character and cannot wrap below zero. A display made while another is
// active does not join the exit chain.
Progress::Progress(Write write, Clock clock, std::size_t columns)
    : write_(std::move(write)),
      clock_(std::move(clock)),
      columns_(std::max<std::size_t>(columns, 2)),
      seconds_(kIntervalsPerPass, -1.0) {
  if (active == nullptr) {
    active = this;
    savedExitProc = platform::ExitProc;
    platform::ExitProc = &AtExit;
  }
}

Progress::~Progress() {
  if (active != this) return;
  // Cleared even when AtExit must stay in the chain behind a later procedure; it then finds no
  // display and only restores the head it saved.
  active = nullptr;
  // Still the chain's head when nothing was chained after it.
  if (platform::ExitProc == &AtExit) platform::ExitProc = savedExitProc;
}

void Progress::AtExit() {
  platform::ExitProc = savedExitProc;
  if (active != nullptr) active->Finish();
  active = nullptr;
}

std::string Progress::Line(int pass, int passes, const Interval& interval, double elapsed, double left) {
  std::string text = "velkorin: pass " + std::to_string(pass + 1) + " of " + std::to_string(passes) + ", " +
                     What(interval) + ", " + Duration(elapsed) + " elapsed";
  if (left >= 0) text += ", about " + Duration(left) + " left";
  return text;
}

// The intervals of this pass from `slot` on, the one about to be measured
// included, and all of the passes after it, each taking as long as it did
// last time; one not measured yet takes the mean of those that were.
double Progress::TimeLeft(std::size_t slot, int pass, int passes) const {
  double known = 0;
  std::size_t count = 0;
  for (const double s : seconds_) {
    if (s >= 0) known += s, ++count;
  }
  // With nothing measured there is no mean to use; the negative value makes Line leave out the
  // time left.
  if (count == 0) return -1;
  const double mean = known / static_cast<double>(count);
  double perPass = 0, thisPass = 0;
  for (std::size_t i = 0; i < seconds_.size(); ++i) {
    const double s = seconds_[i] >= 0 ? seconds_[i] : mean;
    perPass += s;
    if (i >= slot) thisPass += s;
  }
  // With slots of 2, 4 and 6 seconds, slot 1 of the first of 3 passes gives 10 for this pass and
  // 12 for each of the two after it, 34 in all.
  return thisPass + perPass * (passes - 1 - pass);
}

void Progress::Before(int pass, int passes, const Interval& interval) {
  const double now = clock_();
  if (started_) {
    // The first interval of a pass closes the last one of the pass before; the very first call has
    // nothing to close and only starts the clock.
    seconds_[lastSlot_] = now - last_;
  } else {
    started_ = true;
    start_ = now;
  }
  last_ = now;
  lastSlot_ = FixedPosition(interval);
  Show(Line(pass, passes, interval, now - start_, TimeLeft(lastSlot_, pass, passes)));
}

void Progress::Show(const std::string& line) {
  // One column stays free so that a full line does not wrap, which the carriage return could not
  // undo: 80 columns keep at most 79 characters.
  const std::string text = line.substr(0, columns_ - 1);
  if (!drawing_ || text == shown_) return;
  // One failed write ends the drawing, and Finish then writes nothing either.
  if (!write_("\r" + text + "\x1b[K")) drawing_ = false;
  shown_ = text;
}

void Progress::Finish() {
  if (drawing_ && !shown_.empty()) (void)write_(kEraseLine);
  shown_.clear();
  drawing_ = false;
}

void ProgressLineLost() {
  // With the text forgotten, the next Show draws even an unchanged line again, and Finish has
  // nothing to erase until then.
  if (active != nullptr) active->shown_.clear();
}

std::unique_ptr<Progress> TerminalProgress() {
  if (isatty(2) != 1) return nullptr;
  winsize size{};
  // A terminal that gives no size, or a width of zero, is taken as 80 columns wide.
  const std::size_t columns = ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  const auto write = [](std::string_view bytes) {
    // A short write counts as a failure too, which makes Show stop drawing.
    return platform::WriteThrough(2, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  const auto clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  return std::make_unique<Progress>(write, clock, columns);
}

}  // namespace driver
