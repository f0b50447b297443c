// The probe's JSON report.
#include "probe/json_report.h"

#include <nlohmann/json.hpp>

namespace probe {

namespace {

// The switch has no default label, and a value outside the three enumerators falls through to
// "instruction".
const char* KindName(LineKind k) {
  switch (k) {
    case LineKind::kInstruction: return "instruction";
    case LineKind::kBehaviour: return "behaviour";
    case LineKind::kPath: return "function-path";
  }
  return "instruction";
}

}  // namespace

// ordered_json keeps keys in insertion order, so the order of the statements here is the order in
// the output.
std::string JsonReport(const std::vector<LineVerdict>& verdicts, const Recording& r, const std::string& source) {
  using J = nlohmann::ordered_json;
  // Made an array explicitly, so that an empty verdict list is written as [] and not as null.
  J lines = J::array();
  for (const LineVerdict& v : verdicts) {
    J line = {{"kind", KindName(v.kind)}, {"name", v.name}, {"count", v.count}, {"verdict", VerdictName(v.verdict)}};
    // Compare leaves the digest in `obtained` when a path agrees; for the other kinds that agree
    // the field stays empty.
    if (v.verdict == Verdict::kSame && v.kind == LineKind::kPath) line["digest"] = v.obtained;
    if (v.verdict == Verdict::kDiffers) {
      // A function-path has one digest: no operand to name.
      J first = {{"obtained", v.obtained}, {"recorded", v.recorded}};
      if (v.kind != LineKind::kPath) {
        line["differing"] = v.differing;
        first["index"] = v.first;  // from 0
      }
      if (!v.operand.empty()) first["operand"] = v.operand;
      // The double errors are read without a test of their own because ScoreDifference sets each
      // of them together with its extended one.
      if (v.obtainedExtUlps && v.recordedExtUlps) {
        first["obtained_error_ulps"] = {{"extended", *v.obtainedExtUlps}, {"double", *v.obtainedDoubleUlps}};
        first["recorded_error_ulps"] = {{"extended", *v.recordedExtUlps}, {"double", *v.recordedDoubleUlps}};
      }
      line["first"] = first;
      if (v.largestObtainedExt && v.largestRecordedExt) {
        line["largest_error_ulps"] = {
            {"obtained", {{"extended", *v.largestObtainedExt}, {"double", *v.largestObtainedDouble}}},
            {"recorded", {{"extended", *v.largestRecordedExt}, {"double", *v.largestRecordedDouble}}}};
      }
    } else if (v.verdict == Verdict::kTrapped) {
      line["signal"] = v.signal;
      // Counted from 0, like "index" above, where TextReport prints the same operand counted from
      // 1.
      line["at"] = v.first;
      if (!v.operand.empty()) line["operand"] = v.operand;
    }
    lines.push_back(line);
  }
  J doc = {{"format", "kestral-probe-result"},
           {"format_version", 1},
           {"arch", ArchName()},
           {"build", BuildText()},
           {"against", {{"source", source}, {"cpu", r.cpu}, {"microcode", r.microcode}, {"build", r.build}}},
           {"agree", AllSame(verdicts)},
           {"lines", lines}};
  // dump throws on a string that is not valid UTF-8, so `source` and the recording's texts have to
  // be.
  return doc.dump(2) + "\n";
}

}  // namespace probe
