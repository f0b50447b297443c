// KESTRAL: floating-point functions written against the x87 coprocessor.
//
// Conventions of every function:
//  - Results are left unrounded in the coprocessor's 80-bit extended format
//    (long double, returned in ST(0)); the caller rounds when it stores.
//  - The control word on return is the one at entry; a routine that needs
//    another rounding direction swaps in a fixed word around its single
//    rounding instruction only.
//  - No argument is checked. Out of a function's domain the result is the
//    coprocessor's masked response (an infinity or a NaN).
//  - Two-path routines test CoprocessorType at every call: 3 takes the 80387
//    path, any other value the path that the 80287 can run.
//  - Threads: any number of threads may call any of the math functions at
//    once. Each call keeps the caller's saved control word and its status
//    words in its own stack frame, so each caller gets its own control word
//    back and the same bits as a single-threaded call under that control
//    word. Nothing is kept between calls, so the functions are reentrant as
//    well. The one variable they share is CoprocessorType (below). The
//    start-up is not part of this guarantee: LibraryStartup,
//    ShowCoprocessorBox, the screen and keyboard helpers and
//    SetDetectionOverride drive the program's one screen and keyboard and
//    belong to one thread at program start. DetectCoprocessor may run on any
//    thread; it initialises that thread's coprocessor state only.
#pragma once

#include <cstdint>

#include "kestral/kestral_export.h"

namespace kestral {

// 0 none, 1 8087, 2 80287 (projective infinity after FINIT), 3 80387 or later.
// It holds 0 until LibraryStartup sets it, so a program that calls the
// functions without the start-up gets the paths the 80287 can run, which are
// correct on every x86-64. `CoprocessorType = DetectCoprocessor();` selects
// the 80387 paths without the box and the key press.
// One global for the whole process, written at start-up and read, without
// synchronisation, by every call of a two-path function: set it before other
// threads call the functions (before they are created, or publish it to them
// through a mutex or an atomic), and leave it alone while calls run; writing
// it while another thread calls is a data race.
extern KESTRAL_EXPORT std::int16_t CoprocessorType;

// Start-up. The probe answers the generation found, 0 to 3 as above. The box
// and LibraryStartup are in kestral/kestral_startup.h (target
// kestral::startup); the C interface is kestral/kestral_c.h.
KESTRAL_EXPORT std::int16_t DetectCoprocessor();

// Makes DetectCoprocessor answer `type` (0 to 3) after its probe, as that
// generation would; -1 (the default) keeps the probe's answer.
KESTRAL_EXPORT void SetDetectionOverride(std::int16_t type);

// Exponentials and logarithms.
KESTRAL_EXPORT long double LN(double x);
KESTRAL_EXPORT long double LOG(double x);
KESTRAL_EXPORT long double Two2TheX(double x);
KESTRAL_EXPORT long double EXP(double x);
KESTRAL_EXPORT long double Ten2TheX(double x);
KESTRAL_EXPORT long double Expo(double base, double exponent);

// Trigonometric functions.
KESTRAL_EXPORT long double TAN(double x);
KESTRAL_EXPORT long double SIN(double x);
KESTRAL_EXPORT long double COS(double x);
KESTRAL_EXPORT void SINCOS(double x, double& sine, double& cosine);  // stores the cosine first

// Inverse trigonometric functions.
KESTRAL_EXPORT long double ARCTAN(double x);
KESTRAL_EXPORT long double ArcTangent(double x, double y);  // angle of (x, y), 0 to 2*pi
KESTRAL_EXPORT long double ARCSIN(double x);
KESTRAL_EXPORT long double ARCCOS(double x);

// Rounding, decomposition, HYPOT and POLY.
KESTRAL_EXPORT long double CEIL(double x);
KESTRAL_EXPORT long double FLOOR(double x);
KESTRAL_EXPORT long double FMOD(double x, double y);
KESTRAL_EXPORT long double FREXP(double x, std::int16_t& e);
KESTRAL_EXPORT long double HYPOT(double x, double y);
KESTRAL_EXPORT long double LDEXP(double x, std::int16_t e);
KESTRAL_EXPORT long double MODF(double x, double& ip);
KESTRAL_EXPORT long double POLY(double x, std::int16_t n, const double c[]);

// Hyperbolic functions.
KESTRAL_EXPORT long double COSH(double x);
KESTRAL_EXPORT long double SINH(double x);
KESTRAL_EXPORT long double TANH(double x);
KESTRAL_EXPORT long double ACOSH(double x);
KESTRAL_EXPORT long double ASINH(double x);
KESTRAL_EXPORT long double ATANH(double x);

}  // namespace kestral
