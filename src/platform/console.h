// The Linux terminal under the emulated console: saved attributes, the key
// mode, and the signals that DOS's Ctrl-C / Ctrl-Break stand for.
//
// Ctrl-C (SIGINT) and Ctrl-Break (SIGQUIT) are noticed at the next console
// output or input, as DOS notices them, and end the program with exit code
// 255 through the exit chain; SIGTERM and SIGHUP end it the same way with
// 128 + the signal number. A second signal before that ends the program at
// once, the terminal restored.
#pragma once

namespace platform {

void ConsoleStartup();        // saves the terminal's attributes, installs the signal handlers
void RestoreTerminal();       // puts the saved attributes back (async-signal-safe)
void CheckBreak();            // Halt with the pending signal's exit code, if any
bool StdinIsTerminal();
bool StdoutIsTerminal();

void FlushKeyboard();         // discards pending terminal input; nothing for a pipe or file
int ReadKey();                // one key without echo; -1 at end of input

}  // namespace platform
