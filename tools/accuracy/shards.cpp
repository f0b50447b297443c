/*
 * Saves the tallies of one shard of a run as a text file and joins a complete set of such files
 * into one result. WritePartial and Read are two halves of one line format, so a change to a
 * line's fields must be made in both. The order of lines matters: the id line comes before the
 * rows, a row before its stats, a stat before its tail, and an end line closes the file.
 * MergePartials reads and checks all files before it touches its outputs, so an error leaves the
 * caller's id and tallies as they were.
 */
#include "accuracy/shards.h"

#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "accuracy/outputs.h"
#include "common/number_text.h"
#include "outfile/outfile.h"

namespace accuracy {

namespace {

// Version 2 added the tail lines; a version 1 file (none) still merges.
constexpr const char* kMagic = "kestral-accuracy partial 2";
constexpr const char* kMagicWithoutTails = "kestral-accuracy partial 1";

// The bit pattern as 16 hexadecimal digits, 1.0 being 3ff0000000000000, so that NaNs and the sign
// of zero survive the round trip through FromBits.
std::string Bits(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
  return buf;
}
// A whole number in `base` (0: decimal or 0x hexadecimal) filling `s`, or
// false: a malformed file is reported, never thrown at.
bool Unsigned(const std::string& s, int base, unsigned long long& v) {
  // strtoull itself would skip leading space and accept a sign, turning -1 into the largest value.
  if (s.empty() || s[0] == '-' || s[0] == '+' || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  // strtoull reports overflow through errno but does not clear it on success, so an older error
  // would otherwise be taken for one here.
  errno = 0;
  char* end = nullptr;
  v = std::strtoull(s.c_str(), &end, base);
  return errno == 0 && *end == 0;
}
bool FromBits(const std::string& s, double& v) {
  unsigned long long bits = 0;
  if (s.size() != 16 || !Unsigned(s, 16, bits)) return false;
  v = std::bit_cast<double>(static_cast<std::uint64_t>(bits));
  return true;
}

struct Partial {
  std::string path;
  // The seed and draws are kept as written for comparison and messages; their parsed values go
  // into `id`.
  std::string run, seed, draws;
  // Zero shards marks a file without a shard line, which Read rejects at the end.
  int shard = 0, shards = 0;
  RunId id;
  Tallies tallies;
};

const Row* RowNumbered(int number) {
  for (const Row& r : Rows())
    if (r.number == number) return &r;
  return nullptr;
}

// The statistic a line names by row, slot, output and key, or null where
// the partial file's rows have none such.
KeyStat* StatOf(Partial& p, int number, int slot, int output, int ordinal) {
  // Indices come straight from the file, so each is checked before `stats` is indexed. The tally
  // exists only once the row line has been read.
  auto t = p.tallies.find(number);
  if (t == p.tallies.end() || slot < 0 || static_cast<std::size_t>(slot) >= t->second.slots.size() || output < 0 ||
      output >= t->second.row->outputs || ordinal < 0 || ordinal >= kKeys)
    return nullptr;
  return &t->second.stats[slot][output][ordinal];
}

std::string Read(const std::string& path, Partial& p) {
  std::ifstream in(path);
  if (!in) return path + ": " + std::strerror(errno);
  // A directory can open as a stream and fail only on reading, which would give the misleading
  // message about a wrong file type.
  if (std::filesystem::is_directory(path)) return path + ": " + std::strerror(EISDIR);
  p.path = path;
  std::string line;
  if (!std::getline(in, line) || (line != kMagic && line != kMagicWithoutTails))
    return path + " is not a partial file of kestral-accuracy";
  bool ended = false;
  int lineno = 1;
  while (std::getline(in, line)) {
    ++lineno;
    std::istringstream f(line);
    std::string tag;
    f >> tag;
    auto bad = [&] { return path + ":" + std::to_string(lineno) + ": malformed line"; };
    if (tag == "run") {
      // The description may contain spaces, so the whole rest of the line is taken.
      std::getline(f >> std::ws, p.run);
    } else if (tag == "id") {
      std::string only, lo, hi;
      f >> p.id.mode >> only >> lo >> hi;
      if (!f) return bad();
      p.id.only.clear();
      // WritePartial puts a dash for an empty list, since an empty token could not be read back
      // with >>.
      if (only != "-") {
        std::stringstream names(only);
        for (std::string n; std::getline(names, n, ',');) p.id.only.push_back(n);
      }
      unsigned long long l = 0, h = 0;
      // Base 0 accepts the 0x form that WritePartial uses. The range must be non-empty and end no
      // higher than 2^32.
      if (!Unsigned(lo, 0, l) || !Unsigned(hi, 0, h) || l >= h || h > (1ull << 32)) return bad();
      p.id.lo = l;
      p.id.hi = h;
    } else if (tag == "seed") {
      unsigned long long v = 0;
      f >> p.seed;
      if (!f || !Unsigned(p.seed, 0, v) || v > 0xFFFFFFFFull) return bad();
      p.id.seed = static_cast<std::uint32_t>(v);
    } else if (tag == "draws") {
      unsigned long long v = 0;
      f >> p.draws;
      if (!f || !Unsigned(p.draws, 10, v) || v > (1ull << 30)) return bad();
      p.id.draws = static_cast<long>(v);
    } else if (tag == "shard") {
      char slash = 0;
      f >> p.shard >> slash >> p.shards;
      if (!f || slash != '/') return bad();
    } else if (tag == "row") {
      int number = 0, identical = 0;
      f >> number >> identical;
      const Row* row = RowNumbered(number);
      if (!f || !row) return bad();
      // The mode decides how many slots the tally has, so the id line must already have been read.
      // A repeated row keeps its existing statistics and only replaces `identical`.
      p.tallies.emplace(number, RowTally(row, p.id.mode != "domain")).first->second.identical = identical != 0;
    } else if (tag == "stat") {
      int number = 0, slot = 0, output = 0, ordinal = 0, flags = 0;
      // The floating-point fields are read as text: >> is not dependable for hexadecimal floats or
      // infinities, while strtod takes both.
      std::string max, worst_at, max_ext, first;
      KeyStat s;
      f >> number >> slot >> output >> ordinal >> s.count >> max >> s.worst >> worst_at >> max_ext >> s.nonfinite >>
          flags >> first;
      KeyStat* at = f ? StatOf(p, number, slot, output, ordinal) : nullptr;
      if (!at) return bad();
      char* end = nullptr;
      s.max = std::strtod(max.c_str(), &end);
      if (max.empty() || *end) return bad();
      s.max_ext = std::strtod(max_ext.c_str(), &end);
      if (max_ext.empty() || *end || !FromBits(worst_at, s.worst_at) || !FromBits(first, s.first)) return bad();
      // The bits match those WritePartial sets; 24, for instance, means all_arg and all_same.
      s.all_nan = flags & 1;
      s.all_inf = flags & 2;
      s.all_zero = flags & 4;
      s.all_arg = flags & 8;
      s.all_same = flags & 16;
      *at = s;
    } else if (tag == "tail") {
      // Must follow the key's stat line, because that one assigns the whole KeyStat and would wipe
      // a tail read earlier.
      int number = 0, slot = 0, output = 0, ordinal = 0;
      unsigned long long drawn = 0;
      std::string drawn_text;
      f >> number >> slot >> output >> ordinal >> drawn_text;
      KeyStat* at = f ? StatOf(p, number, slot, output, ordinal) : nullptr;
      if (!at || !Unsigned(drawn_text, 10, drawn)) return bad();
      Tail tail;
      for (std::string v; f >> v;) {
        double e = 0;
        // Values must be in descending order and at most kTailKept + 1 of them; the negated
        // comparison also rejects NaN.
        if (tail.size == kTailKept + 1 || !FromBits(v, e) || !(e >= 0) || (tail.size && e > tail.top[tail.size - 1]))
          return bad();
        tail.top[static_cast<std::size_t>(tail.size++)] = e;
      }
      // The kept errors are a subset of the draws, so there cannot be fewer draws than values.
      if (drawn < static_cast<unsigned long long>(tail.size)) return bad();
      tail.drawn = drawn;
      at->tail = tail;
    } else if (tag == "end") {
      ended = true;
    } else {
      return bad();
    }
  }
  // A file cut off between two lines would otherwise parse without complaint and lose counts.
  if (!ended) return path + " is incomplete (no end line)";
  if (p.shards <= 0) return path + " names no shard";
  return "";
}

}  // namespace

std::string WritePartial(const std::string& path, const RunId& id, const Tallies& tallies) {
  const std::string text = TextOf([&](std::FILE* out) {
    std::string only;
    for (std::size_t i = 0; i < id.only.size(); ++i) only += (i ? "," : "") + id.only[i];
    std::fprintf(out, "%s\nrun %s\nid %s %s 0x%llx 0x%llx\nseed 0x%08X\ndraws %ld\nshard %d/%d\n", kMagic,
                 id.Describe().c_str(), id.mode.c_str(), only.empty() ? "-" : only.c_str(),
                 static_cast<unsigned long long>(id.lo), static_cast<unsigned long long>(id.hi), id.seed, id.draws,
                 id.shard, id.shards);
    for (const auto& [number, t] : tallies) {
      std::fprintf(out, "row %d %d\n", number, t.identical ? 1 : 0);
      for (std::size_t s = 0; s < t.slots.size(); ++s)
        for (int k = 0; k < t.row->outputs; ++k)
          for (int o = 0; o < kKeys; ++o) {
            const KeyStat& st = t.stats[s][k][o];
            // Keys without arguments are left out; on reading they keep the default KeyStat that
            // RowTally gave them.
            if (!st.count) continue;
            int flags = (st.all_nan ? 1 : 0) | (st.all_inf ? 2 : 0) | (st.all_zero ? 4 : 0) | (st.all_arg ? 8 : 0) |
                        (st.all_same ? 16 : 0);
            // Errors are written as hexadecimal floats, which lose no digits, and arguments as bit
            // patterns. `over` and `worst_ext_at` are not stored, so they have their defaults
            // after a read.
            std::fprintf(out, "stat %d %zu %d %d %ld %s %llu %s %s %ld %d %s\n", number, s, k, o, st.count,
                         tools::HexFloat(st.max).c_str(), static_cast<unsigned long long>(st.worst),
                         Bits(st.worst_at).c_str(), tools::HexFloat(st.max_ext).c_str(), st.nonfinite, flags,
                         Bits(st.first).c_str());
            if (!st.tail.drawn) continue;
            std::fprintf(out, "tail %d %zu %d %d %llu", number, s, k, o,
                         static_cast<unsigned long long>(st.tail.drawn));
            for (int i = 0; i < st.tail.size; ++i) std::fprintf(out, " %s", Bits(st.tail.top[i]).c_str());
            std::fprintf(out, "\n");
          }
    }
    std::fprintf(out, "end\n");
  });
  const outfile::Failure failure = outfile::Write(path, text);
  return failure ? path + ": " + outfile::Reason(failure.error) : "";
}

std::string MergePartials(const std::vector<std::string>& paths, RunId& id, Tallies& tallies) {
  if (paths.empty()) return "--merge needs at least one partial file";
  // Sized once and not changed afterwards, since `a` and the pointers in `by_shard` refer to its
  // elements.
  std::vector<Partial> parts(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string e = Read(paths[i], parts[i]);
    if (!e.empty()) return e;
  }
  const Partial& a = parts[0];
  std::map<int, const Partial*> by_shard;
  for (const Partial& p : parts) {
    // The descriptions, seeds and draw counts are compared as text, which works because
    // WritePartial formats them in one fixed way.
    if (p.run != a.run) return p.path + " and " + a.path + " are from different runs (" + p.run + "; " + a.run + ")";
    if (p.seed != a.seed) return p.path + " and " + a.path + " have different seeds (" + p.seed + ", " + a.seed + ")";
    if (p.draws != a.draws)
      return p.path + " and " + a.path + " have different counts (" + p.draws + ", " + a.draws + " draws per binade)";
    if (p.shards != a.shards)
      return p.path + " and " + a.path + " split the run differently (" + std::to_string(p.shards) + " and " +
             std::to_string(a.shards) + " shards)";
    // emplace leaves the first entry in place, so a second file for the same shard is reported
    // instead of having its arguments counted twice.
    auto [it, fresh] = by_shard.emplace(p.shard, &p);
    if (!fresh) return p.path + " and " + it->second->path + " are both shard " + std::to_string(p.shard);
  }
  // With 4 shards, the numbers 0 to 3 must each be present.
  for (int s = 0; s < a.shards; ++s)
    if (!by_shard.count(s))
      return "shard " + std::to_string(s) + "/" + std::to_string(a.shards) + " is missing from the files given";
  id = a.id;
  id.seed = a.id.seed;
  id.draws = a.id.draws;
  // The merged result stands for the whole run, as shard 0 of 1.
  id.shard = 0;
  id.shards = 1;
  tallies.clear();
  for (const auto& [shard, p] : by_shard) {
    for (const auto& [number, t] : p->tallies) {
      // Two slots mean a tally of the library paths only, so the target gets the same shape and
      // the indices below agree.
      auto [it, fresh] = tallies.emplace(number, RowTally(t.row, t.slots.size() == 2));
      RowTally& into = it->second;
      // A new tally starts as true, so one shard that saw the paths disagree makes the result
      // false.
      into.identical = into.identical && t.identical;
      for (std::size_t s = 0; s < t.slots.size(); ++s)
        for (int k = 0; k < t.row->outputs; ++k)
          for (int o = 0; o < kKeys; ++o) into.stats[s][k][o].Merge(t.stats[s][k][o]);
    }
  }
  return "";
}

}  // namespace accuracy
