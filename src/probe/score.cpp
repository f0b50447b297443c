// Differing outcomes scored against the exact value.
#include "probe/score.h"

#include <sstream>

namespace probe {

namespace {

// The k-th space-separated word of an outcome ("" past the end).
std::string Word(const std::string& text, std::size_t k) {
  // Extracts k + 1 words and keeps the last: in an outcome with one result, word 0 is its bits and
  // word 1 the status word.
  std::istringstream in(text);
  std::string w;
  for (std::size_t i = 0; i <= k; ++i) {
    if (!(in >> w)) return {};
  }
  return w;
}

void Largest(std::optional<double>& largest, double e) {
  if (!largest || e > *largest) largest = e;
}

}  // namespace

void ScoreDifference(const InstructionTable& t, std::size_t i, const std::string& obtained, const std::string& recorded,
                     LineVerdict& v, bool first) {
  // Covers the result words only, so outcomes that differ in the status word alone get no score.
  for (int k = 0; k < t.outputs; ++k) {
    const std::string a = Word(obtained, static_cast<std::size_t>(k));
    const std::string b = Word(recorded, static_cast<std::size_t>(k));
    if (a == b) continue;
    Bits80 got;
    Bits80 want;
    // A word that is missing or not in the form of bits ends the scoring with `v` unchanged.
    if (!ParseBits(a, got) || !ParseBits(b, want)) return;
    double ext = 0;
    double dbl = 0;
    if (ExactErrors(t, i, k, got, ext, dbl)) {
      // `first` marks the difference whose errors are shown singly; the maxima below take in every
      // scored call.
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
    // Only the first differing result is scored, even if the second differs too.
    return;
  }
}

}  // namespace probe
