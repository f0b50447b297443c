// The runtime's error numbers and its own exit codes: the exit status of a
// program ended by a runtime error, and the NNN of its "Runtime error NNN".
#pragma once

namespace platform {

// I/O errors of the text files (a failed OS call of a file gives the DOS
// error of its errno instead, osio.h).
inline constexpr int kErrorDiskRead = 100;
inline constexpr int kErrorDiskWrite = 101;
inline constexpr int kErrorNotAssigned = 102;
inline constexpr int kErrorNotOpen = 103;
inline constexpr int kErrorNotOpenForInput = 104;
inline constexpr int kErrorNotOpenForOutput = 105;
inline constexpr int kErrorInvalidNumber = 106;

// Errors of the arithmetic: the 6-byte reals' and the coprocessor's
// unmasked exceptions.
inline constexpr int kErrorDivisionByZero = 200;
inline constexpr int kErrorFloatingOverflow = 205;
inline constexpr int kErrorFloatingUnderflow = 206;
inline constexpr int kErrorInvalidOperation = 207;
inline constexpr int kErrorArithmeticOverflow = 215;

}  // namespace platform
