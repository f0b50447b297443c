// How many times the program has been continued after a stop.
#include "platform/continues.h"

#include <atomic>

namespace platform {
namespace {

// Lock-free, so the handler's increment is safe against the code it
// interrupted.
std::atomic<unsigned long> continues{0};
static_assert(std::atomic<unsigned long>::is_always_lock_free);

}  // namespace

void CountContinue() { continues.fetch_add(1, std::memory_order_relaxed); }

unsigned long Continues() { return continues.load(std::memory_order_relaxed); }

}  // namespace platform
