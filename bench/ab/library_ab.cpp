// Two builds of the library's routines in one program, for a before/after
// comparison without the noise of separate runs: the old sources compiled
// with -Dkestral=kold, the new ones as they are (bench/ab/run.sh). Each line
// times blocks of 65536 calls (throughput, the arguments of the row's rule),
// the two builds in turn, 200 pairs, and prints the medians of both and the
// median and quartiles of the per-pair difference, in TSC cycles per call.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>
#include <x86intrin.h>

// clang-format off
#define DECL(ns) namespace ns { extern std::int16_t CoprocessorType; \
  long double Two2TheX(double); long double EXP(double); long double Ten2TheX(double); long double Expo(double, double); \
  long double TAN(double); long double SIN(double); long double COS(double); void SINCOS(double, double&, double&); \
  long double ARCTAN(double); long double ArcTangent(double, double); long double ARCSIN(double); long double ARCCOS(double); \
  long double CEIL(double); long double FLOOR(double); long double MODF(double, double&); long double FREXP(double, std::int16_t&); \
  long double SINH(double); long double COSH(double); long double TANH(double); long double LOG(double); long double ATANH(double); }
DECL(kold)
DECL(kestral)
namespace kold { std::int16_t CoprocessorType; }
namespace kestral { std::int16_t CoprocessorType; }
// clang-format on

constexpr int kN = 1 << 16;
double in[kN], in2[kN], out[kN];
double g_d;
std::int16_t g_e;

template <long double (*F)(double)>
double One(double x, double) {
  return double(F(x));
}
template <long double (*F)(double, double)>
double Two(double x, double y) {
  return double(F(x, y));
}
template <void (*F)(double, double&, double&)>
double SC(double x, double) {
  double s, c;
  F(x, s, c);
  g_d = c;
  return s;
}
template <long double (*F)(double, double&)>
double MF(double x, double) {
  double ip;
  double r = double(F(x, ip));
  g_d = ip;
  return r;
}
template <long double (*F)(double, std::int16_t&)>
double FX(double x, double) {
  std::int16_t e;
  double r = double(F(x, e));
  g_e = e;
  return r;
}

using Fn = double (*)(double, double);
template <Fn F>
[[gnu::noinline]] double Time() {
  std::uint64_t c0 = __rdtsc();
  for (int i = 0; i < kN; ++i) out[i] = F(in[i], in2[i]);
  asm volatile("" ::: "memory");
  return double(__rdtsc() - c0) / kN;
}
struct Row {
  const char* name;
  int path;
  double lo, hi;
  double (*a)();
  double (*b)();
};
// clang-format off
#define ROW(FN, PATH, LO, HI, W) {#FN, PATH, LO, HI, Time<W<kold::FN>>, Time<W<kestral::FN>>}
// clang-format on

int main() {
  // clang-format off
  Row rows[] = {
      ROW(LOG, 3, 0, 1e6, One), ROW(ATANH, 3, 0, 1, One),
      ROW(Two2TheX, 2, -100, 100, One), ROW(EXP, 2, -100, 100, One), ROW(Ten2TheX, 2, -10, 10, One),
      ROW(Expo, 3, 0, 10, Two), ROW(Expo, 2, 0, 10, Two),
      ROW(TAN, 2, -1e6, 1e6, One), ROW(SIN, 2, -1e6, 1e6, One), ROW(COS, 2, -1e6, 1e6, One), ROW(SINCOS, 2, -1e6, 1e6, SC),
      ROW(ARCTAN, 2, -100, 100, One), ROW(ArcTangent, 3, -100, 100, Two), ROW(ArcTangent, 2, -100, 100, Two),
      ROW(ARCSIN, 3, -1, 1, One), ROW(ARCSIN, 2, -1, 1, One), ROW(ARCCOS, 3, -1, 1, One), ROW(ARCCOS, 2, -1, 1, One),
      ROW(CEIL, 3, -100, 100, One), ROW(FLOOR, 3, -100, 100, One), ROW(MODF, 3, -100, 100, MF), ROW(FREXP, 3, -100, 100, FX),
      ROW(SINH, 3, -10, 10, One), ROW(COSH, 3, -10, 10, One), ROW(TANH, 3, -10, 10, One),
  };
  // clang-format on
  for (Row& r : rows) {
    std::uint32_t s = 0x5EEDB5u;
    for (int i = 0; i < kN; ++i) {
      s = s * 134775813u + 1;
      in[i] = r.lo + (double(std::int32_t(s)) + 2147483648.0) / 4294967296.0 * (r.hi - r.lo);
      s = s * 134775813u + 1;
      in2[i] = -10 + (double(std::int32_t(s)) + 2147483648.0) / 4294967296.0 * 20;
    }
    if (std::string_view(r.name) == "ArcTangent")
      for (double& y : in2) y *= 10;  // y in +-100
    kold::CoprocessorType = kestral::CoprocessorType = static_cast<std::int16_t>(r.path);
    std::vector<double> ta, tb, d;
    for (int k = 0; k < 200; ++k) {
      double a, b;
      if (k & 1) {
        b = r.b();
        a = r.a();
      } else {
        a = r.a();
        b = r.b();
      }
      ta.push_back(a);
      tb.push_back(b);
      d.push_back(b - a);
    }
    auto med = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    auto q = [](std::vector<double> v, double p) {
      std::sort(v.begin(), v.end());
      return v[size_t(p * (v.size() - 1))];
    };
    std::printf("| %s | %s | %.1f | %.1f | %+.2f | %+.2f .. %+.2f |\n", r.name, r.path == 3 ? "80387" : "80287",
                med(ta), med(tb), med(d), q(d, 0.25), q(d, 0.75));
  }
}
