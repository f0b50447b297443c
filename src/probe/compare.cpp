// A run against a recording, line by line and bit for bit.
#include "probe/compare.h"

namespace probe {

namespace {

// A name outside the tables gives null, and Compare then reports the line with a count of 1 and no
// operand text.
const InstructionTable* FindTable(const std::string& name) {
  for (const InstructionTable& t : Instructions()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

}  // namespace

// Gives one verdict per line of the run, in the run's order; a line found only in the recording
// gets none. The tests go from trap to missing recording to differing bits, so a trapped line
// stays kTrapped even if it was not recorded.
std::vector<LineVerdict> Compare(const std::vector<LineOutcome>& run, const Recording& recording, Scorer score) {
  std::vector<LineVerdict> verdicts;
  for (const LineOutcome& line : run) {
    LineVerdict v;
    v.kind = line.kind;
    v.name = line.name;
    const std::vector<std::string>* recorded = recording.Find(line.name);
    const InstructionTable* table = line.kind == LineKind::kInstruction ? FindTable(line.name) : nullptr;
    v.count = table ? table->operands.size() : 1;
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
    // Outcomes are matched by index, so a recording of another length counts as not recorded. This
    // also keeps (*recorded)[i] below in range.
    if (!recorded || recorded->size() != line.outcomes.size()) {
      v.verdict = Verdict::kNotRecorded;
      verdicts.push_back(v);
      continue;
    }
    for (std::size_t i = 0; i < line.outcomes.size(); ++i) {
      if (line.outcomes[i] == (*recorded)[i]) continue;
      // The old value of the counter is tested: only the first difference fills in first, obtained
      // and recorded, while later ones just raise the count.
      if (v.differing++ == 0) {
        v.first = i;
        v.obtained = line.outcomes[i];
        v.recorded = (*recorded)[i];
      }
      if (table && score) score(*table, i, line.outcomes[i], (*recorded)[i], v, i == v.first);
    }
    if (v.differing == 0) {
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

// An empty list gives true, and a line that was not recorded makes the result false.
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

}  // namespace probe
