#include "driver/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/console.h"
#include "platform/halt.h"
#include "platform/osio.h"

namespace driver {

namespace {

using platform::IoOp;

// The new file while it is not yet in place.
struct Pending {
  std::string path;  // empty when there is none
  int fd = -1;
  platform::ExitProcedure savedExitProc = nullptr;
};
Pending pending;

void RemovePending() {
  platform::ExitProc = pending.savedExitProc;
  if (pending.fd >= 0) ::close(pending.fd);
  if (!pending.path.empty()) ::unlink(pending.path.c_str());
  pending.fd = -1;
  pending.path.clear();
}

[[noreturn]] void Fail(int err, IoOp op) { platform::RunError(platform::DosErrorFromErrno(err, op)); }

// A name beside `path` that is not taken: path.tmp-PID-XXXXXXXX, created with
// O_EXCL so that an existing file (or a link planted there) is never opened.
// Like the report file, it is kept off the standard handles 0 to 2.
int CreateBeside(const std::string& path) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long salt = static_cast<unsigned long>(ts.tv_nsec) ^ static_cast<unsigned long>(ts.tv_sec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%08lx", static_cast<long>(::getpid()), salt & 0xFFFFFFFFul);
    pending.path = path + suffix;
    int fd;
    do {
      fd = ::open(pending.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      fd = platform::KeepOffStandardHandles(fd);
      if (fd >= 0) return fd;
      const int err = errno;
      ::unlink(pending.path.c_str());
      pending.path.clear();
      errno = err;
      return -1;
    }
    if (errno != EEXIST) break;
    salt = salt * 6364136223846793005ul + 1442695040888963407ul;
  }
  const int err = errno;
  pending.path.clear();
  errno = err;
  return -1;
}

// Only a regular file is replaced: renaming over a directory fails anyway,
// and over a device (--json=/dev/null) would put a plain file in its place.
// The error number for what stands at `path`, 0 for nothing or a regular file.
int NotReplaceable(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    return S_ISDIR(existing.st_mode) ? EISDIR : EACCES;
  return 0;
}

}  // namespace

int CheckWritableWhole(const std::string& path) {
  if (const int err = NotReplaceable(path); err != 0) return err;
  const int fd = CreateBeside(path);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(pending.path.c_str());
  pending.path.clear();
  return 0;
}

void WriteFileWhole(const std::string& path, std::string_view text) {
  if (const int err = NotReplaceable(path); err != 0) Fail(err, IoOp::Create);

  pending.savedExitProc = platform::ExitProc;
  platform::ExitProc = &RemovePending;

  pending.fd = CreateBeside(path);
  if (pending.fd < 0) Fail(errno, IoOp::Create);

  const ssize_t written = platform::WriteThrough(pending.fd, text.data(), text.size());
  if (written < 0 || static_cast<std::size_t>(written) != text.size()) Fail(written < 0 ? errno : 0, IoOp::Write);
  if (::fsync(pending.fd) != 0) Fail(errno, IoOp::Write);
  const int fd = pending.fd;
  pending.fd = -1;  // released by the close, whatever it reports
  if (platform::CurrentIo().close(fd) != 0) Fail(errno, IoOp::Close);

  platform::CheckBreak();
  if (::rename(pending.path.c_str(), path.c_str()) != 0) Fail(errno, IoOp::Create);
  pending.path.clear();
}

}  // namespace driver
