/* The reference functions for C, and for every language that calls C: the
 * functions of reference/reference.h under C names. Each name is kestral_ref_
 * and the C++ name without its Sys, in lower case (reference::SysLog is
 * kestral_ref_log, reference::SysArcTangent kestral_ref_arctangent), and
 * each function is one call of the C++ function. Like them the results are
 * doubles; the output parameters of SysSinCos, SysFrexp and SysModf are
 * pointers, which must point at writable objects.
 *
 * The header is C89 and C++. */
#ifndef KESTRAL_REFERENCE_C_H
#define KESTRAL_REFERENCE_C_H

#include <stdint.h>

#include "reference/reference_export.h"

#ifdef __cplusplus
extern "C" {
#endif

KESTRAL_REFERENCE_EXPORT double kestral_ref_log(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_two2thex(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_ten2thex(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_power(double b, double p);
KESTRAL_REFERENCE_EXPORT double kestral_ref_tan(double x);
KESTRAL_REFERENCE_EXPORT void kestral_ref_sincos(double x, double* s, double* c);
KESTRAL_REFERENCE_EXPORT double kestral_ref_arctangent(double x, double y);
KESTRAL_REFERENCE_EXPORT double kestral_ref_arcsin(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_arccos(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_ceil(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_floor(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_fmod(double x, double y);
KESTRAL_REFERENCE_EXPORT double kestral_ref_frexp(double x, int16_t* e);
KESTRAL_REFERENCE_EXPORT double kestral_ref_hypot(double x, double y);
KESTRAL_REFERENCE_EXPORT double kestral_ref_ldexp(double x, int16_t e);
KESTRAL_REFERENCE_EXPORT double kestral_ref_modf(double x, double* ip);
KESTRAL_REFERENCE_EXPORT double kestral_ref_poly(double x, int16_t n, const double c[]);
KESTRAL_REFERENCE_EXPORT double kestral_ref_cosh(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_sinh(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_tanh(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_acosh(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_asinh(double x);
KESTRAL_REFERENCE_EXPORT double kestral_ref_atanh(double x);

#ifdef __cplusplus
}
#endif

#endif /* KESTRAL_REFERENCE_C_H */
