#include "platform/engine/FrameClock.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/corelib/ThreadPool.h"
#include "platform/engine/Player.h"

namespace torvex {

FrameClock::FrameClock(int64_t startUnixMilliseconds)
    : clock_(std::make_shared<corelib::FakeClock>(startUnixMilliseconds, 0)),
      previous_(corelib::Clock::Install(clock_)),
      startUnixMs_(startUnixMilliseconds) {}

FrameClock::~FrameClock() { corelib::Clock::Install(previous_); }

void FrameClock::Frame(Player& player, float dt) {
    if (dt > 0.0f && std::isfinite(dt)) {
        // From the running total, so steps that are not whole ticks do not drift.
        const auto before = static_cast<int64_t>(std::llround(seconds_ * corelib::kTicksPerSecond));
        seconds_ += dt;
        const auto after = static_cast<int64_t>(std::llround(seconds_ * corelib::kTicksPerSecond));
        clock_->AdvanceTicks(after - before);
        clock_->SetUnixMilliseconds(startUnixMs_ + std::llround(seconds_ * 1000.0));
    }
    player.Frame(dt);
    // Past the bound (a long task, or one waiting for the main thread) the frames go on.
    (void)corelib::ThreadPool::Shared().WaitIdle(kPoolWaitMilliseconds);
}

FramePacer::FramePacer(double fps, bool realtime)
    : period_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps))),
      step_(static_cast<float>(1.0 / fps)) {
    if (!realtime) clock_.emplace();
}

void FramePacer::Frame(Player& player) {
    if (clock_) {
        clock_->Frame(player, step_);
        return;
    }
    using Steady = std::chrono::steady_clock;
    const Steady::time_point now = Steady::now();
    if (last_ == Steady::time_point{}) {
        last_ = now - period_;
        next_ = now;
    }
    // Wait for the frame's time; after a long frame, start again from now instead of catching up.
    if (next_ > now) std::this_thread::sleep_until(next_);
    const Steady::time_point start = Steady::now();
    next_ = std::max(next_ + period_, start);
    const float dt = std::chrono::duration<float>(start - last_).count();
    last_ = start;
    player.Frame(dt);
}

}  // namespace torvex
