// The library's start-up as the program runs it (target kestral::startup):
// the coprocessor identification box with its key wait, and the screen and
// keyboard helpers it is drawn with. They write and read through the emulated
// PC and the runtime, which come along with this target and with no other:
// a program that only calls the functions links kestral::kestral alone.
#pragma once

#include <cstdint>

#include "kestral/kestral.h"

namespace kestral {

// Sets CoprocessorType = DetectCoprocessor(), shows the box and waits for a
// key; below the 80287 it then writes the refusal and ends the program.
void LibraryStartup();

// The box naming CoprocessorType on a cleared screen, until a key is pressed;
// the screen is cleared again after it.
void ShowCoprocessorBox();

// Screen and keyboard helpers of the start-up.
void ClearScreen();
void SetCursor(std::uint8_t column, std::uint8_t row);
void FlushKeyboard();
void WaitKey();

}  // namespace kestral
