// The benchmark's 28 rows as data, for every program that draws their
// arguments: each row's name and call shape, its argument rule (the scale
// and offset of each draw) and its hard regions with their distributions.
// The generator's step is generator.h. Each user draws in its own
// arithmetic: the benchmark's loops in extended, as the rows were written
// (src/driver/rows.cpp), the probe and the tools in double (draw.h).
#pragma once

#include <array>
#include <cstddef>

namespace catalogue {

// How a row calls its function.
enum class Shape {
  kX,       // f(x)
  kXY,      // f(x, y)
  kSinCos,  // f(x, sine, cosine): two doubles stored
  kFrexp,   // f(x, exponent): the significand, and the exponent stored
  kLdexp,   // f(x, e) with a 16-bit exponent
  kModf,    // f(x, integer part): the fraction, and the integer part stored
  kPoly,    // f(x, degree, coefficients)
};

// One argument R * scale + offset, R a draw of the generator. The constants
// are single precision, as the rows write them; no offset is no addition,
// and scale 1 with no offset is the draw itself.
struct Affine {
  float scale = 1;
  float offset = 0;
};

// A row's argument rule: the draws of one trial, in their order. POLY's
// coefficients come first: Coef[k] := R * kPolyLowScale + R * 2k for k = 0 to
// kPolyDegree; then x; then, for the shapes that take one, y or LDEXP's
// exponent (trunc of its draw, the low 16 bits).
enum class Second { kNone, kY, kExponent };

struct Rule {
  const char* name;  // for the documents: "R * 200 - 100"
  Affine x;
  Affine second;
  Second secondIs = Second::kNone;
  bool coefficients = false;
};

inline constexpr int kPolyDegree = 6;
inline constexpr long double kPolyLowScale = 0.2L;  // extended, as the row writes it

constexpr Rule MakeRule(const char* name, Affine x, Affine second = {}, Second secondIs = Second::kNone,
                        bool coefficients = false) {
  return Rule{name, x, second, secondIs, coefficients};
}

inline constexpr Rule kMillion = MakeRule("R * 1000000", {1000000.0f, 0.0f});
inline constexpr Rule kHundred = MakeRule("R * 200 - 100", {200.0f, -100.0f});
inline constexpr Rule kTwenty = MakeRule("R * 20 - 10", {20.0f, -10.0f});
inline constexpr Rule kPower = MakeRule("x = R * 10, y = R * 20 - 10", {10.0f, 0.0f}, {20.0f, -10.0f}, Second::kY);
inline constexpr Rule kMillionSigned = MakeRule("R * 2000000 - 1000000", {2000000.0f, -1000000.0f});
inline constexpr Rule kHundredPair = MakeRule("x, y = R * 200 - 100", {200.0f, -100.0f}, {200.0f, -100.0f}, Second::kY);
inline constexpr Rule kUnitSigned = MakeRule("R * 2 - 1", {2.0f, -1.0f});
inline constexpr Rule kLdexp = MakeRule("x = R * 200 - 100, e = trunc(R * 200 - 100)", {200.0f, -100.0f},
                                        {200.0f, -100.0f}, Second::kExponent);
inline constexpr Rule kPoly = MakeRule("Coef[k] = R * 0.2 + R * 2k, x = R * 200 - 100", {200.0f, -100.0f}, {},
                                       Second::kNone, true);
inline constexpr Rule kAcosh = MakeRule("R * 19 + 1", {19.0f, 1.0f});
inline constexpr Rule kUnit = MakeRule("R", {1.0f, 0.0f});

// A hard region: where a function's result is hardest to get right. The
// binade of a region's magnitude is drawn uniformly from `low` to
// low + binades - 1, the value within it as (1 + R) * 2^e: log-uniform.
enum class RegionKind {
  kNearHalfPi,    // the double next to k*pi/2 (k*pi/2 in double arithmetic),
                  // k = trunc((1 + R) * 2^e), moved by -3 to 3 ulps
  kBinade,        // (1 + R) * 2^e
  kBelowOne,      // 1 - (1 + R) * 2^e
  kAboveOne,      // 1 + (1 + R) * 2^e
  kWideQuotient,  // y = 1 + R, then x = (1 + R) * 2^e, each signed by a draw
};
enum class Sign {
  kDrawn,  // negative when a draw after the magnitude's is below 0.5
  kPositive,
  kNegative,
};

struct Region {
  const char* name;  // as the accuracy report's table shows it: no vertical bars
  RegionKind kind;
  int low;
  int binades;
  Sign sign;
};

inline constexpr Region kNearHalfPi{"near k*pi/2", RegionKind::kNearHalfPi, 0, 30, Sign::kDrawn};
inline constexpr Region kLargeAngle{"large: 2^20..2^62", RegionKind::kBinade, 20, 42, Sign::kDrawn};
inline constexpr Region kNearUnit{"near +-1", RegionKind::kBelowOne, -53, 52, Sign::kDrawn};
inline constexpr Region kNearOne{"near 1", RegionKind::kAboveOne, -53, 53, Sign::kPositive};
inline constexpr Region kSmall{"small: 2^-60..2^-1", RegionKind::kBinade, -60, 59, Sign::kDrawn};
inline constexpr Region kNegative{"negative: -1..-2^40", RegionKind::kBinade, 0, 40, Sign::kNegative};
inline constexpr Region kWideQuotient{"x/y 2^50..2^90", RegionKind::kWideQuotient, 50, 40, Sign::kDrawn};

inline constexpr std::size_t kMostRegions = 3;

struct Row {
  const char* name;  // "LN", as the report's label has it before the colon
  Shape shape;
  const Rule* rule;
  std::array<const Region*, kMostRegions> hard{};  // in order; nullptr past the last

  constexpr std::size_t HardCount() const {
    std::size_t n = 0;
    while (n < hard.size() && hard[n] != nullptr) ++n;
    return n;
  }
};

inline constexpr std::size_t kRowCount = 28;

// clang-format off
inline constexpr std::array<Row, kRowCount> kRows = {{
    {"LN",         Shape::kX,      &kMillion, {}},
    {"LOG",        Shape::kX,      &kMillion, {}},
    {"Two2TheX",   Shape::kX,      &kHundred, {}},
    {"EXP",        Shape::kX,      &kHundred, {}},
    {"Ten2TheX",   Shape::kX,      &kTwenty, {}},
    {"Expo",       Shape::kXY,     &kPower, {}},
    {"TAN",        Shape::kX,      &kMillionSigned, {&kNearHalfPi, &kLargeAngle}},
    {"SIN",        Shape::kX,      &kMillionSigned, {&kNearHalfPi, &kLargeAngle}},
    {"COS",        Shape::kX,      &kMillionSigned, {&kNearHalfPi, &kLargeAngle}},
    {"SINCOS",     Shape::kSinCos, &kMillionSigned, {&kNearHalfPi, &kLargeAngle}},
    {"ARCTAN",     Shape::kX,      &kHundred, {}},
    {"ArcTangent", Shape::kXY,     &kHundredPair, {}},
    {"ARCSIN",     Shape::kX,      &kUnitSigned,    {&kNearUnit}},
    {"ARCCOS",     Shape::kX,      &kUnitSigned,    {&kNearUnit}},
    {"CEIL",       Shape::kX,      &kHundred, {}},
    {"FLOOR",      Shape::kX,      &kHundred, {}},
    {"FMOD",       Shape::kXY,     &kHundredPair,   {&kWideQuotient}},
    {"FREXP",      Shape::kFrexp,  &kHundred, {}},
    {"HYPOT",      Shape::kXY,     &kHundredPair, {}},
    {"LDEXP",      Shape::kLdexp,  &kLdexp, {}},
    {"MODF",       Shape::kModf,   &kHundred, {}},
    {"POLY",       Shape::kPoly,   &kPoly, {}},
    {"COSH",       Shape::kX,      &kTwenty, {}},
    {"SINH",       Shape::kX,      &kTwenty,        {&kSmall}},
    {"TANH",       Shape::kX,      &kTwenty,        {&kSmall}},
    {"ACOSH",      Shape::kX,      &kAcosh,         {&kNearOne}},
    {"ASINH",      Shape::kX,      &kTwenty,        {&kNegative, &kSmall}},
    {"ATANH",      Shape::kX,      &kUnit,          {&kNearUnit, &kSmall}},
}};
// clang-format on

}  // namespace catalogue
