/*
 * Runs the probe's lines and turns each outcome into text, so that comparing bits comes down to
 * comparing strings. RunProbe collects the outcomes under a signal guard; WriteRecording stores
 * them as a text file and ParseRecording reads one back, refusing it unless architecture and input
 * sets match this build. Compare then pairs run and recording by line name and by position within
 * the line, and TextReport prints the verdicts. QuickCheck goes through the same steps with the
 * built-in recording and without the function-paths. The library's coprocessor type is global
 * state that the path lines change while they run.
 */
#include "probe/probe.h"

#include <cstdio>
#include <sstream>

#include "kestral/kestral.h"
#include "probe/guard.h"

#ifndef PROBE_COMPILER
// Used when the build does not define the macro; the text only reaches the "build" entry and the
// reports, and no comparison depends on it.
#define PROBE_COMPILER "unknown compiler"
#endif
#ifndef PROBE_VERSION
#define PROBE_VERSION "unknown"
#endif

namespace probe {

namespace {

// Written as the first line and compared whole on reading, so any change to it makes existing
// recordings unreadable.
constexpr const char* kMagic = "kestral-probe recording 1";

// Padded to 16 digits, so 42 gives "000000000000002a". Digests and fingerprints are compared as
// text and need one spelling per value.
std::string Hex64(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// The context handed through RunGuarded's void pointer. It owns nothing: the line is a local of
// RunProbe, which outlives the guarded call.
struct TableRun {
  const InstructionTable* table;
  LineOutcome* line;
};

void RunTable(void* context) {
  auto* run = static_cast<TableRun*>(context);
  const InstructionTable& t = *run->table;
  for (std::size_t i = 0; i < t.operands.size(); ++i) {
    // Set before the instruction runs, so that if a signal ends the table here the line still
    // names the operand. After a full run it holds the last index and means nothing while `signal`
    // is 0.
    run->line->trappedAt = i;
    run->line->outcomes.push_back(OutcomeText(t, t.run(t.operands[i], t.cw)));
  }
}

struct BehaviourRun {
  const Behaviour* behaviour;
  LineOutcome* line;
};

void RunBehaviour(void* context) {
  auto* run = static_cast<BehaviourRun*>(context);
  run->line->outcomes.push_back(run->behaviour->run());
}

struct PathRun {
  const FunctionPath* path;
  LineOutcome* line;
};

void RunPath(void* context) {
  auto* run = static_cast<PathRun*>(context);
  // A path's whole argument set gives this one outcome, so a trap on any argument leaves the line
  // with none.
  run->line->outcomes.push_back(Hex64(run->path->digest(run->path->row)));
}

// The path is one global of the library: set for the line, put back after.
class PathScope {
 public:
  // The initializer reads the old type before the body overwrites the global; the destructor puts
  // that value back.
  explicit PathScope(std::int16_t type) : saved_(kestral::CoprocessorType) { kestral::CoprocessorType = type; }
  ~PathScope() { kestral::CoprocessorType = saved_; }
  // A copy would restore the global a second time, possibly after another scope had set it.
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

 private:
  std::int16_t saved_;
};

// The k-th space-separated word of an outcome ("" past the end).
std::string Word(const std::string& text, std::size_t k) {
  std::istringstream in(text);
  std::string w;
  // Reads k + 1 words and keeps the last: on "a b", k = 1 gives "b", and k = 2 fails at the third
  // read and gives "".
  for (std::size_t i = 0; i <= k; ++i) {
    if (!(in >> w)) return {};
  }
  return w;
}

// Returns a pointer into the list of Instructions(), or null when no table has the name.
const InstructionTable* FindTable(const std::string& name) {
  for (const InstructionTable& t : Instructions()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// An empty maximum takes the first value whatever it is, even 0, so a value present means that at
// least one operand was scored.
void Largest(std::optional<double>& largest, double e) {
  if (!largest || e > *largest) largest = e;
}

// Scores the first result word that differs between two outcomes of
// operand `i` against the exact value: into the first difference's errors
// when `first`, and into the largest errors in any case.
void ScoreDifference(const InstructionTable& t, std::size_t i, const std::string& obtained, const std::string& recorded,
                     LineVerdict& v, bool first) {
  // Only the first `outputs` words are results that can be scored. If the outcomes differ only in
  // a later word, the loop ends without storing any error.
  for (int k = 0; k < t.outputs; ++k) {
    const std::string a = Word(obtained, static_cast<std::size_t>(k));
    const std::string b = Word(recorded, static_cast<std::size_t>(k));
    if (a == b) continue;
    Bits80 got;
    Bits80 want;
    if (!ParseBits(a, got) || !ParseBits(b, want)) return;
    double ext = 0;
    double dbl = 0;
    // The two sides are scored independently, and a false return leaves that side's fields empty.
    // This is why the reports test the obtained and the recorded error before printing either.
    if (ExactErrors(t, i, k, got, ext, dbl)) {
      if (first) {
        v.obtainedExtUlps = ext;
        v.obtainedDoubleUlps = dbl;
      }
      Largest(v.largestObtainedExt, ext);
      Largest(v.largestObtainedDouble, dbl);
    }
    if (ExactErrors(t, i, k, want, ext, dbl)) {
      if (first) {
        v.recordedExtUlps = ext;
        v.recordedDoubleUlps = dbl;
      }
      Largest(v.largestRecordedExt, ext);
      Largest(v.largestRecordedDouble, dbl);
    }
    // One result per operand is scored: where two outputs differ, the second does not enter the
    // largest errors.
    return;
  }
}

}  // namespace

// The lines come out as tables, behaviours, then paths, and the recording and the reports keep
// that order.
std::vector<LineOutcome> RunProbe(bool paths) {
  InitCoprocessor();
  std::vector<LineOutcome> lines;
  for (const InstructionTable& t : Instructions()) {
    LineOutcome line{LineKind::kInstruction, t.name, {}, 0, 0};
    TableRun run{&t, &line};
    // Outcomes are written through the pointer in `run`, so those obtained before a trap stay in
    // the line. The line is copied into the list only after this call, when it is complete.
    line.signal = RunGuarded(RunTable, &run);
    lines.push_back(line);
  }
  for (const Behaviour& b : Behaviours()) {
    LineOutcome line{LineKind::kBehaviour, b.name, {}, 0, 0};
    BehaviourRun run{&b, &line};
    line.signal = RunGuarded(RunBehaviour, &run);
    lines.push_back(line);
  }
  if (paths) {
    for (const FunctionPath& p : FunctionPaths()) {
      LineOutcome line{LineKind::kPath, p.name, {}, 0, 0};
      PathRun run{&p, &line};
      // Lives for one iteration, so the type is put back after each path, including one whose
      // signal RunGuarded has reported.
      PathScope scope(p.coprocessor);
      line.signal = RunGuarded(RunPath, &run);
      lines.push_back(line);
    }
  }
  InitCoprocessor();
  return lines;
}

// Gives the first entry of that name, or null. The pointer goes into `lines` and holds only while
// the recording is alive and unchanged.
const std::vector<std::string>* Recording::Find(const std::string& name) const {
  for (const auto& [n, outcomes] : lines) {
    if (n == name) return &outcomes;
  }
  return nullptr;
}

// Chosen at compile time: any target other than x86-64 reports itself as i386.
const char* ArchName() {
#if defined(__x86_64__)
  return "x86-64";
#else
  return "i386";
#endif
}

std::string BuildText() { return std::string("velkorin ") + PROBE_VERSION + ", " + PROBE_COMPILER + ", " + ArchName(); }

std::string SetsText() { return Hex64(SetsFingerprint()); }

// Each line is written as "line", the number of outcomes and the name, then one outcome per row.
// The count comes before the name so that a name may contain spaces. A line that trapped is
// written with the outcomes it had, so a later full run differs from it in size and Compare calls
// it not recorded.
std::string WriteRecording(const std::vector<LineOutcome>& run, const std::string& cpu, const std::string& microcode) {
  std::string text = std::string(kMagic) + "\n";
  text += std::string("arch ") + ArchName() + "\n";
  text += "sets " + SetsText() + "\n";
  text += "cpu " + (cpu.empty() ? std::string("unknown") : cpu) + "\n";
  text += "microcode " + (microcode.empty() ? std::string("unknown") : microcode) + "\n";
  text += "build " + BuildText() + "\n";
  for (const LineOutcome& line : run) {
    text += "line " + std::to_string(line.outcomes.size()) + " " + line.name + "\n";
    for (const std::string& o : line.outcomes) text += o + "\n";
  }
  text += "end\n";
  return text;
}

// Fills a local recording and assigns `out` only at the end, so on failure `out` keeps its old
// contents and `error` says why.
bool ParseRecording(const std::string& text, Recording& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Returns false itself, so a caller can report and leave in one statement.
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  auto next = [&]() {
    if (!std::getline(in, line)) return false;
    ++number;
    // Accepts files with CRLF line ends, whose carriage return would otherwise make each
    // comparison fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  Recording r;
  if (!next() || line != kMagic) {
    number = 1;
    return fail("not a kestral-probe recording (the first line is not \"" + std::string(kMagic) + "\")");
  }
  bool ended = false;
  while (next()) {
    if (line == "end") {
      ended = true;
      break;
    }
    const std::size_t space = line.find(' ');
    // Without a space, find gives npos and substr takes the whole line as the key, with an empty
    // value. A blank line thus ends as an unknown entry.
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "arch") {
      r.arch = value;
    } else if (key == "sets") {
      r.sets = value;
    } else if (key == "cpu") {
      r.cpu = value;
    } else if (key == "microcode") {
      r.microcode = value;
    } else if (key == "build") {
      r.build = value;
    } else if (key == "line") {
      const std::size_t gap = value.find(' ');
      if (gap == std::string::npos || gap == 0) return fail("a line needs a count and a name");
      std::size_t count = 0;
      for (std::size_t i = 0; i < gap; ++i) {
        // The limit is tested before the next digit is added, so the count cannot overflow: at
        // most 100000 * 10 + 9 = 1000009 gets through, and a further digit fails.
        if (value[i] < '0' || value[i] > '9' || count > 100000)
          return fail("bad count \"" + value.substr(0, gap) + "\"");
        count = count * 10 + static_cast<std::size_t>(value[i] - '0');
      }
      const std::string name = value.substr(gap + 1);
      std::vector<std::string> outcomes;
      for (std::size_t i = 0; i < count; ++i) {
        if (!next()) {
          return fail("the recording is cut short: " + name + " has " + std::to_string(i) + " of its " +
                      std::to_string(count) + " outcomes");
        }
        // Catches a count larger than the outcomes that follow, which would otherwise swallow the
        // next entry. It also means that no outcome may be "end" or begin with "line ".
        if (line == "end" || line.compare(0, 5, "line ") == 0)
          return fail(name + " ends before its " + std::to_string(count) + " outcomes");
        outcomes.push_back(line);
      }
      r.lines.emplace_back(name, outcomes);
    } else {
      return fail("unknown entry \"" + key + "\"");
    }
  }
  if (!ended) return fail("no \"end\": the recording is cut short");
  // The two checks below need these entries; cpu, microcode and build are only shown and may be
  // missing.
  if (r.arch.empty() || r.sets.empty()) return fail("no arch or sets entry");
  if (r.arch != ArchName()) {
    error = "recorded by a build for " + r.arch + ", this build is for " + ArchName();
    return false;
  }
  if (r.sets != SetsText()) {
    error = "recorded by another build (tables and argument sets " + r.sets + ", this build's " + SetsText() +
            "): record it again with this build";
    return false;
  }
  out = r;
  return true;
}

// Walks the lines of the run, not of the recording, so recorded lines that were not run get no
// verdict. That lets QuickCheck use a recording that also holds the paths. A trap is decided
// first, then a missing record, then the bits.
std::vector<LineVerdict> Compare(const std::vector<LineOutcome>& run, const Recording& recording) {
  std::vector<LineVerdict> verdicts;
  for (const LineOutcome& line : run) {
    LineVerdict v;
    v.kind = line.kind;
    v.name = line.name;
    const std::vector<std::string>* recorded = recording.Find(line.name);
    const InstructionTable* table = line.kind == LineKind::kInstruction ? FindTable(line.name) : nullptr;
    v.count = table ? table->operands.size() : 1;
    // A path has a single outcome, but the count to show is the number of arguments behind its
    // digest.
    if (line.kind == LineKind::kPath) {
      for (const FunctionPath& p : FunctionPaths()) {
        if (p.name == line.name) v.count = p.count;
      }
    }
    if (line.signal != 0) {
      v.verdict = Verdict::kTrapped;
      v.signal = line.signal;
      v.first = line.trappedAt;
      if (table) v.operand = OperandText(*table, line.trappedAt);
      verdicts.push_back(v);
      continue;
    }
    // Outcomes are paired by index, so a different number of them cannot be compared and counts as
    // not recorded.
    if (!recorded || recorded->size() != line.outcomes.size()) {
      v.verdict = Verdict::kNotRecorded;
      verdicts.push_back(v);
      continue;
    }
    for (std::size_t i = 0; i < line.outcomes.size(); ++i) {
      if (line.outcomes[i] == (*recorded)[i]) continue;
      if (v.differing++ == 0) {
        v.first = i;
        v.obtained = line.outcomes[i];
        v.recorded = (*recorded)[i];
      }
      // v.first was set just above if this is the first difference, so the last argument is true
      // for that operand only.
      if (table) ScoreDifference(*table, i, line.outcomes[i], (*recorded)[i], v, i == v.first);
    }
    if (v.differing == 0) {
      // A path that did not trap has exactly one outcome, so front() exists.
      if (line.kind == LineKind::kPath) v.obtained = line.outcomes.front();  // the digest, shown
      verdicts.push_back(v);
      continue;
    }
    v.verdict = Verdict::kDiffers;
    if (table) v.operand = OperandText(*table, v.first);
    verdicts.push_back(v);
  }
  return verdicts;
}

// Trapped and not recorded lines count as disagreement; an empty list counts as agreement.
bool AllSame(const std::vector<LineVerdict>& verdicts) {
  for (const LineVerdict& v : verdicts) {
    if (v.verdict != Verdict::kSame) return false;
  }
  return true;
}

const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kSame: return "same bits";
    case Verdict::kDiffers: return "differs";
    case Verdict::kTrapped: return "trapped";
    case Verdict::kNotRecorded: return "not recorded";
  }
  return "differs";
}

namespace {

// Two decimals below a million, three significant digits from there on: 2500000 gives "2.5e+06".
// Both forms fit the buffer.
std::string Ulps(double v) {
  char text[32];
  if (v >= 1e6) {
    std::snprintf(text, sizeof text, "%.3g", v);
  } else {
    std::snprintf(text, sizeof text, "%.2f", v);
  }
  return text;
}

}  // namespace

std::string TextReport(const std::vector<LineVerdict>& verdicts, const Recording& recording,
                       const std::string& source) {
  std::string out = std::string("kestral-probe, ") + ArchName() + ", against " + source + "\n";
  out += "  recorded on " + recording.cpu + ", microcode " + recording.microcode + "; " + recording.build + "\n";
  char head[128];
  std::snprintf(head, sizeof head, "%-26s %5s  %s\n", "line", "n", "verdict");
  out += head;
  std::vector<std::string> notSame;
  for (const LineVerdict& v : verdicts) {
    char row[160];
    std::string verdict = VerdictName(v.verdict);
    // A path keeps the plain "differs": its one digest cannot tell how many arguments disagreed.
    if (v.verdict == Verdict::kDiffers && v.kind != LineKind::kPath) {
      verdict = "differs at " + std::to_string(v.differing) + " of " + std::to_string(v.count);
    } else if (v.verdict == Verdict::kTrapped) {
      verdict = "trapped (signal " + std::to_string(v.signal) + ")";
    } else if (v.verdict == Verdict::kSame && v.kind == LineKind::kPath) {
      verdict += ", digest " + v.obtained;
    }
    // snprintf cuts a row at 159 characters, newline included, so line names have to stay well
    // below that.
    std::snprintf(row, sizeof row, "%-26s %5zu  %s\n", v.name.c_str(), v.count, verdict.c_str());
    out += row;
    if (v.verdict == Verdict::kSame) continue;
    notSame.push_back(v.name);
    if (v.verdict == Verdict::kTrapped && !v.operand.empty()) {
      out += "    at operand " + std::to_string(v.first + 1) + ": " + v.operand + "\n";
    }
    if (v.verdict != Verdict::kDiffers) continue;
    if (v.kind == LineKind::kInstruction) {
      out += "    first at operand " + std::to_string(v.first + 1) + ": " + v.operand + "\n";
    }
    out += "    obtained " + v.obtained + "\n";
    out += "    recorded " + v.recorded + "\n";
    if (v.obtainedExtUlps && v.recordedExtUlps) {
      out += "    error against the exact value: obtained " + Ulps(*v.obtainedExtUlps) + " ulps extended (" +
             Ulps(*v.obtainedDoubleUlps) + " double), recorded " + Ulps(*v.recordedExtUlps) + " extended (" +
             Ulps(*v.recordedDoubleUlps) + " double)\n";
    }
    // With a single differing operand the largest errors are those already printed.
    if (v.differing > 1 && v.largestObtainedExt && v.largestRecordedExt) {
      out += "    largest over the " + std::to_string(v.differing) + " differing: obtained " +
             Ulps(*v.largestObtainedExt) + " ulps extended (" + Ulps(*v.largestObtainedDouble) + " double), recorded " +
             Ulps(*v.largestRecordedExt) + " extended (" + Ulps(*v.largestRecordedDouble) + " double)\n";
    }
  }
  if (notSame.empty()) {
    out += "all " + std::to_string(verdicts.size()) + " lines: same bits\n";
  } else {
    out += std::to_string(notSame.size()) + " of " + std::to_string(verdicts.size()) + " lines differ:";
    for (const std::string& n : notSame) out += " " + n + ";";
    // Replaces the semicolon after the last name with the newline.
    out.back() = '\n';
  }
  return out;
}

// A built-in recording that ParseRecording refuses gives "no recording" just as an empty one does,
// and the error text is dropped. In both cases the probe is not run at all.
QuickVerdict QuickCheck() {
  QuickVerdict q;
  Recording recording;
  std::string error;
  if (BuiltinRecordingText().empty() || !ParseRecording(BuiltinRecordingText(), recording, error)) {
    q.verdict = "no recording";
    return q;
  }
  const std::vector<LineVerdict> verdicts = Compare(RunProbe(false), recording);
  for (const LineVerdict& v : verdicts) {
    if (v.verdict != Verdict::kSame) q.lines.push_back(v.name);
  }
  q.verdict = q.lines.empty() ? "same bits" : "differs";
  return q;
}

}  // namespace probe
