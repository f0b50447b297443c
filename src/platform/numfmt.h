// The runtime's number formats, as pure functions of their input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Fixed-point text of `v` with `decimals` digits after the point, rounded half
// away from zero from the exact binary value, a leading '-' for any negative
// value (also "-0.00"), right-aligned in `width` characters and never cut.
// Infinities are "INF" / "-INF" and NaNs "NAN", right-aligned the same way.
// decimals <= 0 writes no point; width <= 0 means no padding.
std::string FormatFixed(long double v, int width, int decimals);

// A token of the integer reader: an optional sign and decimal digits whose
// value fits a signed 32-bit integer. Anything else (empty, junk, a value out
// of range) is not a number.
std::optional<std::int32_t> ParseInt32(std::string_view token);

// Code page 437 text as UTF-8 (the console's rendering of the screen bytes).
std::string Cp437ToUtf8(std::string_view text);

}  // namespace platform
