// The operating-system calls behind the runtime's files and console.
//
// Every create, read, write and close of the runtime goes through the
// installed table, so a caller (a test, a fault-injection harness) can make
// any single operation fail with a chosen errno, or act just before the
// runtime waits. Each entry follows the POSIX convention: -1 with errno set on
// failure.
#pragma once

#include <cstddef>
#include <poll.h>
#include <sys/types.h>

namespace platform {

struct OsIo {
  int (*create)(const char* path);  // create or truncate for writing, mode 0666 & ~umask
  ssize_t (*read)(int fd, void* buf, std::size_t n);
  ssize_t (*write)(int fd, const void* buf, std::size_t n);
  int (*close)(int fd);
  // Where the runtime waits for a descriptor to be ready (see stopwait.h):
  // its reads and writes come once poll has found the descriptor ready.
  int (*poll)(pollfd* fds, nfds_t n, int timeoutMs) = ::poll;
};

// Handles 0 to 2 are the standard ones: started with one of them closed,
// the program must not give that number to a file it creates, or the screen
// text or the error report would land in the file. `fd` is moved to 3 or
// above (the original closed); -1 with errno if that fails.
int KeepOffStandardHandles(int fd);

const OsIo& PosixIo();       // the bare calls (create retries on EINTR; the others do not)
const OsIo& CurrentIo();     // the table in use
void SetIo(const OsIo& io);  // install another table (kept by reference to a copy)

// The DOS error number that a DOS program would have got for `err` (an
// errno value) from the operation: create, read, write or close.
//
//   errno                                  create  read  write  close
//   ENOENT                                    3      2     2      2
//   ENOTDIR, ENAMETOOLONG, ELOOP              3      3     3      3
//   EMFILE, ENFILE                            4      4     4      4
//   EACCES, EPERM, EROFS, EISDIR, ETXTBSY     5      5     5      5
//   EBADF                                     6      6     6      6
//   ENOMEM                                    8      8     8      8
//   ENOSPC, EDQUOT                            5    100   101    101
//   anything else                             5    100   101    101
//
// A create fails with ENOENT only when a directory of the path is missing, so
// it is "path not found". A full directory refuses a create with "access
// denied" under DOS. Every other failed or short write (EPIPE, EIO, EFBIG...)
// is "disk write error", every other failed read "disk read error", and a
// failing close (a deferred write that did not make it) is a write error.
enum class IoOp { Create, Read, Write, Close };
int DosErrorFromErrno(int err, IoOp op);

}  // namespace platform
