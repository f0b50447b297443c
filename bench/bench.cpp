// The speed suite: every KESTRAL routine on both coprocessor paths against
// its own instruction sequence written inline (no call), its reference
// function and the C library's double and long double counterparts.
//
// Benchmarks are named FUNCTION/IMPLEMENTATION/MODE:
//   lib387, lib287     the library call with CoprocessorType 3 or 2
//   inline387, inline287, inline   the path's sequence inside the loop
//   ref                the row's reference (the runtime's own function for
//                      LN, EXP, SIN, COS and ARCTAN)
//   glibc_ld, glibc_d  the C library's long double and double functions
// MODE is throughput (independent calls over an array of arguments) or
// latency (each argument made to depend on the previous result through a
// zero derived from its bits, so the distribution is unchanged).
//
// One iteration makes kBatch calls over arguments drawn by the row's rule
// before the timed loop. Counters per call: ns_per_call from the steady
// clock and cycles_per_call from the time-stamp counter (RDTSC), which on
// current processors ticks at a constant reference rate, not the core clock;
// its rate is measured at start and printed in the context as tsc_ghz.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/draw.h"
#include "catalogue/generator.h"
#include "catalogue/rows.h"
#include "command_line.h"
#include "inline_sequences.h"
#include "kestral/kestral.h"
#include "kestral/path_scope.h"
#include "platform/elementary.h"
#include "reference/reference.h"

namespace {

// Arguments per row. Far more than a branch predictor can learn: with a
// short array repeated, the data-dependent branches of the compatible
// trigonometric kernels (the octant, the argument's sign) were learnt and the
// calls came out up to 1.7 times cheaper than with fresh arguments, as the
// benchmark program draws them.
constexpr int kBatch = 1 << 16;
// Run seeds row n with kSeed + n, so the rows draw different sequences and a rerun repeats them
// exactly.
constexpr std::uint32_t kSeed = 0x5EEDB5u;

// --- Arguments ----------------------------------------------------------------

struct Inputs {
  std::vector<double> x, y;
  std::vector<std::int16_t> e;
  std::vector<std::array<double, 7>> c;
};

// A batch of the row's own arguments, the row catalogue's rule drawn as the
// benchmark draws it (in extended, each argument rounded to double).
Inputs Draw(const catalogue::Rule& rule, std::uint32_t seed) {
  catalogue::Generator r(seed);
  Inputs in;
  in.x.resize(kBatch);
  in.y.resize(kBatch);
  in.e.resize(kBatch);
  in.c.resize(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    const catalogue::Arguments a = catalogue::DrawRuleExtended(rule, r);
    in.x[i] = a.x;
    in.y[i] = a.y;
    in.e[i] = a.e;
    in.c[i] = a.c;
  }
  return in;
}

// --- Timing -----------------------------------------------------------------

double TscGhz() {
  using Clock = std::chrono::steady_clock;
  // The clock is read before the counter here and again at the end, so the delay between the two
  // reads largely cancels out of the difference.
  auto t0 = Clock::now();
  std::uint64_t c0 = __rdtsc();
  // Spins instead of sleeping. The loop only sets a minimum length; the division below uses the
  // time that really passed.
  while (Clock::now() - t0 < std::chrono::milliseconds(100)) {
  }
  auto t1 = Clock::now();
  std::uint64_t c1 = __rdtsc();
  // Ticks per nanosecond are GHz: 300,000,000 ticks in 100,000,000 ns give 3.0.
  return static_cast<double>(c1 - c0) / std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// A zero that the processor can only know after `r` is known: AND with an
// immediate 0 is not a dependency-breaking idiom, unlike XOR of a register
// with itself.
// A 32-bit x86 has no 64-bit register: the zero comes from the low word.
[[gnu::always_inline]] inline double Chain(double x, double r) {
#ifdef __x86_64__
  std::uint64_t z = std::bit_cast<std::uint64_t>(r);
  // The compiler does not look inside the asm, so it has to treat z as unknown and cannot drop the
  // dependency on r.
  asm("andq $0, %0" : "+r"(z));
#else
  std::uint32_t z = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(r));
  asm("andl $0, %0" : "+r"(z));
#endif
  // XOR with zero returns x bit for bit, signed zeros included. The work is on bit patterns, so a
  // NaN or an infinity in r does not leak into the next argument.
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ z);
}

// Outputs besides the result go here (SINCOS's cosine, FREXP's exponent,
// MODF's integer part), as the benchmark driver stores them.
double g_second;
std::int16_t g_exponent;

template <class F>
void Run(benchmark::State& state, const Inputs& in, bool latency, std::int16_t path, F call) {
  kestral::PathScope scope;
  if (path) scope.Set(path);
  std::array<double, kBatch> out{};
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const std::uint64_t c0 = __rdtsc();
  if (latency) {
    double r = 0;
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) {
        const double x = Chain(in.x[i], r);
        r = call(in, i, x);
      }
    }
    benchmark::DoNotOptimize(r);
  } else {
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) out[i] = call(in, i, in.x[i]);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  const std::uint64_t c1 = __rdtsc();
  const auto t1 = Clock::now();
  scope.Restore();
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters["ns_per_call"] = std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
  state.counters["cycles_per_call"] = static_cast<double>(c1 - c0) / calls;
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}

struct RowInputs {
  const catalogue::Rule* rule;
  int row;
  const Inputs& Get() {
    if (!ready) {
      inputs = Draw(*rule, kSeed + static_cast<std::uint32_t>(row));
      ready = true;
    }
    return inputs;
  }
  Inputs inputs;
  bool ready = false;
};

// Registers the throughput and the latency benchmark of one implementation, for example
// LN/lib387/throughput and LN/lib387/latency. Nothing is timed here; the lambda runs later, from
// RunSpecifiedBenchmarks.
template <class F>
void Add(const char* fn, const char* impl, RowInputs& rows, std::int16_t path, F call) {
  for (bool latency : {false, true}) {
    std::string name = std::string(fn) + "/" + impl + (latency ? "/latency" : "/throughput");
    // rows is captured by reference and must still exist when the benchmarks run, long after
    // RegisterAll has returned. Row therefore puts it on the heap. The other captures are copies.
    benchmark::RegisterBenchmark(
        name.c_str(), [&rows, latency, path, call](benchmark::State& st) { Run(st, rows.Get(), latency, path, call); });
  }
}

// One lambda per implementation; the result is converted to the double that
// the caller stores.
#define CALL(EXPR)                                         \
  [](const Inputs& in, int i, const double& x) -> double { \
    (void)in;                                              \
    (void)i;                                               \
    return static_cast<double>(EXPR);                      \
  }

// Holds pointers, so growth of the vector moves the pointers and not the objects, and the
// references handed out by Row stay valid. The objects live until the program ends.
std::vector<RowInputs*> g_rows;

// Row `number` (1 to 28) with the catalogue's rule; row 0, the chain
// alone, draws by `rule`.
RowInputs& Row(int number, const catalogue::Rule* rule = nullptr) {
  if (number > 0) rule = catalogue::kRows[static_cast<std::size_t>(number - 1)].rule;
  g_rows.push_back(new RowInputs{rule, number, {}, false});
  return *g_rows.back();
}

void RegisterAll() {
  namespace k = kestral;
  namespace r = reference;
  namespace p = platform;
  // The library on both paths. A routine with one path has one inline
  // sequence ("inline"), the limit for both.
#define LIB(FN, EXPR)                    \
  Add(FN, "lib387", row, 3, CALL(EXPR)); \
  Add(FN, "lib287", row, 2, CALL(EXPR))

  {
    auto& row = Row(1);
    LIB("LN", k::LN(x));
    Add("LN", "inline", row, 0, CALL(inl::Ln(x)));
    Add("LN", "ref", row, 0, CALL(p::Ln(x)));
    Add("LN", "glibc_ld", row, 0, CALL(logl(x)));
    Add("LN", "glibc_d", row, 0, CALL(log(x)));
  }
  {
    auto& row = Row(2);
    LIB("LOG", k::LOG(x));
    Add("LOG", "inline", row, 0, CALL(inl::Log(x)));
    Add("LOG", "ref", row, 0, CALL(r::SysLog(x)));
    Add("LOG", "glibc_ld", row, 0, CALL(log10l(x)));
    Add("LOG", "glibc_d", row, 0, CALL(log10(x)));
  }
  {
    auto& row = Row(3);
    LIB("Two2TheX", k::Two2TheX(x));
    Add("Two2TheX", "inline387", row, 0, CALL(inl::Two2TheX<true>(x)));
    Add("Two2TheX", "inline287", row, 0, CALL(inl::Two2TheX<false>(x)));
    Add("Two2TheX", "ref", row, 0, CALL(r::SysTwo2TheX(x)));
    Add("Two2TheX", "glibc_ld", row, 0, CALL(exp2l(x)));
    Add("Two2TheX", "glibc_d", row, 0, CALL(exp2(x)));
  }
  {
    auto& row = Row(4);
    LIB("EXP", k::EXP(x));
    Add("EXP", "inline387", row, 0, CALL(inl::Exp<true>(x)));
    Add("EXP", "inline287", row, 0, CALL(inl::Exp<false>(x)));
    Add("EXP", "ref", row, 0, CALL(p::Exp(x)));
    Add("EXP", "glibc_ld", row, 0, CALL(expl(x)));
    Add("EXP", "glibc_d", row, 0, CALL(exp(x)));
  }
  {
    auto& row = Row(5);
    LIB("Ten2TheX", k::Ten2TheX(x));
    Add("Ten2TheX", "inline387", row, 0, CALL(inl::Ten2TheX<true>(x)));
    Add("Ten2TheX", "inline287", row, 0, CALL(inl::Ten2TheX<false>(x)));
    Add("Ten2TheX", "ref", row, 0, CALL(r::SysTen2TheX(x)));
    Add("Ten2TheX", "glibc_ld", row, 0, CALL(exp10l(x)));
    Add("Ten2TheX", "glibc_d", row, 0, CALL(exp10(x)));
  }
  {
    auto& row = Row(6);
    LIB("Expo", k::Expo(x, in.y[i]));
    Add("Expo", "inline387", row, 0, CALL(inl::Expo<true>(x, in.y[i])));
    Add("Expo", "inline287", row, 0, CALL(inl::Expo<false>(x, in.y[i])));
    Add("Expo", "ref", row, 0, CALL(r::SysPower(x, in.y[i])));
    Add("Expo", "glibc_ld", row, 0, CALL(powl(x, in.y[i])));
    Add("Expo", "glibc_d", row, 0, CALL(pow(x, in.y[i])));
  }
  {
    auto& row = Row(7);
    LIB("TAN", k::TAN(x));
    Add("TAN", "inline387", row, 0, CALL(inl::Tan387(x)));
    Add("TAN", "inline287", row, 0, CALL(inl::Tan287(x)));
    Add("TAN", "ref", row, 0, CALL(r::SysTan(x)));
    Add("TAN", "glibc_ld", row, 0, CALL(tanl(x)));
    Add("TAN", "glibc_d", row, 0, CALL(tan(x)));
  }
  {
    auto& row = Row(8);
    LIB("SIN", k::SIN(x));
    Add("SIN", "inline387", row, 0, CALL(inl::Sin387(x)));
    Add("SIN", "inline287", row, 0, CALL(inl::Sin287(x)));
    Add("SIN", "ref", row, 0, CALL(p::Sin(x)));
    Add("SIN", "glibc_ld", row, 0, CALL(sinl(x)));
    Add("SIN", "glibc_d", row, 0, CALL(sin(x)));
  }
  {
    auto& row = Row(9);
    LIB("COS", k::COS(x));
    Add("COS", "inline387", row, 0, CALL(inl::Cos387(x)));
    Add("COS", "inline287", row, 0, CALL(inl::Cos287(x)));
    Add("COS", "ref", row, 0, CALL(p::Cos(x)));
    Add("COS", "glibc_ld", row, 0, CALL(cosl(x)));
    Add("COS", "glibc_d", row, 0, CALL(cos(x)));
  }
  {
    // The sine is the result that the latency chain follows.
    auto& row = Row(10);
#define SINCOS_CALL(STMT)                                  \
  [](const Inputs& in, int i, const double& x) -> double { \
    (void)in;                                              \
    (void)i;                                               \
    double s, c;                                           \
    STMT;                                                  \
    g_second = c;                                          \
    return s;                                              \
  }
    Add("SINCOS", "lib387", row, 3, SINCOS_CALL(k::SINCOS(x, s, c)));
    Add("SINCOS", "lib287", row, 2, SINCOS_CALL(k::SINCOS(x, s, c)));
    Add("SINCOS", "inline387", row, 0, SINCOS_CALL(inl::SinCos387(x, s, c)));
    Add("SINCOS", "inline287", row, 0, SINCOS_CALL(inl::SinCos287(x, s, c)));
    Add("SINCOS", "ref", row, 0, SINCOS_CALL(r::SysSinCos(x, s, c)));
    Add("SINCOS", "glibc_ld", row, 0,
        SINCOS_CALL(long double ls; long double lc; sincosl(x, &ls, &lc); s = ls; c = lc));
    Add("SINCOS", "glibc_d", row, 0, SINCOS_CALL(sincos(x, &s, &c)));
#undef SINCOS_CALL
  }
  {
    auto& row = Row(11);
    LIB("ARCTAN", k::ARCTAN(x));
    Add("ARCTAN", "inline387", row, 0, CALL(inl::ArcTan387(x)));
    Add("ARCTAN", "inline287", row, 0, CALL(inl::ArcTan287(x)));
    Add("ARCTAN", "ref", row, 0, CALL(p::ArcTan(x)));
    Add("ARCTAN", "glibc_ld", row, 0, CALL(atanl(x)));
    Add("ARCTAN", "glibc_d", row, 0, CALL(atan(x)));
  }
  {
    auto& row = Row(12);
    LIB("ArcTangent", k::ArcTangent(x, in.y[i]));
    Add("ArcTangent", "inline387", row, 0, CALL(inl::ArcTangent387(x, in.y[i])));
    Add("ArcTangent", "inline287", row, 0, CALL(inl::ArcTangent287(x, in.y[i])));
    Add("ArcTangent", "ref", row, 0, CALL(r::SysArcTangent(x, in.y[i])));
    Add("ArcTangent", "glibc_ld", row, 0, CALL(atan2l(in.y[i], x)));
    Add("ArcTangent", "glibc_d", row, 0, CALL(atan2(in.y[i], x)));
  }
  {
    auto& row = Row(13);
    LIB("ARCSIN", k::ARCSIN(x));
    Add("ARCSIN", "inline387", row, 0, CALL(inl::ArcSin<true>(x)));
    Add("ARCSIN", "inline287", row, 0, CALL(inl::ArcSin<false>(x)));
    Add("ARCSIN", "ref", row, 0, CALL(r::SysArcSin(x)));
    Add("ARCSIN", "glibc_ld", row, 0, CALL(asinl(x)));
    Add("ARCSIN", "glibc_d", row, 0, CALL(asin(x)));
  }
  {
    auto& row = Row(14);
    LIB("ARCCOS", k::ARCCOS(x));
    Add("ARCCOS", "inline387", row, 0, CALL(inl::ArcCos<true>(x)));
    Add("ARCCOS", "inline287", row, 0, CALL(inl::ArcCos<false>(x)));
    Add("ARCCOS", "ref", row, 0, CALL(r::SysArcCos(x)));
    Add("ARCCOS", "glibc_ld", row, 0, CALL(acosl(x)));
    Add("ARCCOS", "glibc_d", row, 0, CALL(acos(x)));
  }
  {
    auto& row = Row(15);
    LIB("CEIL", k::CEIL(x));
    Add("CEIL", "inline", row, 0, CALL(inl::Ceil(x)));
    Add("CEIL", "ref", row, 0, CALL(r::SysCeil(x)));
    Add("CEIL", "glibc_ld", row, 0, CALL(ceill(x)));
    Add("CEIL", "glibc_d", row, 0, CALL(ceil(x)));
  }
  {
    auto& row = Row(16);
    LIB("FLOOR", k::FLOOR(x));
    Add("FLOOR", "inline", row, 0, CALL(inl::Floor(x)));
    Add("FLOOR", "ref", row, 0, CALL(r::SysFloor(x)));
    Add("FLOOR", "glibc_ld", row, 0, CALL(floorl(x)));
    Add("FLOOR", "glibc_d", row, 0, CALL(floor(x)));
  }
  {
    auto& row = Row(17);
    LIB("FMOD", k::FMOD(x, in.y[i]));
    Add("FMOD", "inline", row, 0, CALL(inl::Fmod(x, in.y[i])));
    Add("FMOD", "ref", row, 0, CALL(r::SysFmod(x, in.y[i])));
    Add("FMOD", "glibc_ld", row, 0, CALL(fmodl(x, in.y[i])));
    Add("FMOD", "glibc_d", row, 0, CALL(fmod(x, in.y[i])));
  }
  {
    auto& row = Row(18);
#define FREXP_CALL(STMT)                                   \
  [](const Inputs& in, int i, const double& x) -> double { \
    (void)in;                                              \
    (void)i;                                               \
    std::int16_t e;                                        \
    double m;                                              \
    STMT;                                                  \
    g_exponent = e;                                        \
    return m;                                              \
  }
    Add("FREXP", "lib387", row, 3, FREXP_CALL(m = static_cast<double>(k::FREXP(x, e))));
    Add("FREXP", "lib287", row, 2, FREXP_CALL(m = static_cast<double>(k::FREXP(x, e))));
    Add("FREXP", "inline", row, 0, FREXP_CALL(m = static_cast<double>(inl::Frexp(x, e))));
    Add("FREXP", "ref", row, 0, FREXP_CALL(m = r::SysFrexp(x, e)));
    Add("FREXP", "glibc_ld", row, 0,
        FREXP_CALL(int ie; m = static_cast<double>(frexpl(x, &ie)); e = static_cast<std::int16_t>(ie)));
    Add("FREXP", "glibc_d", row, 0, FREXP_CALL(int ie; m = frexp(x, &ie); e = static_cast<std::int16_t>(ie)));
#undef FREXP_CALL
  }
  {
    auto& row = Row(19);
    LIB("HYPOT", k::HYPOT(x, in.y[i]));
    Add("HYPOT", "inline", row, 0, CALL(inl::Hypot(x, in.y[i])));
    Add("HYPOT", "ref", row, 0, CALL(r::SysHypot(x, in.y[i])));
    Add("HYPOT", "glibc_ld", row, 0, CALL(hypotl(x, in.y[i])));
    Add("HYPOT", "glibc_d", row, 0, CALL(hypot(x, in.y[i])));
  }
  {
    auto& row = Row(20);
    LIB("LDEXP", k::LDEXP(x, in.e[i]));
    Add("LDEXP", "inline", row, 0, CALL(inl::Ldexp(x, in.e[i])));
    Add("LDEXP", "ref", row, 0, CALL(r::SysLdexp(x, in.e[i])));
    Add("LDEXP", "glibc_ld", row, 0, CALL(ldexpl(x, in.e[i])));
    Add("LDEXP", "glibc_d", row, 0, CALL(ldexp(x, in.e[i])));
  }
  {
    auto& row = Row(21);
#define MODF_CALL(STMT)                                    \
  [](const Inputs& in, int i, const double& x) -> double { \
    (void)in;                                              \
    (void)i;                                               \
    double ip, f;                                          \
    STMT;                                                  \
    g_second = ip;                                         \
    return f;                                              \
  }
    Add("MODF", "lib387", row, 3, MODF_CALL(f = static_cast<double>(k::MODF(x, ip))));
    Add("MODF", "lib287", row, 2, MODF_CALL(f = static_cast<double>(k::MODF(x, ip))));
    Add("MODF", "inline", row, 0, MODF_CALL(f = static_cast<double>(inl::Modf(x, ip))));
    Add("MODF", "ref", row, 0, MODF_CALL(f = r::SysModf(x, ip)));
    Add("MODF", "glibc_ld", row, 0,
        MODF_CALL(long double lip; f = static_cast<double>(modfl(x, &lip)); ip = static_cast<double>(lip)));
    Add("MODF", "glibc_d", row, 0, MODF_CALL(f = modf(x, &ip)));
#undef MODF_CALL
  }
  {
    auto& row = Row(22);
    LIB("POLY", k::POLY(x, 6, in.c[i].data()));
    Add("POLY", "inline387", row, 0, CALL(inl::Poly387(x, 6, in.c[i].data())));
    Add("POLY", "inline287", row, 0, CALL(inl::Poly287(x, 6, in.c[i].data())));
    Add("POLY", "ref", row, 0, CALL(r::SysPoly(x, 6, in.c[i].data())));
    // Horner loops in the C library's two precisions.
    Add("POLY", "glibc_ld", row, 0, CALL(([&] {
          long double s = 0;
          for (int k = 6; k >= 0; --k) s = s * x + in.c[i][k];
          return s;
        }())));
    Add("POLY", "glibc_d", row, 0, CALL(([&] {
          double s = 0;
          for (int k = 6; k >= 0; --k) s = s * x + in.c[i][k];
          return s;
        }())));
  }
  {
    auto& row = Row(23);
    LIB("COSH", k::COSH(x));
    Add("COSH", "inline", row, 0, CALL(inl::Cosh(x)));
    Add("COSH", "ref", row, 0, CALL(r::SysCosh(x)));
    Add("COSH", "glibc_ld", row, 0, CALL(coshl(x)));
    Add("COSH", "glibc_d", row, 0, CALL(cosh(x)));
  }
  {
    auto& row = Row(24);
    LIB("SINH", k::SINH(x));
    Add("SINH", "inline", row, 0, CALL(inl::Sinh(x)));
    Add("SINH", "ref", row, 0, CALL(r::SysSinh(x)));
    Add("SINH", "glibc_ld", row, 0, CALL(sinhl(x)));
    Add("SINH", "glibc_d", row, 0, CALL(sinh(x)));
  }
  {
    auto& row = Row(25);
    LIB("TANH", k::TANH(x));
    Add("TANH", "inline", row, 0, CALL(inl::Tanh(x)));
    Add("TANH", "ref", row, 0, CALL(r::SysTanh(x)));
    Add("TANH", "glibc_ld", row, 0, CALL(tanhl(x)));
    Add("TANH", "glibc_d", row, 0, CALL(tanh(x)));
  }
  {
    auto& row = Row(26);
    LIB("ACOSH", k::ACOSH(x));
    Add("ACOSH", "inline", row, 0, CALL(inl::Acosh(x)));
    Add("ACOSH", "ref", row, 0, CALL(r::SysAcosh(x)));
    Add("ACOSH", "glibc_ld", row, 0, CALL(acoshl(x)));
    Add("ACOSH", "glibc_d", row, 0, CALL(acosh(x)));
  }
  {
    auto& row = Row(27);
    LIB("ASINH", k::ASINH(x));
    Add("ASINH", "inline", row, 0, CALL(inl::Asinh(x)));
    Add("ASINH", "ref", row, 0, CALL(r::SysAsinh(x)));
    Add("ASINH", "glibc_ld", row, 0, CALL(asinhl(x)));
    Add("ASINH", "glibc_d", row, 0, CALL(asinh(x)));
  }
  {
    auto& row = Row(28);
    LIB("ATANH", k::ATANH(x));
    Add("ATANH", "inline", row, 0, CALL(inl::Atanh(x)));
    Add("ATANH", "ref", row, 0, CALL(r::SysAtanh(x)));
    Add("ATANH", "glibc_ld", row, 0, CALL(atanhl(x)));
    Add("ATANH", "glibc_d", row, 0, CALL(atanh(x)));
  }
#undef LIB
  // The chain alone: what the latency mode adds to every call.
  {
    auto& row = Row(0, &catalogue::kHundred);
    Add("chain", "none", row, 0, CALL(x));
  }
}

#ifndef KESTRAL_BENCH_VERSION
#define KESTRAL_BENCH_VERSION "unknown"
#endif

// The suite with Google Benchmark's flags: every benchmark registered, run
// and reported, with the context of this machine and of the draws.
int RunSuite(std::vector<std::string> forwarded) {
  // Google Benchmark reads the flags in its own form; it refuses a value it
  // cannot take (a count that is not a number) as a flag it does not know.
  std::vector<char*> args;
  for (std::string& a : forwarded) args.push_back(a.data());
  args.push_back(nullptr);
  int count = static_cast<int>(forwarded.size());
  RegisterAll();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    std::fputs("Try 'kestral-bench --help' for more information.\n", stderr);
    return 2;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", TscGhz());
  benchmark::AddCustomContext("tsc_ghz", buf);
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(kSeed));
  benchmark::AddCustomContext("argument_seed", buf);
  benchmark::AddCustomContext("calls_per_iteration", std::to_string(kBatch));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::CommandLine line = bench::ParseCommandLine(argc, argv);
  if (line.action != bench::CommandLine::Action::Run) return bench::ReportCommandLine(line);
  return RunSuite(line.forwarded);
}
