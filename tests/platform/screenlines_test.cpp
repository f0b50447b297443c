// The screen read as lines: what a file or a pipe gets for text laid out
// with cursor moves.
#include "platform/screenlines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Text written at the cursor, a cursor move (row >= 0), or the line shown as
// it stands while the program waits for input.
struct Step {
  std::string text;
  // Row -1 marks a step that is no move. Text() sets only the first member, so it relies on this
  // default and on show being false.
  int row = -1;
  unsigned column = 0;
  bool show = false;
};
Step Move(int row, unsigned column) { return Step{"", row, column}; }
Step Text(std::string text) { return Step{std::move(text)}; }
Step Show() { return Step{"", -1, 0, true}; }

std::string Transcript(const std::vector<Step>& steps, bool indent = true) {
  ScreenLines lines(indent);
  std::string out;
  for (const Step& step : steps) {
    if (step.show) lines.ShowHeld(out);
    else if (step.row < 0) lines.Text(step.text, out);
    else lines.MoveTo(static_cast<unsigned>(step.row), step.column, out);
  }
  return out;
}

// One blank written at each cell of rows 0 to 23 after a move there.
std::vector<Step> Clearing() {
  std::vector<Step> steps;
  for (int row = 0; row < 24; ++row)
    for (unsigned column = 0; column < 80; ++column) {
      // Moving before each blank keeps the result independent of what the cursor does after column
      // 79. The list comes to 24 * 80 * 2 = 3840 steps.
      steps.push_back(Move(row, column));
      steps.push_back(Text(" "));
    }
  return steps;
}

// The first list is taken by value, so the appended range can never lie inside the vector that
// grows.
std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(ScreenLines, CursorMovesBecomeLines) {
  // Gaps are counted from the column reached: "ab" stops at column 2, so a move to column 6 adds
  // four blanks. A move to column 2 after "abcd" falls on written text, hence a new line indented
  // by two.
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::string transcript;
  } cases[] = {
      {"a cleared screen writes nothing", Clearing(), ""},
      {"cleared, then text at home", Then(Clearing(), {Move(0, 0), Text("Input: ")}), "Input:"},
      {"a move to a column of a fresh line indents", {Move(3, 13), Text("ab")}, std::string(13, ' ') + "ab"},
      {"a move to another row ends the line",
       {Move(3, 2), Text("ab"), Move(4, 2), Text("cd"), Move(25, 0)},
       "  ab\n  cd\n"},
      {"a skipped row is not an empty line", {Text("ab"), Move(5, 0), Text("cd")}, "ab\ncd"},
      {"a move along the row keeps the line", {Text("ab"), Move(0, 6), Text("cd")}, "ab    cd"},
      {"a move back over the text starts a new line", {Text("abcd"), Move(0, 2), Text("x")}, "abcd\n  x"},
      {"blanks written as text are kept before a line end", {Text("Input: \n")}, "Input: \n"},
      {"blanks left by a move are not", {Text("ab"), Move(0, 5), Text("  \n")}, "ab\n"},
      {"blanks between text stay", {Text("\xBA   \xBA")}, "\xBA   \xBA"},
      {"a line end on a fresh line is an empty line", Then(Clearing(), {Move(0, 0), Text("\nA\n")}), "\nA\n"},
      {"text after a line end starts at column 0", {Move(2, 9), Text("a\nb")}, std::string(9, ' ') + "a\nb"},
      {"trailing blanks at the end are held back", {Text("ab   ")}, "ab"},
      {"a wait shows the blanks a line end would keep", {Text("Input: "), Show()}, "Input: "},
      {"shown blanks are not written again", {Text("Input: "), Show(), Text("5"), Show(), Text("\n")}, "Input: 5\n"},
      {"nor at the line end", {Text("Input: "), Show(), Text("\n")}, "Input: \n"},
      {"a wait shows no blanks left by a move", {Text("ab"), Move(0, 5), Show(), Text("\n")}, "ab\n"},
      {"nor those of a cleared screen", Then(Clearing(), {Show(), Move(0, 0), Show()}), ""},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh ScreenLines, and a mismatch doesn't stop the later ones; the name
    // tells which failed.
    EXPECT_EQ(Transcript(c.steps), c.transcript) << c.name;
  }
}

// For a terminal narrower than the screen: a fresh line's column is dropped,
// a move along a line that has text is not.
TEST(ScreenLines, WithoutIndentsAFreshLineStartsAtItsEdge) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::string transcript;
  } cases[] = {
      {"the box's rows",
       {Move(3, 13), Text("\xC9\xCD\xBB"), Move(4, 13), Text("\xBA \xBA")},
       "\xC9\xCD\xBB\n\xBA \xBA"},
      {"a move along the row keeps its gap", {Text("ab"), Move(0, 6), Text("cd")}, "ab    cd"},
      {"a cleared screen still writes nothing", Clearing(), ""},
      {"text after a line end starts at column 0", {Move(2, 9), Text("a\nb")}, "a\nb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Transcript(c.steps, false), c.transcript) << c.name;
  }
}

}  // namespace
}  // namespace platform
