// The operating-system calls behind the runtime's files and console.
#include "platform/osio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/stopwait.h"

namespace platform {
namespace {

int PosixCreate(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? KeepOffStandardHandles(fd) : fd;
}

// Not retried on EINTR: a signal during a read from the keyboard is how
// Ctrl-C reaches the runtime, which checks for it and then reads again.
ssize_t PosixRead(int fd, void* buf, std::size_t n) { return ::read(fd, buf, n); }

// Writes everything it can: a partial write goes on with the rest once the
// descriptor has room again. It returns a short count only when a later part
// fails or the OS accepts nothing more, which the caller takes as a write
// error, or when a signal interrupts it (errno EINTR): a write that waits for
// a reader that does not read must not outlive a signal that stops the
// program, so the caller decides whether to go on. A part comes back short
// when a signal cut it, so the wait for room before the next part ends at a
// stop signal too (see stopwait.h).
ssize_t PosixWrite(int fd, const void* buf, std::size_t n) {
  const auto* bytes = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    if (done > 0) {
      WaitEnd end;
      while ((end = WaitReady(fd, POLLOUT)) == WaitEnd::Interrupted) {
      }
      if (end == WaitEnd::Stop) {
        errno = EINTR;
        break;
      }
    }
    const ssize_t w = ::write(fd, bytes + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (done == 0) {
      return w;
    } else {
      break;
    }
  }
  return static_cast<ssize_t>(done);
}

// Never retried: Linux releases the descriptor even when close reports EINTR,
// and a second close could hit a descriptor opened since.
int PosixClose(int fd) { return ::close(fd); }

constexpr OsIo kPosixIo{PosixCreate, PosixRead, PosixWrite, PosixClose, ::poll};

OsIo& Installed() {
  static OsIo io = kPosixIo;
  return io;
}

}  // namespace

int KeepOffStandardHandles(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

const OsIo& PosixIo() { return kPosixIo; }
const OsIo& CurrentIo() { return Installed(); }
void SetIo(const OsIo& io) { Installed() = io; }

int DosErrorFromErrno(int err, IoOp op) {
  switch (err) {
    case ENOENT: return op == IoOp::Create ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    default: break;
  }
  switch (op) {
    case IoOp::Create: return 5;
    case IoOp::Read: return 100;
    case IoOp::Write:
    case IoOp::Close: return 101;
  }
  return 101;
}

}  // namespace platform
