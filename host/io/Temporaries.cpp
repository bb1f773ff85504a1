#include "host/io/Temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Tavrolin::Fill {

namespace {

// A slot is free (0), being filled (1) or names a temporary (2). The
// signal handler reads only slots in state 2, whose name is complete.
constexpr int kFree = 0, kFilling = 1, kLive = 2;
constexpr int kSlots = 64;

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot gSlots[kSlots];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction gPrevious[NSIG];

void onSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    RemoveLiveTemporaries();
    const struct sigaction& previous = gPrevious[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // The signal's own ending: delivered again once this handler returns.
        sigaction(signal, &previous, nullptr);
        raise(signal);
    }
    errno = saved;
}

void installCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int s : kCleanupSignals) {
            struct sigaction previous {};
            if (sigaction(s, nullptr, &previous) != 0) continue;
            // A signal ignored by whoever started us (nohup) stays ignored.
            if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
            gPrevious[s] = previous;
            struct sigaction mine {};
            mine.sa_sigaction = onSignal;
            mine.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&mine.sa_mask);
            sigaction(s, &mine, nullptr);
        }
        // exit() from any thread while an output is being written.
        std::atexit(RemoveLiveTemporaries);
    });
}

} // namespace

int ReserveTemporarySlot() {
    installCleanup();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) return i;
    }
    return -1;
}

void PublishTemporary(int slot, const std::string& name) {
    gSlots[slot].state.store(kFilling, std::memory_order_release);
    std::memcpy(gSlots[slot].path, name.c_str(), name.size() + 1);
    gSlots[slot].state.store(kLive, std::memory_order_release);
}

void ReleaseTemporarySlot(int slot) {
    if (slot >= 0) gSlots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveLiveTemporaries() {
    for (Slot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == kLive) unlink(slot.path);
}

int LiveTemporaryCount() {
    int count = 0;
    for (Slot& slot : gSlots) count += slot.state.load() == kLive;
    return count;
}

} // namespace Tavrolin::Fill
