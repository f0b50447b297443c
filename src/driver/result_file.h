// A file written whole or not at all: the text goes to a new file beside the
// target, which is then renamed over it.
#pragma once

#include <string>
#include <string_view>

namespace driver {

// Writes `text` to `path`. The new file is created exclusively in the same
// directory and renamed over `path` once written, synced and closed; until
// then an exit procedure removes it, so a stop (a signal, an error) leaves
// neither a stray file nor a truncated `path`. A signal that arrives while
// the file is written stops the program before the rename. An existing
// `path` that is not a regular file (a directory, a device) is not replaced.
// A failed create, write, close or rename ends the program with the
// runtime's error report and the DOS error number for it.
void WriteFileWhole(const std::string& path, std::string_view text);

// Whether WriteFileWhole could put a file at `path` now: 0, or the errno of
// what would fail (the directory missing or not writable, `path` a
// directory). Creates a file beside `path` and removes it again; `path`
// itself is left as it is.
int CheckWritableWhole(const std::string& path);

}  // namespace driver
