// The software-interrupt services in-process, on a scripted OS-call table.
// Standard input is /dev/null here, so the key read takes the redirected
// path; the cursor cases put a pseudo-terminal on handle 1 inside a death
// test's child, where the terminal probe runs for the first time.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/osio.h"
#include "platform/runtime.h"
#include "platform/textfile.h"

namespace platform {
namespace {

constexpr int Fail(int err) { return -err; }

struct Script {
  std::vector<int> reads;  // bytes, 0x100 for end of input, or -errno
  std::size_t next = 0;
  std::vector<std::size_t> readSizes;
  std::vector<std::string> writes;
  int failWriteWithEsc = 0;  // errno for writes that start with ESC, 0 for none
};
Script script;

ssize_t ScriptRead(int fd, void* buf, std::size_t n) {
  if (fd != 0) return PosixIo().read(fd, buf, n);
  script.readSizes.push_back(n);
  if (script.next >= script.reads.size()) return 0;
  const int r = script.reads[script.next++];
  if (r == 0x100) return 0;
  if (r < 0) {
    errno = -r;
    return -1;
  }
  *static_cast<unsigned char*>(buf) = static_cast<unsigned char>(r);
  return 1;
}

ssize_t ScriptWrite(int fd, const void* buf, std::size_t n) {
  if (fd != 1) return PosixIo().write(fd, buf, n);
  const std::string bytes(static_cast<const char*>(buf), n);
  if (script.failWriteWithEsc != 0 && !bytes.empty() && bytes[0] == '\x1b') {
    errno = script.failWriteWithEsc;
    return -1;
  }
  script.writes.push_back(bytes);
  return static_cast<ssize_t>(n);
}

class DosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);
  }
  void SetUp() override {
    script = Script{};
    SetIo(OsIo{PosixIo().create, ScriptRead, ScriptWrite, PosixIo().close});
  }
  void TearDown() override { SetIo(PosixIo()); }

  static Registers Regs(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = 0x1111;
    r.dx = dx;
    r.bp = 0x2222;
    r.si = 0x3333;
    r.di = 0x4444;
    r.ds = 0x5555;
    r.es = 0x6666;
    r.flags = 0x0202;
    return r;
  }
};

// The start of the runtime's error line: "Runtime error NNN at ".
std::string ErrorReport(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d at ", code);
  return text;
}

bool SameRegisters(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.bp == b.bp && a.si == b.si && a.di == b.di &&
         a.ds == b.ds && a.es == b.es && a.flags == b.flags;
}

TEST_F(DosTest, ServicesThatDoNotExistChangeNothing) {
  struct Case {
    std::uint8_t interrupt;
    std::uint16_t ax, bx;
  };
  const Case cases[] = {
      {0x10, 0x0E41, 0},       // teletype output
      {0x10, 0x0200, 0x0100},  // cursor on page 1
      {0x16, 0x0000, 0},       // BIOS keyboard
      {0x21, 0x0941, 0},       // print string
      {0x21, 0x4C00, 0},       // end program
  };
  for (const Case& c : cases) {
    Registers r = Regs(c.ax, c.bx, 0x0305);
    const Registers before = r;
    Intr(c.interrupt, r);
    EXPECT_TRUE(SameRegisters(r, before)) << std::hex << "int " << int{c.interrupt} << " ax=" << c.ax;
  }
  EXPECT_TRUE(script.writes.empty());
  EXPECT_TRUE(script.readSizes.empty());
}

// AL gets the key, AH and the other registers keep their values, and every
// read asks the OS for one byte only.
TEST_F(DosTest, KeyReadFromRedirectedInput) {
  struct Case {
    const char* name;
    std::uint16_t ax;
    std::vector<int> reads;
    std::uint8_t al;
    std::size_t readsMade;
  };
  const Case cases[] = {
      {"byte", 0x0800, {'q', 'r'}, 'q', 1},
      {"high byte", 0x08FF, {0xE9}, 0xE9, 1},
      {"interrupted, then a byte", 0x0800, {Fail(EINTR), 'z'}, 'z', 2},
      {"end of input", 0x0812, {0x100}, 0, 1},
      {"flush, then read", 0x0C08, {'f'}, 'f', 1},
      {"flush only", 0x0C00, {'f'}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = Script{};
    script.reads = c.reads;
    Registers r = Regs(c.ax);
    const Registers before = r;
    Intr(0x21, r);
    Registers want = before;
    if (c.readsMade > 0) want.ax = MakeWord(static_cast<std::uint8_t>(c.ax >> 8), c.al);
    EXPECT_TRUE(SameRegisters(r, want)) << std::hex << "ax=" << r.ax;
    EXPECT_EQ(script.readSizes.size(), c.readsMade);
    for (const std::size_t n : script.readSizes) EXPECT_EQ(n, 1u);
  }
}

// A scripted key answers both key functions at once; standard input is
// neither read nor flushed.
TEST_F(DosTest, ScriptedKeyNeverTouchesTheKeyboard) {
  SetScriptedKey('\r');
  for (const std::uint16_t ax : {0x0800, 0x08FF, 0x0C08, 0x0C00}) {
    script = Script{};
    script.reads = {'q'};
    Registers r = Regs(ax);
    Registers want = r;
    if ((ax & 0xFF) == 0x08 || ax >> 8 == 0x08) want.ax = MakeWord(static_cast<std::uint8_t>(ax >> 8), '\r');
    Intr(0x21, r);
    EXPECT_TRUE(SameRegisters(r, want)) << std::hex << "ax=" << ax << " got " << r.ax;
    EXPECT_TRUE(script.readSizes.empty()) << std::hex << "ax=" << ax;
  }
  SetScriptedKey(std::nullopt);
}

// A line waiting at a terminal survives the flush while a key is scripted
// (exit 0), and only then: without the key it is flushed (exit 1).
[[noreturn]] void FlushWithLineWaiting(bool scripted) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(90);
  dup2(slave, 0);
  InitRuntime();  // the terminal probe sees the new handle 0
  (void)!write(master, "abc\n", 4);
  usleep(20000);
  SetIo(PosixIo());
  if (scripted) SetScriptedKey('\r');
  Registers r{};
  r.ax = MakeWord(0x0C, 0x00);
  Intr(0x21, r);
  fcntl(0, F_SETFL, O_NONBLOCK);
  char line[8];
  _exit(read(0, line, sizeof line) == 4 ? 0 : 1);
}

TEST_F(DosTest, ScriptedKeyLeavesTerminalInputUnflushed) {
  EXPECT_EXIT(FlushWithLineWaiting(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(FlushWithLineWaiting(false), ::testing::ExitedWithCode(1), "");
}

TEST_F(DosTest, FailedKeyReadIsARuntimeError) {
  struct Case {
    int err;
    int code;
  };
  const Case cases[] = {{EIO, 100}, {EBADF, 6}};
  for (const Case& c : cases) {
    script.reads = {Fail(c.err)};
    Registers r = Regs(0x0800);
    EXPECT_EXIT(Intr(0x21, r), ::testing::ExitedWithCode(c.code), ErrorReport(c.code)) << "errno=" << c.err;
  }
}

// Handle 1 becomes a terminal in the child; the start-up probe sees it there.
void StdoutOnPty() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(90);
  dup2(slave, 1);
  InitRuntime();
}

// Writes "abc" without ending the statement, so it is still buffered, moves
// the cursor and exits 0 if the OS saw the text first and then the move.
[[noreturn]] void MoveAfterBufferedText() {
  StdoutOnPty();
  WriteItem(Output, "abc");
  Registers r{};
  r.ax = 0x0200;
  r.dx = MakeWord(23, 79);
  Intr(0x10, r);
  r.dx = MakeWord(0, 0);
  Intr(0x10, r);
  // The first move also erases the whole terminal, the next one does not.
  const std::vector<std::string> want = {"abc", "\x1b[2J\x1b[24;80H", "\x1b[1;1H"};
  _exit(script.writes == want ? 0 : 1);
}

TEST_F(DosTest, CursorMoveFollowsTheBufferedText) {
  EXPECT_EXIT(MoveAfterBufferedText(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DosTest, FailedCursorMoveIsARuntimeError) {
  struct Case {
    int err;
    int code;
  };
  const Case cases[] = {{ENOSPC, 101}, {EBADF, 6}, {EIO, 101}};
  for (const Case& c : cases) {
    script.failWriteWithEsc = c.err;
    EXPECT_EXIT(
        {
          StdoutOnPty();
          Registers r = Regs(0x0200, 0x0000, MakeWord(1, 2));
          Intr(0x10, r);
          _exit(1);
        },
        ::testing::ExitedWithCode(c.code), ErrorReport(c.code))
        << "errno=" << c.err;
  }
}

}  // namespace
}  // namespace platform
