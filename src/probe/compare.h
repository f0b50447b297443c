// A run against a recording, line by line and bit for bit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "probe/recording.h"

namespace probe {

enum class Verdict { kSame, kDiffers, kTrapped, kNotRecorded };

struct LineVerdict {
  LineKind kind = LineKind::kInstruction;
  std::string name;
  Verdict verdict = Verdict::kSame;
  std::size_t count = 0;      // operands (arguments of a path)
  std::size_t differing = 0;  // operands whose outcome differs
  std::size_t first = 0;      // the first of them (or where it trapped)
  int signal = 0;
  std::string operand;   // the first differing operand, as hex floats
  std::string obtained;  // its outcome; a path's digest, whatever the verdict
  std::string recorded;
  // Errors of the first differing result against the exact value, in ulps
  // of the 64-bit significand and of the double nearest it, where a scorer
  // was given and the instruction has a value to compare with.
  std::optional<double> obtainedExtUlps, recordedExtUlps, obtainedDoubleUlps, recordedDoubleUlps;
  // The largest of those errors over every differing operand.
  std::optional<double> largestObtainedExt, largestObtainedDouble, largestRecordedExt, largestRecordedDouble;
};

// Scores the differing outcomes of operand `operand` of an instruction
// table against the exact value: into the first difference's errors when
// `first`, into the largest errors in any case.
using Scorer = void (*)(const InstructionTable& t, std::size_t operand, const std::string& obtained,
                        const std::string& recorded, LineVerdict& v, bool first);

// Every line of `run` against `recording`; each differing operand of an
// instruction goes through `score` when one is given.
std::vector<LineVerdict> Compare(const std::vector<LineOutcome>& run, const Recording& recording,
                                 Scorer score = nullptr);

bool AllSame(const std::vector<LineVerdict>& verdicts);
const char* VerdictName(Verdict v);

}  // namespace probe
