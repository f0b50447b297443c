// The per-instruction part of the probe against the built-in recording,
// for a result file's context: whether this x87 computes the recorded bits.
// Bit for bit only: scoring a differing line against the exact value is
// kestral-probe's job (score.h), so this part needs no MPFR.
#pragma once

#include <string>
#include <vector>

namespace probe {

struct X87Verdict {
  std::string verdict;             // "same bits", "differs", or "no recording" for a build that has none
  std::vector<std::string> lines;  // the instructions and behaviours that did not agree
};

// The instruction tables and behaviours run now, against the built-in
// recording: a few milliseconds.
X87Verdict QuickCheck();

}  // namespace probe
