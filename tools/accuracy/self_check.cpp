/*
 * Turns a published CSV into error limits per row, slot, output and key, and after scoring reports
 * how many library arguments went beyond them. ReadLimits comes first: it collects the CSV by
 * series name and path, then copies it into the index layout of RowTally::stats. The counting
 * happens during scoring, in KeyStat::over, so WriteSelfCheck only sums and prints. It must be
 * given the table the scoring used, or the limits it prints would not belong to the counts.
 */
#include "accuracy/self_check.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "accuracy/binade.h"
#include "accuracy/slots.h"
#include "common/number_text.h"

namespace accuracy {

namespace {

// The fields of a CSV line; the function names are quoted and hold no comma.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : line) {
    // A quote only switches the state and is dropped from the field, so "SINCOS (sin)",both gives
    // SINCOS (sin) and both.
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last field has no comma after it; pushing it unconditionally keeps a trailing empty field,
  // so the count still matches the header's.
  out.push_back(cur);
  return out;
}

// A dash becomes an infinite limit, which no error can exceed. Other text must be consumed to its
// end, so 0.5x fails; the empty string needs its own test because strtod then leaves the end
// pointer on the terminator as well.
bool Figure(const std::string& s, double& v) {
  if (s == "-") {
    v = INFINITY;
    return true;
  }
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == 0;
}

int OrdinalOf(const std::string& sign, const std::string& binade) {
  Key k;
  k.negative = sign == "-";
  if (binade == "zero") k.cls = KeyClass::kZero;
  else if (binade == "inf") k.cls = KeyClass::kInf;
  else if (binade == "nan") k.cls = KeyClass::kNan;
  else {
    k.cls = KeyClass::kBinade;
    k.e = std::atoi(binade.c_str());
  }
  return Ordinal(k);
}

}  // namespace

std::string ReadLimits(const std::string& csv_path, const std::vector<const Row*>& rows, LimitTable& limits) {
  std::ifstream f(csv_path);
  if (!f) return csv_path + ": " + std::strerror(errno);
  std::string line;
  if (!std::getline(f, line)) return csv_path + ": empty";
  const std::vector<std::string> header = Fields(line);
  std::map<std::string, std::size_t> col;
  for (std::size_t i = 0; i < header.size(); ++i) col[header[i]] = i;
  // Indexing `col` with an absent name would insert it as column 0, so required names are checked
  // here and the optional ones are guarded by the two flags below.
  for (const char* need : {"function", "path", "sign", "binade", "max_ulp", "max_ulp_ext"})
    if (!col.count(need)) return csv_path + ": no column " + need;
  const bool has_allowance = col.count("allowance_ulp") != 0;
  const bool has_ext_allowance = col.count("allowance_ulp_ext") != 0;
  // (series, path) -> ordinal -> limit
  std::map<std::pair<std::string, std::string>, std::map<int, Limit>> published;
  for (long n = 2; std::getline(f, line); ++n) {
    const std::vector<std::string> v = Fields(line);
    // Equal counts keep every lookup through `col` inside `v`. A blank line yields a single field
    // and is rejected here too.
    if (v.size() != header.size()) return csv_path + ": line " + std::to_string(n) + ": wrong number of fields";
    Limit l;
    double max = 0, allowance = 0;
    if (!Figure(v[col["max_ulp"]], max) || !Figure(v[col["max_ulp_ext"]], l.ext) ||
        (has_allowance && !Figure(v[col["allowance_ulp"]], allowance)))
      return csv_path + ": line " + std::to_string(n) + ": a figure is not a number";
    // The allowance can only raise the limit: a maximum of 0.5 with allowance 0.75 gives 0.75,
    // with allowance 0.4 it stays 0.5. A dash in the allowance column is infinite and must not
    // lift the limit, hence the isfinite test.
    l.ulp = has_allowance && std::isfinite(allowance) ? std::max(max, allowance) : max;
    double ext_allowance = 0;
    if (has_ext_allowance && Figure(v[col["allowance_ulp_ext"]], ext_allowance) && std::isfinite(ext_allowance))
      l.ext = std::max(l.ext, ext_allowance);
    published[{v[col["function"]], v[col["path"]]}][OrdinalOf(v[col["sign"]], v[col["binade"]])] = l;
  }
  for (const Row* row : rows) {
    // Built only for its slot list, so that the limits get the slot indices of a full tally.
    const RowTally shape(row);
    auto& mine = limits[row->number];
    mine.resize(shape.slots.size());
    for (std::size_t s = 0; s < shape.slots.size(); ++s) {
      const Slot& slot = shape.slots[s];
      if (slot.impl->kind != ImplKind::kLibrary) continue;
      for (int k = 0; k < row->outputs; ++k) {
        const std::string name = SeriesName(*row, slot, k);
        // A figure published for this very path takes precedence over one published for both.
        auto it = published.find({name, PathName(slot.path)});
        if (it == published.end()) it = published.find({name, "both"});
        if (it == published.end()) continue;
        // Starts every key at infinite limits, so keys absent from the CSV count nothing. A series
        // not found at all keeps an empty vector, which WriteSelfCheck tests before indexing.
        mine[s][k].assign(kKeys, Limit{});
        for (const auto& [ordinal, l] : it->second) mine[s][k][static_cast<std::size_t>(ordinal)] = l;
      }
    }
  }
  return "";
}

long WriteSelfCheck(std::FILE* out, const RunId& id, const std::string& csv_path, const Tallies& tallies,
                    const LimitTable& limits) {
  long over = 0, scored = 0;
  // Collected first because the total has to be printed above the table.
  std::vector<std::string> lines;
  // The nearest approach of a random draw to its extended limit: the margin
  // the estimate of the tails had, where none went over.
  double nearest = -1;
  std::string nearest_at;
  for (const auto& [number, t] : tallies) {
    const auto lt = limits.find(number);
    for (std::size_t s = 0; s < t.slots.size(); ++s) {
      if (t.slots[s].impl->kind != ImplKind::kLibrary) continue;
      for (int k = 0; k < t.row->outputs; ++k)
        for (int o = 0; o < kKeys; ++o) {
          const KeyStat& st = t.stats[s][k][o];
          scored += st.count;
          if (lt != limits.end() && !lt->second[s][k].empty() && st.tail.size) {
            const double allowed = lt->second[s][k][static_cast<std::size_t>(o)].ext;
            // Limits of zero or infinity give no usable ratio and are passed over. top[0] is the
            // largest error kept, so one comparison per key suffices; 0.6 against 0.8 is 0.75,
            // printed as 75.0%.
            if (allowed > 0 && std::isfinite(allowed) && st.tail.top[0] / allowed > nearest) {
              const Key key = KeyAt(o);
              nearest = st.tail.top[0] / allowed;
              nearest_at = SeriesName(*t.row, t.slots[s], k) + ", " + PathName(t.slots[s].path) + ", " + SignName(key) +
                           " " + BinadeName(key) + ": " + tools::RoundTripDecimal(st.tail.top[0]) + " against " +
                           tools::RoundTripDecimal(allowed);
            }
          }
          if (!st.over) continue;
          over += st.over;
          // Stays infinite where no limits exist for the series.
          Limit l;
          if (lt != limits.end() && !lt->second[s][k].empty()) l = lt->second[s][k][static_cast<std::size_t>(o)];
          const Key key = KeyAt(o);
          char buf[512];
          std::snprintf(buf, sizeof buf, "| %s | %s | %s | %s | %ld | %s | %s | %s | %s | `%s` |\n",
                        SeriesName(*t.row, t.slots[s], k).c_str(), PathName(t.slots[s].path), SignName(key),
                        BinadeName(key).c_str(), st.over, tools::RoundTripDecimal(st.max).c_str(),
                        tools::RoundTripDecimal(l.ulp).c_str(), tools::RoundTripDecimal(st.max_ext).c_str(),
                        tools::RoundTripDecimal(l.ext).c_str(), tools::HexFloat(st.worst_at).c_str());
          lines.push_back(buf);
        }
    }
  }
  std::fprintf(out,
               "self-check against %s: seed 0x%08X, %ld draws per binade, %s: %ld of %ld library arguments above "
               "the published figures beyond the allowance\n",
               csv_path.c_str(), id.seed, id.draws, id.Describe().c_str(), over, scored);
  // Still -1 when no random draw met a finite, positive extended limit.
  if (nearest >= 0)
    std::fprintf(out, "nearest to its extended allowance, of the random draws: %s (%.1f%% of it)\n", nearest_at.c_str(),
                 100 * nearest);
  if (!lines.empty()) {
    std::fprintf(out,
                 "\n| function | path | sign | binade | over | max ulp | allowed | max ulp (ext) | allowed (ext) | "
                 "worst argument |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& l : lines) std::fputs(l.c_str(), out);
  }
  return over;
}

}  // namespace accuracy
