// The library's static data, two areas of constants, and the scratch words
// that each call keeps in its own frame.
//
// The first area serves start-up, the exponentials and logarithms and the
// trigonometric families; the second serves rounding and decomposition and
// the hyperbolic family. Constants are Doubles (the load-constant instructions
// supply ln 2, log2 e, pi and the rest); the fixed control words differ from
// each other only in the rounding-control field (bits 11-10). Their common
// bits: precision, underflow and denormal masked; invalid, zero divide and
// overflow unmasked; bit 6 set; 64-bit precision; affine infinity.
//
// The scratch words (the caller's saved control word, status words on their
// way to a branch, a kernel's negate flag) are not in the areas: every call
// has its own set in its stack frame (FirstScratch, SecondScratch), so any
// number of threads may call at once and each gets its own control word back.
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
  const double One = 1.0;                        // 0x3FF0000000000000
  const double Half = 0.5;                       // 0x3FE0000000000000
  const double Quarter = 0.25;                   // 0x3FD0000000000000: pi/4 = FLDPI * 0.25
  const double PiOver2 = 1.5707963267948966;     // 0x3FF921FB54442D18
  const double Pi = 3.141592653589793;           // 0x400921FB54442D18
  const double TwoPi = 6.283185307179586;        // 0x401921FB54442D18
  const double ThreePiOver2 = 4.71238898038469;  // 0x4012D97C7F3321D2
  const std::uint16_t RoundDownCW = kRoundDownCW;
};

struct SecondArea {
  const double Half = 0.5;  // 0x3FE0000000000000
  const double One = 1.0;   // 0x3FF0000000000000
  const double Two = 2.0;   // 0x4000000000000000
  const std::uint16_t RoundDownCW = kRoundDownCW;
  const std::uint16_t RoundUpCW = kRoundUpCW;
  const std::uint16_t ChopCW = kChopCW;
};

extern const FirstArea Area1;
extern const SecondArea Area2;

// The scratch words of one call of a first-area routine, a local of that
// call: written by the coprocessor's stores (FNSTCW, FNSTSW) and read back
// within the same call only.
struct FirstScratch {
  std::uint16_t SavedCW;         // caller's control word; the probe's store
  std::uint16_t StatusScratch;   // status word on its way to a branch
  std::uint16_t ZeroTestStatus;  // status of a kernel's remainder test
  std::uint16_t NegateFlag;      // 0, or all ones to negate a kernel's result
};

// The same for a second-area routine.
struct SecondScratch {
  std::uint16_t SavedCW;        // caller's control word
  std::uint16_t StatusScratch;  // status word on its way to a branch
};

// The type of a double parameter in the definitions of the functions; their
// declarations in kestral.h say double, and it is double to the caller, to
// the name mangling and to the calling convention. On 32-bit x86 a double
// argument lies on the stack at a 4-byte boundary. Typed double, which GCC
// aligns to 8, it is first copied into an aligned slot of the callee's frame
// with two 32-bit stores, and the FLD's 64-bit load of that slot cannot take
// its data from the two stores (no store forwarding): a stall of a dozen and
// more cycles per argument, more than some routines take. Typed with the
// stack's own alignment, the FLD reads the argument where the caller put it.
// On x86-64 the argument comes in an XMM register and this is plain double.
// An inlined helper that loads the argument takes it as ArgRef: on 32-bit
// x86 a reference to the argument's slot, since a by-value copy would be
// copied once more; on x86-64 by value, as before.
#if defined(__i386__)
typedef double DoubleArg __attribute__((aligned(4)));
using ArgRef = const DoubleArg&;
#else
using DoubleArg = double;
using ArgRef = double;
#endif

// True when the 80387 path is to be taken.
inline bool Has387() { return CoprocessorType == 3; }

}  // namespace kestral
