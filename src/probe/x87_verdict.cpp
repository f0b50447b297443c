// The per-instruction part against the built-in recording.
#include "probe/x87_verdict.h"

#include "probe/compare.h"

namespace probe {

X87Verdict QuickCheck() {
  X87Verdict q;
  Recording recording;
  std::string error;
  // A missing recording and one that does not parse give the same verdict, and the error text is
  // dropped.
  if (BuiltinRecordingText().empty() || !ParseRecording(BuiltinRecordingText(), recording, error)) {
    q.verdict = "no recording";
    return q;
  }
  const std::vector<LineVerdict> verdicts = Compare(RunProbe(false), recording);
  for (const LineVerdict& v : verdicts) {
    if (v.verdict != Verdict::kSame) q.lines.push_back(v.name);
  }
  // The early return leaves lines empty too, so an empty list alone does not mean agreement; the
  // verdict tells them apart.
  q.verdict = q.lines.empty() ? "same bits" : "differs";
  return q;
}

}  // namespace probe
