// The screen read as lines, for a standard output that is not a terminal.
//
// A file or a pipe has no cursor, so the text that a program lays out with
// cursor moves is turned into the lines a reader of the screen would see:
//   - a move to another row ends the current line, if anything is on it;
//   - a move to a column of a fresh line indents the text that follows with
//     blanks;
//   - blanks are held back until text follows them on the same line, so the
//     blanks that only clear the screen are never written. Blanks written
//     since the last cursor move survive a line end; those left by a move do
//     not, and a line end written on a fresh line is an empty line;
//   - blanks that would survive a line end are shown at once when asked
//     (ShowHeld): a reader who waits at a prompt sees the whole of it.
// A move back over text already on the line starts a new line. Without
// indents (a narrow terminal), a move to a fresh line goes to its column 0. Everything is
// code page 437 bytes in and out; only ' ' and '\n' have a meaning here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class ScreenLines {
 public:
  // `indent` false: a move to a column of a fresh line indents nothing, so
  // that text laid out at a column (the box) keeps to the first columns of a
  // terminal narrower than the screen.
  ScreenLines() = default;
  explicit ScreenLines(bool indent) : indent_(indent) {}

  // What the transcript gets for `text` written at the cursor, appended to `out`.
  void Text(std::string_view text, std::string& out);
  // What the transcript gets for a cursor move, appended to `out`.
  void MoveTo(unsigned row, unsigned column, std::string& out);
  // The blanks held at the end of the line that a line end would keep,
  // appended to `out`; from then on they are text already written.
  void ShowHeld(std::string& out);

 private:
  void EndLine(std::string& out);

  unsigned row_ = 0;
  unsigned column_ = 0;   // the cursor's column
  unsigned written_ = 0;  // columns of the current line already in the transcript
  bool moved_ = false;    // a move has come since the last text on this line
  bool indent_ = true;
};

}  // namespace platform
