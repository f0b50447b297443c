// The operating-system calls behind the runtime's files and console.
#include "platform/osio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/runerror.h"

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

// The bare call: a partial write, a wait for room and a signal are the
// caller's (WriteThrough, console.h).
ssize_t PosixWrite(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }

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
    case IoOp::Read: return kErrorDiskRead;
    case IoOp::Write:
    case IoOp::Close: return kErrorDiskWrite;
  }
  return kErrorDiskWrite;
}

}  // namespace platform
