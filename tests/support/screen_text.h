// The identification box as the screen shows it, in UTF-8: its five lines,
// and where they stand.
#pragma once

#include <string>
#include <vector>

namespace support {

inline std::string Times(const std::string& text, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

// The box's lines from its left edge, around the coprocessor's 8-character word.
inline std::vector<std::string> BoxFrame(const std::string& word) {
  const std::string blank = "\u2551" + std::string(54, ' ') + "\u2551";
  // One box line a line.
  // clang-format off
  return {"\u2554" + Times("\u2550", 13) + " COPROCESSOR IDENTIFICATION " + Times("\u2550", 13) + "\u2557",
          blank,
          "\u2551      KESTRAL has identified " + word + " coprocessor.    \u2551",
          blank,
          "\u255A" + Times("\u2550", 54) + "\u255D"};
  // clang-format on
}

// The box as lines of a file: at column 14 (13 blanks).
inline std::vector<std::string> BoxLines(const std::string& word) {
  std::vector<std::string> lines = BoxFrame(word);
  for (std::string& line : lines) line.insert(0, 13, ' ');
  return lines;
}

}  // namespace support
