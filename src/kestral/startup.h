// The library's start-up, internals shared with its tests: the lines of the
// coprocessor identification box.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestral {

inline constexpr std::size_t kBoxWidth = 56;  // characters of code page 437
inline constexpr std::size_t kBoxLines = 5;   // screen rows 3 to 7, from column 13

using BoxLine = std::array<char, kBoxWidth>;

// The five lines of the identification box naming the coprocessor of `type`
// (0 none, 1 8087, 2 80287, 3 80387; any other value is shown as none).
std::array<BoxLine, kBoxLines> CoprocessorBoxLines(std::int16_t type);

}  // namespace kestral
