/*
 * Measures the two-argument functions key by key and prints the outcome as CSV or Markdown.
 * ScoreTwoArgs first draws the arguments of the selected rows in sequence, then, row by row, runs
 * the library on both paths and the reference over them in parallel, and scores the stored results
 * against exact values. Threads work on fixed chunks with statistics of their own, which are
 * merged in chunk order, so neither the maxima nor the worst arguments depend on scheduling. Both
 * writers read the resulting series, whose keys are indexed by major * minors + minor.
 */
#include "accuracy/twoarg_map.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "accuracy/horner_bound.h"
#include "accuracy/parallel_for.h"
#include "common/number_text.h"
#include "kestral/kestral.h"
#include "kestral/path_scope.h"

namespace accuracy {

void TwoArgStat::Add(double err, double err_ext, bool nonfinite_result, const Args& a) {
  // The first argument is taken whatever its error, so worst names an argument that was scored.
  // Later ties leave the earlier one in place.
  if (count == 0 || err > max) {
    max = err;
    worst = a;
  }
  max_ext = std::max(max_ext, err_ext);
  if (nonfinite_result) ++nonfinite;
  ++count;
}

// Two fixed polynomials with heavy cancellation. The first is 0.1 + 0.3x at its root -1/3. The
// second is 0.1 * (1 + x)^3 near its triple root: but for the rounding of its coefficients its
// value would be 0.1 * 2^-60, from terms of 0.1 to 0.3.
std::vector<Args> PolyRootExamples() {
  Args a;
  a.c[0] = 0.1;
  a.c[1] = 0.3;
  a.x = -1.0 / 3;
  Args b;
  b.c[0] = 0.1;
  b.c[1] = 0.3;
  b.c[2] = 0.3;
  b.c[3] = 0.1;
  b.x = -1 + 0x1p-20;
  return {a, b};
}

namespace {

// An x87 extended value fills 10 bytes and the rest of a long double is padding, which must not be
// compared. Unlike ==, this tells +0 from -0 and finds a NaN equal to its own copy.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// An argument with the flattened index of the key it is counted in, which can differ from the key
// it was drawn for.
struct Drawn {
  Args a;
  int key;
};

// Every key's arguments, in key order; each key draws from a stream of its
// own, so the figures do not depend on the threads.
std::vector<Drawn> DrawRow(const TwoArgLayout& l, const TwoArgOptions& opt) {
  std::vector<Drawn> out;
  const int keys = l.majors * l.minors;
  for (int key = 0; key < keys; ++key) {
    // Only the seed, the row and the key enter the starting state, so selecting fewer rows leaves
    // the arguments of the others as they were.
    std::uint64_t stream = (static_cast<std::uint64_t>(opt.seed) << 32) ^ (static_cast<std::uint64_t>(l.row) << 24) ^
                           static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    const int major = key / l.minors, minor = key % l.minors;
    // The fixed examples come on top of the random draws and use none of the stream.
    if (l.row == 22 && minor == 1)
      for (const Args& a : PolyRootExamples()) out.push_back({a, key});
    // POLY has two keys, and its arguments cost little: 256 times the
    // draws.
    const long draws = l.row == 22 ? 256 * opt.draws : opt.draws;
    for (long d = 0; d < draws; ++d) {
      Drawn dr;
      DrawTwoArg(l, major, minor, stream, dr.a);
      int ma = 0, mi = 0;
      // TwoArgKeyOf reports minor 0 for any finite x of this row, so the key must come from the
      // loop.
      if (l.row == 22) {
        dr.key = key;
      } else {
        // An argument outside the grid is dropped without a replacement, and one that landed in a
        // neighbouring key is counted there. A key's count can therefore differ from opt.draws.
        if (!TwoArgKeyOf(l, dr.a, ma, mi)) continue;
        dr.key = ma * l.minors + mi;
      }
      out.push_back(dr);
    }
  }
  return out;
}

}  // namespace

void TwoArgUnknown(const std::vector<std::string>& only, std::vector<std::string>& unknown) {
  for (const std::string& n : only) {
    // A name is unknown if no row bears it or if its row has no two-argument layout. The end test
    // comes first because the iterator is dereferenced after it.
    auto it = std::find_if(Rows().begin(), Rows().end(), [&](const Row& r) { return n == r.name; });
    if (it == Rows().end() || !TwoArgLayoutOf(it->number)) unknown.push_back(n);
  }
}

std::vector<TwoArgSeries> ScoreTwoArgs(const TwoArgOptions& opt, Progress& progress) {
  std::vector<const Row*> rows;
  for (const Row& r : Rows())
    if (TwoArgLayoutOf(r.number) &&
        (opt.only.empty() || std::find(opt.only.begin(), opt.only.end(), r.name) != opt.only.end()))
      rows.push_back(&r);
  std::vector<TwoArgSeries> out;
  std::vector<std::pair<const Row*, std::vector<Drawn>>> drawn;
  for (const Row* r : rows) {
    drawn.emplace_back(r, DrawRow(*TwoArgLayoutOf(r->number), opt));
    // The total is complete before any scoring begins. It counts arguments, and only the scoring
    // pass below reports progress against it.
    progress.total += static_cast<long>(drawn.back().second.size());
  }
  kestral::PathScope path_scope;
  constexpr std::size_t kChunk = 2048;
  for (auto& entry : drawn) {
    const Row* row = entry.first;
    std::vector<Drawn>& args = entry.second;
    const TwoArgLayout& l = *TwoArgLayoutOf(row->number);
    // The chunk count is rounded up: 5000 arguments make 3 chunks, the last with 904.
    const std::size_t n = args.size(), chunks = (n + kChunk - 1) / kChunk;
    // Outputs per implementation: the library on each path, the reference.
    const Impl* lib = nullptr;
    const Impl* ref = nullptr;
    // The last implementation of each kind is kept. Both pointers are used without a test, so a
    // row with a layout must list a library function and a reference.
    for (const Impl& im : row->impls) (im.kind == ImplKind::kLibrary ? lib : ref) = &im;
    std::vector<Outputs> o387(n), o287(n), oref(n);
    for (std::int16_t pass : {std::int16_t{3}, std::int16_t{2}}) {
      // The path is set before the threads start and changes only after ParallelFor has finished
      // with it. Each chunk writes its own elements of the output, so no locking is needed.
      path_scope.Set(pass);
      auto& o = pass == 3 ? o387 : o287;
      ParallelFor(opt.threads, chunks, [&](std::size_t c) {
        for (std::size_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) lib->call(args[i].a, o[i]);
      });
    }
    path_scope.Restore();
    ParallelFor(opt.threads, chunks, [&](std::size_t c) {
      for (std::size_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) ref->call(args[i].a, oref[i]);
    });
    bool identical = true;
    // One differing result is enough to report the paths separately. Otherwise a single series,
    // scored from the 387 results, stands for both.
    for (std::size_t i = 0; i < n && identical; ++i) identical = SameBits(o387[i].v[0], o287[i].v[0]);
    const int keys = l.majors * l.minors;
    std::vector<TwoArgSeries> mine;
    auto add = [&](const Impl* im, PathLabel path) {
      mine.push_back({row, &l, im->name, path, im->kind == ImplKind::kLibrary, std::vector<TwoArgStat>(keys)});
    };
    if (identical) add(lib, PathLabel::kBoth);
    else add(lib, PathLabel::k387), add(lib, PathLabel::k287);
    add(ref, PathLabel::kReference);
    // The order must match that of the add calls above, because mine[s] is scored from outs[s].
    std::vector<const std::vector<Outputs>*> outs;
    if (identical) outs = {&o387, &oref};
    else outs = {&o387, &o287, &oref};
    // Per chunk, its own statistics, merged in chunk order.
    std::vector<std::vector<std::vector<TwoArgStat>>> partial(chunks);
    ParallelFor(opt.threads, chunks, [&](std::size_t c) {
      auto& mine_c = partial[c];
      mine_c.assign(mine.size(), {});
      std::array<oracle::Exact, 2> exact;
      for (std::size_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) {
        const Args& a = args[i].a;
        row->exact(a, exact);
        for (std::size_t s = 0; s < mine.size(); ++s) {
          const long double v = (*outs[s])[i].v[0];
          // The double figure judges the result after rounding to double, the extended one the
          // unrounded value. The 53 and 64 below are the significand bits of the two formats.
          const double d = static_cast<double>(v);
          double err = 0, err_ext = -1;
          if (row->number == 22) {
            err = HornerRatio(d, a, 53, exact[0]);
            if (mine[s].extended) err_ext = HornerRatio(v, a, 64, exact[0]);
          } else {
            err = oracle::UlpErrorDouble(d, exact[0]);
            if (mine[s].extended) err_ext = oracle::UlpErrorExtended(v, exact[0]);
          }
          const bool exact_finite = mpfr_number_p(exact[0].get()) != 0;
          auto& keys_s = mine_c[s];
          // Statistics for a series are allocated at the chunk's first argument. The merge skips
          // the ones left empty.
          if (keys_s.empty()) keys_s.resize(static_cast<std::size_t>(keys));
          // An infinite error counts as non-finite only if the rounded result or the exact value
          // is itself infinite or NaN. An infinite ratio between finite values still becomes the
          // maximum but is not counted.
          keys_s[static_cast<std::size_t>(args[i].key)].Add(err, err_ext,
                                                            std::isinf(err) && (!std::isfinite(d) || !exact_finite), a);
        }
      }
      progress.done += static_cast<long>(std::min(n, (c + 1) * kChunk) - c * kChunk);
    });
    for (std::size_t s = 0; s < mine.size(); ++s)
      for (auto& part : partial)
        for (int k = 0; k < keys && !part[s].empty(); ++k) {
          const TwoArgStat& p = part[s][static_cast<std::size_t>(k)];
          TwoArgStat& t = mine[s].keys[static_cast<std::size_t>(k)];
          // A key without arguments in this chunk has only starting values, which must not compete
          // for the maximum.
          if (p.count == 0) continue;
          // The strict comparison keeps the earliest of equal maxima.
          if (t.count == 0 || p.max > t.max) {
            t.max = p.max;
            t.worst = p.worst;
          }
          t.max_ext = std::max(t.max_ext, p.max_ext);
          t.nonfinite += p.nonfinite;
          t.count += p.count;
        }
    for (auto& m : mine) out.push_back(std::move(m));
  }
  return out;
}

namespace {

std::string Figure(double v) {
  // ScoreTwoArgs passes -1 as the extended error of a series that is not extended. A negative
  // figure prints as a dash, so it cannot be taken for an exact result.
  if (v < 0) return "-";
  if (std::isinf(v)) return "inf";
  return tools::RoundTripDecimal(v);
}

std::string ArgsText(const Row& row, const Args& a) {
  switch (row.kind) {
    case ArgKind::kXY: return "x=" + tools::HexFloat(a.x) + " y=" + tools::HexFloat(a.y);
    case ArgKind::kXE: return "x=" + tools::HexFloat(a.x) + " e=" + std::to_string(a.e);
    case ArgKind::kPoly: {
      std::string s = "x=" + tools::HexFloat(a.x) + " c=";
      for (int k = 0; k <= kPolyDegree; ++k) {
        if (k) s += ',';
        s += tools::HexFloat(a.c[k]);
      }
      return s;
    }
    default: return tools::HexFloat(a.x);
  }
}

const char* Measure(const Row& row) { return row.number == 22 ? "horner-ratio" : "ulp"; }

}  // namespace

void WriteTwoArgCsv(std::FILE* out, const std::vector<TwoArgSeries>& series) {
  std::fprintf(out, "%s\n", kTwoArgCsvHeader);
  for (const TwoArgSeries& s : series)
    for (int major = 0; major < s.layout->majors; ++major)
      for (int minor = 0; minor < s.layout->minors; ++minor) {
        const TwoArgStat& st = s.keys[static_cast<std::size_t>(major * s.layout->minors + minor)];
        // Keys that received no argument get no line, so a reader cannot count on a full grid.
        if (!st.count) continue;
        // The arguments are quoted because ArgsText joins polynomial coefficients with commas.
        std::fprintf(out, "\"%s\",%s,\"%s\",\"%s\",%ld,%s,%s,%s,%ld,\"%s\"\n", s.name.c_str(), PathName(s.path),
                     MajorName(*s.layout, major).c_str(), MinorName(*s.layout, minor).c_str(), st.count,
                     Measure(*s.row), Figure(st.max).c_str(), Figure(st.max_ext).c_str(), st.nonfinite,
                     st.max > 0 ? ArgsText(*s.row, st.worst).c_str() : "-");
      }
}

void WriteTwoArgSections(std::FILE* out, const TwoArgOptions& opt, const std::vector<TwoArgSeries>& series) {
  std::fprintf(out, "<!-- two-argument maps: seed 0x%08X, %ld draws per key -->\n", opt.seed, opt.draws);
  const Row* current = nullptr;
  for (const TwoArgSeries& s : series) {
    const TwoArgLayout& l = *s.layout;
    // The heading is printed when the row changes, which relies on the series of one row being
    // adjacent, as ScoreTwoArgs returns them.
    if (s.row != current) {
      current = s.row;
      std::fprintf(out, "\n### %s\n\n", s.row->name);
      // The major column exists only for layouts with several major parts. Header, separator and
      // data lines test the same condition, since the table breaks if their cell counts differ.
      const std::string major_column = l.majors > 1 ? std::string(" ") + l.major_title + " |" : "";
      std::fprintf(out, "| path |%s %s | arguments | %s | %s | non-finite | worst arguments |\n", major_column.c_str(),
                   l.minor_title, s.row->number == 22 ? "max ratio" : "max ulp",
                   s.row->number == 22 ? "max ratio (ext)" : "max ulp (ext)");
      std::fprintf(out, "|---|%s---|---|---|---|---|---|\n", l.majors > 1 ? "---|" : "");
    }
    // Per major part, the runs of consecutive minor keys with figures of
    // one order (below 1, up to 2^10, more, non-finite), each with its
    // largest figure.
    for (int major = 0; major < l.majors; ++major) {
      auto cls = [](const TwoArgStat& st) {
        // Non-finite is tested first, so one such result decides the class however small the key's
        // other errors are.
        if (st.nonfinite) return 3;
        if (st.max <= 1) return 0;
        return st.max <= 1024 ? 1 : 2;
      };
      int from = -1, c = -1;
      TwoArgStat run;
      auto flush = [&](int to) {
        // Before the first key with arguments there is no run to print.
        if (from < 0) return;
        std::string minors = MinorName(l, from);
        if (to != from) minors += " to " + MinorName(l, to);
        std::string worst = "-";
        if (run.max > 0) {
          worst = "`";
          worst += ArgsText(*s.row, run.worst);
          worst += '`';
        }
        std::string major_cell;
        if (l.majors > 1) {
          major_cell = " ";
          major_cell += MajorName(l, major);
          major_cell += " |";
        }
        std::fprintf(out, "| %s |%s %s | %ld | %s | %s | %ld | %s |\n", PathName(s.path), major_cell.c_str(),
                     minors.c_str(), run.count, Figure(run.max).c_str(), Figure(run.max_ext).c_str(), run.nonfinite,
                     worst.c_str());
      };
      int last = -1;
      for (int minor = 0; minor < l.minors; ++minor) {
        const TwoArgStat& st = s.keys[static_cast<std::size_t>(major * l.minors + minor)];
        // An empty key does not end a run, so a range such as "3 to 9" may span columns without
        // arguments.
        if (!st.count) continue;
        // A layout with at most 8 columns, here only the one with two, gets a line per key even
        // when neighbours share a class.
        if (cls(st) != c || l.minors <= 8) {
          flush(last);
          from = minor;
          c = cls(st);
          run = TwoArgStat{};
        }
        if (run.count == 0 || st.max > run.max) {
          run.max = st.max;
          run.worst = st.worst;
        }
        run.max_ext = std::max(run.max_ext, st.max_ext);
        run.nonfinite += st.nonfinite;
        run.count += st.count;
        last = minor;
      }
      // The loop prints a run only when the next one begins, so the last is still pending here. A
      // major part without arguments prints nothing.
      flush(last);
    }
  }
}

}  // namespace accuracy
