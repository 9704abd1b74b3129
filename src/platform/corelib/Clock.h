#pragma once
// Injectable clocks. Every time read in the system goes through Clock::Current(), so tests can
// install a FakeClock and advance it by hand.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace corelib {

// 100 ns ticks; 10,000 per millisecond.
inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;

// Broken-down local or UTC time with milliseconds.
struct CivilTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 4;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic ticks (100 ns) since an arbitrary origin.
    virtual int64_t SteadyTicks() const = 0;
    // Wall clock: milliseconds since the Unix epoch, UTC.
    virtual int64_t UnixMilliseconds() const = 0;
    // Offset of local time from UTC in minutes at the given instant.
    virtual int LocalOffsetMinutes(int64_t unixMilliseconds) const = 0;

    // Convenience: local civil time now.
    CivilTime LocalNow() const;
    CivilTime UtcNow() const;

    // The process-wide clock (a system clock unless a test installs another).
    static Clock& Current();
    // Installs `clock` (nullptr restores the system clock). Returns the previous one.
    static std::shared_ptr<Clock> Install(std::shared_ptr<Clock> clock);
};

// Real clocks of the machine.
class SystemClock final : public Clock {
public:
    int64_t SteadyTicks() const override;
    int64_t UnixMilliseconds() const override;
    int LocalOffsetMinutes(int64_t unixMilliseconds) const override;
};

// A clock tests set and advance; thread-safe.
class FakeClock final : public Clock {
public:
    explicit FakeClock(int64_t unixMilliseconds = 1'700'000'000'000, int offsetMinutes = 0)
        : unixMs_(unixMilliseconds), offset_(offsetMinutes) {}
    int64_t SteadyTicks() const override { return steady_.load(); }
    int64_t UnixMilliseconds() const override { return unixMs_.load(); }
    int LocalOffsetMinutes(int64_t) const override { return offset_.load(); }

    // Advances both the steady and the wall clock.
    void AdvanceTicks(int64_t ticks) {
        steady_ += ticks;
        unixMs_ += ticks / kTicksPerMillisecond;
    }
    void AdvanceMilliseconds(int64_t ms) { AdvanceTicks(ms * kTicksPerMillisecond); }
    void AdvanceSeconds(double s) { AdvanceTicks(static_cast<int64_t>(s * kTicksPerSecond)); }
    void SetUnixMilliseconds(int64_t ms) { unixMs_ = ms; }
    void SetOffsetMinutes(int minutes) { offset_ = minutes; }

private:
    std::atomic<int64_t> steady_{0};
    std::atomic<int64_t> unixMs_;
    std::atomic<int> offset_;
};

// Civil-time conversions (proleptic Gregorian).
CivilTime CivilFromUnixMilliseconds(int64_t unixMilliseconds);
int64_t UnixMillisecondsFromCivil(const CivilTime& t);

}  // namespace corelib
