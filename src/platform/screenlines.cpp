// The screen read as lines.
#include "platform/screenlines.h"

namespace platform {

void ScreenLines::Text(std::string_view text, std::string& out) {
  for (const char c : text) {
    if (c == '\n') {
      if (!moved_) out.append(column_ - written_, ' ');
      out += '\n';
      ++row_;
      column_ = written_ = 0;
      moved_ = false;
    } else if (c == ' ') {
      ++column_;
    } else {
      // After "AB" and a move to column 5, "C" finds written_ at 2, so three blanks go out before
      // it.
      out.append(column_ - written_, ' ');
      out += c;
      written_ = ++column_;
      moved_ = false;
    }
  }
}

void ScreenLines::MoveTo(unsigned row, unsigned column, std::string& out) {
  // A move left of written_ must reset it here: column_ - written_ is unsigned and would wrap to a
  // huge blank count.
  if (row != row_ || column < written_) EndLine(out);
  row_ = row;
  column_ = indent_ || written_ > 0 ? column : 0;
  moved_ = true;
}

void ScreenLines::ShowHeld(std::string& out) {
  if (moved_) return;
  out.append(column_ - written_, ' ');
  written_ = column_;
}

void ScreenLines::EndLine(std::string& out) {
  // A line with only held blanks ends without a newline, and the blanks are dropped.
  if (written_ > 0) out += '\n';
  column_ = written_ = 0;
}

}  // namespace platform
