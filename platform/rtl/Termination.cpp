#include "rtl/Termination.h"

#include "rtl/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The signal's number, ClosedWindow, or 0 while nothing asked.
constexpr int ClosedWindow = -1;
std::atomic<int> Requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The pipe the handler writes a byte to, for the event loop to wake on; -1
// until the signals are handled.
int WakeReadEnd = -1;
std::atomic<int> WakeWriteEnd{-1};

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    RequestTermination(signal);
    const char byte = 0;
    // A full pipe wakes the loop already: a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(WakeWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESTART; // the interrupted system calls go on
    sigemptyset(&action.sa_mask);
    for (const int signal : TerminationSignals)
        sigaction(signal, &action, nullptr);
}
} // namespace

void RequestTermination(int signal) noexcept { Requested.store(signal, std::memory_order_relaxed); }

void RequestTerminationByClose() noexcept {
    Requested.store(ClosedWindow, std::memory_order_relaxed);
}

bool TerminationRequested() noexcept { return Requested.load(std::memory_order_relaxed) != 0; }

int TerminationSignal() noexcept { return std::max(Requested.load(std::memory_order_relaxed), 0); }

int TerminationExitCode() noexcept {
    const int signal = TerminationSignal();
    return signal ? 128 + signal : 0;
}

int HandleTerminationSignals() {
    if (WakeReadEnd < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            throw Exception(
                Format("Cannot handle the termination signals: %s", std::strerror(errno)));
        WakeReadEnd = ends[0];
        WakeWriteEnd.store(ends[1]);
    }
    InstallHandlers();
    return WakeReadEnd;
}

void ReinstateTerminationHandlers() {
    if (WakeWriteEnd.load() >= 0)
        InstallHandlers();
}
