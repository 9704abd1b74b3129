// How a download task judges the answer to one ranged GET.

#include <gtest/gtest.h>

#include "net/RangeAnswer.h"

namespace {

using vask::JudgeRangeAnswer;
using vask::ParseContentLength;
using vask::RangeAnswer;
using vask::RangeUse;

// Apart from the accepted rows, each row spoils its answer in a way that must end in Fail. A wrong
// Append would write bytes at the wrong place in the download, and a wrong Whole would take a
// partial body for the file.
TEST(RangeAnswer, Verdicts) {
    struct Case {
        const char* name;
        // In order: the status, the Content-Range text, the Content-Length text and the number of
        // body bytes. A nullopt is a header that was absent.
        RangeAnswer answer;
        // Both position and end are inclusive, so 100 to 199 asks for 100 bytes and 0 to 0 asks
        // for one.
        std::int64_t position, end, size;
        RangeUse use;
    };
    // The body is measured against the range it claims: 100-199 covers 199 - 100 + 1 = 100 bytes,
    // so 99 fail even without a Content-Length. A shorter range from the right start, 100-149 with
    // 50 bytes, still appends.
    const Case cases[] = {
        {"206 as asked", {206, "bytes 100-199/1000", "100", 100}, 100, 199, 1000, RangeUse::Append},
        {"206 shorter than asked", {206, "bytes 100-149/1000", std::nullopt, 50}, 100, 199, 1000, RangeUse::Append},
        {"206 total unknown", {206, "bytes 0-0/*", "1", 1}, 0, 0, 1000, RangeUse::Append},
        {"206 at another start", {206, "bytes 0-99/1000", "100", 100}, 100, 199, 1000, RangeUse::Fail},
        {"206 past the end asked", {206, "bytes 100-299/1000", "200", 200}, 100, 199, 1000, RangeUse::Fail},
        {"206 body not its range", {206, "bytes 100-199/1000", std::nullopt, 99}, 100, 199, 1000, RangeUse::Fail},
        {"206 without Content-Range", {206, std::nullopt, "100", 100}, 100, 199, 1000, RangeUse::Fail},
        {"206 other unit", {206, "items 100-199/1000", "100", 100}, 100, 199, 1000, RangeUse::Fail},
        {"206 reversed", {206, "bytes 199-100/1000", "100", 100}, 199, 199, 1000, RangeUse::Fail},
        {"206 total inside the range", {206, "bytes 100-199/150", "100", 100}, 100, 199, 1000, RangeUse::Fail},
        {"206 signed start", {206, "bytes -100-199/1000", "100", 100}, 100, 199, 1000, RangeUse::Fail},
        {"206 huge numbers", {206, "bytes 100-99999999999999999999/1000", "100", 100}, 100, 199, 1000, RangeUse::Fail},
        {"206 empty", {206, "bytes 100-199/1000", "0", 0}, 100, 199, 1000, RangeUse::Fail},
        {"Content-Length not the body", {206, "bytes 100-199/1000", "99", 100}, 100, 199, 1000, RangeUse::Fail},
        {"Content-Length not a number", {206, "bytes 100-199/1000", "1e2", 100}, 100, 199, 1000, RangeUse::Fail},
        {"200 whole", {200, std::nullopt, "1000", 1000}, 100, 199, 1000, RangeUse::Whole},
        {"200 not the whole", {200, std::nullopt, "999", 999}, 100, 199, 1000, RangeUse::Fail},
        {"200 empty", {200, std::nullopt, "0", 0}, 0, 0, 1000, RangeUse::Fail},
        {"416", {416, "bytes */1000", "10", 10}, 100, 199, 1000, RangeUse::Fail},
        {"204", {204, std::nullopt, std::nullopt, 100}, 100, 199, 1000, RangeUse::Fail},
        {"302", {302, std::nullopt, "100", 100}, 100, 199, 1000, RangeUse::Fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = JudgeRangeAnswer(c.answer, c.position, c.end, c.size);
        EXPECT_EQ(v.use, c.use);
        // A reason accompanies Fail and no other verdict, so callers may test either one.
        EXPECT_EQ(v.reason.empty(), c.use != RangeUse::Fail) << v.reason;
    }
}

TEST(RangeAnswer, ContentLength) {
    EXPECT_EQ(ParseContentLength(std::string("2047")), 2047);
    EXPECT_EQ(ParseContentLength(std::string(" 12 ")), 12);
    EXPECT_EQ(ParseContentLength(std::string("0")), 0);
    EXPECT_EQ(ParseContentLength(std::nullopt), std::nullopt);
    // The long run of nines is beyond 64 bits and must give nullopt instead of a wrapped number.
    // Blanks are allowed around the digits but not between them.
    for (const char* bad : {"", "-1", "+5", "12a", "0x10", "99999999999999999999", "1 2"})
        EXPECT_EQ(ParseContentLength(std::string(bad)), std::nullopt) << bad;
}

}  // namespace
