// The C interface: one call of the C++ function each, so that a wrapper
// costs the call and nothing else, and its result is the same bits.

#include "kestral/kestral_c.h"

#include "kestral/kestral.h"

extern "C" {

// Passes C calls straight to the C++ functions, with pointer outputs bound as references. Both
// interfaces share the one CoprocessorType, so a path set here also applies to C++ callers.
// Detection returns its answer without storing it, and its FINIT resets the calling thread's
// control word, so a caller with its own rounding or precision must load it again afterwards.
int16_t kestral_detect_coprocessor(void) { return kestral::DetectCoprocessor(); }
int16_t kestral_coprocessor_type(void) { return kestral::CoprocessorType; }
// Stores the value unchecked: 4 is not 3, so it selects the 80287 path.
void kestral_set_coprocessor_type(int16_t type) { kestral::CoprocessorType = type; }

long double kestral_ln(double x) { return kestral::LN(x); }
long double kestral_log(double x) { return kestral::LOG(x); }
long double kestral_two2thex(double x) { return kestral::Two2TheX(x); }
long double kestral_exp(double x) { return kestral::EXP(x); }
long double kestral_ten2thex(double x) { return kestral::Ten2TheX(x); }
long double kestral_expo(double base, double exponent) { return kestral::Expo(base, exponent); }

long double kestral_tan(double x) { return kestral::TAN(x); }
long double kestral_sin(double x) { return kestral::SIN(x); }
long double kestral_cos(double x) { return kestral::COS(x); }
// If both pointers name one object, the sine remains, because the cosine is stored first.
void kestral_sincos(double x, double* sine, double* cosine) { kestral::SINCOS(x, *sine, *cosine); }

long double kestral_arctan(double x) { return kestral::ARCTAN(x); }
long double kestral_arctangent(double x, double y) { return kestral::ArcTangent(x, y); }
long double kestral_arcsin(double x) { return kestral::ARCSIN(x); }
long double kestral_arccos(double x) { return kestral::ARCCOS(x); }

long double kestral_ceil(double x) { return kestral::CEIL(x); }
long double kestral_floor(double x) { return kestral::FLOOR(x); }
long double kestral_fmod(double x, double y) { return kestral::FMOD(x, y); }
// 8.0 splits into 1.0 * 2^3, so 0.5 is returned and 4 stored.
long double kestral_frexp(double x, int16_t* e) { return kestral::FREXP(x, *e); }
long double kestral_hypot(double x, double y) { return kestral::HYPOT(x, y); }
long double kestral_ldexp(double x, int16_t e) { return kestral::LDEXP(x, e); }
// -2.75 stores -2 and returns -0.75.
long double kestral_modf(double x, double* ip) { return kestral::MODF(x, *ip); }
// n is the degree, so c needs n + 1 elements, and c[0] is read even for n <= 0. With c = {1, 2,
// 3}, n = 2 and x = 2 the result is (3*2 + 2)*2 + 1 = 17.
long double kestral_poly(double x, int16_t n, const double c[]) { return kestral::POLY(x, n, c); }

long double kestral_cosh(double x) { return kestral::COSH(x); }
long double kestral_sinh(double x) { return kestral::SINH(x); }
long double kestral_tanh(double x) { return kestral::TANH(x); }
long double kestral_acosh(double x) { return kestral::ACOSH(x); }
long double kestral_asinh(double x) { return kestral::ASINH(x); }
long double kestral_atanh(double x) { return kestral::ATANH(x); }

}  // extern "C"
