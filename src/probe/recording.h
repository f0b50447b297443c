// The probe's run and its recording: every line run (the instruction
// tables, the behaviours, the function-paths), the outcomes written as a
// recording and read back.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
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

}  // namespace probe
