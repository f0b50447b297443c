// The keys of the two-argument maps. Each function's arguments fall in a
// grid of keys, a major part (the picture's rows) and a minor part (its
// columns):
//   ArcTangent  sign quadrant of (x, y)  x  binade of |y/x|, with y = 0
//               (zero) and x = 0 (infinity) as their own columns;
//   HYPOT       binade of the larger |argument|, in groups of 64  x  binade
//               of the ratio smaller/larger (0 down to -35, then below,
//               then a zero smaller argument);
//   FMOD        the difference of the exponents of x and y;
//   LDEXP       the exponent argument;
//   POLY        the row's own arguments, and arguments near a root.
#pragma once

#include <cstdint>
#include <string>

#include "accuracy/rows.h"

namespace accuracy {

struct TwoArgLayout {
  int row;  // the row's number
  int majors, minors;
  const char* major_title;  // "quadrant", "larger argument", ...
  const char* minor_title;
};

// The layouts, in row order: ArcTangent, FMOD, HYPOT, LDEXP, POLY.
const TwoArgLayout* TwoArgLayouts(int& count);
const TwoArgLayout* TwoArgLayoutOf(int row);

std::string MajorName(const TwoArgLayout& l, int major);
std::string MinorName(const TwoArgLayout& l, int minor);

// The key of an argument, false where it lies in none (a NaN, an infinity,
// both arguments zero: the special points).
bool TwoArgKeyOf(const TwoArgLayout& l, const Args& a, int& major, int& minor);

// A random argument meant for the key (it lands in the key, except where
// rounding moves a ratio across a binade's edge: the caller takes its
// actual key). `stream` is the key's own generator state.
void DrawTwoArg(const TwoArgLayout& l, int major, int minor, std::uint64_t& stream, Args& a);

}  // namespace accuracy
