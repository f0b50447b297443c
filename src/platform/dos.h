// The software-interrupt call and the BIOS and DOS services behind it.
//
// Intr loads the processor registers from the record, issues the interrupt
// and stores the registers back. The services that exist:
//   10h, AH = 02h: cursor to row DH, column DL on page BH = 0
//   21h, AH = 0Ch, AL = 00h: empty the keyboard buffer
//   21h, AH = 08h: wait for a key and read it without echo into AL
// On Linux the screen is the standard output (a cursor move is an ANSI cursor
// position sequence on a terminal; otherwise it lays the text out in lines,
// see ScreenLines) and the keyboard is the standard input, unless a scripted
// key stands in for it.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct Registers {
  std::uint16_t ax, bx, cx, dx, bp, si, di, ds, es, flags;
};

inline std::uint16_t MakeWord(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

void Intr(std::uint8_t interrupt, Registers& regs);

// A run without a keyboard: while a key is set, 08h answers it at once and
// 0Ch flushes nothing, so standard input is never touched. nullopt puts the
// keyboard back.
void SetScriptedKey(std::optional<std::uint8_t> key);

}  // namespace platform
