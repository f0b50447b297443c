// The reference functions: the plainest computation of each library
// function's value from the runtime's elementary operations, in extended
// precision with double results. They are the benchmark's yardstick.
#pragma once

#include <cstdint>

namespace reference {

double SysLog(double x);
double SysTwo2TheX(double x);
double SysTen2TheX(double x);
double SysPower(double b, double p);
double SysTan(double x);
void SysSinCos(double x, double& s, double& c);
double SysArcTangent(double x, double y);
double SysArcSin(double x);
double SysArcCos(double x);
double SysCeil(double x);
double SysFloor(double x);
double SysFmod(double x, double y);
double SysFrexp(double x, std::int16_t& e);
double SysHypot(double x, double y);
double SysLdexp(double x, std::int16_t e);
double SysModf(double x, double& ip);
double SysPoly(double x, std::int16_t n, const double c[]);
double SysCosh(double x);
double SysSinh(double x);
double SysTanh(double x);
double SysAcosh(double x);
double SysAsinh(double x);
double SysAtanh(double x);

}  // namespace reference
