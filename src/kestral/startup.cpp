// The library's start-up: coprocessor detection, the identification box, and
// the refusal to run below the 80287.

#include "kestral/startup.h"

#include <cstring>
#include <string_view>

#include "kestral/areas.h"

namespace kestral {

std::int16_t CoprocessorType = 0;

namespace {

// What DetectCoprocessor answers after its probe; -1 keeps the probe's answer.
std::int16_t detection_override = -1;

// Control word bits the probe looks at.
constexpr std::uint16_t kInterruptEnableMask = 0x0080;  // IEM, the 8087's bit 7

// The generation test proper. Up to the first control word store only no-wait
// forms run, so that without a coprocessor nothing waits for an answer that
// never comes: the high byte of SavedCW then keeps its 0. The 8087 sets its
// interrupt-enable mask on FDISI, which later chips ignore. After
// initialisation the 8087 and 80287 close the reals projectively (+inf and
// -inf compare equal); the 80387 and later close them affinely.
std::int16_t ProbeCoprocessor() {
  std::int16_t candidate = 0;
  asm volatile("fninit");
  Area1.SavedCW &= 0x00FF;
  asm volatile("fnstcw %0" : "+m"(Area1.SavedCW));
  if ((Area1.SavedCW >> 8) != 0x03) return candidate;

  candidate = 1;
  Area1.SavedCW &= static_cast<std::uint16_t>(~kInterruptEnableMask);
  asm volatile("fldcw %0" : : "m"(Area1.SavedCW));
  // FDISI (WAIT; DB E1): a no-operation on the 80287 and later.
  asm volatile(".byte 0x9b, 0xdb, 0xe1");
  asm volatile("fnstcw %0" : "=m"(Area1.SavedCW));
  if (Area1.SavedCW & kInterruptEnableMask) return candidate;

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
      : "=m"(Area1.SavedCW)
      :
      : "st", "st(1)");
  if (Area1.SavedCW & kC3) return candidate;  // projective: equal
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

}  // namespace kestral
