#include "accuracy/score.h"

#include <malloc.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "accuracy/known_exact.h"
#include "accuracy/monotone.h"
#include "accuracy/parallel_for.h"
#include "accuracy/quad_value.h"
#include "accuracy/series.h"
#include "kestral/kestral.h"
#include "kestral/path_scope.h"

namespace accuracy {

void KeyStat::Merge(const KeyStat& later) {
  if (later.count == 0) return;
  if (count == 0) {
    *this = later;
    return;
  }
  MergeLargest(later);
  if (later.max_ext > max_ext) {
    max_ext = later.max_ext;
    worst_ext_at = later.worst_ext_at;
  }
  over += later.over;
  tail.Merge(later.tail);
  all_nan = all_nan && later.all_nan;
  all_inf = all_inf && later.all_inf;
  all_zero = all_zero && later.all_zero;
  all_arg = all_arg && later.all_arg;
  all_same = all_same && later.all_same &&
             std::bit_cast<std::uint64_t>(first) == std::bit_cast<std::uint64_t>(later.first);
  count += later.count;
}

RowTally::RowTally(const Row* r, bool library_only) : row(r) {
  if (!r) return;
  slots = SlotsOf(*r, library_only);
  stats.resize(slots.size());
  for (auto& per_output : stats)
    for (auto& keys : per_output) keys.assign(kKeys, KeyStat{});
}

std::vector<const Row*> OneArgumentRows(const std::vector<std::string>& names, std::vector<std::string>& unknown) {
  std::vector<const Row*> out;
  for (const Row& r : Rows())
    if (r.kind == ArgKind::kX && (names.empty() || std::find(names.begin(), names.end(), r.name) != names.end()))
      out.push_back(&r);
  for (const std::string& n : names)
    if (std::none_of(out.begin(), out.end(), [&](const Row* r) { return n == r->name; })) unknown.push_back(n);
  return out;
}

bool HasExtended(const Slot& slot, const Row& row, int output) {
  return slot.impl->kind != ImplKind::kReference && row.extended_output[output];
}

std::string SeriesName(const Row& row, const Slot& slot, int output) {
  std::string name = slot.impl->name;
  if (row.output_names[output][0]) name += std::string(" (") + row.output_names[output] + ")";
  return name;
}

bool CheapValue(const Row& row, int output, double x, long double& v) {
  const long double lx = x;
  // By the rows' numbers (rows.cpp): this runs for every argument.
  switch (row.number) {
    case 1: v = logl(lx); break;
    case 2: v = log10l(lx); break;
    case 3: v = exp2l(lx); break;
    case 4: v = expl(lx); break;
    case 5: v = exp10l(lx); break;
    case 7: v = tanl(lx); break;
    case 8: v = sinl(lx); break;
    case 9: v = cosl(lx); break;
    case 10: v = output == 0 ? sinl(lx) : cosl(lx); break;
    case 11: v = atanl(lx); break;
    case 13: v = asinl(lx); break;
    case 14: v = acosl(lx); break;
    case 15: v = std::ceil(x); break;
    case 16: v = std::floor(x); break;
    case 18: {
      int e = 0;
      v = std::frexp(x, &e);
      break;
    }
    case 21: v = output == 0 ? x - std::trunc(x) : std::trunc(x); break;
    case 23: v = coshl(lx); break;
    case 24: v = sinhl(lx); break;
    case 25: v = tanhl(lx); break;
    case 26: v = acoshl(lx); break;
    case 27: v = asinhl(lx); break;
    case 28: v = atanhl(lx); break;
    default: return false;
  }
  return true;
}

// The cheap values that are the exact ones (rounding and decomposition).
bool CheapIsExact(const Row& row) {
  return row.number == 15 || row.number == 16 || row.number == 18 || row.number == 21;
}

namespace {

constexpr std::size_t kChunk = 4096;

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Fast error: from the cheap value c, the error of `got` in ulps of the
// format (precision p, least normal exponent min_exp) and how far the exact
// error can lie from it. False where c does not bound the exact value well
// enough to tell (then MPFR decides).
struct Cheap {
  bool usable = false;
  long double hi = 0, lo = 0;            // the cheap value, hi + lo unrounded
  long double bound = kCheapBound;       // its error, in extended ulps
  long double abs_err = -1;              // or, where >= 0, its absolute error
  int e53 = 0, e64 = 0;                  // exponents of the ulps, clamped as the oracle does
  long double scale53 = 0, scale64 = 0;  // 2^(p - 1 - e): an error in ulps, or 0 (ldexpl then)
};

// The same function in MPFR at a precision between the long double's and
// the oracle's: correctly rounded, so within 2^-96 relative.
using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
MpfrFn MidFunction(const Row& row, int output) {
  switch (row.number) {
    case 1: return mpfr_log;
    case 2: return mpfr_log10;
    case 3: return mpfr_exp2;
    case 4: return mpfr_exp;
    case 5: return mpfr_exp10;
    case 7: return mpfr_tan;
    case 8: return mpfr_sin;
    case 9: return mpfr_cos;
    case 10: return output == 0 ? mpfr_sin : mpfr_cos;
    case 11: return mpfr_atan;
    case 13: return mpfr_asin;
    case 14: return mpfr_acos;
    case 23: return mpfr_cosh;
    case 24: return mpfr_sinh;
    case 25: return mpfr_tanh;
    case 26: return mpfr_acosh;
    case 27: return mpfr_asinh;
    case 28: return mpfr_atanh;
    default: return nullptr;
  }
}

constexpr mpfr_prec_t kMidPrecision = 96;

bool MidValue(const Row& row, int output, double x, Cheap& ch) {
  MpfrFn f = MidFunction(row, output);
  if (!f) return false;
  struct Vars {
    mpfr_t in, out, rest;
    Vars() {
      mpfr_init2(in, 53);
      mpfr_init2(out, kMidPrecision);
      mpfr_init2(rest, kMidPrecision);
    }
    ~Vars() { mpfr_clears(in, out, rest, static_cast<mpfr_ptr>(nullptr)); }
  };
  thread_local Vars v;
  mpfr_set_d(v.in, x, MPFR_RNDN);
  f(v.out, v.in, MPFR_RNDN);
  if (!mpfr_regular_p(v.out)) return false;
  ch.hi = mpfr_get_ld(v.out, MPFR_RNDN);
  mpfr_set_ld(v.rest, ch.hi, MPFR_RNDN);
  mpfr_sub(v.rest, v.out, v.rest, MPFR_RNDN);  // exact: the low bits of out
  ch.lo = mpfr_get_ld(v.rest, MPFR_RNDN);
  ch.bound = 0x1p-28L;
  return true;
}

enum class Level { kCheap, kQuad, kMid };

// 2^n as a normal long double, or 0 where it is none (then ldexpl scales).
// A product with it is ldexpl's result exactly, rounding included.
long double Pow2(int n) {
  if (n < LDBL_MIN_EXP - 1 || n > LDBL_MAX_EXP - 1) return 0;
  long double v = 1;
  std::uint64_t bits = 0x8000000000000000ull;
  std::uint16_t exp = static_cast<std::uint16_t>(n + 16383);
  std::memcpy(&v, &bits, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &exp, 2);
  return v;
}

Cheap PrepareCheap(const Row& row, int output, double x, Level level) {
  Cheap ch;
  if (!std::isfinite(x)) return ch;
  SeriesValue series;
  QuadValue quad;
  if (level == Level::kMid) {
    if (!MidValue(row, output, x, ch)) return ch;
  } else if (level == Level::kQuad) {
    if (!QuadFunctionValue(row, output, x, quad)) return ch;
    ch.hi = quad.hi;
    ch.lo = quad.lo;
    ch.abs_err = quad.abs_err;
  } else if (SmallArgumentValue(row, output, x, series)) {
    ch.hi = series.hi;
    ch.lo = series.lo;
    ch.abs_err = series.abs_err;
  } else {
    if (!CheapValue(row, output, x, ch.hi)) return ch;
    ch.lo = 0;
    ch.bound = CheapIsExact(row) ? 0 : kCheapBound;
  }
  const long double a = fabsl(ch.hi + ch.lo);
  if (!std::isfinite(a) || a < LDBL_MIN * 0x1p16L || a > LDBL_MAX / 4) return ch;
  if (ch.abs_err < 0) ch.abs_err = ch.bound * 0x1p-63L * fabsl(ch.hi);
  int e = 0;
  long double m = 2 * frexpl(a, &e);  // a = m * 2^(e-1), 1 <= m < 2
  --e;
  int hi_e = 0;
  const bool hi_power = 2 * frexpl(fabsl(ch.hi), &hi_e) == 1;
  if (hi_power && fabsl(ch.lo) > 2 * ch.abs_err + fabsl(ch.hi) * 0x1p-250L) {
    // hi is a power of two and lo, larger than the error, says on which
    // side of it the exact value lies (cos x = 1 - x^2/2 for small x);
    // closer than 2^-250 the oracle's rounding to 256 bits may land on it.
    e = hi_e - 1 - ((ch.lo < 0) != (ch.hi < 0) ? 1 : 0);
  } else {
    // Within the bound of a power of two the exact value's ulp may differ.
    const long double room = 2 * ch.abs_err / a + 0x1p-62L;
    if (m < 1 + room || m > 2 - room) return ch;
  }
  if (std::abs(e - (-1022)) <= 1) return ch;  // the double's subnormal edge
  ch.e53 = std::max(e, -1022);
  ch.e64 = e;
  ch.scale53 = Pow2(53 - 1 - ch.e53);
  ch.scale64 = Pow2(64 - 1 - ch.e64);
  ch.usable = true;
  return ch;
}

// The interval [err - margin, err + margin] holds the exact error, as the
// oracle computes it, of a finite `got`.
void CheapError(const Cheap& ch, long double got, int p, long double& err, long double& margin) {
  const int e = p == 53 ? ch.e53 : ch.e64;
  const long double scale = p == 53 ? ch.scale53 : ch.scale64;
  // The oracle's own exact value is rounded to 256 bits: its error, up to
  // 2^(p - 256) ulps, is part of the figures MPFR gives.
  const long double oracle = p == 53 ? 0x1p-201L : 0x1p-190L;
  if (scale != 0) {
    err = fabsl((got - ch.hi) - ch.lo) * scale;
    margin = ch.abs_err * (1 + 0x1p-20L) * scale + err * 0x1p-50L + oracle;
    return;
  }
  err = ldexpl(fabsl((got - ch.hi) - ch.lo), p - 1 - e);
  margin = ldexpl(ch.abs_err * (1 + 0x1p-20L), p - 1 - e) + err * 0x1p-50L + ldexpl(1, p - 254);
}

struct Record {
  std::vector<std::array<KeyStat, 2>> stats;  // [slot][output]
  bool identical = true;
};

void Note(KeyStat& s, double got, double x) {
  if (s.count == 0) s.first = got;
  s.all_nan = s.all_nan && std::isnan(got);
  s.all_inf = s.all_inf && std::isinf(got);
  s.all_zero = s.all_zero && got == 0;
  s.all_arg = s.all_arg && std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(x);
  s.all_same = s.all_same && std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(s.first);
  ++s.count;
}

// A non-finite result where the exact value is finite, or the reverse,
// counts apart; an error too large for a double (a result of about 1 for an
// argument of 2^1000) is infinite but not that.
//
// The maximum keeps the lowest index that reaches it, whatever the order
// in which the arguments are taken.
void Take(KeyStat& s, double err, bool nonfinite, std::uint64_t index, double x) {
  if (nonfinite) ++s.nonfinite;
  if (!std::isfinite(err)) err = INFINITY;
  s.Take(err, index, x);
}

// An upper bound of the figure the oracle gives an error within `margin`
// of `err`, once it rounds it up to a double: below the least subnormal
// errors all become it, beyond the largest double they all become infinite
// (then the bound is infinite too).
long double FigureAtMost(long double err, long double margin) {
  long double up = err + margin;
  up += up * 0x1p-50L + 0x1p-1074L;
  return up > DBL_MAX ? INFINITY : up;
}

// An argument whose error, known to within the cheap value's margin, is
// sure to take a maximum's place: it stays open, not scored by the oracle,
// until a later argument is sure to take it in turn or the chunk ends. An
// error that grows along the chunk then costs one oracle call, not one per
// argument, in whichever direction it grows.
struct Open {
  bool set = false;
  std::size_t i = 0;
  long double lo = 0, hi = 0;  // the error is at least lo; its figure at most hi
};

enum class Verdict { kBelow, kTakes, kOpen };

// Where an error in [lo, hi] (a bound of its figure) stands against the
// scored maximum `max` and the open argument, of an earlier (higher) index.
// With `ties`, an equal figure takes the place (the double's maximum, which
// keeps the lowest index); without, only a larger one (the extended one).
Verdict Classify(long double lo, long double hi, double max, const Open& open, bool ties) {
  const long double floor = open.set ? std::max<long double>(max, open.lo) : max;
  if (ties ? hi < floor : hi <= floor) return Verdict::kBelow;
  if (lo >= max && (!open.set || lo >= open.hi) && std::isfinite(hi)) return Verdict::kTakes;
  return Verdict::kOpen;
}

struct Opens {
  std::vector<std::array<std::array<Open, 2>, 2>> at;  // [slot][output][double, extended]
};

// Classifies argument i for every output against its maximum; false if
// any is left open (then the oracle scores the argument). Otherwise the
// arguments sure to take a place become the open ones.
//
// For a random draw (`drawn`), the extended errors are also the key's tail
// sample (Tail), into `tail_err`: where one could enter it, the level must
// know it to within TailPrecise.
using TailErrors = std::array<std::array<double, 2>, 8>;  // [slot][output]

bool TailPrecise(long double err, long double margin) { return margin <= err * 0x1p-10L + 0x1p-12L; }

bool Decide(const Row& row, const std::vector<Slot>& slots, const std::vector<std::vector<Outputs>>& outs,
            std::size_t i, const Record& rec, const std::array<Cheap, 2>& cheap, Opens& opens, bool drawn,
            TailErrors& tail_err) {
  std::array<std::array<std::array<bool, 2>, 2>, 8> takes{};
  if (slots.size() > takes.size()) return false;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    for (int k = 0; k < row.outputs; ++k) {
      const long double v = outs[s][i].v[k];
      const KeyStat& st = rec.stats[s][k];
      const double d = static_cast<double>(v);
      long double err = 0, margin = 0;
      if (std::isfinite(d)) {
        CheapError(cheap[k], d, 53, err, margin);
        Verdict verdict = Classify(err - margin, FigureAtMost(err, margin), st.max, opens.at[s][k][0], true);
        if (verdict == Verdict::kOpen) return false;
        takes[s][k][0] = verdict == Verdict::kTakes;
      }
      if (HasExtended(slots[s], row, k) && std::isfinite(v)) {
        CheapError(cheap[k], v, 64, err, margin);
        Verdict verdict = Classify(err - margin, FigureAtMost(err, margin), st.max_ext, opens.at[s][k][1], false);
        if (verdict == Verdict::kOpen) return false;
        if (drawn && err + margin >= st.tail.Floor() && !TailPrecise(err, margin)) return false;
        takes[s][k][1] = verdict == Verdict::kTakes;
        tail_err[s][k] = static_cast<double>(err);
      }
    }
  }
  for (std::size_t s = 0; s < slots.size(); ++s)
    for (int k = 0; k < row.outputs; ++k)
      for (int f = 0; f < 2; ++f)
        if (takes[s][k][f]) {
          const int p = f == 0 ? 53 : 64;
          const long double v = f == 0 ? static_cast<double>(outs[s][i].v[k]) : outs[s][i].v[k];
          long double err = 0, margin = 0;
          CheapError(cheap[k], v, p, err, margin);
          opens.at[s][k][f] = Open{true, i, err - margin, FigureAtMost(err, margin)};
        }
  return true;
}

// The oracle's figures of argument i for the outputs and formats that
// `pick` selects (all of them for an argument the oracle scores anyway).
// With the self-check's limits (every output and format picked), the
// arguments over them are counted.
// A random draw's extended errors go into the tail (`drawn`).
template <class Pick>
void TakeExact(const Row& row, const std::vector<Slot>& slots, const Job& job,
               const std::vector<std::vector<Outputs>>& outs, std::size_t i, const std::array<oracle::Exact, 2>& exact,
               Record& rec, Pick pick, const std::vector<std::array<Limit, 2>>* limits = nullptr, bool drawn = false) {
  const double x = job.args[i];
  for (std::size_t s = 0; s < slots.size(); ++s) {
    for (int k = 0; k < row.outputs; ++k) {
      const long double v = outs[s][i].v[k];
      const double d = static_cast<double>(v);
      KeyStat& st = rec.stats[s][k];
      double err = -1, ext = -1;
      if (pick(s, k, 0)) {
        err = oracle::UlpErrorDouble(d, exact[k]);
        const bool exact_finite = mpfr_number_p(exact[k].get()) != 0;
        Take(st, err, std::isinf(err) && (!std::isfinite(d) || !exact_finite), job.first + i, x);
      }
      if (HasExtended(slots[s], row, k) && pick(s, k, 1)) {
        ext = oracle::UlpErrorExtended(v, exact[k]);
        if (ext > st.max_ext) {
          st.max_ext = ext;
          st.worst_ext_at = x;
        }
        if (drawn && std::isfinite(ext)) st.tail.Add(ext);
      }
      if (limits && (err > (*limits)[s][k].ulp || ext > (*limits)[s][k].ext)) ++st.over;
    }
  }
}

// Whether argument i's results meet the condition of a known exact value.
bool Holds(KnownIf known, const Row& row, const std::vector<Slot>& slots, const std::vector<std::vector<Outputs>>& outs,
           std::size_t i) {
  for (std::size_t s = 0; s < slots.size(); ++s)
    for (int k = 0; k < row.outputs; ++k) {
      const long double v = outs[s][i].v[k];
      const double d = static_cast<double>(v);
      const bool ext = HasExtended(slots[s], row, k);
      if (known == KnownIf::kNonFinite && (std::isfinite(d) || (ext && std::isfinite(v)))) return false;
      if (known == KnownIf::kZero && (d != 0 || (ext && v != 0))) return false;
    }
  return true;
}

// Whether every result at argument i is the exact value of a row whose
// cheap value is exact (the rounding and decomposition rows).
bool AllExact(const Row& row, const std::vector<Slot>& slots, const std::vector<std::vector<Outputs>>& outs,
              std::size_t i, double x) {
  for (int k = 0; k < row.outputs; ++k) {
    long double c = 0;
    if (!CheapValue(row, k, x, c) || !std::isfinite(c)) return false;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      const long double v = outs[s][i].v[k];
      if (static_cast<double>(v) != c || (HasExtended(slots[s], row, k) && v != c)) return false;
    }
  }
  return true;
}

// Runs of this many consecutive arguments or more with the same results,
// where the function is monotone, are scored from their ends.
constexpr std::size_t kFlatRun = 64;

bool SameResults(const Row& row, const std::vector<std::vector<Outputs>>& outs, std::size_t i, std::size_t j) {
  for (const auto& per_slot : outs)
    for (int k = 0; k < row.outputs; ++k)
      if (!SameBits(per_slot[i].v[k], per_slot[j].v[k])) return false;
  return true;
}

// A run [a, b] of arguments with one result G per output, where the exact
// values are monotone and stay in one binade of one sign: each figure,
// |G - exact| in ulps rounded up, falls and then rises along the run, so
// its largest is at an end. Where the run's last argument has the larger,
// the lowest index that reaches it is found by bisection, since an equal
// figure of a lower index takes the maximum's place. False where the run
// does not qualify (then its arguments are scored one by one).
bool ScoreFlatRun(const Row& row, const std::vector<Slot>& slots, const Job& job,
                  const std::vector<std::vector<Outputs>>& outs, std::size_t a, std::size_t b, Record& rec) {
  const double xa = job.args[a], xb = job.args[b];
  // The ends bound the run only where its arguments are in order (the
  // float run's are; the map's draws are not).
  for (std::size_t i = a; i < b; ++i)
    if ((job.args[i + 1] > job.args[i]) != (xb > xa) || job.args[i + 1] == job.args[i]) return false;
  if (!MonotoneBetween(row, xa, xb)) return false;
  std::array<oracle::Exact, 2> unused;
  KnownIf known = KnownIf::kAny;
  if (KnownExact(row, xa, unused, known) || KnownExact(row, xb, unused, known)) return false;
  for (int k = 0; k < row.outputs; ++k) {
    const Cheap ca = PrepareCheap(row, k, xa, Level::kCheap), cb = PrepareCheap(row, k, xb, Level::kCheap);
    if (!ca.usable || !cb.usable || ca.e53 != cb.e53 || ca.e64 != cb.e64 || (ca.hi < 0) != (cb.hi < 0)) return false;
  }
  for (std::size_t s = 0; s < slots.size(); ++s)
    for (int k = 0; k < row.outputs; ++k)
      if (!std::isfinite(outs[s][a].v[k])) return false;
  std::map<std::size_t, std::array<oracle::Exact, 2>> exacts;
  auto exact_at = [&](std::size_t i) -> const std::array<oracle::Exact, 2>& {
    auto it = exacts.find(i);
    if (it == exacts.end()) {
      it = exacts.emplace(i, std::array<oracle::Exact, 2>{}).first;
      row.exact(Args{job.args[i], 0, 0, {}}, it->second);
    }
    return it->second;
  };
  for (std::size_t s = 0; s < slots.size(); ++s) {
    for (int k = 0; k < row.outputs; ++k) {
      const long double v = outs[s][a].v[k];
      const double d = static_cast<double>(v);
      KeyStat& st = rec.stats[s][k];
      const double fa = oracle::UlpErrorDouble(d, exact_at(a)[k]), fb = oracle::UlpErrorDouble(d, exact_at(b)[k]);
      std::size_t lo = a;
      if (fb > fa) {
        std::size_t hi = b;
        while (lo < hi) {
          const std::size_t mid = lo + (hi - lo) / 2;
          if (oracle::UlpErrorDouble(d, exact_at(mid)[k]) >= fb) hi = mid;
          else lo = mid + 1;
        }
      }
      Take(st, std::max(fa, fb), false, job.first + lo, job.args[lo]);
      if (HasExtended(slots[s], row, k))
        st.max_ext = std::max(
            {st.max_ext, oracle::UlpErrorExtended(v, exact_at(a)[k]), oracle::UlpErrorExtended(v, exact_at(b)[k])});
    }
  }
  return true;
}

// Whether an error of argument i, known from the cheap values to within
// their margin, could exceed a self-check's limit.
bool MightExceed(const Row& row, const std::vector<Slot>& slots, const std::vector<std::vector<Outputs>>& outs,
                 std::size_t i, const std::array<Cheap, 2>& cheap, const std::vector<std::array<Limit, 2>>& limits) {
  for (std::size_t s = 0; s < slots.size(); ++s)
    for (int k = 0; k < row.outputs; ++k) {
      const long double v = outs[s][i].v[k];
      const double d = static_cast<double>(v);
      long double err = 0, margin = 0;
      if (limits[s][k].ulp < INFINITY) {
        if (!std::isfinite(d)) return true;
        CheapError(cheap[k], d, 53, err, margin);
        if (FigureAtMost(err, margin) > limits[s][k].ulp) return true;
      }
      if (limits[s][k].ext < INFINITY && HasExtended(slots[s], row, k)) {
        if (!std::isfinite(v)) return true;
        CheapError(cheap[k], v, 64, err, margin);
        if (FigureAtMost(err, margin) > limits[s][k].ext) return true;
      }
    }
  return false;
}

// Scores the outputs of one chunk; with a self-check's limits, every
// argument that could exceed them is scored by the oracle and counted.
void Evaluate(const Row& row, const std::vector<Slot>& slots, const Job& job,
              const std::vector<std::vector<Outputs>>& outs, bool fast, const LimitTable* table, Record& rec) {
  rec.stats.assign(slots.size(), {});
  std::vector<std::array<Limit, 2>> limits(slots.size());
  if (table && table->count(row.number)) {
    const auto& mine = table->at(row.number);
    for (std::size_t s = 0; s < slots.size() && s < mine.size(); ++s)
      for (int k = 0; k < row.outputs; ++k)
        if (!mine[s][k].empty()) limits[s][k] = mine[s][k][static_cast<std::size_t>(job.ordinal)];
  }
  const std::vector<std::array<Limit, 2>>* checked = table ? &limits : nullptr;
  std::array<oracle::Exact, 2> exact;
  std::array<Cheap, 2> cheap;
  TailErrors tail_err{};
  Opens opens;
  opens.at.assign(slots.size(), {});
  std::vector<bool> flat(job.args.size(), false);
  // A self-check counts arguments one by one: no runs scored from their ends.
  if (fast && !checked) {
    for (std::size_t a = 0, b = 0; a < job.args.size(); a = b + 1) {
      for (b = a; b + 1 < job.args.size() && SameResults(row, outs, a, b + 1);) ++b;
      if (b - a + 1 >= kFlatRun && ScoreFlatRun(row, slots, job, outs, a, b, rec))
        std::fill(flat.begin() + static_cast<long>(a), flat.begin() + static_cast<long>(b) + 1, true);
    }
  }
  for (std::size_t i = job.args.size(); i-- > 0;) {
    const double x = job.args[i];
    const std::uint64_t index = job.first + i;
    const bool drawn = index >= job.draws_from;
    if (flat[i]) {
      for (std::size_t s = 0; s < slots.size(); ++s)
        for (int k = 0; k < row.outputs; ++k) Note(rec.stats[s][k], static_cast<double>(outs[s][i].v[k]), x);
      continue;
    }
    KnownIf known = KnownIf::kAny;
    if (fast && KnownExact(row, x, exact, known) && Holds(known, row, slots, outs, i)) {
      for (std::size_t s = 0; s < slots.size(); ++s)
        for (int k = 0; k < row.outputs; ++k) Note(rec.stats[s][k], static_cast<double>(outs[s][i].v[k]), x);
      TakeExact(
          row, slots, job, outs, i, exact, rec, [](std::size_t, int, int) { return true; }, checked, drawn);
      continue;
    }
    // Where the cheap value is the exact one and every result equals it,
    // every figure is 0.
    if (fast && CheapIsExact(row) && AllExact(row, slots, outs, i, x)) {
      for (std::size_t s = 0; s < slots.size(); ++s)
        for (int k = 0; k < row.outputs; ++k) {
          KeyStat& st = rec.stats[s][k];
          Note(st, static_cast<double>(outs[s][i].v[k]), x);
          Take(st, 0, false, index, x);
          if (HasExtended(slots[s], row, k)) {
            st.max_ext = std::max(st.max_ext, 0.0);
            if (drawn) st.tail.Add(0);
          }
        }
      continue;
    }
    // The cheap values first; where they leave a maximum open, binary128
    // (or, in a build without it, MPFR at a middle precision); where that
    // does too, the oracle.
    bool need = !fast;
    static const Level second = HaveQuadValues() ? Level::kQuad : Level::kMid;
    for (Level level : {Level::kCheap, second}) {
      if (!fast) break;
      need = false;
      for (int k = 0; k < row.outputs; ++k) {
        cheap[k] = PrepareCheap(row, k, x, level);
        if (!cheap[k].usable) need = true;
      }
      need = need || (checked && MightExceed(row, slots, outs, i, cheap, limits)) ||
             !Decide(row, slots, outs, i, rec, cheap, opens, drawn, tail_err);
      if (!need) break;
    }
    for (std::size_t s = 0; s < slots.size(); ++s)
      for (int k = 0; k < row.outputs; ++k) Note(rec.stats[s][k], static_cast<double>(outs[s][i].v[k]), x);
    if (need) {
      row.exact(Args{x, 0, 0, {}}, exact);
      TakeExact(
          row, slots, job, outs, i, exact, rec, [](std::size_t, int, int) { return true; }, checked, drawn);
      continue;
    }
    for (std::size_t s = 0; s < slots.size(); ++s) {
      for (int k = 0; k < row.outputs; ++k) {
        // The exact value is finite and non-zero; a finite result's error
        // is below the running maximum or open.
        const long double v = outs[s][i].v[k];
        KeyStat& st = rec.stats[s][k];
        if (!std::isfinite(static_cast<double>(v))) Take(st, INFINITY, true, index, x);
        if (HasExtended(slots[s], row, k) && !std::isfinite(v)) st.max_ext = INFINITY;
        if (drawn && HasExtended(slots[s], row, k) && std::isfinite(v)) st.tail.Add(tail_err[s][k]);
      }
    }
  }
  // The open arguments, scored by the oracle for the maxima they hold.
  std::vector<std::size_t> open_args;
  for (const auto& per_slot : opens.at)
    for (const auto& per_output : per_slot)
      for (const Open& o : per_output)
        if (o.set && std::find(open_args.begin(), open_args.end(), o.i) == open_args.end()) open_args.push_back(o.i);
  for (std::size_t i : open_args) {
    row.exact(Args{job.args[i], 0, 0, {}}, exact);
    TakeExact(row, slots, job, outs, i, exact, rec, [&](std::size_t s, int k, int f) {
      const Open& o = opens.at[s][k][f];
      return o.set && o.i == i;
    });
  }
}

}  // namespace

void ScoreOne(const Row& row, const Slot& slot, double x, std::uint64_t index, std::array<KeyStat, 2>& stats,
              std::array<double, 2>& err, std::array<double, 2>& ext) {
  Outputs out;
  const Args a{x, 0, 0, {}};
  slot.impl->call(a, out);
  if (row.normalise) row.normalise(a, out);
  std::array<oracle::Exact, 2> exact;
  row.exact(a, exact);
  for (int k = 0; k < row.outputs; ++k) {
    const long double v = out.v[k];
    const double d = static_cast<double>(v);
    KeyStat& st = stats[k];
    Note(st, d, x);
    err[k] = oracle::UlpErrorDouble(d, exact[k]);
    const bool exact_finite = mpfr_number_p(exact[k].get()) != 0;
    Take(st, err[k], std::isinf(err[k]) && (!std::isfinite(d) || !exact_finite), index, x);
    ext[k] = -1;
    if (HasExtended(slot, row, k)) {
      ext[k] = oracle::UlpErrorExtended(v, exact[k]);
      if (ext[k] > st.max_ext) {
        st.max_ext = ext[k];
        st.worst_ext_at = x;
      }
    }
  }
}

namespace {

struct Piece {
  Job part{nullptr, 0, 0, {}};
  std::vector<Slot> slots;
  std::vector<std::vector<Outputs>> outs;
  Record rec;
};

}  // namespace

void Score(const std::function<bool(Job&)>& next, const ScoreOptions& opt, Tallies& tallies, Progress& progress) {
  // Each batch allocates and frees pieces of about 128 KiB: at the C
  // library's default thresholds they come from mmap, or the heap's top is
  // trimmed and grown again, and the page faults cost more system time
  // than the cheap functions' scoring takes. Keep the memory instead.
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
  }();
  (void)kept;
  const int threads = std::max(1, opt.threads);
  const std::size_t batch = static_cast<std::size_t>(8 * threads);
  kestral::PathScope path_scope;
  Job job{nullptr, 0, 0, {}};
  std::size_t at = 0;  // arguments of `job` already cut into pieces
  bool more = true;
  std::vector<Piece> pieces;
  while (more) {
    // The next batch: pieces of at most kChunk arguments, in job order.
    pieces.clear();
    while (pieces.size() < batch) {
      if (at >= job.args.size()) {
        at = 0;
        if (!(more = next(job))) break;
        continue;
      }
      Piece p;
      p.part.row = job.row;
      p.part.ordinal = job.ordinal;
      p.part.first = job.first + at;
      p.part.draws_from = job.draws_from;
      const std::size_t end = std::min(job.args.size(), at + kChunk);
      p.part.args.assign(job.args.begin() + static_cast<long>(at), job.args.begin() + static_cast<long>(end));
      at = end;
      pieces.push_back(std::move(p));
    }
    const std::size_t from = 0, to = pieces.size();
    for (std::size_t i = from; i < to; ++i) {
      Piece& p = pieces[i];
      if (!tallies.count(p.part.row->number))
        tallies.emplace(p.part.row->number, RowTally(p.part.row, opt.library_only));
      p.slots = tallies.at(p.part.row->number).slots;
      p.outs.assign(p.slots.size(), std::vector<Outputs>(p.part.args.size()));
    }
    // The library's path is one global read at every call: all the calls
    // on one path run together, and it changes only between the passes.
    for (std::int16_t pass : {std::int16_t{3}, std::int16_t{2}}) {
      path_scope.Set(pass);
      ParallelFor(threads, to - from, [&](std::size_t n) {
        Piece& p = pieces[from + n];
        for (std::size_t s = 0; s < p.slots.size(); ++s) {
          if ((p.slots[s].path == PathLabel::k287) != (pass == 2)) continue;
          for (std::size_t i = 0; i < p.part.args.size(); ++i) {
            Args a;
            a.x = p.part.args[i];
            p.slots[s].impl->call(a, p.outs[s][i]);
          }
        }
      });
    }
    path_scope.Restore();
    ParallelFor(threads, to - from, [&](std::size_t n) {
      Piece& p = pieces[from + n];
      const Row& row = *p.part.row;
      for (std::size_t s = 0; s + 1 < p.slots.size(); ++s) {
        if (p.slots[s].path != PathLabel::k387) continue;
        for (std::size_t i = 0; i < p.part.args.size() && p.rec.identical; ++i)
          for (int k = 0; k < row.outputs; ++k)
            if (!SameBits(p.outs[s][i].v[k], p.outs[s + 1][i].v[k])) p.rec.identical = false;
      }
      if (row.normalise)
        for (auto& per_slot : p.outs)
          for (std::size_t i = 0; i < per_slot.size(); ++i) row.normalise(Args{p.part.args[i], 0, 0, {}}, per_slot[i]);
      Evaluate(row, p.slots, p.part, p.outs, opt.fast, opt.limits, p.rec);
      progress.done += static_cast<long>(p.part.args.size());
      std::vector<std::vector<Outputs>>().swap(p.outs);
    });
    for (std::size_t i = from; i < to; ++i) {
      Piece& p = pieces[i];
      RowTally& t = tallies.at(p.part.row->number);
      t.identical = t.identical && p.rec.identical;
      for (std::size_t s = 0; s < t.slots.size(); ++s)
        for (int k = 0; k < p.part.row->outputs; ++k) t.stats[s][k][p.part.ordinal].Merge(p.rec.stats[s][k]);
    }
  }
}

}  // namespace accuracy
