// The rounding window alone (FNSTCW, FNCLEX, FLDCW, FRNDINT, FLDCW) and the
// compatible 2^y kernel, each with the caller's word saved in a static word
// and in the call's frame, in one program, 64-byte aligned, timed in turn
// over 400 blocks of 65536 calls; also with the fixed word in the same cache
// line as the static saved word, and read-only. TSC cycles per call.
//   g++ -O2 -std=c++20 -Isrc bench/ab/window_ab.cpp -o window_ab && taskset -c 12 ./window_ab
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <x86intrin.h>

#include "catalogue/generator.h"
#include "catalogue/rows.h"

static std::uint16_t g_saved;
static const std::uint16_t g_down = 0x1772;
static const double g_half = 0.5, g_one = 1.0;

#define NI __attribute__((noinline, aligned(64)))

NI long double FloorStatic(double x) {
  long double r;
  // clang-format off
  asm volatile("fldl %[x]\n\tfnstcw %[s]\n\tfnclex\n\tfldcw %[cw]\n\tfrndint\n\tfldcw %[s]"
               : "=t"(r), [s] "=m"(g_saved) : [x] "m"(x), [cw] "m"(g_down));
  // clang-format on
  return r;
}
struct LineArea {
  std::uint16_t down = 0x1772;
  std::uint16_t saved = 0;
};
LineArea g_line;
NI long double FloorSameLine(double x) {
  long double r;
  // clang-format off
  asm volatile("fldl %[x]\n\tfnstcw %[s]\n\tfnclex\n\tfldcw %[cw]\n\tfrndint\n\tfldcw %[s]"
               : "=t"(r), [s] "=m"(g_line.saved) : [x] "m"(x), [cw] "m"(g_line.down));
  // clang-format on
  return r;
}
struct ConstArea {
  std::uint16_t down = 0x1772;
};
const ConstArea g_const;
NI long double FloorStackConst(double x) {
  std::uint16_t saved;
  long double r;
  // clang-format off
  asm volatile("fldl %[x]\n\tfnstcw %[s]\n\tfnclex\n\tfldcw %[cw]\n\tfrndint\n\tfldcw %[s]"
               : "=t"(r), [s] "=m"(saved) : [x] "m"(x), [cw] "m"(g_const.down));
  // clang-format on
  return r;
}
NI long double FloorStack(double x) {
  std::uint16_t saved;
  long double r;
  // clang-format off
  asm volatile("fldl %[x]\n\tfnstcw %[s]\n\tfnclex\n\tfldcw %[cw]\n\tfrndint\n\tfldcw %[s]"
               : "=t"(r), [s] "=m"(saved) : [x] "m"(x), [cw] "m"(g_down));
  // clang-format on
  return r;
}
template <bool kStack>
inline long double Pow2(long double y) {
  std::uint16_t local;
  std::uint16_t& saved = kStack ? local : g_saved;
  // clang-format off
  asm volatile("fld %%st(0)\n\tfnstcw %[s]\n\tfnclex\n\tfldcw %[down]\n\tfrndint\n\tfldcw %[s]\n\t"
               "fsubr %%st, %%st(1)\n\tfxch\n\tfmull %[half]\n\tf2xm1\n\tfaddl %[one]\n\t"
               "fmul %%st(0), %%st\n\tfscale\n\tfstp %%st(1)"
               : "+t"(y), [s] "=m"(saved) : [down] "m"(g_down), [half] "m"(g_half), [one] "m"(g_one) : "st(1)");
  // clang-format on
  return y;
}
NI long double ExpStatic(double x) {
  long double y;
  asm("fldl2e\n\tfmull %1" : "=t"(y) : "m"(x));
  return Pow2<false>(y);
}
NI long double ExpStack(double x) {
  long double y;
  asm("fldl2e\n\tfmull %1" : "=t"(y) : "m"(x));
  return Pow2<true>(y);
}

constexpr int kN = 1 << 16;
double in[kN], out[kN];

template <class F>
double Time(F f) {
  std::uint64_t c0 = __rdtsc();
  for (int i = 0; i < kN; ++i) out[i] = static_cast<double>(f(in[i]));
  asm volatile("" ::: "memory");
  return double(__rdtsc() - c0) / kN;
}

int main() {
  // FLOOR's and EXP's rule: R * 200 - 100.
  const catalogue::Affine& rule = catalogue::kHundred.x;
  catalogue::Generator r(12345);
  for (double& v : in) v = r.Next() * rule.scale + rule.offset;
  struct Row {
    const char* name;
    long double (*a)(double);
    long double (*b)(double);
  };
  Row rows[] = {{"FLOOR window", FloorStatic, FloorStack},
                {"EXP compatible", ExpStatic, ExpStack},
                {"line vs stack", FloorSameLine, FloorStack},
                {"line vs stk+ro", FloorSameLine, FloorStackConst}};
  for (Row& r : rows) {
    std::vector<double> ta, tb;
    for (int k = 0; k < 400; ++k) {  // alternate blocks of one pass each
      if (k & 1) {
        tb.push_back(Time(r.b));
        ta.push_back(Time(r.a));
      } else {
        ta.push_back(Time(r.a));
        tb.push_back(Time(r.b));
      }
    }
    std::vector<double> d;
    for (size_t i = 0; i < ta.size(); ++i) d.push_back(tb[i] - ta[i]);
    auto med = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf(
        "%-15s static: median %.1f min %.1f | stack: median %.1f min %.1f | stack - static, median of pairs %+.2f\n",
        r.name, med(ta), *std::min_element(ta.begin(), ta.end()), med(tb), *std::min_element(tb.begin(), tb.end()),
        med(d));
  }
}
