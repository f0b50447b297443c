/* KESTRAL for C, and for every language that calls C: the functions of
 * kestral/kestral.h under C names. Each name is kestral_ and the C++ name in
 * lower case (kestral::LN is kestral_ln, kestral::ArcTangent is
 * kestral_arctangent, kestral::ARCTAN kestral_arctan), and each function is
 * one call of the C++ function: the same bits, the same conventions (results
 * unrounded in long double, the caller's control word kept, no argument
 * checked). The output parameters of SINCOS, FREXP and MODF are pointers,
 * which must point at writable objects.
 *
 * The path is chosen as in C++: kestral_coprocessor_type() is 0 until it is
 * set, which gives the paths the 80287 can run;
 * kestral_set_coprocessor_type(kestral_detect_coprocessor()) selects the
 * 80387 paths where the coprocessor has them.
 *
 * The header is C89 and C++. */
#ifndef KESTRAL_KESTRAL_C_H
#define KESTRAL_KESTRAL_C_H

#include <stdint.h>

#include "kestral/kestral_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The path: 0 none, 1 8087, 2 80287, 3 80387 or later (kestral::CoprocessorType). */
KESTRAL_EXPORT int16_t kestral_detect_coprocessor(void);
KESTRAL_EXPORT int16_t kestral_coprocessor_type(void);
KESTRAL_EXPORT void kestral_set_coprocessor_type(int16_t type);

/* Exponentials and logarithms. */
KESTRAL_EXPORT long double kestral_ln(double x);
KESTRAL_EXPORT long double kestral_log(double x);
KESTRAL_EXPORT long double kestral_two2thex(double x);
KESTRAL_EXPORT long double kestral_exp(double x);
KESTRAL_EXPORT long double kestral_ten2thex(double x);
KESTRAL_EXPORT long double kestral_expo(double base, double exponent);

/* Trigonometric functions. */
KESTRAL_EXPORT long double kestral_tan(double x);
KESTRAL_EXPORT long double kestral_sin(double x);
KESTRAL_EXPORT long double kestral_cos(double x);
KESTRAL_EXPORT void kestral_sincos(double x, double* sine, double* cosine);

/* Inverse trigonometric functions. */
KESTRAL_EXPORT long double kestral_arctan(double x);
KESTRAL_EXPORT long double kestral_arctangent(double x, double y); /* angle of (x, y), 0 to 2*pi */
KESTRAL_EXPORT long double kestral_arcsin(double x);
KESTRAL_EXPORT long double kestral_arccos(double x);

/* Rounding, decomposition, HYPOT and POLY. */
KESTRAL_EXPORT long double kestral_ceil(double x);
KESTRAL_EXPORT long double kestral_floor(double x);
KESTRAL_EXPORT long double kestral_fmod(double x, double y);
KESTRAL_EXPORT long double kestral_frexp(double x, int16_t* e);
KESTRAL_EXPORT long double kestral_hypot(double x, double y);
KESTRAL_EXPORT long double kestral_ldexp(double x, int16_t e);
KESTRAL_EXPORT long double kestral_modf(double x, double* ip);
KESTRAL_EXPORT long double kestral_poly(double x, int16_t n, const double c[]);

/* Hyperbolic functions. */
KESTRAL_EXPORT long double kestral_cosh(double x);
KESTRAL_EXPORT long double kestral_sinh(double x);
KESTRAL_EXPORT long double kestral_tanh(double x);
KESTRAL_EXPORT long double kestral_acosh(double x);
KESTRAL_EXPORT long double kestral_asinh(double x);
KESTRAL_EXPORT long double kestral_atanh(double x);

#ifdef __cplusplus
}
#endif

#endif /* KESTRAL_KESTRAL_C_H */
