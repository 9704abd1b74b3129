/*
 * Converts Unix milliseconds to civil time and back, for moments before 1970 too, then runs the
 * clock interface on a FakeClock. Clock::Install swaps what Clock::Current() returns and hands
 * back the old clock. That clock has to be installed again before the test ends, or later tests
 * would read frozen time.
 */
#include <gtest/gtest.h>

#include "platform/corelib/Clock.h"

using namespace corelib;

TEST(Clock, CivilRoundTrip) {
    struct Case { int64_t ms; int y, mo, d, h, mi, s, msec, dow; };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 0, 4},
        {951'782'400'000, 2000, 2, 29, 0, 0, 0, 0, 2},
        {1'700'000'000'123, 2023, 11, 14, 22, 13, 20, 123, 2},
        {-1, 1969, 12, 31, 23, 59, 59, 999, 3},
    };
    for (const auto& c : cases) {
        CivilTime t = CivilFromUnixMilliseconds(c.ms);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.mo);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
        EXPECT_EQ(t.minute, c.mi);
        EXPECT_EQ(t.second, c.s);
        EXPECT_EQ(t.millisecond, c.msec);
        EXPECT_EQ(t.dayOfWeek, c.dow);
        EXPECT_EQ(UnixMillisecondsFromCivil(t), c.ms);
    }
}

TEST(Clock, FakeClockInstallAndAdvance) {
    auto fake = std::make_shared<FakeClock>(0, 120);
    auto previous = Clock::Install(fake);
    EXPECT_EQ(Clock::Current().SteadyTicks(), 0);
    fake->AdvanceSeconds(1.5);
    // A tick is 100 ns, so 1.5 s is 15,000,000 ticks but 1500 ms of Unix time.
    EXPECT_EQ(Clock::Current().SteadyTicks(), 15'000'000);
    EXPECT_EQ(Clock::Current().UnixMilliseconds(), 1500);
    // The 120-minute offset moves 00:00:01.5 UTC to hour 2.
    CivilTime local = Clock::Current().LocalNow();
    EXPECT_EQ(local.hour, 2);
    Clock::Install(previous);
    EXPECT_GT(Clock::Current().UnixMilliseconds(), 1'600'000'000'000);
}
