// How far a run of passes has come: one line on standard error, redrawn in
// place while the run measures (a carriage return, the text, an erase to the
// end of the line) and erased when the passes end or the program stops. It
// shows the pass, the row, the time elapsed and an estimate of the time
// left, and is updated only between intervals, so its writes fall outside
// every timed loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/schedule.h"

namespace driver {

class Progress {
 public:
  // Writes the bytes; false when they could not all be written, which ends
  // the display.
  using Write = std::function<bool(std::string_view)>;
  // Seconds on a monotonic clock.
  using Clock = std::function<double()>;

  // `columns`: the terminal's width; a longer line is cut to one column
  // less, so that it never wraps and the carriage return reaches its start.
  Progress(Write write, Clock clock, std::size_t columns = 80);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Just before `interval` of pass `pass` (0-based) of `passes` is measured;
  // every pass takes the intervals in PassOrder's order.
  void Before(int pass, int passes, const Interval& interval);
  // Erases the line, if one is shown. An exit procedure does the same when
  // the program ends before this is called.
  void Finish();

  // The line's text. `left` below 0: no estimate yet.
  static std::string Line(int pass, int passes, const Interval& interval, double elapsed, double left);

 private:
  double TimeLeft(std::size_t slot, int pass, int passes) const;
  void Show(const std::string& line);
  static void AtExit();
  friend void ProgressLineLost();

  Write write_;
  Clock clock_;
  std::size_t columns_;
  bool drawing_ = true;
  bool started_ = false;
  double start_ = 0;
  double last_ = 0;              // when the interval being measured began
  std::size_t lastSlot_ = 0;     // its place in the fixed order
  std::vector<double> seconds_;  // each interval's last duration, < 0 unknown
  std::string shown_;            // the text on the line; empty for none
};

// Something else was written over the display's line (a note on standard
// error): the display, if one is shown, draws its line afresh next time.
void ProgressLineLost();

// A display on standard error when it is a terminal; nullptr otherwise.
std::unique_ptr<Progress> TerminalProgress();

}  // namespace driver
