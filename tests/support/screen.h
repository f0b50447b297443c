// A terminal's screen of 25 rows by 80 columns, as a program's output
// leaves it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace support {

// Enough of a terminal to read the screen back: printable text (UTF-8),
// CR, LF with scrolling, backspace, cursor positioning, erase; other control
// sequences are skipped.
class Screen {
 public:
  static constexpr int kRows = 25, kColumns = 80;
  Screen() { Clear(); }

  // Parser state lives in members, so an escape sequence or UTF-8 character split between two
  // calls is still read whole.
  void Feed(const std::string& bytes) {
    for (unsigned char b : bytes) Byte(b);
  }
  std::u32string Row(int r) const { return cells_[r]; }
  std::string RowText(int r) const {  // ASCII view, trailing blanks removed
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    std::string s;
    for (char32_t c : cells_[r]) s += c < 0x80 ? static_cast<char>(c) : '#';
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  int row() const { return row_; }
  int column() const { return col_; }

 private:
  // Leaves the cursor where it is; only the cells are reset.
  void Clear() { cells_.assign(kRows, std::u32string(kColumns, U' ')); }
  void Scroll() {
    cells_.erase(cells_.begin());
    cells_.push_back(std::u32string(kColumns, U' '));
  }
  // Keeps the column. From row 24 the contents move up instead, so row_ stays a valid index.
  void LineFeed() {
    if (++row_ == kRows) {
      Scroll();
      row_ = kRows - 1;
    }
  }
  void Put(char32_t c) {
    if (pendingWrap_) {
      col_ = 0;
      LineFeed();
      pendingWrap_ = false;
    }
    cells_[row_][col_] = c;
    // The wrap waits for the next character: a line of exactly 80 followed by CR LF then moves
    // down one row, not two.
    if (col_ == kColumns - 1) pendingWrap_ = true;
    else ++col_;
  }
  void Csi(char final) {
    std::vector<int> p;
    // -1 marks an omitted parameter: "5;10" gives {5, 10}, an empty string {-1}.
    int v = -1;
    for (char c : params_) {
      if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
      else if (c == ';') p.push_back(v), v = -1;
    }
    p.push_back(v);
    // Omitted and zero parameters both take the default, so a bare H goes home, while "99;200H" is
    // clamped to row_ 24, col_ 79.
    auto arg = [&](std::size_t i, int dflt) { return i < p.size() && p[i] > 0 ? p[i] : dflt; };
    pendingWrap_ = false;
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::min(arg(0, 1), kRows) - 1;
        col_ = std::min(arg(1, 1), kColumns) - 1;
        break;
      case 'J':
        if (p[0] == 2) Clear();
        break;
      case 'K':
        for (int c = col_; c < kColumns; ++c) cells_[row_][c] = U' ';
        break;
      default: break;
    }
  }
  void Byte(unsigned char b) {
    if (state_ == State::Escape) {
      state_ = b == '[' ? State::Csi : State::Text;
      params_.clear();
      return;
    }
    if (state_ == State::Csi) {
      // A byte from 0x40 to 0x7E ends the sequence; earlier ones are collected as parameters.
      if (b >= 0x40 && b <= 0x7E) {
        Csi(static_cast<char>(b));
        state_ = State::Text;
      } else {
        params_ += static_cast<char>(b);
      }
      return;
    }
    if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: E2 95 94 goes 0x2, 0x95, 0x2554.
      code_ = code_ << 6 | (b & 0x3F);
      if (--utf8Left_ == 0) Put(code_);
      return;
    }
    // A character cut short is dropped without output, and the byte that broke it is handled
    // afresh below.
    utf8Left_ = 0;
    if (b == 0x1B) state_ = State::Escape;
    else if (b == '\r') col_ = 0, pendingWrap_ = false;
    else if (b == '\n') LineFeed(), pendingWrap_ = false;
    else if (b == '\b') col_ = col_ > 0 ? col_ - 1 : 0;
    else if (b >= 0xF0) code_ = b & 0x07, utf8Left_ = 3;
    else if (b >= 0xE0) code_ = b & 0x0F, utf8Left_ = 2;
    else if (b >= 0xC0) code_ = b & 0x1F, utf8Left_ = 1;
    else if (b >= 0x20 && b < 0x7F) Put(b);
  }

  enum class State { Text, Escape, Csi };
  State state_ = State::Text;
  std::string params_;
  std::vector<std::u32string> cells_;
  int row_ = 0, col_ = 0;
  bool pendingWrap_ = false;
  char32_t code_ = 0;
  int utf8Left_ = 0;
};

}  // namespace support
