// The library's start-up on screen: the coprocessor identification box, the
// screen and keyboard helpers it is drawn with, and the refusal to run below
// the 80287. Everything here goes through the emulated PC and the runtime.

#include "kestral/kestral_startup.h"

#include <cstring>
#include <string_view>

#include "kestral/kestral.h"
#include "kestral/startup.h"
#include "platform/dos.h"
#include "platform/halt.h"
#include "platform/textfile.h"

namespace kestral {

namespace {

// The 8-character word that names each generation in the box.
constexpr std::string_view kCoprocessorWords[] = {"no avail", "an 8087 ", "an 80287", "an 80387"};

// Code page 437 double-line frame.
constexpr char kTopLeft = static_cast<char>(0xC9);
constexpr char kTopRight = static_cast<char>(0xBB);
constexpr char kBottomLeft = static_cast<char>(0xC8);
constexpr char kBottomRight = static_cast<char>(0xBC);
constexpr char kHorizontal = static_cast<char>(0xCD);
constexpr char kVertical = static_cast<char>(0xBA);

// Fills `line` from `at` with `text`; returns the position after it.
std::size_t Put(BoxLine& line, std::size_t at, std::string_view text) {
  std::memcpy(line.data() + at, text.data(), text.size());
  return at + text.size();
}

std::size_t Repeat(BoxLine& line, std::size_t at, char c, std::size_t count) {
  std::memset(line.data() + at, c, count);
  return at + count;
}

// Interrupts and functions of the BIOS and DOS services used here.
constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kSetCursorPosition = 0x02;
constexpr std::uint8_t kDosInterrupt = 0x21;
constexpr std::uint8_t kFlushKeyboardBuffer = 0x0C;
constexpr std::uint8_t kReadKeyWithoutEcho = 0x08;

// The box stands at rows 3 to 7 from column 13; the cursor then waits one
// row below the 25-row screen.
constexpr std::uint8_t kBoxColumn = 13;
constexpr std::uint8_t kBoxRow = 3;
constexpr std::uint8_t kBelowScreenRow = 25;

// Rows 0 to 23 are cleared; the 25th row keeps what it holds.
constexpr std::uint8_t kClearedRows = 24;
constexpr std::uint8_t kScreenColumns = 80;

constexpr std::string_view kRefusal = "A '287 or better coprocessor is required to run this program";

}  // namespace

std::array<BoxLine, kBoxLines> CoprocessorBoxLines(std::int16_t type) {
  std::string_view word = type >= 1 && type <= 3 ? kCoprocessorWords[type] : kCoprocessorWords[0];
  std::array<BoxLine, kBoxLines> lines;
  std::size_t at;

  lines[0].front() = kTopLeft;
  at = Repeat(lines[0], 1, kHorizontal, 13);
  at = Put(lines[0], at, " COPROCESSOR IDENTIFICATION ");
  Repeat(lines[0], at, kHorizontal, 13);
  lines[0].back() = kTopRight;

  for (std::size_t i : {1u, 3u}) {
    lines[i].fill(' ');
    lines[i].front() = kVertical;
    lines[i].back() = kVertical;
  }

  lines[2].front() = kVertical;
  at = Put(lines[2], 1, "      KESTRAL has identified ");
  at = Put(lines[2], at, word);
  Put(lines[2], at, " coprocessor.    ");
  lines[2].back() = kVertical;

  lines[4].fill(kHorizontal);
  lines[4].front() = kBottomLeft;
  lines[4].back() = kBottomRight;
  return lines;
}

void SetCursor(std::uint8_t column, std::uint8_t row) {
  platform::Registers regs{};
  regs.ax = platform::MakeWord(kSetCursorPosition, 0);
  regs.bx = platform::MakeWord(0, 0);  // page 0
  regs.dx = platform::MakeWord(row, column);
  platform::Intr(kVideoInterrupt, regs);
}

void FlushKeyboard() {
  platform::Registers regs{};
  regs.ax = platform::MakeWord(kFlushKeyboardBuffer, 0x00);  // AL = 0: no input function follows
  platform::Intr(kDosInterrupt, regs);
}

void WaitKey() {
  platform::Registers regs{};
  regs.ax = platform::MakeWord(kReadKeyWithoutEcho, 0);
  platform::Intr(kDosInterrupt, regs);
}

// One cursor move and one blank per cell: 1920 of each.
void ClearScreen() {
  for (std::uint8_t row = 0; row < kClearedRows; ++row) {
    for (std::uint8_t column = 0; column < kScreenColumns; ++column) {
      SetCursor(column, row);
      platform::Write(platform::Output, platform::Char{' '});
    }
  }
}

void ShowCoprocessorBox() {
  const auto lines = CoprocessorBoxLines(CoprocessorType);
  ClearScreen();
  for (std::size_t i = 0; i < kBoxLines; ++i) {
    SetCursor(kBoxColumn, static_cast<std::uint8_t>(kBoxRow + i));
    platform::Write(platform::Output, std::string_view(lines[i].data(), lines[i].size()));
  }
  SetCursor(0, kBelowScreenRow);
  FlushKeyboard();  // a key typed before the box is complete does not dismiss it
  WaitKey();
  ClearScreen();
  SetCursor(0, 0);
}

// Below the 80287 the program is refused after the box, before anything else
// of the start-up has run.
void LibraryStartup() {
  CoprocessorType = DetectCoprocessor();
  ShowCoprocessorBox();
  if (CoprocessorType < 2) {
    platform::WriteLn(platform::Output);
    platform::WriteLn(platform::Output, kRefusal);
    platform::Halt(0);
  }
}

}  // namespace kestral
