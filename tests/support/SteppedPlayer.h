#pragma once
// A player whose real time follows its frames: each step advances the fake class-library clock
// by exactly the frame's dt and runs the frame (see FrameClock). Make one per test; the clock
// that was installed before comes back when it goes.

#include "platform/engine/FrameClock.h"
#include "platform/engine/Player.h"

namespace vask::test {

class SteppedPlayer {
public:
    explicit SteppedPlayer(int64_t startUnixMilliseconds = torvex::FrameClock::kStartUnixMilliseconds)
        : clock_(startUnixMilliseconds) {}

    void Frame(float dt) { clock_.Frame(player_, dt); }
    void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Frame(dt);
    }
    torvex::Player& player() noexcept { return player_; }
    corelib::FakeClock& clock() noexcept { return clock_.clock(); }

private:
    torvex::FrameClock clock_;  // first: the player reads the clock when it is made
    torvex::Player player_;
};

}  // namespace vask::test
