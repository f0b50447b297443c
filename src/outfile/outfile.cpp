#include "outfile/outfile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace outfile {

namespace {

// Links followed before the path counts as a loop, as the kernel's own limit.
constexpr int kMaxLinks = 40;

ssize_t WriteAll(int fd, const void* buf, std::size_t n) {
  const auto* bytes = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, bytes + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return done > 0 ? static_cast<ssize_t>(done) : w;
    }
  }
  return static_cast<ssize_t>(done);
}

const Io kPlainIo{WriteAll, ::close};

// The new file while it is not yet in place.
struct Pending {
  std::string path;  // empty when there is none
  int fd = -1;
};
Pending pending;

// The directory part of `file`, for a relative link target and for the
// check below: "" is the working directory.
std::string DirectoryOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Handles 0 to 2 are the standard ones: a program started with one of them
// closed must not give that number to its output file, or what it prints
// would land there.
int KeepOffStandardHandles(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

// A directory that exists but refuses a new file with ENOENT is a file system
// without files of its own making (/proc, /sys): saying that the path does
// not exist would be wrong, so the reason is that the operation is not
// supported there.
int CreateError(const std::string& file, int err) {
  if (err != ENOENT) return err;
  const std::string dir = DirectoryOf(file);
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EOPNOTSUPP;
  return err;
}

// A name beside `file` that is not taken: FILE.tmp-PID-XXXXXXXX, created with
// O_EXCL so that an existing file (or a link planted there) is never opened.
int CreateBeside(const std::string& file, std::string& name) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long salt = static_cast<unsigned long>(ts.tv_nsec) ^ static_cast<unsigned long>(ts.tv_sec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%08lx", static_cast<long>(::getpid()), salt & 0xFFFFFFFFul);
    name = file + suffix;
    int fd;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      fd = KeepOffStandardHandles(fd);
      if (fd >= 0) return fd;
      const int err = errno;
      ::unlink(name.c_str());
      name.clear();
      errno = err;
      return -1;
    }
    if (errno != EEXIST) break;
    salt = salt * 6364136223846793005ul + 1442695040888963407ul;
  }
  const int err = CreateError(file, errno);
  name.clear();
  errno = err;
  return -1;
}

Failure Failed(Stage stage, int error) { return Failure{stage, error}; }

// All of `text` to `fd`; a short write that set no errno reports 0.
Failure WriteText(const Io& io, int fd, std::string_view text) {
  errno = 0;
  const ssize_t written = io.write(fd, text.data(), text.size());
  if (written >= 0 && static_cast<std::size_t>(written) == text.size()) return {};
  return Failed(Stage::kWrite, written < 0 ? errno : 0);
}

Failure WriteThrough(const Io& io, const std::string& file, std::string_view text) {
  int fd;
  do {
    fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  fd = KeepOffStandardHandles(fd);
  if (fd < 0) return Failed(Stage::kCreate, errno);
  const Failure wrote = WriteText(io, fd, text);
  const int closed = io.close(fd);
  if (wrote) return wrote;
  if (closed != 0) return Failed(Stage::kClose, errno);
  return {};
}

// The stop signals held back for as long as it lives.
class HeldStopSignals {
 public:
  explicit HeldStopSignals(bool hold) : held_(hold) {
    if (!held_) return;
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stops, sig);
    held_ = pthread_sigmask(SIG_BLOCK, &stops, &saved_) == 0;
  }
  ~HeldStopSignals() {
    if (held_) pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  HeldStopSignals(const HeldStopSignals&) = delete;
  HeldStopSignals& operator=(const HeldStopSignals&) = delete;

 private:
  bool held_;
  sigset_t saved_{};
};

Failure WriteWhole(const Io& io, const std::string& file, std::string_view text, const Options& options) {
  const HeldStopSignals held(options.hold_stop_signals);
  // The old file's permissions carry over to the new one, so that a file
  // kept private stays so.
  struct stat old {};
  const bool existed = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  pending.fd = CreateBeside(file, pending.path);
  if (pending.fd < 0) return Failed(Stage::kCreate, errno);
  if (existed) (void)::fchmod(pending.fd, old.st_mode & 07777);

  Failure failure = WriteText(io, pending.fd, text);
  if (!failure && ::fsync(pending.fd) != 0) failure = Failed(Stage::kWrite, errno);
  const int fd = pending.fd;
  pending.fd = -1;  // released by the close, whatever it reports
  if (io.close(fd) != 0 && !failure) failure = Failed(Stage::kClose, errno);
  if (failure) {
    AbandonPending();
    return failure;
  }
  if (options.before_rename) options.before_rename();
  if (::rename(pending.path.c_str(), file.c_str()) != 0) {
    const int err = errno;
    AbandonPending();
    return Failed(Stage::kRename, err);
  }
  pending.path.clear();
  return {};
}

}  // namespace

const Io& PlainIo() { return kPlainIo; }

Target Resolve(const std::string& path) {
  Target t;
  t.file = path;
  if (path == "-") {
    t.way = Way::kStandardOutput;
    return t;
  }
  if (path.empty()) {
    t.error = ENOENT;
    return t;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      t.error = EISDIR;
      return t;
    }
    // Opened by its own name: the kernel follows the links, /proc/self/fd/N
    // to a pipe included, which no readlink could name.
    if (!S_ISREG(st.st_mode)) {
      t.way = Way::kThrough;
      return t;
    }
  } else if (errno != ENOENT) {
    t.error = errno;
    return t;
  }
  // A regular file, or nothing yet: the name at the end of the links is the
  // one replaced (or created, for a dangling link).
  for (int links = 0;; ++links) {
    struct stat ls {};
    if (::lstat(t.file.c_str(), &ls) != 0) {
      if (errno != ENOENT) t.error = errno;
      return t;
    }
    if (!S_ISLNK(ls.st_mode)) return t;
    if (links == kMaxLinks) {
      t.error = ELOOP;
      return t;
    }
    std::string target(static_cast<std::size_t>(ls.st_size > 0 ? ls.st_size : 255) + 1, '\0');
    ssize_t n;
    while ((n = ::readlink(t.file.c_str(), target.data(), target.size())) >= static_cast<ssize_t>(target.size()))
      target.resize(2 * target.size());
    if (n < 0) {
      t.error = errno;
      return t;
    }
    target.resize(static_cast<std::size_t>(n));
    const std::string dir = DirectoryOf(t.file);
    t.file = target[0] == '/' || dir.empty() ? target : (dir == "/" ? "/" : dir + "/") + target;
  }
}

int Check(const std::string& path) {
  const Target t = Resolve(path);
  if (t.error != 0) return t.error;
  switch (t.way) {
    case Way::kStandardOutput: return ::fcntl(STDOUT_FILENO, F_GETFL) < 0 ? errno : 0;
    case Way::kThrough: return ::access(t.file.c_str(), W_OK) == 0 ? 0 : errno;
    case Way::kWhole: break;
  }
  std::string name;
  const int fd = CreateBeside(t.file, name);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(name.c_str());
  return 0;
}

Failure Write(const std::string& path, std::string_view text, const Options& options) {
  const Io& io = options.io ? *options.io : kPlainIo;
  const Target t = Resolve(path);
  if (t.error != 0) return Failed(Stage::kCreate, t.error);
  switch (t.way) {
    case Way::kStandardOutput: return WriteText(io, STDOUT_FILENO, text);
    case Way::kThrough: return WriteThrough(io, t.file, text);
    case Way::kWhole: break;
  }
  return WriteWhole(io, t.file, text, options);
}

void AbandonPending() {
  if (pending.fd >= 0) ::close(pending.fd);
  if (!pending.path.empty()) ::unlink(pending.path.c_str());
  pending.fd = -1;
  pending.path.clear();
}

std::string Reason(int error) { return error == 0 ? "short write" : std::strerror(error); }

}  // namespace outfile
