// Probes of the x87 state for the library's tests: control and status words,
// the number of occupied stack registers, and a stack pre-filled so that a
// routine using more registers than it may raises a stack fault.
#pragma once

#include <cstdint>

#include "kestral/kestral.h"
#include "kestral/path_scope.h"

namespace x87 {

inline constexpr std::uint16_t kDefaultCW = 0x037F;   // after FINIT
inline constexpr std::uint16_t kStackFault = 0x0040;  // SF
inline constexpr std::uint16_t kInvalid = 0x0001;     // IE
inline constexpr std::uint16_t kZeroDivide = 0x0004;  // ZE
inline constexpr std::uint16_t kExceptionFlags = 0x003F;

std::uint16_t ControlWord();
void SetControlWord(std::uint16_t cw);
std::uint16_t StatusWord();
void ClearExceptions();
void Init();              // FNINIT: the state the library's start-up leaves
int OccupiedRegisters();  // registers whose tag is not empty

// Sets the sticky exception flags in `flags` (IE, ZE, ...), as a masked
// operation would have left them.
void RaiseFlags(std::uint16_t flags);

// Runs `call` with 8 - free registers occupied by fillers, then removes them.
// Returns the status word taken right after the call.
std::uint16_t StatusAfterCallWithFreeRegisters(int free, void (*call)());

// The 80 bits of two extended values are the same (long double's padding
// ignored): +0 and -0, and NaN payloads, are told apart.
inline bool SameExtended(long double a, long double b) { return __builtin_memcmp(&a, &b, 10) == 0; }

// Sets CoprocessorType for the lifetime of the object.
using kestral::PathScope;

}  // namespace x87
