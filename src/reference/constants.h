// The reference functions' constants, each at the precision it is stored in.
// The small ones are single-precision values, promoted exactly wherever they
// meet extended arithmetic; the angles are the extended values nearest to
// their exact value.
#pragma once

namespace reference::constants {

constexpr float kZero = 0.0f;
constexpr float kOne = 1.0f;
constexpr float kMinusOne = -1.0f;
constexpr float kHalf = 0.5f;
constexpr float kTwo = 2.0f;

// Passed as Double arguments to SysArcTangent and SysPower.
constexpr double kOneArg = 1.0;
constexpr double kTwoArg = 2.0;
constexpr double kTenArg = 10.0;

constexpr long double kHalfPi = 0xC.90FDAA22168C235p-3L;         // 1.5707963267948966192
constexpr long double kPi = 0xC.90FDAA22168C235p-2L;             // 3.1415926535897932385
constexpr long double kTwoPi = 0xC.90FDAA22168C235p-1L;          // 6.2831853071795864769
constexpr long double kThreeHalvesPi = 0x9.6CBE3F9990E91A8p-1L;  // 4.7123889803846898577
constexpr long double kMinusHalfPi = -kHalfPi;

// The common logarithm's divisor: the ten-digit decimal 2.302585093, not
// ln 10 = 2.302585092994046..., so SysLog(10) falls short of 1 by 2.6e-12.
constexpr long double kLn10TenDigits = 2.302585093L;  // 0x9.35D8DDDAC4BAB83p-2

// ln 2 one unit in the last place below the nearest extended value
// (0xB.17217F7D1CF79ACp-4): the divisor and multiplier of SysFrexp.
constexpr long double kLn2Frexp = 0xB.17217F7D1CF79ABp-4L;

}  // namespace reference::constants
