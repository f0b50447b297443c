#include "platform/dos.h"

#include <cerrno>
#include <cstdio>

#include "platform/console.h"
#include "platform/halt.h"
#include "platform/osio.h"
#include "platform/textfile.h"

namespace platform {
namespace {

constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kDosInterrupt = 0x21;

constexpr std::uint8_t kSetCursorPosition = 0x02;  // INT 10h
constexpr std::uint8_t kReadKeyNoEcho = 0x08;      // INT 21h
constexpr std::uint8_t kFlushKeyboard = 0x0C;      // INT 21h, then the input function in AL

std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }
std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
void SetLow(std::uint16_t& word, std::uint8_t value) { word = MakeWord(High(word), value); }

// Set once the terminal has been erased for the screen.
bool terminalTaken = false;

// The cursor on the screen is the terminal's: ESC [ row ; column H, both
// counted from 1. The first move erases the whole terminal (ESC [ 2 J), so
// that the screen's clear, which covers 80 by 24 cells, leaves nothing of
// what stood there before, beside it or below it. Output read as lines
// (redirected, or a terminal too small for the screen) has no cursor to
// move: the move shapes the lines that the text is read as.
void SetCursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  if (page != 0) return;
  if (Output.asLines || !StdoutIsTerminal()) {
    MoveCursor(Output, row, column);
    if (const int error = IOResult(); error != 0) RunError(error);
    return;
  }
  // The move must land after the text written before it.
  EndStatement(Output);
  char sequence[24];
  const int length = std::snprintf(sequence, sizeof sequence, "%s\x1b[%u;%uH", terminalTaken ? "" : "\x1b[2J", row + 1u,
                                   column + 1u);
  terminalTaken = true;
  const ssize_t written = WriteThrough(1, sequence, static_cast<std::size_t>(length));
  if (written == length) return;
  // A short write means the OS took nothing more: the runtime's disk write error.
  RunError(DosErrorFromErrno(written < 0 ? errno : 0, IoOp::Write));
}

// DOS keeps ASCII 0 for "extended key follows"; here it also stands for the
// end of redirected input, where DOS would wait for ever.
std::uint8_t KeyToAl(int key) { return key < 0 ? 0 : static_cast<std::uint8_t>(key); }

std::optional<std::uint8_t> scriptedKey;

// The screen is shown whole before the program waits for a key. A scripted
// key is not waited for, but a pending Ctrl-C is still noticed here, as at any
// keyboard input.
std::uint8_t NextKey() {
  if (!scriptedKey) {
    ShowBeforeInput(Output);
    if (const int error = IOResult(); error != 0) RunError(error);
    return KeyToAl(ReadKey());
  }
  CheckBreak();
  return *scriptedKey;
}

}  // namespace

void SetScriptedKey(std::optional<std::uint8_t> key) { scriptedKey = key; }

void Intr(std::uint8_t interrupt, Registers& regs) {
  const std::uint8_t ah = High(regs.ax);
  const std::uint8_t al = Low(regs.ax);
  switch (interrupt) {
    case kVideoInterrupt:
      if (ah == kSetCursorPosition) SetCursor(High(regs.bx), High(regs.dx), Low(regs.dx));
      break;
    case kDosInterrupt:
      if (ah == kFlushKeyboard) {
        if (!scriptedKey) FlushKeyboard();
        if (al == kReadKeyNoEcho) SetLow(regs.ax, NextKey());
      } else if (ah == kReadKeyNoEcho) {
        SetLow(regs.ax, NextKey());
      }
      break;
    default: break;
  }
}

}  // namespace platform
