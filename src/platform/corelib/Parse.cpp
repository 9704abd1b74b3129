// Number and boolean parsing in the invariant culture.

#include "platform/corelib/Parse.h"

#include <charconv>
#include <limits>
#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace corelib {
namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";

// Keeps malformed text apart from a value that doesn't fit. The throwing functions pick their
// exception from it, while the Try functions reduce both failures to false.
enum class Status { Ok, Format, Overflow };

// Number parsing takes only these blanks, unlike Trim.
constexpr bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// After the number: blanks, then NULs only.
bool OnlyTrailing(std::string_view s, size_t i) {
    // Order matters: blanks may come before the NULs but not after them, so "5 \0" passes and "5\0
    // " fails. An index already at the end of the text passes too.
    i = SkipBlanks(s, i);
    while (i < s.size() && s[i] == '\0') ++i;
    return i == s.size();
}

// Takes at most one sign and returns the index after it. With no sign, the index comes back
// unchanged and the number counts as positive. A second sign or a blank after the sign is left for
// the caller, which then finds no digit there.
size_t SkipSign(std::string_view s, size_t i, bool& negative) {
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    return i;
}

// [blanks][sign]digits[blanks]; `saturated` when the magnitude exceeds 64 bits.
Status ScanInteger(std::string_view s, bool& negative, uint64_t& magnitude, bool& saturated) {
    size_t i = SkipSign(s, SkipBlanks(s, 0), negative);
    const size_t first = i;
    magnitude = 0;
    saturated = false;
    for (; i < s.size() && IsAsciiDigit(s[i]); ++i) {
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying, because the product could wrap. With 1844674407370955161 read
        // so far, a next digit 5 still fits and gives the 64-bit maximum, while 6 sets the flag.
        // Once set, the flag stays set, and the magnitude no longer means anything. The loop goes
        // on so that the rest of the text is still checked.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) saturated = true;
        else magnitude = magnitude * 10 + d;
    }
    // Malformed text wins over overflow: thirty digits followed by "x" report Format, not
    // Overflow.
    if (i == first || !OnlyTrailing(s, i)) return Status::Format;
    return Status::Ok;
}

// Writes `out` only on Ok, so a failed Try call leaves the caller's variable as it was.
template <typename T>
Status ParseIntegerAs(std::string_view s, T& out) {
    bool negative, saturated;
    uint64_t mag;
    if (ScanInteger(s, negative, mag, saturated) != Status::Ok) return Status::Format;
    if (saturated) return Status::Overflow;
    if constexpr (std::is_signed_v<T>) {
        // The negative side reaches one further than the positive: for int32_t the limit is
        // 2147483647, or 2147483648 after a minus. The magnitude is negated while still unsigned,
        // so the lowest value needs no signed negation, which would overflow.
        const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
        if (mag > limit) return Status::Overflow;
        out = negative ? static_cast<T>(0 - mag) : static_cast<T>(mag);
    } else {
        // An unsigned target accepts a minus only in front of zero: "-0" gives 0 and "-1" is an
        // overflow, not a format error.
        if (negative ? mag != 0 : mag > std::numeric_limits<T>::max()) return Status::Overflow;
        out = static_cast<T>(mag);
    }
    return Status::Ok;
}

enum class HexStatus { Ok, NoDigits, Junk, Minus, Overflow };

// Unlike the decimal scanner, it skips no blanks: " 1F" ends as NoDigits and "1F " as Junk. A bare
// "0x" is NoDigits as well, since the prefix is consumed before digits are counted. `out` is set
// only on Ok.
HexStatus ScanHex(std::string_view s, int32_t& out) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') return HexStatus::Minus;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
    const size_t first = i;
    uint64_t v = 0;
    for (; i < s.size() && IsAsciiHexDigit(s[i]); ++i) {
        const char c = s[i];
        // Setting bit 0x20 folds upper case onto lower case, so "F" and "f" both give 15.
        const unsigned d = IsAsciiDigit(c) ? c - '0' : ((c | 0x20) - 'a' + 10);
        v = v * 16 + d;
        // Checking after each digit keeps the 64-bit accumulator from wrapping, however long the
        // text. Leading zeros cost nothing. Overflow is reported before the rest is looked at, so
        // "100000000z" is Overflow, not Junk.
        if (v > 0xFFFFFFFFu) return HexStatus::Overflow;
    }
    if (i == first) return HexStatus::NoDigits;
    if (i != s.size()) return HexStatus::Junk;
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return HexStatus::Ok;
}

// Scans [blanks][sign]digits[,digits...][.digits][e[sign]digits][blanks] into text that
// from_chars reads ("123.45e-6"). `leadExp` is the decimal exponent of the first non-zero
// digit (to tell overflow from underflow); `zero` when every digit is 0.
Status ScanReal(std::string_view s, std::string& clean, bool& negative, long& leadExp, bool& zero) {
    size_t i = SkipSign(s, SkipBlanks(s, 0), negative);
    clean.clear();
    zero = true;
    bool any = false, fraction = false;
    long intDigits = 0, firstNonZero = -1, digitIndex = 0;
    // Commas are dropped wherever they follow a digit in the integer part, with no check of group
    // size, so "1,2,34" reads as 1234. A second point, or a comma after the point, ends the loop
    // and then fails the trailing check.
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (IsAsciiDigit(c)) {
            any = true;
            clean.push_back(c);
            if (c != '0' && firstNonZero < 0) firstNonZero = digitIndex;
            if (c != '0') zero = false;
            ++digitIndex;
            if (!fraction) ++intDigits;
        } else if (c == ',' && any && !fraction) {
            // thousands separator
        } else if (c == '.' && !fraction) {
            fraction = true;
            clean.push_back('.');
        } else {
            break;
        }
    }
    // A digit on either side of the point is enough: ".5" and "5." go on, "." alone doesn't.
    if (!any) return Status::Format;
    long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        j = SkipSign(s, j, expNegative);
        // The exponent is consumed only when it has a digit. For "1e" or "1e+" the index stays on
        // the "e", and the trailing check below rejects the text.
        if (j < s.size() && IsAsciiDigit(s[j])) {
            // Further exponent digits are consumed but ignored once the value reaches a million.
            // That bounds it below ten million, so it can't overflow a 32-bit long.
            for (; j < s.size() && IsAsciiDigit(s[j]); ++j)
                if (exp < 1'000'000) exp = exp * 10 + (s[j] - '0');
            if (expNegative) exp = -exp;
            clean.push_back('e');
            clean += std::to_string(exp);
            i = j;
        }
    }
    if (!OnlyTrailing(s, i)) return Status::Format;
    // For "123.45e-6" this is 3 - 0 - 1 - 6 = -4, matching 1.2345e-4. For "0.005" it is 1 - 3 - 1
    // = -3.
    leadExp = zero ? 0 : intDigits - firstNonZero - 1 + exp;
    return Status::Ok;
}

template <typename T>
Status ParseRealAs(std::string_view s, T& out) {
    std::string clean;
    bool negative, zero;
    long leadExp;
    // The named values contain no digits, so they always fail the scan and are compared here. The
    // comparison is case-sensitive and knows no "+Infinity".
    if (ScanReal(s, clean, negative, leadExp, zero) != Status::Ok) {
        const std::string_view t = TrimView(s);
        if (t == "NaN") out = std::numeric_limits<T>::quiet_NaN();
        else if (t == "Infinity") out = std::numeric_limits<T>::infinity();
        else if (t == "-Infinity") out = -std::numeric_limits<T>::infinity();
        else return Status::Format;
        return Status::Ok;
    }
    T v = 0;
    const auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v, std::chars_format::general);
    // from_chars reports the same error for too large and too small and leaves the value alone, so
    // the leading exponent decides: "1e999" overflows, "1e-999" becomes zero.
    if (r.ec == std::errc::result_out_of_range) {
        if (!zero && leadExp > 0) return Status::Overflow;
        v = 0;  // underflow
    } else if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) {
        return Status::Format;
    }
    // The sign was kept out of the scanned text and is applied last, so "-0" and a negative
    // underflow both yield negative zero.
    out = negative ? -v : v;
    return Status::Ok;
}

// Runs a Status parser and turns its failure into the exception.
template <typename T, typename Parser>
T OrThrow(std::string_view s, Parser parse, const char* overflowMessage) {
    T v{};
    // The default branch stands for Status::Format, the only value left.
    switch (parse(s, v)) {
        case Status::Ok:
            return v;
        case Status::Overflow:
            throw OverflowException(overflowMessage);
        default:
            throw FormatException(kBadFormat);
    }
}

template <typename T>
T ParseIntegerOrThrow(std::string_view s, const char* overflowMessage) {
    return OrThrow<T>(s, ParseIntegerAs<T>, overflowMessage);
}

template <typename T>
T ParseRealOrThrow(std::string_view s, const char* overflowMessage) {
    return OrThrow<T>(s, ParseRealAs<T>, overflowMessage);
}

}  // namespace

int32_t ParseInt32(std::string_view text) {
    return ParseIntegerOrThrow<int32_t>(text, "Value was either too large or too small for an Int32.");
}
bool TryParseInt32(std::string_view text, int32_t& result) { return ParseIntegerAs(text, result) == Status::Ok; }

int64_t ParseInt64(std::string_view text) {
    return ParseIntegerOrThrow<int64_t>(text, "Value was either too large or too small for an Int64.");
}
bool TryParseInt64(std::string_view text, int64_t& result) { return ParseIntegerAs(text, result) == Status::Ok; }

uint32_t ParseUInt32(std::string_view text) {
    return ParseIntegerOrThrow<uint32_t>(text, "Value was either too large or too small for a UInt32.");
}
bool TryParseUInt32(std::string_view text, uint32_t& result) { return ParseIntegerAs(text, result) == Status::Ok; }

uint64_t ParseUInt64(std::string_view text) {
    return ParseIntegerOrThrow<uint64_t>(text, "Value was either too large or too small for a UInt64.");
}
bool TryParseUInt64(std::string_view text, uint64_t& result) { return ParseIntegerAs(text, result) == Status::Ok; }

// Each scan failure gets its own exception and message; the default branch is NoDigits, which is
// also what empty text gives.
int32_t ParseHexInt32(std::string_view text) {
    int32_t v = 0;
    switch (ScanHex(text, v)) {
        case HexStatus::Ok:
            return v;
        case HexStatus::Minus:
            throw ArgumentException("String cannot contain a minus sign if the base is not 10.");
        case HexStatus::Overflow:
            throw OverflowException("Value was either too large or too small for an Int32.");
        case HexStatus::Junk:
            throw FormatException("Additional non-parsable characters are at the end of the string.");
        default:
            throw FormatException("Could not find any recognizable digits.");
    }
}
bool TryParseHexInt32(std::string_view text, int32_t& result) { return ScanHex(text, result) == HexStatus::Ok; }

double ParseDouble(std::string_view text) {
    return ParseRealOrThrow<double>(text, "Value was either too large or too small for a Double.");
}
bool TryParseDouble(std::string_view text, double& result) { return ParseRealAs(text, result) == Status::Ok; }

float ParseFloat(std::string_view text) {
    return ParseRealOrThrow<float>(text, "Value was either too large or too small for a Single.");
}
bool TryParseFloat(std::string_view text, float& result) { return ParseRealAs(text, result) == Status::Ok; }

bool TryParseBool(std::string_view text, bool& result) {
    std::string_view t = text;
    for (;;) {  // white space and NULs, in any mix
        // Removing NULs can uncover more white space and the reverse, so both trims repeat until a
        // pass changes nothing. Text made only of such characters ends empty and is rejected, with
        // `result` untouched.
        const size_t before = t.size();
        t = TrimView(t);
        while (!t.empty() && t.front() == '\0') t.remove_prefix(1);
        while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
        if (t.size() == before) break;
    }
    if (EqualsIgnoreCase(t, "True")) result = true;
    else if (EqualsIgnoreCase(t, "False")) result = false;
    else return false;
    return true;
}

bool ParseBool(std::string_view text) {
    bool v = false;
    if (!TryParseBool(text, v)) throw FormatException("String was not recognized as a valid Boolean.");
    return v;
}

}  // namespace corelib
