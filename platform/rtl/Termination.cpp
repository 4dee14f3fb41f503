#include "Termination.h"

#include <atomic>

namespace {
std::atomic<int> Requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
} // namespace

void RequestTermination(int signal) noexcept { Requested.store(signal, std::memory_order_relaxed); }

int TerminationSignal() noexcept { return Requested.load(std::memory_order_relaxed); }
