// The probe's text report.
#include "probe/report.h"

#include <cstdio>

namespace probe {

namespace {

// Two decimals below a million, three significant digits from there on: 0.5 gives "0.50" and
// 1234567 gives "1.23e+06".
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
  // The widths match those of the rows below; change both together or the columns part.
  std::snprintf(head, sizeof head, "%-26s %5s  %s\n", "line", "n", "verdict");
  out += head;
  std::vector<std::string> notSame;
  for (const LineVerdict& v : verdicts) {
    // A row has to fit in 159 characters with its newline, as snprintf cuts off the rest.
    char row[160];
    std::string verdict = VerdictName(v.verdict);
    // A function-path is recorded as one digest over its results, which cannot tell how many of
    // them differ, so it keeps the plain verdict name.
    if (v.verdict == Verdict::kDiffers && v.kind != LineKind::kPath) {
      verdict = "differs at " + std::to_string(v.differing) + " of " + std::to_string(v.count);
    } else if (v.verdict == Verdict::kTrapped) {
      verdict = "trapped (signal " + std::to_string(v.signal) + ")";
    } else if (v.verdict == Verdict::kSame && v.kind == LineKind::kPath) {
      verdict += ", digest " + v.obtained;
    }
    std::snprintf(row, sizeof row, "%-26s %5zu  %s\n", v.name.c_str(), v.count, verdict.c_str());
    out += row;
    if (v.verdict == Verdict::kSame) continue;
    // Everything but kSame lands here, trapped lines included, so the summary's "differ" covers
    // them too.
    notSame.push_back(v.name);
    if (v.verdict == Verdict::kTrapped && !v.operand.empty()) {
      // The operand's index in its table, from 0, as the JSON's "at" gives it.
      out += "    at operand index " + std::to_string(v.first) + ": " + v.operand + "\n";
    }
    if (v.verdict != Verdict::kDiffers) continue;
    if (v.kind == LineKind::kInstruction) {
      out += "    first at operand index " + std::to_string(v.first) + ": " + v.operand + "\n";
    }
    out += "    obtained " + v.obtained + "\n";
    out += "    recorded " + v.recorded + "\n";
    // Testing the extended errors is enough to read the double ones as well, because
    // ScoreDifference sets both of a pair together.
    if (v.obtainedExtUlps && v.recordedExtUlps) {
      out += "    error against the exact value: obtained " + Ulps(*v.obtainedExtUlps) + " ulps extended (" +
             Ulps(*v.obtainedDoubleUlps) + " double), recorded " + Ulps(*v.recordedExtUlps) + " extended (" +
             Ulps(*v.recordedDoubleUlps) + " double)\n";
    }
    // With a single difference the largest would repeat the line above. The obtained and the
    // recorded maximum are kept separately and may come from different operands.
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
    // Turns the last name's semicolon into the line's end.
    out.back() = '\n';
  }
  return out;
}

}  // namespace probe
