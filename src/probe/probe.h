// The conformance probe of the x87: runs every line (the instruction
// tables, the behaviours, the function-paths), writes a recording of the
// outcomes, and compares a run with a recording bit for bit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "probe/tables.h"

namespace probe {

// What this run obtained on one line.
struct LineOutcome {
  LineKind kind = LineKind::kInstruction;
  std::string name;
  std::vector<std::string> outcomes;  // one per operand; one for a behaviour; the digest of a path
  int signal = 0;                     // the signal that ended the line, 0 if none did
  std::size_t trappedAt = 0;          // the operand it ended at
};

// The instruction tables and the behaviours; with `paths` the 56
// function-paths too.
std::vector<LineOutcome> RunProbe(bool paths);

struct Recording {
  std::string arch;  // "x86-64" or "i386"
  std::string sets;  // SetsFingerprint() of the recording build, hex
  std::string cpu;
  std::string microcode;
  std::string build;
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  const std::vector<std::string>* Find(const std::string& name) const;
};

// This build: its architecture, and its compiler and version.
const char* ArchName();
std::string BuildText();
std::string SetsText();  // SetsFingerprint() in hex

std::string WriteRecording(const std::vector<LineOutcome>& run, const std::string& cpu, const std::string& microcode);

// False with `error` on malformed text, and on a recording made by another
// build (architecture or tables) than this one.
bool ParseRecording(const std::string& text, Recording& out, std::string& error);

// The recording made on this machine's processor for this build's
// architecture; empty text where the build has none.
const std::string& BuiltinRecordingText();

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
  // of the 64-bit significand and of the double nearest it, where the build
  // has MPFR and the instruction a value to compare with.
  std::optional<double> obtainedExtUlps, recordedExtUlps, obtainedDoubleUlps, recordedDoubleUlps;
  // The largest of those errors over every differing operand.
  std::optional<double> largestObtainedExt, largestObtainedDouble, largestRecordedExt, largestRecordedDouble;
};

std::vector<LineVerdict> Compare(const std::vector<LineOutcome>& run, const Recording& recording);

// The report: a line per function-path and per instruction, and the summary.
std::string TextReport(const std::vector<LineVerdict>& verdicts, const Recording& recording, const std::string& source);
bool AllSame(const std::vector<LineVerdict>& verdicts);
const char* VerdictName(Verdict v);

// The per-instruction part against the built-in recording, for a result
// file's context: "same bits", "differs", or "no recording" for a build
// that has none, and the lines that did not agree.
struct QuickVerdict {
  std::string verdict;
  std::vector<std::string> lines;
};
QuickVerdict QuickCheck();

// Exact errors (MPFR builds; elsewhere they return false).
bool ExactErrors(const InstructionTable& t, std::size_t operand, int output, Bits80 got, double& extUlps,
                 double& doubleUlps);

}  // namespace probe
