// Every library function called from 16 threads at once, each thread under a
// control word of its own (the four rounding directions, three precisions):
// each call must give the bits a single-threaded call gives under that word
// and leave the caller's word in place. Any scratch word shared between
// calls shows up here as a wrong result or another thread's control word.
// The path is one global, set before the threads start; the two paths are
// the fixture's two cases, run one after the other.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "kestral/kestral.h"
#include "support/draws.h"
#include "support/path_test.h"
#include "support/x87_state.h"

namespace {

namespace k = kestral;
using x87::SameExtended;

struct Args {
  double x = 0, y = 0;
  std::int16_t e = 0;
  std::array<double, 7> c{};
};

// Everything a call delivers, and the control word it leaves.
struct Out {
  long double r = 0;
  double second = 0, third = 0;  // SINCOS's sine and cosine, MODF's integer part
  std::int16_t e = 0;            // FREXP's exponent
  std::uint16_t cw = 0;
};

bool Same(const Out& a, const Out& b) {
  return SameExtended(a.r, b.r) && std::bit_cast<std::uint64_t>(a.second) == std::bit_cast<std::uint64_t>(b.second) &&
         std::bit_cast<std::uint64_t>(a.third) == std::bit_cast<std::uint64_t>(b.third) && a.e == b.e;
}

using Call = void (*)(const Args&, Out&);

// x is drawn from [lo, hi), y (a second argument, LDEXP's exponent) from
// [ylo, yhi): the benchmark rows' ranges.
struct Function {
  const char* name;
  Call call;
  double lo, hi, ylo = 0, yhi = 0;
};

#define ONE(EXPR)             \
  [](const Args& a, Out& o) { \
    (void)a;                  \
    o.r = (EXPR);             \
  }

const Function kFunctions[] = {
    {"LN", ONE(k::LN(a.x)), 0, 1e6},
    {"LOG", ONE(k::LOG(a.x)), 0, 1e6},
    {"Two2TheX", ONE(k::Two2TheX(a.x)), -100, 100},
    {"EXP", ONE(k::EXP(a.x)), -100, 100},
    {"Ten2TheX", ONE(k::Ten2TheX(a.x)), -10, 10},
    {"Expo", ONE(k::Expo(a.x, a.y)), 0, 10, -10, 10},
    {"TAN", ONE(k::TAN(a.x)), -1e6, 1e6},
    {"SIN", ONE(k::SIN(a.x)), -1e6, 1e6},
    {"COS", ONE(k::COS(a.x)), -1e6, 1e6},
    {"SINCOS", [](const Args& a, Out& o) { k::SINCOS(a.x, o.second, o.third); }, -1e6, 1e6},
    {"ARCTAN", ONE(k::ARCTAN(a.x)), -100, 100},
    {"ArcTangent", ONE(k::ArcTangent(a.x, a.y)), -100, 100, -100, 100},
    {"ARCSIN", ONE(k::ARCSIN(a.x)), -1, 1},
    {"ARCCOS", ONE(k::ARCCOS(a.x)), -1, 1},
    {"CEIL", ONE(k::CEIL(a.x)), -100, 100},
    {"FLOOR", ONE(k::FLOOR(a.x)), -100, 100},
    {"FMOD", ONE(k::FMOD(a.x, a.y)), -100, 100, -100, 100},
    {"FREXP", [](const Args& a, Out& o) { o.r = k::FREXP(a.x, o.e); }, -100, 100},
    {"HYPOT", ONE(k::HYPOT(a.x, a.y)), -100, 100, -100, 100},
    {"LDEXP", ONE(k::LDEXP(a.x, a.e)), -100, 100, -100, 100},
    {"MODF", [](const Args& a, Out& o) { o.r = k::MODF(a.x, o.second); }, -100, 100},
    {"POLY", ONE(k::POLY(a.x, 6, a.c.data())), -100, 100},
    {"COSH", ONE(k::COSH(a.x)), -10, 10},
    {"SINH", ONE(k::SINH(a.x)), -10, 10},
    {"TANH", ONE(k::TANH(a.x)), -10, 10},
    {"ACOSH", ONE(k::ACOSH(a.x)), 1, 20},
    {"ASINH", ONE(k::ASINH(a.x)), -10, 10},
    {"ATANH", ONE(k::ATANH(a.x)), 0, 1},
};
#undef ONE

constexpr int kFunctionCount = static_cast<int>(std::size(kFunctions));
constexpr int kThreads = 16;
constexpr int kArgs = 64;    // per function: +0, -0 and draws from its range
constexpr int kRounds = 40;  // passes of each thread over all functions and arguments

// The callers' control words, all exceptions masked: the four rounding
// directions (bits 11-10) under 64-, 53- and 24-bit precision (bits 9-8),
// and under 64 bits with the infinity-control bit set as well.
std::array<std::uint16_t, kThreads> CallerWords() {
  std::array<std::uint16_t, kThreads> words{};
  const std::uint16_t variants[] = {0x037F, 0x027F, 0x007F, 0x137F};
  for (int i = 0; i < kThreads; ++i) words[i] = static_cast<std::uint16_t>(variants[i / 4] | (i % 4) << 10);
  return words;
}

std::vector<std::array<Args, kArgs>> DrawArgs() {
  sweep::Draws draws(0x7E4EAD5);
  std::vector<std::array<Args, kArgs>> args(kFunctionCount);
  for (int f = 0; f < kFunctionCount; ++f) {
    const Function& fn = kFunctions[f];
    args[f][1].x = -0.0;
    for (int i = 2; i < kArgs; ++i) {
      Args& a = args[f][i];
      a.x = fn.lo + (fn.hi - fn.lo) * draws.Next();
      a.y = fn.ylo + (fn.yhi - fn.ylo) * draws.Next();
      a.e = static_cast<std::int16_t>(a.y);
      for (int j = 0; j < 7; ++j) a.c[j] = 12 * draws.Next();
    }
  }
  return args;
}

// The result of function f on argument i under the caller's word.
Out CallUnder(std::uint16_t cw, int f, const Args& a) {
  x87::SetControlWord(cw);
  Out o;
  kFunctions[f].call(a, o);
  o.cw = x87::ControlWord();
  x87::Init();
  return o;
}

struct Mismatches {
  long results = 0;
  long words = 0;
  std::string first;  // the first mismatch of the thread
};

class ThreadsTest : public x87::PathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, ThreadsTest, x87::BothPaths(), x87::PathName);

TEST_P(ThreadsTest, EveryCallGivesTheSingleThreadedBitsAndTheCallersWord) {
  const auto words = CallerWords();
  const auto args = DrawArgs();

  // [word][function][argument], from this thread alone.
  std::vector<std::vector<std::array<Out, kArgs>>> want(kThreads, std::vector<std::array<Out, kArgs>>(kFunctionCount));
  for (int w = 0; w < kThreads; ++w)
    for (int f = 0; f < kFunctionCount; ++f)
      for (int i = 0; i < kArgs; ++i) {
        want[w][f][i] = CallUnder(words[w], f, args[f][i]);
        ASSERT_EQ(want[w][f][i].cw, words[w]) << kFunctions[f].name << " on one thread";
      }

  std::array<Mismatches, kThreads> found;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::uint16_t cw = words[t];
      Mismatches& m = found[t];
      x87::Init();
      x87::SetControlWord(cw);
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kArgs; ++i) {
          for (int n = 0; n < kFunctionCount; ++n) {
            const int f = (n + t) % kFunctionCount;  // the threads call different functions at a time
            Out o;
            kFunctions[f].call(args[f][i], o);
            o.cw = x87::ControlWord();
            const bool word_ok = o.cw == cw;
            const bool result_ok = Same(o, want[t][f][i]);
            if (word_ok && result_ok) continue;
            m.words += !word_ok;
            m.results += !result_ok;
            if (m.first.empty()) {
              char line[160];
              std::snprintf(line, sizeof line, "%s(%a, %a) under %04X: control word %04X after the call%s",
                            kFunctions[f].name, args[f][i].x, args[f][i].y, cw, o.cw,
                            result_ok ? "" : ", result differs");
              m.first = line;
            }
            if (!word_ok) x87::SetControlWord(cw);  // go on under the thread's own word
          }
        }
      }
      x87::Init();
    });
  }
  for (std::thread& th : threads) th.join();

  long results = 0, words_lost = 0;
  for (int t = 0; t < kThreads; ++t) {
    results += found[t].results;
    words_lost += found[t].words;
    if (!found[t].first.empty()) ADD_FAILURE() << "thread " << t << ": " << found[t].first;
  }
  const long calls = static_cast<long>(kThreads) * kRounds * kArgs * kFunctionCount;
  EXPECT_EQ(results, 0) << "calls with other bits than a single-threaded call, of " << calls;
  EXPECT_EQ(words_lost, 0) << "calls that returned another control word, of " << calls;
}

}  // namespace
