#include "accuracy/score.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "kestral/kestral.h"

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
  long double hi = 0, lo = 0;       // the cheap value, hi + lo unrounded
  long double bound = kCheapBound;  // its error, in extended ulps
  long double abs_err = -1;         // or, where >= 0, its absolute error
  int e53 = 0, e64 = 0;             // exponents of the ulps, clamped as the oracle does
};

// Below 2^-12 in magnitude the sine, cosine and tangent of x are x (or 1)
// plus a small correction from their series; the sum, kept as two parts,
// is good to about 2^-85 relative, far better than a long double.
constexpr double kSeriesLimit = 0x1p-12;

bool SmallTrig(const Row& row, int output, double x, Cheap& ch) {
  if (!(std::fabs(x) <= kSeriesLimit)) return false;
  const long double lx = x, x2 = lx * lx;
  const bool sine = row.number == 8 || (row.number == 10 && output == 0);
  const bool cosine = row.number == 9 || (row.number == 10 && output == 1);
  if (sine) {
    ch.hi = lx;
    ch.lo = lx * x2 * (-1.0L / 6 + x2 * (1.0L / 120 - x2 / 5040));
    ch.abs_err = fabsl(ch.lo) * 0x1p-58L + fabsl(lx) * x2 * x2 * x2 * x2 * 0x1p-18L;
  } else if (cosine) {
    ch.hi = 1;
    ch.lo = x2 * (-0.5L + x2 * (1.0L / 24 - x2 / 720));
    ch.abs_err = fabsl(ch.lo) * 0x1p-58L + x2 * x2 * x2 * x2 * 0x1p-15L;
  } else if (row.number == 7) {
    ch.hi = lx;
    ch.lo = lx * x2 * (1.0L / 3 + x2 * (2.0L / 15 + x2 * 17.0L / 315));
    ch.abs_err = fabsl(ch.lo) * 0x1p-58L + fabsl(lx) * x2 * x2 * x2 * x2 * 0x1p-5L;
  } else {
    return false;
  }
  return true;
}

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

enum class Level { kCheap, kMid };

Cheap PrepareCheap(const Row& row, int output, double x, Level level) {
  Cheap ch;
  if (!std::isfinite(x)) return ch;
  if (level == Level::kMid) {
    if (!MidValue(row, output, x, ch)) return ch;
  } else if (!SmallTrig(row, output, x, ch)) {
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
  if (hi_power && fabsl(ch.lo) > 2 * ch.abs_err) {
    // hi is a power of two and lo, larger than the error, says on which
    // side of it the exact value lies (cos x = 1 - x^2/2 for small x).
    e = hi_e - 1 - ((ch.lo < 0) != (ch.hi < 0) ? 1 : 0);
  } else {
    // Within the bound of a power of two the exact value's ulp may differ.
    const long double room = 2 * ch.abs_err / a + 0x1p-62L;
    if (m < 1 + room || m > 2 - room) return ch;
  }
  if (std::abs(e - (-1022)) <= 1) return ch;  // the double's subnormal edge
  ch.e53 = std::max(e, -1022);
  ch.e64 = e;
  ch.usable = true;
  return ch;
}

// The interval [err - margin, err + margin] holds the exact error, as the
// oracle computes it, of a finite `got`.
void CheapError(const Cheap& ch, long double got, int p, long double& err, long double& margin) {
  const int e = p == 53 ? ch.e53 : ch.e64;
  err = ldexpl(fabsl((got - ch.hi) - ch.lo), p - 1 - e);
  // The oracle's own exact value is rounded to 256 bits: its error, up to
  // 2^(p - 256) ulps, is part of the figures MPFR gives.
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
// The arguments of a chunk are scored from the last to the first, and an
// error equal to the maximum takes its place: the maximum keeps the first
// argument that reaches it, as in order, but an error that grows along
// the chunk (as x^3 does below 2^-12) sets one record, not one per argument.
void Take(KeyStat& s, double err, bool nonfinite, std::uint64_t index, double x) {
  if (nonfinite) ++s.nonfinite;
  if (!std::isfinite(err)) err = INFINITY;
  s.Take(err, index, x);
}

// Whether an error within `margin` of `err` could, once the oracle rounds
// it up to a double, reach `max`: equal to it counts, as an equal error of
// an earlier argument takes the maximum's place. The rounding can make
// errors equal that are not: below the least subnormal they all become it,
// beyond the largest double they all become infinite.
bool MayReach(long double err, long double margin, double max) {
  long double up = err + margin;
  up += up * 0x1p-50L + 0x1p-1074L;
  return up > DBL_MAX || up >= max;
}

// Whether the error of any output at argument i, known from the cheap
// values to within their margin, could reach its running maximum.
// With a self-check's limits, also whether it could exceed them.
bool MightRecord(const Row& row, const std::vector<Slot>& slots, const std::vector<std::vector<Outputs>>& outs,
                 std::size_t i, const Record& rec, const std::array<Cheap, 2>& cheap,
                 const std::vector<std::array<Limit, 2>>& limits) {
  for (std::size_t s = 0; s < slots.size(); ++s) {
    for (int k = 0; k < row.outputs; ++k) {
      const long double v = outs[s][i].v[k];
      const KeyStat& st = rec.stats[s][k];
      const double d = static_cast<double>(v);
      long double err = 0, margin = 0;
      if (std::isfinite(d)) {
        CheapError(cheap[k], d, 53, err, margin);
        if (MayReach(err, margin, std::min(st.max, limits[s][k].ulp))) return true;
      }
      if (HasExtended(slots[s], row, k) && std::isfinite(v)) {
        CheapError(cheap[k], v, 64, err, margin);
        if (err + margin >= std::min(st.max_ext, limits[s][k].ext)) return true;
      }
    }
  }
  return false;
}

// Scores the outputs of one chunk.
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
  std::array<oracle::Exact, 2> exact;
  std::array<Cheap, 2> cheap;
  for (std::size_t i = job.args.size(); i-- > 0;) {
    const double x = job.args[i];
    const std::uint64_t index = job.first + i;
    // The cheap values first; where they leave a maximum open, MPFR at a
    // middle precision; where that does too, the oracle.
    bool need = !fast;
    for (Level level : {Level::kCheap, Level::kMid}) {
      if (!fast) break;
      need = false;
      for (int k = 0; k < row.outputs; ++k) {
        cheap[k] = PrepareCheap(row, k, x, level);
        if (!cheap[k].usable) need = true;
      }
      need = need || MightRecord(row, slots, outs, i, rec, cheap, limits);
      if (!need) break;
    }
    if (need) row.exact(Args{x, 0, 0, {}}, exact);
    for (std::size_t s = 0; s < slots.size(); ++s) {
      for (int k = 0; k < row.outputs; ++k) {
        const long double v = outs[s][i].v[k];
        const double d = static_cast<double>(v);
        KeyStat& st = rec.stats[s][k];
        Note(st, d, x);
        if (need) {
          const double err = oracle::UlpErrorDouble(d, exact[k]);
          const bool exact_finite = mpfr_number_p(exact[k].get()) != 0;
          Take(st, err, std::isinf(err) && (!std::isfinite(d) || !exact_finite), index, x);
          double ext = -1;
          if (HasExtended(slots[s], row, k)) {
            ext = oracle::UlpErrorExtended(v, exact[k]);
            if (ext > st.max_ext) {
              st.max_ext = ext;
              st.worst_ext_at = x;
            }
          }
          if (err > limits[s][k].ulp || ext > limits[s][k].ext) ++st.over;
        } else {
          // The exact value is finite and non-zero; a finite result's error
          // is below the running maximum and changes nothing.
          if (!std::isfinite(d)) Take(st, INFINITY, true, index, x);
          if (HasExtended(slots[s], row, k) && !std::isfinite(v)) st.max_ext = INFINITY;
          if ((!std::isfinite(d) && limits[s][k].ulp < INFINITY) ||
              (HasExtended(slots[s], row, k) && !std::isfinite(v) && limits[s][k].ext < INFINITY))
            ++st.over;
        }
      }
    }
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

// Runs f(i) for i in [0, n) on `threads` threads.
template <class F>
void ParallelFor(int threads, std::size_t n, F f) {
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next++) < n;) f(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads && static_cast<std::size_t>(t) < n; ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
}

struct Piece {
  Job part{nullptr, 0, 0, {}};
  std::vector<Slot> slots;
  std::vector<std::vector<Outputs>> outs;
  Record rec;
};

}  // namespace

void Score(const std::function<bool(Job&)>& next, const ScoreOptions& opt, Tallies& tallies, Progress& progress) {
  const int threads = std::max(1, opt.threads);
  const std::size_t batch = static_cast<std::size_t>(8 * threads);
  const std::int16_t saved = kestral::CoprocessorType;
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
      kestral::CoprocessorType = pass;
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
    kestral::CoprocessorType = saved;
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
  kestral::CoprocessorType = saved;
}

}  // namespace accuracy
