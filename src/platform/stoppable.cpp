// Stretches of the run where a stop signal ends the program at once.
#include "platform/stoppable.h"

#include <atomic>
#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t inStretch = 0;

}  // namespace

// The fences keep the compiler from moving the mark across the code around
// it: the handler must never see the mark while a write or an allocation of
// the code before or after the stretch is under way.
void EnterStoppableStretch() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  inStretch = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void LeaveStoppableStretch() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  inStretch = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool InStoppableStretch() { return inStretch != 0; }

}  // namespace platform
