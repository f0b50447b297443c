// The probe's run and its recording.
#include "probe/recording.h"

#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>

#include "kestral/path_scope.h"
#include "probe/guard.h"

#ifndef PROBE_COMPILER
#define PROBE_COMPILER "unknown compiler"
#endif
#ifndef PROBE_VERSION
#define PROBE_VERSION "unknown"
#endif

namespace probe {

namespace {

// The whole first line of a recording. ParseRecording demands it exactly, so changing it makes
// every recording already written unreadable to this build.
constexpr const char* kMagic = "kestral-probe recording 1";

// Padded to 16 digits because the results are compared as text and WellFormed asks for exactly 16:
// the value 255 gives "00000000000000ff".
std::string Hex64(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// What a line of this build records, by its name: an instruction's table
// (with its number of results), a behaviour or a function-path; nullopt for
// a name this build does not run.
struct KnownLine {
  LineKind kind;
  int outputs = 1;
};
// Searches instructions, behaviours and function-paths in turn, and the first match decides the
// kind. `outputs` matters to instructions alone; the other kinds keep the default of 1.
std::optional<KnownLine> KnownLineNamed(const std::string& name) {
  for (const InstructionTable& t : Instructions())
    if (t.name == name) return KnownLine{LineKind::kInstruction, t.outputs};
  for (const Behaviour& b : Behaviours())
    if (b.name == name) return KnownLine{LineKind::kBehaviour};
  for (const FunctionPath& p : FunctionPaths())
    if (p.name == name) return KnownLine{LineKind::kPath};
  return std::nullopt;
}

// Whether `outcome` has the form this build writes for such a line: the
// result's bits (one or two 80-bit values) and the status word for an
// instruction; those, or what ended the child the behaviour ran in, for a
// behaviour; a 64-bit digest for a function-path. A recording with any
// other text is malformed, not a measurement that differs.
bool WellFormed(const KnownLine& line, const std::string& outcome) {
  // Built on the first call and kept, since this runs for each outcome of a known line.
  // regex_match has to cover the whole text, so trailing characters make an outcome malformed.
  static const std::regex one("[0-9a-f]{4}\\.[0-9a-f]{16} sw=[0-9a-f]{4}");
  static const std::regex two("[0-9a-f]{4}\\.[0-9a-f]{16} [0-9a-f]{4}\\.[0-9a-f]{16} sw=[0-9a-f]{4}");
  static const std::regex digest("[0-9a-f]{16}");
  static const std::regex ended(
      "runtime error [0-9]{3}|killed by signal [0-9]+|exit status [0-9]+|no end within [0-9]+ s|no trap, sw=[0-9a-f]{4}|"
      "no child: .+");
  switch (line.kind) {
    case LineKind::kInstruction: return std::regex_match(outcome, line.outputs == 2 ? two : one);
    case LineKind::kBehaviour: return std::regex_match(outcome, one) || std::regex_match(outcome, ended);
    case LineKind::kPath: return std::regex_match(outcome, digest);
  }
  return false;
}

// What RunTable needs, passed through the single void pointer that RunGuarded's callback takes.
// The two structs further down do the same for their kinds.
struct TableRun {
  const InstructionTable* table;
  LineOutcome* line;
};

void RunTable(void* context) {
  auto* run = static_cast<TableRun*>(context);
  const InstructionTable& t = *run->table;
  for (std::size_t i = 0; i < t.operands.size(); ++i) {
    // Set before the instruction runs, so that it names the operand if a signal ends the line. A
    // trap at the third operand leaves trappedAt at 2 and two outcomes. After a full pass it holds
    // the last index, so it means something only when `signal` is not 0.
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
  run->line->outcomes.push_back(Hex64(run->path->digest(run->path->row)));
}

}  // namespace

// Adds a line for each table, behaviour and path run, in that order, even when a signal ended it;
// `signal` then tells it apart from a complete one. The callbacks write through a pointer to the
// local `line`, which is copied into the result only after RunGuarded returns.
std::vector<LineOutcome> RunProbe(bool paths) {
  InitCoprocessor();
  std::vector<LineOutcome> lines;
  for (const InstructionTable& t : Instructions()) {
    LineOutcome line{LineKind::kInstruction, t.name, {}, 0, 0};
    TableRun run{&t, &line};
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
      const kestral::PathScope scope(p.coprocessor);  // one global of the library: set for the line
      line.signal = RunGuarded(RunPath, &run);
      lines.push_back(line);
    }
  }
  // An executor that a signal cuts off does not reach the fldcw that restores the control word.
  // FNINIT gives the caller an empty stack and the default control word whatever happened above.
  InitCoprocessor();
  return lines;
}

// The first line of that name, or nullptr. The pointer reaches into `lines`, so it holds only
// while the recording lives and its lines are not changed.
const std::vector<std::string>* Recording::Find(const std::string& name) const {
  for (const auto& [n, outcomes] : lines) {
    if (n == name) return &outcomes;
  }
  return nullptr;
}

const char* ArchName() {
#if defined(__x86_64__)
  return "x86-64";
#else
  return "i386";
#endif
}

std::string BuildText() { return std::string("velkorin ") + PROBE_VERSION + ", " + PROBE_COMPILER + ", " + ArchName(); }

std::string SetsText() { return Hex64(SetsFingerprint()); }

// The count before each name is that of the outcomes obtained, so a line cut off by a signal is
// written with fewer than its table has operands; the signal itself is not written. The closing
// "end" lets ParseRecording tell a whole recording from a truncated one.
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

bool ParseRecording(const std::string& text, Recording& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  auto next = [&]() {
    if (!std::getline(in, line)) return false;
    ++number;
    // Drops the carriage return of a CRLF ending, so that such a file reads the same.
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
    // Split at the first space only, since a processor's model name may hold more. A line without
    // a space is all key, with an empty value.
    const std::size_t space = line.find(' ');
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
        // The limit is tested before each further digit, which keeps `count` from overflowing:
        // 1000009 still passes, as 100000 is not above the limit, but 1000010 stops at its last
        // digit with 100001.
        if (value[i] < '0' || value[i] > '9' || count > 100000)
          return fail("bad count \"" + value.substr(0, gap) + "\"");
        count = count * 10 + static_cast<std::size_t>(value[i] - '0');
      }
      const std::string name = value.substr(gap + 1);
      // A name that this build does not run is no error: its outcomes are read by count and kept
      // without a check of their form.
      const std::optional<KnownLine> known = KnownLineNamed(name);
      std::vector<std::string> outcomes;
      for (std::size_t i = 0; i < count; ++i) {
        if (!next()) {
          return fail("the recording is cut short: " + name + " has " + std::to_string(i) + " of its " +
                      std::to_string(count) + " outcomes");
        }
        // A count too high would swallow the next entry, which this catches. A count too low
        // leaves an outcome to be read as a key, and that fails as an unknown entry.
        if (line == "end" || line.compare(0, 5, "line ") == 0)
          return fail(name + " ends before its " + std::to_string(count) + " outcomes");
        if (known && !WellFormed(*known, line)) return fail(name + ": \"" + line + "\" is not an outcome");
        outcomes.push_back(line);
      }
      r.lines.emplace_back(name, outcomes);
    } else {
      return fail("unknown entry \"" + key + "\"");
    }
  }
  if (!ended) return fail("no \"end\": the recording is cut short");
  // The two checks below need these entries. cpu, microcode and build only describe the recording
  // and may be missing.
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
  // Assigned only here, so a failure leaves the caller's `out` untouched.
  out = r;
  return true;
}

}  // namespace probe
