// Comparisons as the coprocessor makes them (FCOM and a branch on C3 and C0).
// An unordered comparison sets C3, C2 and C0 at once, so it reads as "equal"
// and as "below": the tests that branch on either flag succeed (Eq, Lt, Le),
// their negations fail (Ne, Ge, Gt). The plain C++ operators are false for
// every ordered test against a NaN and would take the other branches.
#pragma once

#include <cmath>

namespace reference::fcom {

inline bool Eq(long double a, long double b) { return std::isunordered(a, b) || a == b; }
inline bool Lt(long double a, long double b) { return std::isunordered(a, b) || a < b; }
inline bool Le(long double a, long double b) { return std::isunordered(a, b) || a <= b; }
inline bool Ne(long double a, long double b) { return !Eq(a, b); }
inline bool Ge(long double a, long double b) { return !Lt(a, b); }
inline bool Gt(long double a, long double b) { return !Le(a, b); }

}  // namespace reference::fcom
