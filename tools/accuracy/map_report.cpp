#include "accuracy/map_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "accuracy/outputs.h"
#include "accuracy/report.h"
#include "common/number_text.h"

namespace accuracy {

std::vector<Series> SeriesOf(const Tallies& tallies) {
  std::vector<Series> out;
  for (const auto& [number, t] : tallies)
    for (int k = 0; k < t.row->outputs; ++k)
      for (std::size_t s = 0; s < t.slots.size(); ++s) {
        const Slot& slot = t.slots[s];
        if (t.identical && slot.path == PathLabel::k287) continue;
        PathLabel path = t.identical && slot.path == PathLabel::k387 ? PathLabel::kBoth : slot.path;
        out.push_back({&t, s, k, path, SeriesName(*t.row, slot, k), HasExtended(slot, *t.row, k)});
      }
  return out;
}

const char* MaxKind(const Series& se, const Key& key, const KeyStat& st, const RunId& id) {
  if (id.mode != "domain") return "exact";  // every float of the key
  if (key.cls == KeyClass::kZero || key.cls == KeyClass::kInf) return "exact";
  if (key.cls != KeyClass::kBinade) return "search";
  if (DoublesIn(key) <= static_cast<std::uint64_t>(id.draws) + 4) return "exact";
  // From 2^63 on, the 80387's FSIN, FCOS and FSINCOS leave x itself (every
  // result of the key was x): the error |x - sin x| / ulp(sin x) is about
  // |x| / ulp(d), d the distance of x to the nearest multiple of pi (of pi/2
  // for the cosine). Within a binade |x| varies by less than 2, so an
  // argument beats the nearest one only with d below twice the nearest's
  // distance, and every double within four times it is scored
  // (ReductionArguments).
  const bool returns_x = se.name == "SIN" || se.name == "COS" || se.name == "SINCOS (cos)";
  if (returns_x && se.path == PathLabel::k387 && key.e >= 63 && st.all_arg) return "exact";
  return "search";
}

std::vector<double> ExtendedAllowances(const Series& se, const RunId& id) {
  const auto& keys = se.tally->stats[se.slot][se.output];
  std::vector<double> out(kKeys, -1);
  if (!se.extended) return out;
  // What the key's draws (`pooled`: a run's) say of the key's whole set of
  // doubles, where its maximum is not already its own.
  auto estimate = [&](int ordinal, const Tail& pooled) {
    const Key key = KeyAt(ordinal);
    const KeyStat& st = keys[static_cast<std::size_t>(ordinal)];
    if (std::string(MaxKind(se, key, st, id)) == "exact") return -1.0;
    const double n = static_cast<double>(DoublesIn(key));
    return std::max(TailEstimate(st.tail, n), TailEstimate(pooled, n));
  };
  for (bool negative : {false, true}) {
    auto at = [&](int inner) { return negative ? kKeysPerSign - 1 - inner : kKeysPerSign + inner; };
    for (int inner = 0; inner < kKeysPerSign;) {
      const int o = at(inner);
      const KeyStat& st = keys[static_cast<std::size_t>(o)];
      if (!st.count || Behaviour(st) != "accurate") {
        out[static_cast<std::size_t>(o)] = std::max(st.max_ext * (1 + kExtendedHeadroom), estimate(o, Tail{}));
        ++inner;
        continue;
      }
      // A run of consecutive accurate keys: its largest extended error, and
      // the tail of all its draws.
      int end = inner;
      double top = -1;
      Tail pooled;
      while (end < kKeysPerSign) {
        const KeyStat& k = keys[static_cast<std::size_t>(at(end))];
        if (!k.count || Behaviour(k) != "accurate") break;
        top = std::max(top, k.max_ext);
        pooled.Merge(k.tail);
        ++end;
      }
      for (int i = inner; i < end; ++i)
        out[static_cast<std::size_t>(at(i))] = std::max(top * (1 + kExtendedHeadroom), estimate(at(i), pooled));
      inner = end;
    }
  }
  return out;
}

double Allowance(const Series& se, const KeyStat& st, double allowance_ext) {
  if (!se.extended) return -1;
  return std::max(st.max, 0.5 + allowance_ext * 0x1p-11);
}

std::string MapCsvText(const Tallies& tallies, const RunId& id) {
  return TextOf([&](std::FILE* out) {
    std::fprintf(out, "%s\n", kMapCsvHeader);
    for (const Series& se : SeriesOf(tallies)) {
      const auto& keys = se.tally->stats[se.slot][se.output];
      const std::vector<double> ext_allowance = ExtendedAllowances(se, id);
      for (int o = 0; o < kKeys; ++o) {
        const KeyStat& st = keys[o];
        if (!st.count) continue;
        const Key key = KeyAt(o);
        std::string worst = "-";
        if (st.max > 0) worst = CsvQuoted(tools::HexFloat(st.worst_at));
        const double allowance_ext = ext_allowance[static_cast<std::size_t>(o)];
        const double allowance = Allowance(se, st, allowance_ext);
        std::fprintf(out, "%s,%s,%s,%s,%ld,%s,%s,%ld,%s,%s,%s,%s\n", CsvQuoted(se.name).c_str(), PathName(se.path),
                     SignName(key), BinadeName(key).c_str(), st.count, tools::RoundTripDecimal(st.max).c_str(),
                     se.extended ? tools::RoundTripDecimal(st.max_ext).c_str() : "-", st.nonfinite, worst.c_str(),
                     MaxKind(se, key, st, id), allowance < 0 ? "-" : tools::RoundTripDecimal(allowance).c_str(),
                     allowance < 0 ? "-" : tools::RoundTripDecimal(allowance_ext).c_str());
      }
    }
  });
}

std::string Behaviour(const KeyStat& s) {
  if (s.all_nan) return "NaN";
  if (s.all_inf) return std::signbit(s.first) ? "-infinity" : "+infinity";
  if (s.max <= kAccurateUlps && s.nonfinite == 0) return "accurate";
  if (s.all_arg) return "the argument itself";
  if (s.all_zero) return "zero";
  if (s.all_same && s.count > 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "the constant %.17g", s.first);
    return buf;
  }
  if (s.nonfinite) return "some non-finite";
  return "larger errors";
}

namespace {

// Keys of one sign in order of magnitude: zero, the binades, infinity, NaN.
int OrdinalOfInner(bool negative, int inner) { return negative ? kKeysPerSign - 1 - inner : kKeysPerSign + inner; }

struct Run {
  int from = 0, to = 0;  // inner positions, inclusive
  std::string behaviour;
  KeyStat total;  // merged, for the figures
  long count = 0;
};

// "zero, -1074 to 0", "63 to 1023, inf, nan", "5": the keys of a run.
std::string RunLabel(int from, int to) {
  std::vector<std::string> parts;
  if (from == 0) parts.push_back("zero");
  const int first = std::max(from, 1), last = std::min(to, kKeysPerSign - 3);
  if (first <= last) {
    std::string b = std::to_string(first - 1 + kMinBinade);
    if (last != first) b += " to " + std::to_string(last - 1 + kMinBinade);
    parts.push_back(b);
  }
  if (from <= kKeysPerSign - 2 && to >= kKeysPerSign - 2) parts.push_back("inf");
  if (to == kKeysPerSign - 1) parts.push_back("nan");
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
  return s;
}

void WriteSeriesTable(std::FILE* out, const Series& se) {
  const auto& keys = se.tally->stats[se.slot][se.output];
  for (bool negative : {false, true}) {
    std::vector<Run> runs;
    for (int inner = 0; inner < kKeysPerSign; ++inner) {
      const KeyStat& st = keys[OrdinalOfInner(negative, inner)];
      if (!st.count) continue;
      std::string b = Behaviour(st);
      // A run is of consecutive keys that were scored (the float run has no
      // binades below 2^-149 or above 2^127) and behave alike.
      if (runs.empty() || runs.back().behaviour != b || runs.back().to != inner - 1) {
        Run r;
        r.from = inner;
        r.behaviour = b;
        runs.push_back(r);
      }
      Run& r = runs.back();
      r.to = inner;
      // Keys of a run merge in order: the earliest key with the largest error
      // names the worst argument.
      KeyStat k = st;
      k.worst = 0;
      if (r.total.count == 0 || k.max > r.total.max) {
        r.total.max = k.max;
        r.total.worst_at = k.worst_at;
      }
      r.total.max_ext = std::max(r.total.max_ext, k.max_ext);
      r.total.nonfinite += k.nonfinite;
      r.total.count += k.count;
    }
    for (const Run& r : runs) {
      std::string binades = RunLabel(r.from, r.to);
      std::string worst = "-";
      if (r.total.max > 0) worst.assign(1, '`').append(tools::HexFloat(r.total.worst_at)).append(1, '`');
      std::fprintf(out, "| %s | %s | %s | %ld | %s | %s | %ld | %s | %s |\n", PathName(se.path), negative ? "-" : "+",
                   binades.c_str(), r.total.count, FormatUlps(r.total.max).c_str(),
                   se.extended ? FormatUlps(r.total.max_ext).c_str() : "-", r.total.nonfinite, worst.c_str(),
                   r.behaviour.c_str());
    }
  }
}

}  // namespace

void WriteMapSections(std::FILE* out, const RunId& id, const Tallies& tallies) {
  // Every float argument is scored: no seed and no draws apply to that run.
  if (id.mode == "domain")
    std::fprintf(out, "<!-- map: %s, seed 0x%08X, %ld draws per binade -->\n\n", id.Describe().c_str(), id.seed,
                 id.draws);
  else std::fprintf(out, "<!-- map: %s, every float of the range -->\n\n", id.Describe().c_str());
  std::vector<Series> all = SeriesOf(tallies);
  std::string current;
  for (const Series& se : all) {
    if (se.tally->slots[se.slot].impl->kind != ImplKind::kLibrary) continue;
    if (se.name != current) {
      current = se.name;
      std::fprintf(out, "\n### %s\n\n", se.name.c_str());
      std::fprintf(out,
                   "| path | sign | binades | arguments | max ulp | max ulp (ext) | non-finite "
                   "| worst argument | what it gives |\n|---|---|---|---|---|---|---|---|---|\n");
    }
    WriteSeriesTable(out, se);
  }
}

}  // namespace accuracy
