// The library's start-up: coprocessor detection, the identification box, and
// the refusal to run below the 80287.

#include "kestral/startup.h"

#include <cstring>
#include <string_view>

#include "kestral/areas.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/textfile.h"

namespace kestral {

std::int16_t CoprocessorType = 0;

namespace {

// What DetectCoprocessor answers after its probe; -1 keeps the probe's answer.
std::int16_t detection_override = -1;

// Control word bits the probe looks at.
constexpr std::uint16_t kInterruptEnableMask = 0x0080;  // IEM, the 8087's bit 7

// The generation test proper. Up to the first control word store only no-wait
// forms run, so that without a coprocessor nothing waits for an answer that
// never comes: the high byte of SavedCW (the probe's own scratch word, zeroed
// first) then keeps its 0. The 8087 sets its interrupt-enable mask on FDISI,
// which later chips ignore. After
// initialisation the 8087 and 80287 close the reals projectively (+inf and
// -inf compare equal); the 80387 and later close them affinely.
std::int16_t ProbeCoprocessor() {
  std::int16_t candidate = 0;
  FirstScratch scratch{};
  asm volatile("fninit");
  scratch.SavedCW &= 0x00FF;
  asm volatile("fnstcw %0" : "+m"(scratch.SavedCW));
  if ((scratch.SavedCW >> 8) != 0x03) return candidate;

  candidate = 1;
  scratch.SavedCW &= static_cast<std::uint16_t>(~kInterruptEnableMask);
  asm volatile("fldcw %0" : : "m"(scratch.SavedCW));
  // FDISI (WAIT; DB E1): a no-operation on the 80287 and later.
  asm volatile(".byte 0x9b, 0xdb, 0xe1");
  asm volatile("fnstcw %0" : "=m"(scratch.SavedCW));
  if (scratch.SavedCW & kInterruptEnableMask) return candidate;

  candidate = 2;
  asm volatile(
      "fninit\n\t"
      "fld1\n\t"              // st: 1
      "fldz\n\t"              // st: 0, 1
      "fdivrp\n\t"            // st: +inf (1 / 0, zero divide masked)
      "fld %%st(0)\n\t"       // st: +inf, +inf
      "fchs\n\t"              // st: -inf, +inf
      "fcompp\n\t"            // st: (empty)
      "fnstsw %0"
      : "=m"(scratch.SavedCW)
      :
      : "st", "st(1)");
  if (scratch.SavedCW & kC3) return candidate;  // projective: equal
  return 3;
}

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

void SetDetectionOverride(std::int16_t type) { detection_override = type; }

// Every exit of the probe, "none" included, leaves the coprocessor
// initialised: empty stack, all exceptions masked, 64-bit precision, rounding
// to nearest, whatever control word was loaded before.
std::int16_t DetectCoprocessor() {
  std::int16_t type = ProbeCoprocessor();
  asm volatile("finit");
  if (detection_override >= 0) type = detection_override;
  return type;
}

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
