// kestral-probe's run: the command line, the recording compared with or
// written, the reports.
#include "probe/program.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "outfile/outfile.h"
#include "platform/cpuinfo.h"
#include "platform/signal_end.h"
#include "probe/compare.h"
#include "probe/recording.h"
#include "probe/report.h"
#include "probe/score.h"

#ifdef PROBE_JSON
#include "probe/json_report.h"
#endif

#ifndef PROBE_VERSION
// Stands in where the build defines no PROBE_VERSION. recording.cpp has the same fallback for the
// build entry of a recording, so the two are changed together.
#define PROBE_VERSION "unknown"
#endif

namespace {

// The statuses above 1; ProgramMain returns 0 and 1 itself. kUsage and program.h list the same
// numbers, so a change here has to be made there too.
constexpr int kUsageError = 2;
constexpr int kInputError = 3;   // a recording unreadable or malformed
constexpr int kOutputError = 4;  // an output file could not be written

const char kUsage[] =
    "usage: kestral-probe [--quick] [--against FILE] [--record FILE] [--json FILE]\n"
    "       kestral-probe -h | --help | --version\n"
    "Runs the x87 instructions the KESTRAL library relies on over fixed operand\n"
    "tables, and every library function on both coprocessor paths over fixed\n"
    "argument sets, and compares the results' bits with a recording.\n"
    "  --against FILE  compare with the recording FILE (- for standard input)\n"
    "                  instead of the built-in one\n"
    "  --record FILE   write this run's outcomes as a recording to FILE\n"
    "                  (- for standard output)\n"
    "  --json FILE     also write the table to FILE as JSON (- for standard output)\n"
    "  --quick         the instructions and behaviours only, not the function-paths\n"
    "  -h, --help      print this and exit\n"
    "  --version       print the version and exit\n"
    "A value may also follow as --against=FILE, and an option may be shortened\n"
    "to any prefix that is its alone.\n"
    "Exit status: 0 all lines agree, 1 a line differs, 2 usage error, 3 a recording\n"
    "unreadable or malformed, 4 an output file could not be written.\n";

// Returns the status so that a caller can leave with `return Usage(...)`. The message goes to
// standard error, which keeps it out of a recording or JSON sent to standard output.
int Usage(const std::string& message) {
  std::fprintf(stderr, "kestral-probe: %s\nTry 'kestral-probe --help' for more information.\n", message.c_str());
  return kUsageError;
}

// The whole of `path` (- for standard input) into `text`: 0, or the errno
// of the open or read that failed (a directory's read gives EISDIR).
int ReadFile(const std::string& path, std::string& text) {
  // Descriptor 0 is the process's own: it is neither opened nor closed here.
  const bool standardInput = path == "-";
  int fd = standardInput ? 0 : -1;
  if (!standardInput) {
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
  }
  // Cleared only after a successful open. A failed open leaves `text` as it was and a failed read
  // leaves the part read so far, so the text counts only when the result is 0.
  text.clear();
  char buffer[65536];
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Kept before ::close below, which may change errno. A read that a signal interrupted
      // (EINTR) falls through and is tried again.
      err = errno;
      break;
    }
  }
  if (!standardInput) ::close(fd);
  return err;
}

// An output file by the family's rule (outfile.h); false after saying why.
bool WriteFile(const std::string& path, const std::string& text) {
  const outfile::Failure failure = outfile::Write(path, text);
  if (!failure) return true;
  std::fprintf(stderr, "kestral-probe: %s: %s\n", path.c_str(), outfile::Reason(failure.error).c_str());
  return false;
}

// Before the run, which takes a while: an output file that could not be
// written at its end fails now.
bool CheckOutput(const std::string& path) {
  // An empty path means that the option was not given, so ProgramMain can pass both names without
  // asking first.
  if (path.empty()) return true;
  const int err = outfile::Check(path);
  if (err == 0) return true;
  std::fprintf(stderr, "kestral-probe: %s: %s\n", path.c_str(), outfile::Reason(err).c_str());
  return false;
}

// Ctrl-C or another stop: the output file being written, if any, is
// removed (the old one stays), and the program ends by the signal, so that
// a shell's loop stops with it.
void OnStopSignal(int signo) {
  // Comes before EndBySignal, which ends the program and leaves no later chance to remove the
  // file.
  outfile::AbandonPending();
  platform::EndBySignal(signo);
}

}  // namespace

namespace probe {

int ProgramMain(int argc, char* argv[]) {
  std::string against;
  std::string record;
  std::string json;
  bool quick = false;
  // From 1000 up, clear of the character codes that getopt_long also returns: 'h', ':' and '?'.
  enum { kAgainst = 1000, kRecord, kJson, kQuick, kHelp, kVersion };
  static const option options[] = {{"against", required_argument, nullptr, kAgainst},
                                   {"record", required_argument, nullptr, kRecord},
                                   {"json", required_argument, nullptr, kJson},
                                   {"quick", no_argument, nullptr, kQuick},
                                   {"help", no_argument, nullptr, kHelp},
                                   {"version", no_argument, nullptr, kVersion},
                                   {nullptr, 0, nullptr, 0}};
  // getopt_long prints nothing itself; the messages come from Usage, in the program's own form.
  opterr = 0;
  for (;;) {
    // The leading colon makes a missing argument come back as ':' instead of '?', so that it gets
    // a message of its own.
    const int c = getopt_long(argc, argv, ":h", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case kAgainst: against = optarg; break;
      case kRecord: record = optarg; break;
      case kJson: json = optarg; break;
      case kQuick: quick = true; break;
      case 'h':
      // Answers at once: words after it are not read and none of the checks below are made, so
      // `--help stray` still exits with 0.
      case kHelp: std::fputs(kUsage, stdout); return 0;
      case kVersion: std::printf("kestral-probe %s\n", PROBE_VERSION); return 0;
      // An argument can be missing only when the option is the last word, and optind is then
      // already past it; argv[optind - 1] is the option as it was typed.
      case ':': return Usage(std::string("option '") + argv[optind - 1] + "' needs a file name");
      default: return Usage(std::string("unrecognized option '") + argv[optind - 1] + "'");
    }
  }
  if (optind < argc) return Usage(std::string("unexpected argument '") + argv[optind] + "'");
  // Writing over the recording that is compared with would replace the reference. "-" is exempt,
  // since it means standard input for --against and standard output for the other two.
  if (!against.empty() && against != "-" && (record == against || json == against))
    return Usage("--against and the file written are the same: " + against);
#ifndef PROBE_JSON
  if (!json.empty()) return Usage("--json: this build has no JSON library");
#endif

  // Filled in two of three cases: from --against, or from the built-in text when neither --against
  // nor --record is given. With --record alone it stays empty, and the return after the recording
  // is written keeps it from being compared.
  probe::Recording recording;
  std::string source = "the built-in recording";
  std::string error;
  if (!against.empty()) {
    std::string text;
    if (const int err = ReadFile(against, text); err != 0) {
      std::fprintf(stderr, "kestral-probe: %s: %s\n", against.c_str(), std::strerror(err));
      return kInputError;
    }
    if (!probe::ParseRecording(text, recording, error)) {
      std::fprintf(stderr, "kestral-probe: %s: %s\n", against.c_str(), error.c_str());
      return kInputError;
    }
    source = against;
  } else if (record.empty()) {
    // Without a built-in recording a plain run has nothing to compare with. It ends as a usage
    // error because --against would settle it, while --record alone never gets here.
    if (probe::BuiltinRecordingText().empty()) {
      std::fprintf(stderr, "kestral-probe: this build has no built-in recording for %s: give --against FILE\n",
                   probe::ArchName());
      return kUsageError;
    }
    if (!probe::ParseRecording(probe::BuiltinRecordingText(), recording, error)) {
      std::fprintf(stderr, "kestral-probe: the built-in recording: %s\n", error.c_str());
      return kInputError;
    }
  }

  if (!CheckOutput(record) || !CheckOutput(json)) return kOutputError;
  platform::CatchUnlessIgnored({SIGINT, SIGQUIT, SIGTERM, SIGHUP}, OnStopSignal);

  // --quick turns into `paths` false, which leaves out the function-paths. The run is made once
  // and serves both the recording and the comparison.
  const std::vector<probe::LineOutcome> run = probe::RunProbe(!quick);

  if (!record.empty()) {
    std::string text;
    platform::CpuInfo cpu;
    // A failed read is no error: `cpu` keeps its defaults, and the empty strings passed on for
    // absent values are written as "unknown" by WriteRecording.
    if (ReadFile("/proc/cpuinfo", text) == 0) cpu = platform::ParseCpuInfo(text);
    // Written before the comparison, so the recording is there even when lines turn out to differ.
    if (!WriteFile(record, probe::WriteRecording(run, cpu.model.value_or(""), cpu.microcode.value_or(""))))
      return kOutputError;
    // Beside a recording on the standard output, the note goes to standard error.
    std::fprintf(record == "-" ? stderr : stdout, "kestral-probe: recorded %zu lines to %s\n", run.size(),
                 record.c_str());
    if (against.empty()) return 0;
  }

  const std::vector<probe::LineVerdict> verdicts = probe::Compare(run, recording, probe::ScoreDifference);
  std::fputs(probe::TextReport(verdicts, recording, source).c_str(), stdout);
#ifdef PROBE_JSON
  // The text report is already out when this write fails, and status 4 then takes the place of the
  // verdict's 0 or 1.
  if (!json.empty() && !WriteFile(json, probe::JsonReport(verdicts, recording, source))) return kOutputError;
#endif
  return probe::AllSame(verdicts) ? 0 : 1;
}

}  // namespace probe
