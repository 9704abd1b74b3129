#pragma once
// Shared fixtures of the core tests: a capture of engine-log entries and an installed fake clock.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/corelib/Clock.h"
#include "platform/engine/Log.h"

namespace vask::test {

// Records every engine-log entry raised on any thread while it lives.
class LogCapture {
public:
    LogCapture() {
        id_ = torvex::Log::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            std::lock_guard lk(m_);
            entries_.push_back(e);
            cv_.notify_all();
        });
    }
    ~LogCapture() { torvex::Log::threadedMessage().Unsubscribe(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<torvex::LogEntry> Entries() const {
        std::lock_guard lk(m_);
        return entries_;
    }
    std::vector<std::string> Messages(torvex::LogType type) const {
        std::vector<std::string> out;
        for (const auto& e : Entries())
            if (e.type == type) out.push_back(e.message);
        return out;
    }
    std::size_t CountContaining(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& e : Entries())
            if (e.message.find(part) != std::string::npos) ++n;
        return n;
    }
    // Waits for an entry containing `part` raised by another thread (an event, not time).
    bool WaitFor(const std::string& part) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, std::chrono::seconds(60), [&] {
            return std::any_of(entries_.begin(), entries_.end(),
                               [&](const torvex::LogEntry& e) { return e.message.find(part) != std::string::npos; });
        });
    }
    void Clear() {
        std::lock_guard lk(m_);
        entries_.clear();
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<torvex::LogEntry> entries_;
    uint64_t id_ = 0;
};

// Installs a fake clock for the scope.
class FakeClockScope {
public:
    explicit FakeClockScope(int64_t unixMs = 1'706'659'200'000 /* 2024-01-31 00:00 UTC */, int offsetMinutes = 0)
        : clock_(std::make_shared<corelib::FakeClock>(unixMs, offsetMinutes)), previous_(corelib::Clock::Install(clock_)) {}
    ~FakeClockScope() { corelib::Clock::Install(previous_); }
    FakeClockScope(const FakeClockScope&) = delete;
    FakeClockScope& operator=(const FakeClockScope&) = delete;
    corelib::FakeClock& operator*() const { return *clock_; }
    corelib::FakeClock* operator->() const { return clock_.get(); }

private:
    std::shared_ptr<corelib::FakeClock> clock_;
    std::shared_ptr<corelib::Clock> previous_;
};

}  // namespace vask::test
