#include "driver/result_file.h"

#include "outfile/outfile.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/osio.h"
#include "platform/textfile.h"

namespace driver {

namespace {

using platform::IoOp;

platform::ExitProcedure savedExitProc = nullptr;

void RemovePending() {
  platform::ExitProc = savedExitProc;
  outfile::AbandonPending();
}

ssize_t RuntimeWrite(int fd, const void* buf, std::size_t n) { return platform::WriteThrough(fd, buf, n); }
int RuntimeClose(int fd) { return platform::CurrentIo().close(fd); }
const outfile::Io kRuntimeIo{RuntimeWrite, RuntimeClose};

void StopBeforeRename() { platform::CheckBreak(); }

IoOp OpOf(outfile::Stage stage) {
  switch (stage) {
    case outfile::Stage::kWrite: return IoOp::Write;
    case outfile::Stage::kClose: return IoOp::Close;
    default: return IoOp::Create;
  }
}

}  // namespace

int CheckWritableWhole(const std::string& path) { return outfile::Check(path); }

void WriteFileWhole(const std::string& path, std::string_view text) {
  // The screen text still buffered goes first, when the file is the
  // standard output too.
  if (path == "-")
    if (const int lost = platform::FlushForExit(platform::Output)) platform::RunError(lost);
  savedExitProc = platform::ExitProc;
  platform::ExitProc = &RemovePending;
  // The runtime's own handlers stop the program before the rename, and the
  // exit procedure removes the new file: no signal is held back.
  const outfile::Failure failure = outfile::Write(path, text, {&kRuntimeIo, &StopBeforeRename, false});
  platform::ExitProc = savedExitProc;
  if (failure) platform::RunError(platform::DosErrorFromErrno(failure.error, OpOf(failure.stage)));
}

}  // namespace driver
