// The library's static data: two areas of constants and scratch words.
//
// The first area serves start-up, the exponentials and logarithms and the
// trigonometric families; the second serves rounding and decomposition and
// the hyperbolic family. Constants are Doubles (the load-constant instructions
// supply ln 2, log2 e, pi and the rest); the fixed control words differ from
// each other only in the rounding-control field (bits 11-10). Their common
// bits: precision, underflow and denormal masked; invalid, zero divide and
// overflow unmasked; bit 6 set; 64-bit precision; affine infinity.
//
// Scratch words are single static locations shared by the routines of an
// area: a saved control word is valid only between its save and its restore
// inside one routine.
#pragma once

#include <cstdint>

#include "kestral/kestral.h"

namespace kestral {

inline constexpr std::uint16_t kRoundDownCW = 0x1772;  // RC = 01, toward -inf
inline constexpr std::uint16_t kRoundUpCW = 0x1B72;    // RC = 10, toward +inf
inline constexpr std::uint16_t kChopCW = 0x1F72;       // RC = 11, toward zero

// Condition bits of the status word.
inline constexpr std::uint16_t kC0 = 0x0100;
inline constexpr std::uint16_t kC1 = 0x0200;
inline constexpr std::uint16_t kC2 = 0x0400;
inline constexpr std::uint16_t kC3 = 0x4000;

struct FirstArea {
  const double One = 1.0;                    // 0x3FF0000000000000
  const double Half = 0.5;                   // 0x3FE0000000000000
  const double Quarter = 0.25;               // 0x3FD0000000000000: pi/4 = FLDPI * 0.25
  const double PiOver2 = 1.5707963267948966;       // 0x3FF921FB54442D18
  const double Pi = 3.141592653589793;             // 0x400921FB54442D18
  const double TwoPi = 6.283185307179586;          // 0x401921FB54442D18
  const double ThreePiOver2 = 4.71238898038469;    // 0x4012D97C7F3321D2
  const std::uint16_t RoundDownCW = kRoundDownCW;
  std::uint16_t SavedCW = 0;         // caller's control word; the probe's store
  std::uint16_t StatusScratch = 0;   // status word on its way to a branch
  std::uint16_t ZeroTestStatus = 0;  // status of a kernel's remainder test
  std::uint16_t NegateFlag = 0;      // 0, or all ones to negate a kernel's result
};

struct SecondArea {
  const double Half = 0.5;  // 0x3FE0000000000000
  const double One = 1.0;   // 0x3FF0000000000000
  const double Two = 2.0;   // 0x4000000000000000
  const std::uint16_t RoundDownCW = kRoundDownCW;
  const std::uint16_t RoundUpCW = kRoundUpCW;
  const std::uint16_t ChopCW = kChopCW;
  std::uint16_t SavedCW = 0;        // caller's control word
  std::uint16_t StatusScratch = 0;  // status word on its way to a branch
};

extern FirstArea Area1;
extern SecondArea Area2;

// True when the 80387 path is to be taken.
inline bool Has387() { return CoprocessorType == 3; }

}  // namespace kestral
