// How many times the program has been continued after a stop.
//
// A stop (Ctrl-Z, SIGSTOP) cannot be caught, but the SIGCONT that ends it
// can: the console's handler counts each one here. Code that times an
// interval by the wall clock reads the count before and after it; a count
// that moved says the program stood still for part of the interval.
#pragma once

namespace platform {

// For the SIGCONT handler: one more continue. Async-signal-safe.
void CountContinue();

// The continues counted so far. Only its changes mean anything.
unsigned long Continues();

}  // namespace platform
