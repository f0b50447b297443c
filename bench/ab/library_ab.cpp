// Two builds of the library's routines in one program, for a before/after
// comparison without the noise of separate runs: the old sources compiled
// with -Dkestral=kold, the new ones as they are (bench/ab/run.sh). Each line
// times blocks of 65536 calls (throughput, the arguments of the row's rule
// in the row catalogue, drawn in double arithmetic),
// the two builds in turn, 200 pairs, and prints the medians of both and the
// median and quartiles of the per-pair difference, in TSC cycles per call.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <x86intrin.h>

#include "catalogue/draw.h"
#include "catalogue/rows.h"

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
  double (*a)();
  double (*b)();
};
#define ROW(FN, PATH, W) \
  { #FN, PATH, Time < W < kold::FN>>, Time < W < kestral::FN>> }

const catalogue::Rule& RuleOf(std::string_view name) {
  for (const catalogue::Row& row : catalogue::kRows)
    if (name == row.name) return *row.rule;
  std::fprintf(stderr, "library_ab: no row %.*s in the catalogue\n", static_cast<int>(name.size()), name.data());
  std::exit(2);
}

int main() {
  // clang-format off
  Row rows[] = {
      ROW(LOG, 3, One), ROW(ATANH, 3, One),
      ROW(Two2TheX, 2, One), ROW(EXP, 2, One), ROW(Ten2TheX, 2, One),
      ROW(Expo, 3, Two), ROW(Expo, 2, Two),
      ROW(TAN, 2, One), ROW(SIN, 2, One), ROW(COS, 2, One), ROW(SINCOS, 2, SC),
      ROW(ARCTAN, 2, One), ROW(ArcTangent, 3, Two), ROW(ArcTangent, 2, Two),
      ROW(ARCSIN, 3, One), ROW(ARCSIN, 2, One), ROW(ARCCOS, 3, One), ROW(ARCCOS, 2, One),
      ROW(CEIL, 3, One), ROW(FLOOR, 3, One), ROW(MODF, 3, MF), ROW(FREXP, 3, FX),
      ROW(SINH, 3, One), ROW(COSH, 3, One), ROW(TANH, 3, One),
  };
  // clang-format on
  for (Row& r : rows) {
    const catalogue::Rule& rule = RuleOf(r.name);
    catalogue::Generator g(0x5EEDB5u);
    for (int i = 0; i < kN; ++i) {
      const catalogue::Arguments a = catalogue::DrawRule(rule, g);
      in[i] = a.x;
      in2[i] = a.y;
    }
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
