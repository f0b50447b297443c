// Waiting for a descriptor without missing a stop signal.
#include "platform/stopwait.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/osio.h"

namespace platform {
namespace {

// The pipe's ends; -1 while there is none. The handler reads `writeEnd` only.
volatile std::sig_atomic_t readEnd = -1;
volatile std::sig_atomic_t writeEnd = -1;

void CloseEnd(volatile std::sig_atomic_t& end) {
  if (end >= 0) ::close(end);
  end = -1;
}

}  // namespace

void OpenStopPipe() {
  CloseEnd(writeEnd);
  CloseEnd(readEnd);
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  // Started with a standard handle closed, the pipe could take its number.
  const int r = KeepOffStandardHandles(ends[0]);
  const int w = KeepOffStandardHandles(ends[1]);
  if (r < 0 || w < 0) {
    if (r >= 0) ::close(r);
    if (w >= 0) ::close(w);
    return;
  }
  readEnd = r;
  writeEnd = w;
}

void NotifyStopPipe() {
  const int err = errno;
  const int fd = writeEnd;
  // A full pipe already wakes every wait; a byte more changes nothing.
  if (fd >= 0) (void)!::write(fd, "s", 1);
  errno = err;
}

void DrainStopPipe() {
  if (readEnd < 0) return;
  char bytes[64];
  while (::read(readEnd, bytes, sizeof bytes) > 0) {
  }
}

WaitEnd WaitReady(int fd, short events) {
  pollfd polls[2] = {{fd, events, 0}, {readEnd, POLLIN, 0}};
  const nfds_t count = readEnd >= 0 ? 2 : 1;
  if (CurrentIo().poll(polls, count, -1) < 0) {
    // Any failure but a signal: the read or write goes ahead and tells.
    return errno == EINTR ? WaitEnd::Interrupted : WaitEnd::Ready;
  }
  if (polls[0].revents != 0) return WaitEnd::Ready;
  if ((polls[1].revents & POLLIN) != 0) return WaitEnd::Stop;
  // The pipe itself gone bad: wait no more on it than on nothing.
  return polls[1].revents != 0 ? WaitEnd::Ready : WaitEnd::Interrupted;
}

}  // namespace platform
