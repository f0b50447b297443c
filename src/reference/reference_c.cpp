// The reference functions' C interface: one call of the C++ function each.

#include "reference/reference_c.h"

#include "reference/reference.h"

extern "C" {

double kestral_ref_log(double x) { return reference::SysLog(x); }
double kestral_ref_two2thex(double x) { return reference::SysTwo2TheX(x); }
double kestral_ref_ten2thex(double x) { return reference::SysTen2TheX(x); }
double kestral_ref_power(double b, double p) { return reference::SysPower(b, p); }
double kestral_ref_tan(double x) { return reference::SysTan(x); }
// The dereferences bind the C++ reference parameters to the caller's objects, so both pointers
// must be valid even when one result is unwanted.
void kestral_ref_sincos(double x, double* s, double* c) { reference::SysSinCos(x, *s, *c); }
double kestral_ref_arctangent(double x, double y) { return reference::SysArcTangent(x, y); }
double kestral_ref_arcsin(double x) { return reference::SysArcSin(x); }
double kestral_ref_arccos(double x) { return reference::SysArcCos(x); }
double kestral_ref_ceil(double x) { return reference::SysCeil(x); }
double kestral_ref_floor(double x) { return reference::SysFloor(x); }
// For -7.5 and 2 the quotient -3.75 truncates to -3, which leaves -1.5, with the sign of x.
double kestral_ref_fmod(double x, double y) { return reference::SysFmod(x, y); }
// *e is written on every path, 0 for a zero or NaN x, so the caller need not set it first.
double kestral_ref_frexp(double x, int16_t* e) { return reference::SysFrexp(x, *e); }
double kestral_ref_hypot(double x, double y) { return reference::SysHypot(x, y); }
double kestral_ref_ldexp(double x, int16_t e) { return reference::SysLdexp(x, e); }
// The cut is toward zero, so -2.75 stores -2 in *ip and returns -0.75, both negative.
double kestral_ref_modf(double x, double* ip) { return reference::SysModf(x, *ip); }
double kestral_ref_poly(double x, int16_t n, const double c[]) { return reference::SysPoly(x, n, c); }
double kestral_ref_cosh(double x) { return reference::SysCosh(x); }
double kestral_ref_sinh(double x) { return reference::SysSinh(x); }
double kestral_ref_tanh(double x) { return reference::SysTanh(x); }
double kestral_ref_acosh(double x) { return reference::SysAcosh(x); }
double kestral_ref_asinh(double x) { return reference::SysAsinh(x); }
// Half the logarithm of (1 + x) / (1 - x): for 0.25 that is ln(5/3) / 2, about 0.2554.
double kestral_ref_atanh(double x) { return reference::SysAtanh(x); }

}  // extern "C"
