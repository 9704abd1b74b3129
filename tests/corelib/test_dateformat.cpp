/*
 * Runs date patterns over hand-built CivilTime values, then over the local time of an installed
 * FakeClock. FormatDate depends on its arguments, so the tables need no clock, while
 * FormatLocalNow reads Clock::Current(). The last test therefore restores the previous clock at
 * its end.
 */
#include <gtest/gtest.h>

#include "platform/corelib/Clock.h"
#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Exceptions.h"

using namespace corelib;

namespace {

// Stores the fields as given and derives nothing: dow has to be the true weekday of the date
// (Sunday is 0, so Thursday is 4), or the ddd and dddd rows would print another name.
CivilTime At(int y, int mo, int d, int h, int mi, int s, int ms, int dow) {
    CivilTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    t.dayOfWeek = dow;
    return t;
}

}  // namespace

TEST(DateFormat, PatternTable) {
    const CivilTime t = At(2024, 3, 7, 9, 5, 4, 42, 4);       // Thursday morning
    const CivilTime pm = At(2009, 12, 31, 23, 59, 58, 7, 4);  // Thursday night
    struct Case {
        const CivilTime* time;
        const char* pattern;
        const char* text;
    };
    // Fraction digits are cut from the left of the seven-digit value, not rounded: 42 ms is
    // 0420000, so f gives 0 and ff gives 04. The % in %d marks a one-letter pattern.
    const Case cases[] = {
        {&t, "yyyyMMdd", "20240307"},
        {&t, "yyyy-MM-dd HH:mm:ss", "2024-03-07 09:05:04"},
        {&t, "HH:mm:ss", "09:05:04"},
        {&t, "[HH:mm:ss.fff]", "[09:05:04.042]"},
        {&pm, "[HH:mm:ss.fff]", "[23:59:58.007]"},
        {&t, "yy/M/d H:m:s", "24/3/7 9:5:4"},
        {&pm, "y yy yyy yyyyy", "9 09 2009 02009"},
        {&t, "f ff fffff fffffff", "0 04 04200 0420000"},
        {&t, "ss.FFF|ss.FFFF|ss.F", "04.042|04.042|04"},  // F drops trailing zeros, and the dot when nothing is left
        {&pm, "hh h tt t", "11 11 PM P"},
        {&t, "hh tt", "09 AM"},
        {&t, "MMM MMMM ddd dddd", "Mar March Thu Thursday"},
        {&t, "'Date:' yyyy \"y\" \\H %d", "Date: 2024 y H 7"},
        {&t, "'it''s'", "its"},
        {&t, "T\xE4\xB8\xAD", "T\xE4\xB8\xAD"},  // other text is copied
        {&t, "HHH", "09"},
        {&t, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDate(*c.time, c.pattern), c.text) << c.pattern;

    // Hours 0 and 12 both print as 12 under h, so only tt tells them apart.
    CivilTime midnight = At(2024, 1, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(FormatDate(midnight, "h tt"), "12 AM");
    midnight.hour = 12;
    EXPECT_EQ(FormatDate(midnight, "h tt"), "12 PM");
}

TEST(DateFormat, PatternErrors) {
    const CivilTime t = At(2024, 3, 7, 9, 5, 4, 42, 4);
    EXPECT_THROW(FormatDate(t, "'open"), FormatException);
    EXPECT_THROW(FormatDate(t, "HH\\"), FormatException);
    EXPECT_THROW(FormatDate(t, "%"), FormatException);
    EXPECT_THROW(FormatDate(t, "ffffffff"), FormatException);
    // An unsupported specifier raises a different exception type from a malformed pattern.
    EXPECT_THROW(FormatDate(t, "HH zzz"), NotSupportedException);
    try {
        FormatDate(t, "\"x");
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Cannot find a matching quote character for the character '\"'.");
    }
}

TEST(DateFormat, LocalNowUsesTheInstalledClock) {
    // 2023-11-14 22:13:20.123 UTC, shown at UTC+8.
    auto fake = std::make_shared<FakeClock>(1'700'000'000'123, 8 * 60);
    auto previous = Clock::Install(fake);
    EXPECT_EQ(FormatLocalNow("yyyy-MM-dd HH:mm:ss"), "2023-11-15 06:13:20");
    EXPECT_EQ(FormatLocalNow("[HH:mm:ss.fff]"), "[06:13:20.123]");
    fake->AdvanceMilliseconds(1'000);
    EXPECT_EQ(FormatLocalNow("HH:mm:ss"), "06:13:21");
    // The clock stands at 22:13:21 UTC; five hours back is 17:13:21 on the 14th, so the date
    // changes along with the hour.
    fake->SetOffsetMinutes(-5 * 60);
    EXPECT_EQ(FormatLocalNow("yyyyMMdd"), "20231114");
    Clock::Install(previous);
}
