#pragma once
// The player's clock. Deterministic by default: FrameClock installs a fake class-library clock
// that moves only by each frame's step, so real time since start-up, real-second waits and every
// timer that reads corelib::Clock keep the same ratio to game time on every machine, and two
// runs of the same game give the same log. FramePacer picks that, or frames paced to the wall
// clock that use it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/corelib/Clock.h"

namespace torvex {

class Player;

class FrameClock {
public:
    // Where the fake wall clock starts (2024-01-01 00:00 UTC, offset 0): fixed, so dates and
    // times in logs repeat too.
    static constexpr int64_t kStartUnixMilliseconds = 1'704'067'200'000;
    // How long (real milliseconds) a frame waits for the thread pool to finish the work it was
    // given; past that the frame goes on without it.
    static constexpr int kPoolWaitMilliseconds = 200;

    // Installs the clock. Make it before the Player: the player measures real time from the
    // clock it finds when it is made.
    explicit FrameClock(int64_t startUnixMilliseconds = kStartUnixMilliseconds);
    // Puts the previous clock back.
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Advances the clock by exactly `dt`, runs the frame, then waits until the work the frame
    // gave the shared thread pool is done, so its answers reach the next frame on every run.
    void Frame(Player& player, float dt);
    // Seconds the clock advanced in total.
    double seconds() const noexcept { return seconds_; }
    corelib::FakeClock& clock() noexcept { return *clock_; }

private:
    std::shared_ptr<corelib::FakeClock> clock_;
    std::shared_ptr<corelib::Clock> previous_;
    int64_t startUnixMs_;
    double seconds_ = 0.0;
};

// Runs the player's frames at `fps`: deterministic steps of 1/fps through a FrameClock, or with
// `realtime`, frames paced to the machine's wall clock, each stepped by the real time since the
// previous one.
class FramePacer {
public:
    FramePacer(double fps, bool realtime);
    void Frame(Player& player);

private:
    std::optional<FrameClock> clock_;
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_{}, last_{};
    float step_;
};

}  // namespace torvex
