/*
 * Notes SIGINT or SIGTERM in a flag that main polls through QuitSignal after each frame.
 */
#include "QuitSignals.h"

#include <unistd.h>

#include <csignal>

namespace vask::player {

namespace {

volatile std::sig_atomic_t gSignal = 0;

void OnSignal(int sig) {
    // Uses _exit because exit is not async-signal-safe; a second SIGINT gives 130.
    if (gSignal != 0) _exit(128 + sig);
    gSignal = sig;
}

}  // namespace

void InstallQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int QuitSignal() noexcept { return gSignal; }

}  // namespace vask::player
