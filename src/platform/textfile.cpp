// The runtime's text files.
#include "platform/textfile.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/halt.h"
#include "platform/numfmt.h"
#include "platform/osio.h"

namespace platform {
namespace {

// Handles 0 to 2 belong to the process, not to a file: Close leaves them open.
constexpr int kFirstFileHandle = 3;

TextFile StandardFile(int handle, FileMode mode) {
  TextFile f;
  f.handle = handle;
  f.mode = mode;
  f.console = mode == FileMode::Output;
  f.assigned = true;
  return f;
}

int& InOutRes() {
  static int result = 0;
  return result;
}

// True when `f` is open in `mode` and no earlier error is pending; otherwise
// records the runtime's error for the wrong mode.
bool Ready(const TextFile& f, FileMode mode) {
  if (InOutRes() != 0) return false;
  if (f.mode == mode) return true;
  if (f.mode == FileMode::Closed) {
    InOutRes() = kErrorNotOpen;
  } else {
    InOutRes() = mode == FileMode::Output ? kErrorNotOpenForOutput : kErrorNotOpenForInput;
  }
  return false;
}

// Who hands a buffer over: a statement of the running program, at which a
// pending Ctrl-C ends the program and a failure becomes the pending I/O
// error; or the way out, which does neither.
enum class FlushBy { Statement, Exit };

// Hands the buffer to the OS. The buffer is emptied before the write, so a
// failed or short write loses those bytes instead of repeating them later.
// Returns the DOS error number of a failed hand-over, 0 when it went through.
int Flush(TextFile& f, FlushBy by) {
  if (f.pos == 0 || f.failed) return 0;
  std::string_view bytes(f.buffer.data(), f.pos);
  std::string shown;
  if (f.console) {
    if (by == FlushBy::Statement) CheckBreak();  // a pending Ctrl-C ends the program here
    shown = Cp437ToUtf8(bytes);
    bytes = shown;
  }
  f.pos = 0;
  const ssize_t written = WriteThrough(f.handle, bytes.data(), bytes.size());
  if (written == static_cast<ssize_t>(bytes.size())) return 0;
  const int err = errno;
  f.failed = true;
  const int error = written < 0 ? DosErrorFromErrno(err, IoOp::Write) : kErrorDiskWrite;
  if (by == FlushBy::Statement) InOutRes() = error;
  return error;
}

// True when the file can take output: open for it, no error pending, no
// earlier flush failed.
bool Writable(TextFile& f) {
  if (!Ready(f, FileMode::Output)) return false;
  if (f.failed) {
    InOutRes() = kErrorDiskWrite;
    return false;
  }
  return true;
}

// Bytes into the buffer, which goes to the OS each time it fills.
void Append(TextFile& f, std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = std::min(s.size(), f.buffer.size() - f.pos);
    std::memcpy(f.buffer.data() + f.pos, s.data(), n);
    f.pos += n;
    s.remove_prefix(n);
    if (f.pos == f.buffer.size()) {
      Flush(f, FlushBy::Statement);
      if (InOutRes() != 0) return;
    }
  }
}

void Store(TextFile& f, std::string_view s) {
  if (!Writable(f)) return;
  if (!f.asLines) {
    Append(f, s);
    return;
  }
  std::string shown;
  f.lines.Text(s, shown);
  Append(f, shown);
}

// True when a write of the buffer to `fd` would not have to wait.
bool TakesOutputNow(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

// Refills an input buffer; false at end of input or on an error. Before the
// keyboard is waited for, the screen shows everything written so far.
bool Refill(TextFile& f) {
  if (f.atEof) return false;
  if (&f == &Input) {
    ShowBeforeInput(Output);
    if (InOutRes() != 0) return false;
  }
  const ssize_t n = ReadThrough(f.handle, f.buffer.data(), f.buffer.size());
  const int err = errno;
  if (f.handle == 0) CheckBreak();  // Ctrl-C typed at the keyboard
  if (n > 0) {
    f.pos = 0;
    f.end = static_cast<std::size_t>(n);
    return true;
  }
  if (n == 0) {
    f.atEof = true;
    return false;
  }
  InOutRes() = DosErrorFromErrno(err, IoOp::Read);
  return false;
}

// The next input byte, not consumed; false at end of input or on an error.
bool Peek(TextFile& f, char& c) {
  if (f.pos >= f.end && !Refill(f)) return false;
  c = f.buffer[f.pos];
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

TextFile Input = StandardFile(0, FileMode::Input);
TextFile Output = StandardFile(1, FileMode::Output);

int IOResult() {
  const int result = InOutRes();
  InOutRes() = 0;
  return result;
}

void IOCheck() {
  const int result = IOResult();
  if (result != 0) RunErrorAt(result, __builtin_return_address(0));
}

void Assign(TextFile& f, const char* name) {
  f = TextFile{};
  f.assigned = true;
  const std::size_t length = std::strlen(name);
  if (length < sizeof f.name) std::memcpy(f.name, name, length + 1);
}

void Rewrite(TextFile& f) {
  if (InOutRes() != 0) return;
  if (!f.assigned) {
    InOutRes() = kErrorNotAssigned;
    return;
  }
  if (f.mode != FileMode::Closed) {
    Close(f);
    if (InOutRes() != 0) return;
  }
  const int fd = CurrentIo().create(f.name);
  if (fd < 0) {
    InOutRes() = DosErrorFromErrno(errno, IoOp::Create);
    return;
  }
  f.handle = fd;
  f.mode = FileMode::Output;
  f.device = isatty(fd) == 1;
  f.console = false;
  f.failed = false;
  f.atEof = false;
  f.pos = 0;
  f.end = 0;
}

void Close(TextFile& f) {
  if (f.mode == FileMode::Closed || InOutRes() != 0) return;
  if (f.mode == FileMode::Output) Flush(f, FlushBy::Statement);
  if (f.handle >= kFirstFileHandle && CurrentIo().close(f.handle) != 0 && InOutRes() == 0) {
    InOutRes() = DosErrorFromErrno(errno, IoOp::Close);
  }
  if (f.handle >= kFirstFileHandle) f.handle = -1;
  f.mode = FileMode::Closed;
  f.pos = 0;
  f.end = 0;
}

void WriteItem(TextFile& f, std::string_view s) { Store(f, s); }

void WriteItem(TextFile& f, Char c) {
  if (c.width > 1) Store(f, std::string(static_cast<std::size_t>(c.width - 1), ' '));
  Store(f, std::string_view(&c.c, 1));
}

void WriteItem(TextFile& f, Fixed v) { Store(f, FormatFixed(v.value, v.width, v.decimals)); }

void WriteLineEnd(TextFile& f) { Store(f, f.console ? "\n" : "\r\n"); }

void EndStatement(TextFile& f) {
  if (f.mode == FileMode::Output && f.device && InOutRes() == 0) Flush(f, FlushBy::Statement);
  IOCheck();
}

void MoveCursor(TextFile& f, unsigned row, unsigned column) {
  if (!f.asLines || !Writable(f)) return;
  std::string shown;
  f.lines.MoveTo(row, column, shown);
  Append(f, shown);
}

bool IsLiveDestination(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

void ShowBeforeInput(TextFile& f) {
  if (f.mode != FileMode::Output || f.failed || InOutRes() != 0) return;
  if (f.asLines) {
    std::string shown;
    f.lines.ShowHeld(shown);
    Append(f, shown);
    if (InOutRes() != 0) return;
  }
  Flush(f, FlushBy::Statement);
}

int FlushForExit(TextFile& f) {
  if (f.mode != FileMode::Output) return 0;
  if (StopSignalSeen() && f.pos > 0 && !TakesOutputNow(f.handle)) {
    f.pos = 0;
    return 0;
  }
  return Flush(f, FlushBy::Exit);
}

std::int32_t ReadInt32Item(TextFile& f) {
  std::int32_t value = 0;
  if (!Ready(f, FileMode::Input)) return value;
  char c;
  while (Peek(f, c) && IsBlank(c)) ++f.pos;
  if (InOutRes() != 0 || !Peek(f, c)) return value;
  std::string token;
  while (Peek(f, c) && !IsBlank(c)) {
    token.push_back(c);
    ++f.pos;
  }
  if (InOutRes() != 0) return value;
  if (const auto parsed = ParseInt32(token)) {
    value = *parsed;
  } else {
    InOutRes() = kErrorInvalidNumber;
  }
  return value;
}

void SkipLineItem(TextFile& f) {
  if (!Ready(f, FileMode::Input)) return;
  char c;
  while (Peek(f, c)) {
    ++f.pos;
    if (c == '\n') break;
  }
}

std::int32_t ReadInt32(TextFile& f) {
  const std::int32_t value = ReadInt32Item(f);
  IOCheck();
  return value;
}

void ReadLn(TextFile& f) {
  SkipLineItem(f);
  IOCheck();
}

}  // namespace platform
