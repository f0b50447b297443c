// A library user's program that takes the start-up (kestral::startup) as
// well: the screen and keyboard helpers link with the runtime they need.
// With standard input not a terminal, flushing the keyboard does nothing.

#include <cstdio>

#include "kestral/kestral_startup.h"

int main() {
  kestral::FlushKeyboard();
  std::printf("the start-up links\n");
  return 0;
}
