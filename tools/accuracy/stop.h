// A stop signal (SIGINT, SIGTERM, SIGHUP) in the middle of a run: the output
// file being written is removed, an open progress line is ended, and the
// program then ends by the signal itself, as the shell expects of a program
// that cleans up (its $? reads 128 + the signal). A signal ignored on entry
// (a background job of a non-interactive shell) stays ignored.
#pragma once

namespace accuracy {

void InstallStopHandlers();

// Whether the progress bar's line is open on standard error: a stop ends it
// first, so that the shell's prompt starts a line of its own.
void SetLineOpen(bool open);

}  // namespace accuracy
