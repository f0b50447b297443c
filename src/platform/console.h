// The Linux terminal under the emulated console: saved attributes, the key
// mode, and the signals that DOS's Ctrl-C / Ctrl-Break stand for.
//
// Ctrl-C (SIGINT) and Ctrl-Break (SIGQUIT) are noticed at the next console
// output or input, as DOS notices them, and SIGTERM and SIGHUP likewise:
// each ends the program through the exit chain, and then by the signal
// itself raised again (HaltBySignal), so that a shell sees the job die of
// it and stops its script. A second signal before that ends the program at
// once by that signal, the terminal restored. A stop signal also ends a read or write that
// waits, whenever it comes: before the wait or during it (see stopwait.h).
// A stop signal that the program was started with ignored (nohup, a script's
// background job) stays ignored.
//
// Job control: Ctrl-Z (SIGTSTP) while the program waits for a key gives the
// terminal its attributes back before the program stops; SIGCONT puts the key
// mode back, so after `fg` one key, unechoed, is still all that is wanted. A
// run in the background stops on terminal access as any program does.
// Continued while it waits for a line typed at the terminal (the prompt),
// the program writes the prompt again, since the shell has written below it.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace platform {

void ConsoleStartup();   // saves the terminal's attributes, installs the signal handlers
void RestoreTerminal();  // puts the saved attributes back (async-signal-safe)
void CheckBreak();       // Halt with the pending signal's exit code, if any
bool StopSignalSeen();   // a stop signal has come, acted on or not
bool StdinIsTerminal();
bool StdoutIsTerminal();

void FlushKeyboard();  // discards pending terminal input; nothing for a pipe or file

// The text that stands before the input awaited from now on, written again
// at the cursor if the program is continued (SIGCONT) while it waits for that
// input with standard input and output a terminal and the program in its
// foreground; empty for none. The text is written as it is: plain ASCII.
void ShowAgainWhenContinued(std::string_view text);
int ReadKey();  // one key without echo; -1 at end of input

// Writes all `n` bytes through the OS-call table, part after part, each
// part once `fd` has room: the one loop over partial writes, for the screen
// and files alike. A stop signal that comes while it waits, or a write that a stop
// signal interrupts, ends the program there (CheckBreak), and the bytes not
// yet written are dropped, since writing them could wait for ever; after any
// other signal the write goes on with the rest. Returns `n`, or the count
// written (-1 for none) with errno set when the OS took no more.
ssize_t WriteThrough(int fd, const void* buf, std::size_t n);

// Reads up to `n` bytes through the OS-call table once `fd` has input (or
// its end), the same way: a stop signal ends the program, any other signal
// does not end the read. Returns what the read returned, never EINTR. From a
// terminal while the program is in the background the read is left to
// itself: the terminal stops the program there (SIGTTIN), as it stops any
// program that reads it.
ssize_t ReadThrough(int fd, void* buf, std::size_t n);

}  // namespace platform
