// Differing outcomes scored against the exact value (MPFR), in ulps of the
// 64-bit significand and of the double nearest it: the Scorer that
// kestral-probe gives Compare.
#pragma once

#include <cstddef>
#include <string>

#include "probe/compare.h"

namespace probe {

// The first result word that differs between two outcomes of operand `i`,
// scored: a Scorer.
void ScoreDifference(const InstructionTable& t, std::size_t i, const std::string& obtained, const std::string& recorded,
                     LineVerdict& v, bool first);

// The errors of `got` as output `output` of operand `operand`; false where
// the instruction has no exact value to compare with.
bool ExactErrors(const InstructionTable& t, std::size_t operand, int output, Bits80 got, double& extUlps,
                 double& doubleUlps);

}  // namespace probe
