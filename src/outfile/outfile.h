// Output files, written by one rule for every program of the family:
//
// - a new path, or an existing regular file, is written whole: the text goes
//   to a new file created in the same directory, which is synced, closed and
//   then renamed over the path, so a reader sees the old file or the new one,
//   never a part;
// - a symbolic link is followed (to its last target, however many links
//   lead there), and that target is written by the same rule: the link stays;
// - anything else that stands at the path (a FIFO, a character or block
//   device, a socket) is opened and written straight through, never replaced
//   or renamed over;
// - "-" is the standard output;
// - a directory, a missing directory on the way and a directory that takes
//   no new file are errors, reported with the system's reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace outfile {

// How a path is written.
enum class Way {
  kStandardOutput,  // "-"
  kWhole,           // a new file beside `file`, renamed over it
  kThrough,         // opened and written in place: a FIFO, a device
};

struct Target {
  Way way = Way::kWhole;
  std::string file;  // what is written: the path, or the last target of its links
  int error = 0;     // errno when the path cannot be written at all (a directory, a loop of links)
};

// What stands at `path` and how it would be written. Nothing is created or
// opened.
Target Resolve(const std::string& path);

// Whether `path` could be written now: 0, or the errno of what would fail.
// For a whole file this creates a file beside it and removes it again; a
// FIFO or a device is only checked for write permission, not opened (a
// FIFO's reader would see the end of its data). A program calls this before
// a long run, so a bad output path fails before the work is done.
int Check(const std::string& path);

// The step at which a write failed.
enum class Stage { kNone, kCreate, kWrite, kClose, kRename };

struct Failure {
  Stage stage = Stage::kNone;
  int error = 0;  // errno; 0 with kWrite for a short write that set none
  explicit operator bool() const { return stage != Stage::kNone; }
};

// The system calls that the writer makes for the data, replaceable so that a
// program can route them through its own I/O layer (and its tests inject
// faults there). `write` writes all of `n` bytes or returns what it managed
// (-1 with errno if nothing); `close` is called once per descriptor.
struct Io {
  ssize_t (*write)(int fd, const void* buf, std::size_t n);
  int (*close)(int fd);
};
const Io& PlainIo();  // write retried over partial writes and EINTR; ::close

struct Options {
  const Io* io = nullptr;  // null: PlainIo()
  // Called after the new file is complete and closed, just before the
  // rename: the last moment at which a program may still stop and leave the
  // old file as it was.
  void (*before_rename)() = nullptr;
  // A whole file is written with the stop signals (SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT) held back in the calling thread, from the new file's creation
  // to its rename, so that a stop cannot leave the new file behind; one that
  // came meanwhile takes effect once the file is in place. A program that
  // handles the stop itself (and calls AbandonPending) sets this false.
  bool hold_stop_signals = true;
};

// Writes `text` to `path` by the rule above. On failure the new file (if
// any) is removed and the old one is left as it was.
Failure Write(const std::string& path, std::string_view text, const Options& options = {});

// Removes the new file of a write that is under way, if any: for a program's
// exit path when a signal or an error ends it in the middle of Write. Uses
// only close and unlink.
void AbandonPending();

// The system's reason for `error`, as strerror words it; a short write has
// no errno and is said so.
std::string Reason(int error);

}  // namespace outfile
