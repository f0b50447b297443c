// The runtime's text files: a 128-byte buffer in front of a DOS handle.
//
// A write statement writes its items into the buffer, which goes to the OS
// when it fills, when the file is closed, and (for a character device, such as
// the console on a terminal) at the end of every statement. The standard
// output is read live unless it is a file on disk: on a pipe, a FIFO or a
// socket it, too, goes to the OS at the end of every statement. Before the
// program waits for input, the screen is shown whole. Files use CR LF
// line ends; the standard output uses LF and writes its code page 437 text as
// UTF-8, and off a terminal it writes the screen's text as lines (ScreenLines).
// After each statement the runtime's I/O check runs: a failed operation ends
// the program with runtime error = the DOS error number.
//
//   Write(f, items...)    one write statement
//   WriteLn(f, items...)  the same, ended by a line end
// where an item is a string, a Char{c, width} or a Fixed{value, width, decimals}.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screenlines.h"

namespace platform {

enum class FileMode : std::uint8_t { Closed, Input, Output };

struct TextFile {
  int handle = -1;
  FileMode mode = FileMode::Closed;
  bool device = false;    // a character device or a live destination: flushed at the end of every statement
  bool console = false;   // the standard output: LF line ends, CP437 shown as UTF-8
  bool atEof = false;     // input: the OS reported end of file
  bool failed = false;    // output: a flush failed; the buffer was dropped
  bool assigned = false;  // Assign has given the file a name
  bool asLines = false;   // the standard output off a terminal: the screen's text as lines
  ScreenLines lines;      // for asLines: where the cursor stands in those lines
  char name[80] = {};     // a name that does not fit is kept empty (create fails)
  std::array<char, 128> buffer{};
  std::size_t pos = 0;  // output: bytes buffered; input: next byte to read
  std::size_t end = 0;  // input: bytes in the buffer
};

extern TextFile Input;   // standard input (the keyboard)
extern TextFile Output;  // standard output (the screen)

// Items of a write statement.
struct Char {
  char c;
  int width = 0;  // right-aligned in `width` characters
};
struct Fixed {
  long double value;
  int width;
  int decimals;
};

// I/O result of the last operation: 0, or the DOS / runtime error number.
// Reading it clears it, as the runtime's IOResult does. While it is not 0,
// every further file operation is skipped.
//
// Errors of the runtime itself: 102 file not assigned (Rewrite), 103 file not
// open, 104 not open for input, 105 not open for output, 106 invalid numeric
// format. A flush that fails drops the buffer (so no byte is written twice)
// and marks the file failed: later writes to it are not attempted and give
// 101, and its Close only releases the handle. Close of a closed file does
// nothing.
int IOResult();
// The I/O check: ends the program with runtime error IOResult() if it is not 0.
void IOCheck();

void Assign(TextFile& f, const char* name);
void Rewrite(TextFile& f);  // create or replace, open for writing
void Close(TextFile& f);    // flush and close

void WriteItem(TextFile& f, std::string_view s);
void WriteItem(TextFile& f, Char c);
void WriteItem(TextFile& f, Fixed v);
void WriteLineEnd(TextFile& f);
// End of a write statement: hand a device's buffer to the OS, then the I/O check.
void EndStatement(TextFile& f);

template <typename... Items>
void Write(TextFile& f, const Items&... items) {
  (WriteItem(f, items), ...);
  EndStatement(f);
}
template <typename... Items>
void WriteLn(TextFile& f, const Items&... items) {
  (WriteItem(f, items), ...);
  WriteLineEnd(f);
  EndStatement(f);
}

// A cursor move on a file whose text is read as lines (asLines): the line
// end or nothing that it makes there; nothing on any other file. Sets
// IOResult and returns.
void MoveCursor(TextFile& f, unsigned row, unsigned column);

// True unless `fd` is a regular file: a terminal, a pipe, a FIFO, a socket or
// a device is read as it is written, a file on disk only later.
bool IsLiveDestination(int fd);

// Before a wait for input: everything written to `f` so far goes to the OS,
// with the blanks that its lines still hold back at the end of the current
// line (a prompt's last blank), since the line stands as it is while the
// program waits. Looks for Ctrl-C, sets IOResult and returns.
void ShowBeforeInput(TextFile& f);

// Program end: hands what is still buffered to the OS without looking for
// Ctrl-C or setting the I/O result. Returns the DOS error number of a failed
// or short write, 0 when all went through. Used for the standard output by Halt.
// Once a stop signal has come, the text goes only if the OS takes it without
// waiting, and is dropped otherwise: a reader that does not read may be why
// the program is being stopped. A stop signal that interrupts the write ends
// the program there, with the signal's exit code.
int FlushForExit(TextFile& f);

// Reading standard input (Input) shows the screen first (ShowBeforeInput on
// Output) whenever the buffer must be refilled, then waits for the input.
//
// Read item of a signed 32-bit integer: skips blanks (space, tab, CR, LF),
// then reads one token up to the next blank, which stays unread. End of input
// with no token gives 0; a token that is not a signed 32-bit decimal integer
// sets I/O error 106 (the token is consumed). Sets IOResult and returns.
std::int32_t ReadInt32Item(TextFile& f);
// Skips the rest of the current input line, its line end included. Sets
// IOResult and returns.
void SkipLineItem(TextFile& f);

// The read statements: the item, then the I/O check.
std::int32_t ReadInt32(TextFile& f);
void ReadLn(TextFile& f);

}  // namespace platform
