// The reference functions: the plainest computation of each library
// function's value from the runtime's elementary operations, in extended
// precision with double results. They are the benchmark's yardstick.
#pragma once

#include <cstdint>

#include "reference/reference_export.h"

namespace reference {

KESTRAL_REFERENCE_EXPORT double SysLog(double x);
KESTRAL_REFERENCE_EXPORT double SysTwo2TheX(double x);
KESTRAL_REFERENCE_EXPORT double SysTen2TheX(double x);
// The base is tested before the exponent is used, so SysPower(0, 0) and SysPower(-2, 2) are both
// 0.
KESTRAL_REFERENCE_EXPORT double SysPower(double b, double p);
KESTRAL_REFERENCE_EXPORT double SysTan(double x);
KESTRAL_REFERENCE_EXPORT void SysSinCos(double x, double& s, double& c);
// Takes x first, the reverse of std::atan2: SysArcTangent(-1, 2) is pi - arctan 2, about 2.034.
KESTRAL_REFERENCE_EXPORT double SysArcTangent(double x, double y);
KESTRAL_REFERENCE_EXPORT double SysArcSin(double x);
KESTRAL_REFERENCE_EXPORT double SysArcCos(double x);
KESTRAL_REFERENCE_EXPORT double SysCeil(double x);
// Steps down only when rounding went up: -2.3 rounds to -2 and becomes -3, while -2.7 rounds to -3
// and stays.
KESTRAL_REFERENCE_EXPORT double SysFloor(double x);
KESTRAL_REFERENCE_EXPORT double SysFmod(double x, double y);
// For 48, log2 is about 5.58, so e = 5 + 1 = 6 and the result is about 0.75.
KESTRAL_REFERENCE_EXPORT double SysFrexp(double x, std::int16_t& e);
KESTRAL_REFERENCE_EXPORT double SysHypot(double x, double y);
KESTRAL_REFERENCE_EXPORT double SysLdexp(double x, std::int16_t e);
KESTRAL_REFERENCE_EXPORT double SysModf(double x, double& ip);
// n is the degree, so c needs n + 1 elements; a negative n reads none and gives 0.
KESTRAL_REFERENCE_EXPORT double SysPoly(double x, std::int16_t n, const double c[]);
KESTRAL_REFERENCE_EXPORT double SysCosh(double x);
KESTRAL_REFERENCE_EXPORT double SysSinh(double x);
KESTRAL_REFERENCE_EXPORT double SysTanh(double x);
KESTRAL_REFERENCE_EXPORT double SysAcosh(double x);
KESTRAL_REFERENCE_EXPORT double SysAsinh(double x);
KESTRAL_REFERENCE_EXPORT double SysAtanh(double x);

}  // namespace reference
