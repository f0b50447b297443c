// A small program on the platform layer, driven by console_test through a
// pseudo-terminal or pipes. Its output marks each step so the test can tell
// where it is:
//
//   console_probe screen  cursor moves between text, "ready>", one key read,
//                         "<code>", Halt(3)
//   console_probe busy    echo turned off by hand, "ready>", then no console
//                         I/O for a while (a signal stays pending), Halt(0)
//   console_probe pipe    a cursor move, a keyboard flush, a key, an integer
//                         read and a key at end of input, all on redirected
//                         handles, Halt(0)
//   console_probe held-key   on a redirected standard output, text left in
//                         the buffer (an item, the statement not ended), then
//                         a key read, which hands it over first
//   console_probe held-exit  the same text, then Halt(0), whose exit flush
//                         hands it over
//   console_probe big-write  256 KiB to standard output in one write, more
//                         than a pipe holds, then Halt(0)
//
// Every way out through the exit chain writes "[exit]" to handle 1, except
// in the held modes, whose standard output may not take a byte.
#include <cstring>
#include <ctime>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/textfile.h"

namespace {

using platform::Intr;
using platform::MakeWord;
using platform::Output;
using platform::Registers;

platform::ExitProcedure savedExit = nullptr;
bool markExit = true;

void MarkExit() {
  platform::ExitProc = savedExit;
  if (!markExit) return;
  [[maybe_unused]] const ssize_t w = ::write(1, "[exit]", 6);
}

void SetCursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  Registers r{};
  r.ax = MakeWord(0x02, 0);
  r.bx = MakeWord(page, 0);
  r.dx = MakeWord(row, column);
  Intr(0x10, r);
}

void FlushKeyboard() {
  Registers r{};
  r.ax = MakeWord(0x0C, 0x00);
  Intr(0x21, r);
}

int ReadKey() {
  Registers r{};
  r.ax = MakeWord(0x08, 0);
  Intr(0x21, r);
  return r.ax & 0xFF;
}

void WriteCode(int code) { platform::Write(Output, "<", std::to_string(code), ">"); }

void Screen() {
  platform::Write(Output, "A");
  SetCursor(0, 3, 7);
  platform::Write(Output, "X");
  SetCursor(1, 9, 9);  // page 1 does not exist: nothing moves
  SetCursor(0, 0, 0);
  platform::Write(Output, "Y");
  FlushKeyboard();
  platform::Write(Output, "ready>");
  WriteCode(ReadKey());
  platform::WriteLn(Output);
  platform::Halt(3);
}

void Busy() {
  termios t{};
  tcgetattr(0, &t);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  tcsetattr(0, TCSANOW, &t);
  platform::Write(Output, "ready>");
  const timespec slice{0, 10'000'000};
  for (int i = 0; i < 500; ++i) nanosleep(&slice, nullptr);
  platform::Halt(0);
}

void Pipe() {
  SetCursor(0, 5, 5);
  platform::Write(Output, "AX");
  FlushKeyboard();
  WriteCode(ReadKey());
  WriteCode(platform::ReadInt32(platform::Input));
  WriteCode(ReadKey());
  platform::WriteLn(Output);
  platform::Halt(0);
}

// Less than the runtime's buffer, and no end of statement, so it stays there
// even on a live destination.
void Held(bool thenKey) {
  markExit = false;
  platform::WriteItem(Output, "held text");
  if (thenKey) ReadKey();
  platform::Halt(0);
}

void BigWrite() {
  markExit = false;
  const std::string bytes(256 * 1024, 'b');
  platform::WriteThrough(1, bytes.data(), bytes.size());
  platform::Halt(0);
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitRuntime();
  savedExit = platform::ExitProc;
  platform::ExitProc = MarkExit;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "screen") Screen();
  if (mode == "busy") Busy();
  if (mode == "pipe") Pipe();
  if (mode == "held-key") Held(true);
  if (mode == "held-exit") Held(false);
  if (mode == "big-write") BigWrite();
  return 2;
}
