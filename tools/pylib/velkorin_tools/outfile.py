"""Output files, written by the family's one rule (the same as the C++
programs' src/outfile):

- a new path, or an existing regular file, is written whole: a new file in
  the same directory, synced, closed and renamed over the path;
- a symbolic link is followed to its last target, which is written so, the
  link kept;
- anything else at the path (a FIFO, a device, a socket) is written straight
  through, never replaced or renamed over;
- "-" is the standard output;
- a directory, a missing directory on the way or one that takes no new file
  is an OutputError naming the path and the system's reason.
"""

import errno
import os
import signal
import stat
import sys

MAX_LINKS = 40
STOP_SIGNALS = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT}


class OutputError(Exception):
    """A path that cannot be written: `path`, `errno`, and `reason` as strerror words it."""

    def __init__(self, path, err):
        self.path, self.errno = path, err
        self.reason = os.strerror(err) if err else "short write"
        super().__init__(f"{path}: {self.reason}")


def resolve(path):
    """How `path` is written: ("stdout" | "whole" | "through", the file written)."""
    if path == "-":
        return "stdout", path
    if not path:
        raise OutputError(path, errno.ENOENT)
    try:
        st = os.stat(path)
        if stat.S_ISDIR(st.st_mode):
            raise OutputError(path, errno.EISDIR)
        if not stat.S_ISREG(st.st_mode):
            # Opened by its own name: the kernel follows /proc/self/fd/N too.
            return "through", path
    except FileNotFoundError:
        pass
    except OSError as e:
        raise OutputError(path, e.errno) from None
    file = path
    for _ in range(MAX_LINKS + 1):
        try:
            if not stat.S_ISLNK(os.lstat(file).st_mode):
                return "whole", file
            target = os.readlink(file)
        except FileNotFoundError:
            return "whole", file
        except OSError as e:
            raise OutputError(path, e.errno) from None
        file = os.path.join(os.path.dirname(file), target)
    raise OutputError(path, errno.ELOOP)


def _create_error(path, file, err):
    # A directory that exists but refuses a new file with ENOENT makes no
    # files of its own (/proc): the path is not missing.
    if err == errno.ENOENT and os.path.isdir(os.path.dirname(file) or "."):
        err = errno.EOPNOTSUPP
    return OutputError(path, err)


def _create_beside(path, file):
    for _ in range(100):
        name = f"{file}.tmp-{os.getpid()}-{os.urandom(4).hex()}"
        try:
            return name, os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
        except FileExistsError:
            continue
        except OSError as e:
            raise _create_error(path, file, e.errno) from None
    raise OutputError(path, errno.EEXIST)


def check(path):
    """Raises OutputError if `path` could not be written now; for a whole file
    a file is created beside it and removed, a FIFO or a device only checked
    for write permission (a FIFO's reader would see the end of its data)."""
    way, file = resolve(path)
    if way == "stdout":
        return
    if way == "through":
        if not os.access(file, os.W_OK):
            raise OutputError(path, errno.EACCES)
        return
    name, fd = _create_beside(path, file)
    os.close(fd)
    os.unlink(name)


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        n = os.write(fd, view)
        if n == 0:
            raise OSError(errno.EIO, os.strerror(errno.EIO))
        view = view[n:]


def write(path, data):
    """Writes `data` (str as UTF-8, or bytes) to `path` by the rule above;
    raises OutputError, leaving an old file as it was."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    way, file = resolve(path)
    try:
        if way == "stdout":
            sys.stdout.flush()
            _write_all(sys.stdout.fileno(), data)
            return
        if way == "through":
            fd = os.open(file, os.O_WRONLY | os.O_CLOEXEC | os.O_NOCTTY)
            try:
                _write_all(fd, data)
            finally:
                os.close(fd)
            return
    except OSError as e:
        raise OutputError(path, e.errno) from None
    try:
        old_mode = stat.S_IMODE(os.stat(file).st_mode)
    except OSError:
        old_mode = None
    # The stop signals wait from the new file's creation to its rename, so
    # that a stop cannot leave it behind; one that came meanwhile takes
    # effect once the file is in place.
    held = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    try:
        _write_whole(path, file, data, old_mode)
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)


def _write_whole(path, file, data, old_mode):
    name, fd = _create_beside(path, file)
    try:
        try:
            if old_mode is not None:
                try:
                    os.fchmod(fd, old_mode)  # a file kept private stays so
                except OSError:
                    pass
            _write_all(fd, data)
            os.fsync(fd)
        finally:
            os.close(fd)
        os.rename(name, file)
    except BaseException as e:
        try:
            os.unlink(name)
        except OSError:
            pass
        if isinstance(e, OSError):
            raise OutputError(path, e.errno) from None
        raise
