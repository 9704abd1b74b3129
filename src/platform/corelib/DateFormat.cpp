// Custom date and time patterns, invariant culture.

#include "platform/corelib/DateFormat.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"

namespace corelib {
namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";
// Full names only; the three-letter forms are cut from their first three characters.
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Digits are collected from the lowest up and then written in reverse. The do loop makes zero
// print as "0", and the padding does not count the sign, so -5 with two digits gives "-05".
void Digits(std::string& out, long long value, int minDigits) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // would not fit.
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) out.push_back('-');
    for (int k = n; k < minDigits; ++k) out.push_back('0');
    while (n) out.push_back(buf[--n]);
}

// Returns at least 1 when i is inside the pattern, which keeps the main loop moving.
int RepeatCount(std::string_view p, size_t i) {
    size_t j = i;
    while (j < p.size() && p[j] == p[i]) ++j;
    return static_cast<int>(j - i);
}

// Copies quoted text starting after the quote at p[i]; returns the index after the closing quote.
size_t QuotedText(std::string& out, std::string_view p, size_t i) {
    const char quote = p[i++];
    while (i < p.size()) {
        const char c = p[i++];
        if (c == quote) return i;
        // A backslash makes the next character literal even inside quotes, so an escaped quote
        // does not end the text.
        if (c == '\\') {
            if (i == p.size()) throw FormatException(kBadFormat);
            out.push_back(p[i++]);
        } else {
            out.push_back(c);
        }
    }
    throw FormatException(std::string("Cannot find a matching quote character for the character '") + quote + "'.");
}

// Walks the pattern once; each case appends its text and leaves in len how many pattern characters
// it used. Output goes straight into out, so an error can leave it partly filled.
void FormatPattern(std::string& out, const CivilTime& t, std::string_view p) {
    // Seven digits cover the longest fraction run: 7 ms becomes 70,000, printed by "fffffff" as
    // "0070000".
    const long long fraction = static_cast<long long>(t.millisecond) * 10'000;  // 100 ns units
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        int len = 1;
        switch (c) {
            case 'y':
                len = RepeatCount(p, i);
                // For 2005, "y" gives "5" and "yy" gives "05". Longer runs print the whole year,
                // padded to the run's length.
                if (len <= 2) Digits(out, t.year % 100, len);
                else Digits(out, t.year, len);
                break;
            case 'M':
                len = RepeatCount(p, i);
                // Runs of four or more give the full name. The month is range-checked only here,
                // where it indexes the table; the numeric forms print it as it is.
                if (len <= 2) Digits(out, t.month, len);
                else if (t.month >= 1 && t.month <= 12) out += len == 3 ? std::string(kMonths[t.month - 1], 3) : kMonths[t.month - 1];
                else throw ArgumentOutOfRangeException("month");
                break;
            case 'd':
                len = RepeatCount(p, i);
                if (len <= 2) Digits(out, t.day, len);
                else if (t.dayOfWeek >= 0 && t.dayOfWeek <= 6) out += len == 3 ? std::string(kDays[t.dayOfWeek], 3) : kDays[t.dayOfWeek];
                else throw ArgumentOutOfRangeException("dayOfWeek");
                break;
            case 'H':
                len = RepeatCount(p, i);
                // Runs longer than two are consumed whole but still pad to two digits.
                Digits(out, t.hour, std::min(len, 2));
                break;
            case 'h':
                len = RepeatCount(p, i);
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                Digits(out, t.hour % 12 == 0 ? 12 : t.hour % 12, std::min(len, 2));
                break;
            case 'm':
                len = RepeatCount(p, i);
                Digits(out, t.minute, std::min(len, 2));
                break;
            case 's':
                len = RepeatCount(p, i);
                Digits(out, t.second, std::min(len, 2));
                break;
            case 'f':
            case 'F': {
                len = RepeatCount(p, i);
                if (len > 7) throw FormatException(kBadFormat);
                long long div = 1;
                // Drops the digits beyond the run: "fff" divides by 10,000, so 120 ms, held as
                // 1,200,000, becomes 120.
                for (int k = len; k < 7; ++k) div *= 10;
                long long v = fraction / div;
                if (c == 'f') {
                    Digits(out, v, len);
                    break;
                }
                int digits = len;
                // Each zero dropped also shortens the width, which preserves leading zeros: 50 ms
                // under "FFF" goes from 50 to 5 with width 2 and prints "05".
                while (digits > 0 && v % 10 == 0) {
                    v /= 10;
                    --digits;
                }
                // When no digits remain, a dot just written is taken back, so "ss.FFF" at exactly
                // 7 seconds gives "07" rather than "07.".
                if (digits > 0) Digits(out, v, digits);
                else if (!out.empty() && out.back() == '.') out.pop_back();
                break;
            }
            case 't':
                len = RepeatCount(p, i);
                if (len == 1) out.push_back(t.hour < 12 ? 'A' : 'P');
                else out += t.hour < 12 ? "AM" : "PM";
                break;
            case 'g':
                len = RepeatCount(p, i);
                out += "A.D.";
                break;
            case 'z':
            case 'K':
                // CivilTime carries no offset, so there is nothing to print for these letters.
                throw NotSupportedException("Time-zone offsets are not supported in date patterns.");
            case ':':
            case '/':
                out.push_back(c);
                break;
            case '\'':
            case '"': {
                const size_t next = QuotedText(out, p, i);
                // QuotedText returns an absolute index; the difference covers the text and both
                // quotes.
                len = static_cast<int>(next - i);
                break;
            }
            case '%':
                // One pattern letter on its own.
                if (i + 1 >= p.size() || p[i + 1] == '%') throw FormatException(kBadFormat);
                // Passing one character forces a run of one: in March "%MM" gives "33", a single
                // "M" twice. Since a second '%' was rejected above, the recursion goes one level
                // deep.
                FormatPattern(out, t, p.substr(i + 1, 1));
                len = 2;
                break;
            case '\\':
                // A backslash at the end has no character to make literal.
                if (i + 1 >= p.size()) throw FormatException(kBadFormat);
                out.push_back(p[i + 1]);
                len = 2;
                break;
            default:
                out.push_back(c);
                break;
        }
        i += static_cast<size_t>(len);
    }
}

}  // namespace

std::string FormatDate(const CivilTime& time, std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 8);
    FormatPattern(out, time, pattern);
    return out;
}

std::string FormatLocalNow(std::string_view pattern) { return FormatDate(Clock::Current().LocalNow(), pattern); }

}  // namespace corelib
