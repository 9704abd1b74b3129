#pragma once
// Installs a clock for one test and puts the previous one back.

#include <memory>

#include "platform/corelib/Clock.h"

namespace torvex::test {

class ClockGuard {
public:
    explicit ClockGuard(std::shared_ptr<corelib::Clock> c) : previous_(corelib::Clock::Install(std::move(c))) {}
    ~ClockGuard() { corelib::Clock::Install(previous_); }

private:
    std::shared_ptr<corelib::Clock> previous_;
};

}  // namespace torvex::test
