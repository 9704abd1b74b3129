// Number formatting in the invariant culture, and composite formatting.
//
// A number is first turned into decimal digits (doubles to 15 significant digits, floats to 7,
// integers exactly), then rounded half away from zero on those digits to what the format asks
// for, so 1.005 with "F2" gives "1.01".

#include "platform/corelib/Format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace corelib {
namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* kBadSpecifier = "Format specifier was invalid.";

constexpr int kDoublePrecision = 15;
constexpr int kFloatPrecision = 7;
constexpr int kDefaultDecimals = 2;  // invariant NumberDecimalDigits / PercentDecimalDigits
constexpr const char* kCurrencySymbol = "\xC2\xA4";  // U+00A4

// value = 0.d1d2d3... x 10^scale; no trailing zeros; zero has no digits.
struct Number {
    // For example 1234.5 is digits "12345" with scale 4, and 0.00123 is "123" with scale -2. Zero
    // is recognised by empty digits alone, so a step that drops the last digit must also reset
    // scale.
    std::string digits;
    int scale = 0;
    bool negative = false;
    int precision = 0;  // digits the source type carries, the "G" default

    char Digit(size_t i) const { return i < digits.size() ? digits[i] : '\0'; }
};

void StripTrailingZeros(Number& n) {
    while (!n.digits.empty() && n.digits.back() == '0') n.digits.pop_back();
    if (n.digits.empty()) n.scale = 0;
}

Number DoubleToNumber(double v, int precision) {
    Number n;
    n.precision = precision;
    // Negative zero is treated as plain zero, so -0.0 prints without a sign.
    n.negative = std::signbit(v) && v != 0;
    if (v == 0) return n;
    char buf[64];
    // Scientific form gives one digit, a point, precision - 1 more digits and the exponent: 123.45
    // at 15 digits comes back as 1.23450000000000e+02.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, precision - 1);
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') n.digits.push_back(*p);
    int exp = 0;
    if (p < r.ptr) {
        const char* q = p + 1;
        // std::from_chars accepts a minus sign but no plus, so without this step the exponent
        // would stay 0.
        if (*q == '+') ++q;
        std::from_chars(q, r.ptr, exp);
    }
    // The printed point stands after the first digit, while scale counts from before it. So e+02
    // gives scale 3, and 123.45 is 0.12345 x 10^3.
    n.scale = exp + 1;
    StripTrailingZeros(n);
    return n;
}

Number IntegerToNumber(uint64_t magnitude, bool negative, int precision) {
    Number n;
    n.precision = precision;
    n.negative = negative && magnitude != 0;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    n.digits.assign(buf, r.ptr);
    // Taken before the zeros are stripped, since scale is then the only record of them: 1200
    // becomes digits "12" with scale 4.
    n.scale = static_cast<int>(n.digits.size());
    StripTrailingZeros(n);
    return n;
}

// Keeps `pos` significant digits (pos may be <= 0), rounding half away from zero.
void RoundNumber(Number& n, int pos) {
    int i = 0;
    const int size = static_cast<int>(n.digits.size());
    while (i < pos && i < size) ++i;
    // The first dropped digit decides, and i can equal pos only when pos is not negative. At pos 0
    // a value can still round up into the last place: 0.005 with "F2" is digits "5", scale -2, pos
    // 0, and becomes "1" with scale -1, which is 0.01. A negative pos falls through to zero.
    if (i == pos && i < size && n.digits[i] >= '5') {
        while (i > 0 && n.digits[i - 1] == '9') --i;
        if (i > 0) {
            ++n.digits[i - 1];
        } else {
            // No kept digit can take the carry, so the value becomes the next power of ten. For
            // 9.996 with "F2" the three kept nines fall away, and "1" with scale 2 prints as
            // 10.00.
            ++n.scale;
            n.digits[0] = '1';
            i = 1;
        }
    } else {
        while (i > 0 && n.digits[i - 1] == '0') --i;
    }
    n.digits.resize(static_cast<size_t>(i));
    // Clearing the sign here is why callers must round before they test n.negative: -0.001 with
    // "F2" gives 0.00, not -0.00.
    if (i == 0) {
        n.scale = 0;
        n.negative = false;
    }
}

void FormatExponent(std::string& out, int exp, char expChar, int minDigits, bool positiveSign) {
    out.push_back(expChar);
    if (exp < 0) {
        out.push_back('-');
        exp = -exp;
    } else if (positiveSign) {
        out.push_back('+');
    }
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, exp);
    for (int k = static_cast<int>(r.ptr - buf); k < minDigits; ++k) out.push_back('0');
    out.append(buf, r.ptr);
}

// Integer and fractional part with `decimals` places; `group` puts "," every three digits.
void FormatFixed(std::string& out, const Number& n, int decimals, bool group) {
    size_t d = 0;
    int digPos = n.scale;
    if (digPos > 0) {
        // Past the stored digits the stripped zeros are written back: digits "12" with scale 4
        // give 1200, or 1,200 when grouped, as left is 3 after the first digit.
        for (int k = 0; k < digPos; ++k) {
            out.push_back(d < n.digits.size() ? n.digits[d++] : '0');
            const int left = digPos - k - 1;
            if (group && left > 0 && left % 3 == 0) out.push_back(',');
        }
    } else {
        out.push_back('0');
    }
    if (decimals > 0) {
        out.push_back('.');
        // A negative scale means zeros between the point and the first digit. They use up
        // decimals, and the min keeps them from overrunning: 0.01 has scale -1, so "F2" writes one
        // zero and then the 1.
        if (digPos < 0) {
            const int zeros = std::min(-digPos, decimals);
            out.append(static_cast<size_t>(zeros), '0');
            digPos += zeros;
            decimals -= zeros;
        }
        for (; decimals > 0; --decimals) out.push_back(d < n.digits.size() ? n.digits[d++] : '0');
    }
}

void FormatScientific(std::string& out, const Number& n, int maxDigits, char expChar) {
    out.push_back(n.digits.empty() ? '0' : n.digits[0]);
    if (maxDigits != 1) {
        out.push_back('.');
        for (int k = 1; k < maxDigits; ++k) {
            const char c = n.Digit(static_cast<size_t>(k));
            out.push_back(c ? c : '0');
        }
    }
    FormatExponent(out, n.digits.empty() ? 0 : n.scale - 1, expChar, 3, true);
}

void FormatGeneral(std::string& out, const Number& n, int maxDigits, char expChar) {
    int digPos = n.scale;
    bool scientific = false;
    // Fixed notation holds for scales from -3 to maxDigits: 0.0001 has scale -3 and prints as it
    // is, 0.00001 has scale -4 and becomes 1E-05. n.scale stays untouched, as the exponent is
    // taken from it later.
    if (digPos > maxDigits || digPos < -3) {
        digPos = 1;
        scientific = true;
    }
    size_t d = 0;
    if (digPos > 0) {
        do {
            out.push_back(d < n.digits.size() ? n.digits[d++] : '0');
        } while (--digPos > 0);
    } else {
        out.push_back('0');
    }
    if (d < n.digits.size() || digPos < 0) {
        out.push_back('.');
        for (; digPos < 0; ++digPos) out.push_back('0');
        out.append(n.digits, d, std::string::npos);
    }
    if (scientific) FormatExponent(out, n.scale - 1, expChar, 2, true);
}

// Standard format letter and precision ("F2" -> 'F', 2; "G" -> 'G', -1), or '\0' for a custom
// format.
char ParseSpecifier(std::string_view format, int& digits) {
    digits = -1;
    if (format.empty()) return 'G';
    const char ch = format[0];
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return '\0';
    size_t i = 1;
    // At most two precision digits are read, so "F15" is a standard format, while "F100" has a
    // character left over and is taken as a custom one.
    if (i < format.size() && IsAsciiDigit(format[i])) {
        digits = format[i++] - '0';
        if (i < format.size() && IsAsciiDigit(format[i])) digits = digits * 10 + (format[i++] - '0');
    }
    if (i == format.size()) return ch;
    digits = -1;
    return '\0';
}

// Start of section `section` (0 positive, 1 negative, 2 zero) of a custom format, or 0 when
// that section is missing or empty.
size_t FindSection(std::string_view f, int section) {
    if (section == 0) return 0;
    size_t i = 0;
    while (i < f.size()) {
        const char ch = f[i++];
        if (ch == '\'' || ch == '"') {
            while (i < f.size() && f[i++] != ch) {
            }
        } else if (ch == '\\') {
            if (i < f.size()) ++i;
        } else if (ch == ';') {
            if (--section != 0) continue;
            // An empty section falls back to the first one: in "0;;none" a negative value is
            // formatted with "0" and keeps its minus sign.
            if (i < f.size() && f[i] != ';') return i;
            return 0;
        }
    }
    return 0;
}

constexpr std::string_view kPerMille = "\xE2\x80\xB0";  // U+2030

std::string FormatCustom(Number n, std::string_view format) {
    // The section is scanned once to count placeholders and scaling, the number is rounded to fit,
    // and the section is then walked again to write the text. Both walks must skip quotes, escapes
    // and exponents alike, or digits would land in the wrong places.
    size_t section = FindSection(format, n.digits.empty() ? 2 : n.negative ? 1 : 0);
    int digitCount = 0, decimalPos = -1, firstDigit = 0x7FFFFFFF, lastDigit = 0;
    int thousandPos = -1, thousandCount = 0, scaleAdjust = 0;
    bool thousandSeps = false, scientific = false;
    for (;;) {
        // Everything is reset because a second round follows when rounding leaves no digits and
        // the format has a zero section: 0.01 with "0.0;-0.0;zero" prints zero. That round finds
        // digits empty, skips the rounding and ends the loop.
        digitCount = 0;
        decimalPos = -1;
        firstDigit = 0x7FFFFFFF;
        lastDigit = 0;
        thousandPos = -1;
        thousandCount = 0;
        scaleAdjust = 0;
        thousandSeps = false;
        scientific = false;
        size_t i = section;
        while (i < format.size() && format[i] != ';') {
            const char ch = format[i++];
            switch (ch) {
                case '#':
                    ++digitCount;
                    break;
                case '0':
                    if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
                    ++digitCount;
                    lastDigit = digitCount;
                    break;
                case '.':
                    if (decimalPos < 0) decimalPos = digitCount;
                    break;
                case ',':
                    // A comma groups or scales depending on where the decimal position turns out
                    // to be. In "#,##0" thousandPos is 1 and decimalPos 4, so digits are grouped.
                    // In "0,," both are 1 and the count is 2, so the scale drops by 6 and 12000000
                    // prints as 12.
                    if (digitCount > 0 && decimalPos < 0) {
                        if (thousandPos >= 0) {
                            if (thousandPos == digitCount) {
                                ++thousandCount;
                                break;
                            }
                            thousandSeps = true;
                        }
                        thousandPos = digitCount;
                        thousandCount = 1;
                    }
                    break;
                case '%':
                    scaleAdjust += 2;
                    break;
                case '\'':
                case '"':
                    while (i < format.size() && format[i++] != ch) {
                    }
                    break;
                case '\\':
                    if (i < format.size()) ++i;
                    break;
                case 'E':
                case 'e':
                    // An E is an exponent only when a zero follows, directly or after one sign.
                    // Its zeros are stepped over so that they do not count as digit placeholders.
                    if ((i < format.size() && format[i] == '0') ||
                        (i + 1 < format.size() && (format[i] == '+' || format[i] == '-') && format[i + 1] == '0')) {
                        ++i;
                        while (i < format.size() && format[i] == '0') ++i;
                        scientific = true;
                    }
                    break;
                default:
                    // The sign is three bytes in UTF-8, so it is matched as a whole. The writing
                    // walk copies those bytes through its default branch.
                    if (format.substr(i - 1, kPerMille.size()) == kPerMille) {
                        scaleAdjust += 3;
                        i += kPerMille.size() - 1;
                    }
                    break;
            }
        }
        if (decimalPos < 0) decimalPos = digitCount;
        if (thousandPos >= 0) {
            if (thousandPos == decimalPos) scaleAdjust -= thousandCount * 3;
            else thousandSeps = true;
        }
        if (!n.digits.empty()) {
            n.scale += scaleAdjust;
            // digitCount - decimalPos is the number of decimals, and adding the scale gives the
            // digits to keep: 1.256 with "0.00" keeps 1 + 3 - 1 = 3, or 1.26. In scientific form
            // each placeholder takes one significant digit.
            RoundNumber(n, scientific ? digitCount : n.scale + digitCount - decimalPos);
            if (n.digits.empty()) {
                const size_t zeroSection = FindSection(format, 2);
                if (zeroSection != section) {
                    section = zeroSection;
                    continue;
                }
            }
        } else {
            n.negative = false;
            n.scale = 0;
        }
        break;
    }

    // Both bounds of the span of '0' placeholders become places counted like digPos, where 1 is
    // the units place and 0 the first decimal. "#00.0#" gives firstDigit 2 and lastDigit -1, so 5
    // prints as 05.0.
    firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
    lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
    int digPos, adjust;
    if (scientific) {
        digPos = decimalPos;
        adjust = 0;
    } else {
        // adjust is how many integer digits the number has beyond the placeholders or, if
        // negative, how many placeholders stand before its first digit.
        digPos = std::max(n.scale, decimalPos);
        adjust = n.scale - decimalPos;
    }
    // Group separators follow the digit whose remaining integer digits are 3, 6, 9, ...
    auto groupAfter = [&](int pos) { return thousandSeps && pos > 1 && (pos - 1) % 3 == 0; };

    std::string out;
    // A section written for negatives brings its own sign: -5 with "0;(0)" prints (5).
    if (n.negative && section == 0) out.push_back('-');
    bool decimalWritten = false;
    size_t d = 0;
    auto nextDigit = [&]() -> char { return d < n.digits.size() ? n.digits[d++] : '\0'; };
    size_t i = section;
    while (i < format.size() && format[i] != ';') {
        char ch = format[i++];
        // Surplus integer digits go out before the first placeholder: 1234 with "0.0" has adjust
        // 3, so 123 is written and the '0' then takes the 4. The '.' is tested for formats such as
        // ".0" that have no integer placeholder.
        if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
            while (adjust > 0) {
                const char c = nextDigit();
                out.push_back(c ? c : '0');
                if (groupAfter(digPos)) out.push_back(',');
                --digPos;
                --adjust;
            }
        }
        switch (ch) {
            case '#':
            case '0': {
                char c;
                if (adjust < 0) {
                    ++adjust;
                    c = digPos <= firstDigit ? '0' : '\0';
                } else {
                    c = nextDigit();
                    // Once the digits run out, zeros continue only as far as the last '0'
                    // placeholder: 1.5 with "0.00#" prints 1.50.
                    if (!c) c = digPos > lastDigit ? '0' : '\0';
                }
                if (c) {
                    out.push_back(c);
                    if (groupAfter(digPos)) out.push_back(',');
                }
                --digPos;
                break;
            }
            case '.':
                if (digPos != 0 || decimalWritten) break;
                // The point is written only if a digit will follow it, so 5 with "0.##" prints as
                // 5 without a trailing point.
                if (lastDigit < 0 || (decimalPos < digitCount && d < n.digits.size())) {
                    out.push_back('.');
                    decimalWritten = true;
                }
                break;
            case '%':
                out.push_back('%');
                break;
            case ',':
                break;
            case '\'':
            case '"':
                while (i < format.size() && format[i] != ch) out.push_back(format[i++]);
                if (i < format.size()) ++i;
                break;
            case '\\':
                if (i < format.size()) out.push_back(format[i++]);
                break;
            case 'E':
            case 'e': {
                bool positiveSign = false;
                int zeros = 0;
                if (scientific) {
                    if (i < format.size() && format[i] == '0') {
                        ++zeros;
                    } else if (i + 1 < format.size() && format[i] == '+' && format[i + 1] == '0') {
                        positiveSign = true;
                    } else if (i + 1 < format.size() && format[i] == '-' && format[i + 1] == '0') {
                    } else {
                        out.push_back(ch);
                        break;
                    }
                    while (++i < format.size() && format[i] == '0') ++zeros;
                    zeros = std::min(zeros, 10);
                    // 1234 with "0.00E+00" is rounded to digits "123" with scale 4. One digit
                    // stands before the point, so the exponent is 4 - 1 = 3 and the text 1.23E+03.
                    FormatExponent(out, n.digits.empty() ? 0 : n.scale - decimalPos, ch, zeros, positiveSign);
                    scientific = false;
                } else {
                    out.push_back(ch);
                    if (i < format.size() && (format[i] == '+' || format[i] == '-')) out.push_back(format[i++]);
                    while (i < format.size() && format[i] == '0') out.push_back(format[i++]);
                }
                break;
            }
            default:
                out.push_back(ch);
                break;
        }
    }
    return out;
}

// Standard formats shared by all number kinds; D and X are handled by the integer path.
std::string NumberToString(Number n, char fmt, int digits) {
    std::string out;
    switch (fmt) {
        case 'C':
        case 'c': {
            if (digits < 0) digits = kDefaultDecimals;
            RoundNumber(n, n.scale + digits);
            if (n.negative) out.push_back('(');
            out.append(kCurrencySymbol);
            FormatFixed(out, n, digits, true);
            if (n.negative) out.push_back(')');
            return out;
        }
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            if (digits < 0) digits = kDefaultDecimals;
            RoundNumber(n, n.scale + digits);
            if (n.negative) out.push_back('-');
            FormatFixed(out, n, digits, fmt == 'N' || fmt == 'n');
            return out;
        }
        case 'E':
        case 'e': {
            if (digits < 0) digits = 6;
            ++digits;
            RoundNumber(n, digits);
            if (n.negative) out.push_back('-');
            FormatScientific(out, n, digits, fmt);
            return out;
        }
        case 'G':
        case 'g': {
            if (digits < 1) digits = n.precision;
            RoundNumber(n, digits);
            if (n.negative) out.push_back('-');
            FormatGeneral(out, n, digits, fmt == 'G' ? 'E' : 'e');
            return out;
        }
        case 'P':
        case 'p': {
            if (digits < 0) digits = kDefaultDecimals;
            // Multiplying by 100 is a shift of the scale: 0.1234 goes from scale 0 to 2 and prints
            // as 12.34 %.
            if (!n.digits.empty()) n.scale += 2;
            RoundNumber(n, n.scale + digits);
            if (n.negative) out.push_back('-');
            FormatFixed(out, n, digits, true);
            out.append(" %");
            return out;
        }
        default:
            throw FormatException(kBadSpecifier);
    }
}

std::string FormatIntegerValue(uint64_t magnitude, bool negative, int bits, std::string_view format) {
    int digits;
    const char fmt = ParseSpecifier(format, digits);
    constexpr int precision = 20;  // integers keep all their digits
    switch (fmt) {
        case '\0':
            return FormatCustom(IntegerToNumber(magnitude, negative, precision), format);
        case 'G':
        case 'g':
            // Without a precision the digits are written straight out. "G3" goes on to
            // NumberToString, which may round and use an exponent: 12345 becomes 1.23E+04.
            if (digits < 1) {
                std::string out = negative && magnitude ? "-" : "";
                char buf[24];
                out.append(buf, std::to_chars(buf, buf + sizeof buf, magnitude).ptr);
                return out;
            }
            break;
        case 'D':
        case 'd': {
            std::string out = negative && magnitude ? "-" : "";
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
            // The sign is not counted in the width, so -5 with "D3" gives -005.
            for (int k = static_cast<int>(r.ptr - buf); k < digits; ++k) out.push_back('0');
            out.append(buf, r.ptr);
            return out;
        }
        case 'X':
        case 'x': {
            // The magnitude is turned back into two's complement and cut to the source type's
            // width, so -1 of 32 bits prints as FFFFFFFF. Width 64 skips the mask because shifting
            // a 64-bit value by 64 is undefined.
            uint64_t bitsValue = negative ? (~magnitude + 1) : magnitude;
            if (bits < 64) bitsValue &= (uint64_t{1} << bits) - 1;
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, bitsValue, 16);
            std::string out;
            for (int k = static_cast<int>(r.ptr - buf); k < digits; ++k) out.push_back('0');
            for (const char* p = buf; p < r.ptr; ++p)
                out.push_back(fmt == 'X' && *p >= 'a' ? static_cast<char>(*p - 32) : *p);
            return out;
        }
        case 'R':
        case 'r':
            throw FormatException(kBadSpecifier);
        default:
            break;
    }
    return NumberToString(IntegerToNumber(magnitude, negative, precision), fmt, digits);
}

const char* NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return nullptr;
}

bool RoundTrips(const Number& n, double v, bool isFloat) {
    // Rebuild "0.digits e scale" and read it back.
    std::string text = n.negative ? "-0." : "0.";
    text += n.digits.empty() ? "0" : n.digits;
    text += 'e';
    text += std::to_string(n.scale);
    if (isFloat) {
        float f = 0;
        std::from_chars(text.data(), text.data() + text.size(), f);
        return f == static_cast<float>(v);
    }
    // Text beyond the type's range leaves d at 0, which cannot equal a non-zero v. The largest
    // double takes this path, as its 15-digit form rounds up past the limit.
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d == v;
}

std::string FormatReal(double v, bool isFloat, std::string_view format) {
    // NaN and the infinities have no digits, so they are answered before the format is parsed, and
    // an invalid specifier does not throw for them.
    if (const char* s = NonFinite(v)) return s;
    int digits;
    const char fmt = ParseSpecifier(format, digits);
    const int base = isFloat ? kFloatPrecision : kDoublePrecision;
    const int wide = isFloat ? 9 : 17;
    int precision = base;
    switch (fmt) {
        case 'R':
        case 'r': {
            Number n = DoubleToNumber(v, base);
            // The short form is kept if it reads back as the same value; 17 digits, or 9 for
            // float, identify any value. 0.1 passes at 15, while 0.1 + 0.2 shortens to 0.3, a
            // different double, and so prints as 0.30000000000000004.
            if (!RoundTrips(n, v, isFloat)) n = DoubleToNumber(v, precision = wide);
            n.precision = precision;
            return NumberToString(std::move(n), 'G', precision);
        }
        case 'E':
        case 'e':
            // "E" writes one digit more than its precision, so "E14" still fits 15 digits and
            // "E15" needs the wide form.
            if (digits > base - 1) precision = wide;
            break;
        case 'G':
        case 'g':
            if (digits > base) precision = wide;
            break;
        case 'D':
        case 'd':
        case 'X':
        case 'x':
            throw FormatException(kBadSpecifier);
        default:
            break;
    }
    Number n = DoubleToNumber(v, precision);
    if (fmt == '\0') return FormatCustom(std::move(n), format);
    return NumberToString(std::move(n), fmt, digits);
}

void Pad(std::string& out, std::string_view text, int width, bool left) {
    const size_t len = Utf16Length(text);
    // The comparison comes first because the unsigned subtraction would wrap for text longer than
    // width. Such text is written whole, never cut.
    const size_t pad = static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
    if (!left) out.append(pad, ' ');
    out.append(text);
    if (left) out.append(pad, ' ');
}

}  // namespace

FormatArg::FormatArg(std::u16string_view v) : kind_(Kind::String), s_(ToUtf8(v)) {}

FormatArg FormatArg::Signed(int64_t v, int bits) {
    // The width matters to the hex format alone, where FormatIntegerValue cuts the value to it:
    // Signed(-1, 16) with "X" gives FFFF.
    FormatArg a(v);
    a.bits_ = static_cast<uint8_t>(bits);
    return a;
}

FormatArg FormatArg::Unsigned(uint64_t v, int bits) {
    FormatArg a(v);
    a.bits_ = static_cast<uint8_t>(bits);
    return a;
}

std::string FormatNumber(const FormatArg& value, std::string_view format) {
    switch (value.kind()) {
        case FormatArg::Kind::Int64: {
            const int64_t v = value.AsInt64();
            // Negating as unsigned also works for the smallest int64_t, whose magnitude
            // 9223372036854775808 does not fit the signed type.
            const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            return FormatIntegerValue(mag, v < 0, value.bits(), format);
        }
        case FormatArg::Kind::UInt64:
            return FormatIntegerValue(value.AsUInt64(), false, value.bits(), format);
        case FormatArg::Kind::Float:
            return FormatReal(value.AsFloat(), true, format);
        case FormatArg::Kind::Double:
            return FormatReal(value.AsDouble(), false, format);
        // This branch and the default in ToString(const FormatArg&) call each other, so a kind
        // must have its own case in one of the two; a new kind added to neither would recurse
        // without end.
        default:
            return ToString(value);
    }
}

std::string ToString(double v) { return FormatReal(v, false, {}); }
std::string ToString(float v) { return FormatReal(v, true, {}); }
std::string ToString(bool v) { return v ? "True" : "False"; }
std::string ToString(int64_t v) { return FormatNumber(FormatArg(v), {}); }
std::string ToString(uint64_t v) { return FormatNumber(FormatArg(v), {}); }
std::string ToString(char16_t v) { return ToUtf8(v); }

std::string ToString(const FormatArg& v) {
    switch (v.kind()) {
        case FormatArg::Kind::None:
            return {};
        case FormatArg::Kind::Bool:
            return ToString(v.AsBool());
        case FormatArg::Kind::Char:
            return ToUtf8(v.AsChar());
        case FormatArg::Kind::String:
            return v.AsString();
        default:
            return FormatNumber(v, {});
    }
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    const size_t len = format.size();
    size_t pos = 0;
    std::string itemFormat;
    for (;;) {
        char ch = '\0';
        while (pos < len) {
            ch = format[pos++];
            if (ch == '}') {
                if (pos < len && format[pos] == '}') ++pos;
                else throw FormatException(kBadFormat);
            } else if (ch == '{') {
                if (pos < len && format[pos] == '{') {
                    ++pos;
                } else {
                    // Step back so that pos rests on the brace. It then stays below len even when
                    // '{' is the last character, and the end test does not mistake it for finished
                    // text.
                    --pos;
                    break;
                }
            }
            out.push_back(ch);
        }
        if (pos == len) break;
        ++pos;  // past '{'
        if (pos == len || !IsAsciiDigit(ch = format[pos])) throw FormatException(kBadFormat);
        size_t index = 0;
        do {
            index = index * 10 + static_cast<size_t>(ch - '0');
            if (++pos == len) throw FormatException(kBadFormat);
            ch = format[pos];
        } while (IsAsciiDigit(ch) && index < 1000000);
        if (index >= args.size()) throw FormatException(kBadIndex);
        while (pos < len && (ch = format[pos]) == ' ') ++pos;
        bool left = false;
        int width = 0;
        if (ch == ',') {
            ++pos;
            while (pos < len && format[pos] == ' ') ++pos;
            if (pos == len) throw FormatException(kBadFormat);
            ch = format[pos];
            if (ch == '-') {
                left = true;
                if (++pos == len) throw FormatException(kBadFormat);
                ch = format[pos];
            }
            if (!IsAsciiDigit(ch)) throw FormatException(kBadFormat);
            // Reading stops once width reaches 1000000, which prevents overflow. A digit still
            // left then fails the test for '}' further down, so a width is read whole or rejected.
            do {
                width = width * 10 + (ch - '0');
                if (++pos == len) throw FormatException(kBadFormat);
                ch = format[pos];
            } while (IsAsciiDigit(ch) && width < 1000000);
        }
        while (pos < len && (ch = format[pos]) == ' ') ++pos;
        itemFormat.clear();
        bool hasFormat = false;
        if (ch == ':') {
            hasFormat = true;
            ++pos;
            for (;;) {
                if (pos == len) throw FormatException(kBadFormat);
                ch = format[pos++];
                if (ch == '{') {
                    if (pos < len && format[pos] == '{') ++pos;
                    else throw FormatException(kBadFormat);
                } else if (ch == '}') {
                    // A doubled brace is an escape here too and is matched first, so "{0:F2}}}"
                    // has the item format "F2}", a custom format, and not "F2" followed by a
                    // brace.
                    if (pos < len && format[pos] == '}') {
                        ++pos;
                    } else {
                        --pos;
                        break;
                    }
                }
                itemFormat.push_back(ch);
            }
        }
        if (ch != '}') throw FormatException(kBadFormat);
        ++pos;
        const FormatArg& arg = args[index];
        // An item format has no effect on strings, chars, bools and Kind::None, since FormatNumber
        // hands those to ToString.
        const std::string text = hasFormat ? FormatNumber(arg, itemFormat) : ToString(arg);
        if (width > 0) Pad(out, text, width, left);
        else out.append(text);
    }
    return out;
}

}  // namespace corelib
