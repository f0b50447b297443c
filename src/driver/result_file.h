// The result file, written by the family's one rule for output files
// (outfile.h): a new or regular file whole or not at all, a link followed, a
// FIFO or a device written straight through, "-" the standard output.
#pragma once

#include <string>
#include <string_view>

namespace driver {

// Writes `text` to `path`. A whole file's new file is removed by an exit
// procedure until it is in place, so a stop (a signal, an error) leaves
// neither a stray file nor a truncated `path`; a signal that arrives while
// the file is written stops the program before the rename. The data go
// through the runtime's OS calls. A failed create, write, close or rename
// ends the program with the runtime's error report and the DOS error number
// for it.
void WriteFileWhole(const std::string& path, std::string_view text);

// Whether WriteFileWhole could write `path` now: 0, or the errno of what
// would fail (outfile::Check); `path` itself is left as it is.
int CheckWritableWhole(const std::string& path);

}  // namespace driver
