// The x87 instructions the library relies on, each run on its own from
// memory operands: the result registers and the status word exactly as the
// coprocessor leaves them, for the conformance probe's tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace probe {

// Status word bits.
inline constexpr std::uint16_t kIE = 0x0001;  // invalid operation
inline constexpr std::uint16_t kDE = 0x0002;  // denormal operand
inline constexpr std::uint16_t kZE = 0x0004;  // zero divide
inline constexpr std::uint16_t kOE = 0x0008;  // overflow
inline constexpr std::uint16_t kUE = 0x0010;  // underflow
inline constexpr std::uint16_t kSF = 0x0040;  // stack fault
inline constexpr std::uint16_t kC0 = 0x0100;
inline constexpr std::uint16_t kC1 = 0x0200;
inline constexpr std::uint16_t kC2 = 0x0400;
inline constexpr std::uint16_t kC3 = 0x4000;
inline constexpr std::uint16_t kConditionCodes = kC0 | kC1 | kC2 | kC3;

// Control words: all exceptions masked, 64-bit precision, and the rounding
// control in bits 11-10 (FNINIT's word with another RC).
inline constexpr std::uint16_t kNearestCW = 0x037F;
inline constexpr std::uint16_t kDownCW = 0x077F;
inline constexpr std::uint16_t kUpCW = 0x0B7F;
inline constexpr std::uint16_t kChopCW = 0x0F7F;

// The 80 bits of an extended value: sign and biased exponent, significand.
struct Bits80 {
  std::uint16_t se = 0;
  std::uint64_t m = 0;
  bool operator==(const Bits80&) const = default;
};

Bits80 ToBits(long double v);
long double FromBits(Bits80 b);
Bits80 DoubleBits(double d);  // d widened, exactly
// "0x1.921fb54442d18469p+1", "-0", "inf", "nan(c000000000000000)".
std::string HexFloat(Bits80 b);

// "3ffe.c90fdaa22168c235"; parsed back by ParseBits.
std::string FormatBits(Bits80 b);
bool ParseBits(const std::string& text, Bits80& b);

// What one execution left: up to two results (ST(0) first) and the status
// word taken right after the instruction.
struct Execution {
  std::array<Bits80, 2> out{};
  std::uint16_t sw = 0;
};

// The executors: each loads its operands, runs the one instruction under
// the control word `cw` (all masked), stores what it left and restores the
// caller's control word.
using Executor = Execution (*)(const std::array<Bits80, 2>& in, std::uint16_t cw);

Execution Fsin(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fcos(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fsincos(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fptan(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fpatan(const std::array<Bits80, 2>& in, std::uint16_t cw);  // in[0] = y, in[1] = x
Execution F2xm1(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fyl2x(const std::array<Bits80, 2>& in, std::uint16_t cw);   // in[0] = y, in[1] = x
Execution Fscale(const std::array<Bits80, 2>& in, std::uint16_t cw);  // in[0] = x, in[1] = n
Execution Fprem(const std::array<Bits80, 2>& in, std::uint16_t cw);   // in[0] = a, in[1] = divisor
Execution Frndint(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fsqrt(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fxtract(const std::array<Bits80, 2>& in, std::uint16_t cw);  // out[0] significand, out[1] exponent
Execution Ftst(const std::array<Bits80, 2>& in, std::uint16_t cw);
Execution Fcom(const std::array<Bits80, 2>& in, std::uint16_t cw);  // ST(0) = in[0] against ST(1) = in[1]

// Register-stack behaviours with every exception masked.
Execution StackOverflow();   // a ninth push: the top and the status word
Execution StackUnderflow();  // FSTP of an empty register

// FNINIT: the state the library's start-up leaves.
void InitCoprocessor();

// The same with invalid operation unmasked, for a child that is meant to
// trap: a load of the double signalling NaN, and a ninth push. Each returns
// (with the status word) only where the coprocessor did not trap.
std::uint16_t UnmaskedSignallingNaNLoad();
std::uint16_t UnmaskedStackOverflow();

}  // namespace probe
