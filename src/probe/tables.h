// What the probe runs: a table of operands per x87 instruction (and per
// rounding control of FRNDINT), the register-stack and trap behaviours, and
// a fixed argument set per function and coprocessor path. Each line yields
// outcomes in a canonical text form, which a recording keeps and a later
// run compares bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/generator.h"
#include "probe/x87.h"

namespace probe {

enum class LineKind { kInstruction, kBehaviour, kPath };

struct InstructionTable {
  std::string name;  // "FSIN", "FRNDINT down", "FTST flags"
  Executor run;
  std::uint16_t cw;      // the control word it runs under
  int inputs;            // operands used: 1 or 2
  int outputs;           // results compared: 1 or 2
  std::uint16_t swMask;  // status word bits compared
  std::vector<std::array<Bits80, 2>> operands;
};

const std::vector<InstructionTable>& Instructions();

// The outcome of one operand: "3ffe.c90fdaa22168c235 sw=0400", the second
// result between them where compared.
std::string OutcomeText(const InstructionTable& t, const Execution& e);
// The operand(s) as the report shows them: hex floats of the extended values.
std::string OperandText(const InstructionTable& t, std::size_t index);

// The behaviours, each one outcome.
struct Behaviour {
  std::string name;
  std::string (*run)();
};
const std::vector<Behaviour>& Behaviours();

// One function-path: the library function on one coprocessor path (3: the
// 80387's, 2: the compatible one) over its fixed argument set.
struct FunctionPath {
  std::string name;  // "LN/80387"
  int row;           // 1 to 28
  std::int16_t coprocessor;
  std::size_t count;                 // arguments
  std::uint64_t (*digest)(int row);  // over the results' bits, run on the current path
};
const std::vector<FunctionPath>& FunctionPaths();

// The results' digest of row `row` (1 to 28) under the current path.
std::uint64_t PathDigest(int row);
std::size_t PathArgumentCount(int row);

// A fingerprint of every table, argument set and line name: two builds
// whose fingerprints match run the same probe.
std::uint64_t SetsFingerprint();

// The runtime's generator in double arithmetic, a stream of its own per
// table and argument set: computed without the x87, so that the operands
// are the same under an emulator whose x87 differs.
using Lcg = catalogue::Generator;

// FNV-1a, 64 bits.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull);

}  // namespace probe
