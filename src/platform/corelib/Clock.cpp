/*
 * Supplies the process-wide clock and converts between Unix milliseconds and calendar fields.
 * Readers take the current clock from an atomic pointer without locking, while Install changes the
 * owning slot and that pointer together under a mutex. LocalNow and UtcNow read whichever clock
 * they are called on and pass the result to the shared calendar arithmetic, which rounds toward
 * the past so that times before 1970 work too.
 */
#include "platform/corelib/Clock.h"

#include <chrono>
#include <ctime>

namespace corelib {

namespace {

std::mutex& InstallMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Clock>& InstalledSlot() {
    static std::shared_ptr<Clock> slot = std::make_shared<SystemClock>();
    return slot;
}

// Fast path for readers: a raw pointer to the installed clock, kept alive by InstalledSlot().
std::atomic<Clock*>& CurrentPtr() {
    static std::atomic<Clock*> p{InstalledSlot().get()};
    return p;
}

// C++ division truncates toward zero, so an inexact negative quotient is lowered by one: -1 / 1000
// gives 0, corrected to -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 from a civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2000-03-01 era is 5 and doe is 0, so the result is 5 * 146097 - 719468 = 11017.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

Clock& Clock::Current() { return *CurrentPtr().load(std::memory_order_acquire); }

std::shared_ptr<Clock> Clock::Install(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(InstallMutex());
    if (!clock) clock = std::make_shared<SystemClock>();
    // The caller receives ownership of the old clock and must keep it while any thread may still
    // use a reference obtained from Current().
    auto previous = InstalledSlot();
    InstalledSlot() = clock;
    CurrentPtr().store(clock.get(), std::memory_order_release);
    return previous;
}

CivilTime Clock::LocalNow() const {
    // One reading serves both the offset and the time, so they describe the same instant even at a
    // daylight-saving change.
    const int64_t ms = UnixMilliseconds();
    return CivilFromUnixMilliseconds(ms + int64_t{LocalOffsetMinutes(ms)} * 60'000);
}

CivilTime Clock::UtcNow() const { return CivilFromUnixMilliseconds(UnixMilliseconds()); }

int64_t SystemClock::SteadyTicks() const {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(
               steady_clock::now().time_since_epoch())
        .count();
}

int64_t SystemClock::UnixMilliseconds() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::LocalOffsetMinutes(int64_t unixMilliseconds) const {
    const std::time_t t = static_cast<std::time_t>(FloorDiv(unixMilliseconds, 1000));
    std::tm local{};
    // If the system cannot convert the time, the offset falls back to 0, which is UTC.
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

CivilTime CivilFromUnixMilliseconds(int64_t ms) {
    // For -1 ms, days is -1 and rem is 86,399,999, giving 23:59:59.999 on 1969-12-31.
    const int64_t days = FloorDiv(ms, 86'400'000);
    int64_t rem = ms - days * 86'400'000;
    CivilTime t;
    t.hour = static_cast<int>(rem / 3'600'000);
    rem %= 3'600'000;
    t.minute = static_cast<int>(rem / 60'000);
    rem %= 60'000;
    t.second = static_cast<int>(rem / 1000);
    t.millisecond = static_cast<int>(rem % 1000);
    // Civil date from days (H. Hinnant's algorithm).
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. On the last day of an era,
    // 146096, this gives (146096 - 100 + 4 - 1) / 365 = 399; without the final term it would be
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, and the year below
    // gains one for them.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    const int64_t wd = (days % 7 + 7 + 4) % 7;  // 1970-01-01 was a Thursday
    t.dayOfWeek = static_cast<int>(wd);
    return t;
}

// dayOfWeek is ignored, and time fields are not range-checked: hour 24 gives midnight of the next
// day.
int64_t UnixMillisecondsFromCivil(const CivilTime& t) {
    const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return days * 86'400'000 + int64_t{t.hour} * 3'600'000 + int64_t{t.minute} * 60'000 +
           int64_t{t.second} * 1000 + t.millisecond;
}

}  // namespace corelib
