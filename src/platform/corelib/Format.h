#pragma once
// Composite formatting ("{0}", "{1,-5}", "{0:F2}", "{{"), number formats and the default text
// forms of numbers and booleans, all in the invariant culture.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace corelib {

// One argument of a composite format: a small self-contained value.
class FormatArg {
public:
    enum class Kind : uint8_t { None, Bool, Char, Int64, UInt64, Float, Double, String };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : kind_(Kind::Bool) { b_ = v; }
    FormatArg(char16_t v) : kind_(Kind::Char) { c_ = v; }
    FormatArg(char v) : kind_(Kind::Char) { c_ = static_cast<unsigned char>(v); }
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
                 !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t>)
    FormatArg(T v) : bits_(static_cast<uint8_t>(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int64;
            i_ = v;
        } else {
            kind_ = Kind::UInt64;
            u_ = v;
        }
    }
    FormatArg(float v) : kind_(Kind::Float) { f_ = v; }
    FormatArg(double v) : kind_(Kind::Double) { d_ = v; }
    FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}
    FormatArg(const char* v) : kind_(Kind::String), s_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::String), s_(v) {}
    FormatArg(std::string&& v) : kind_(Kind::String), s_(std::move(v)) {}
    FormatArg(std::u16string_view v);

    // Integer of an explicit width (8, 16, 32 or 64 bits); the width matters for "X" of
    // negative values.
    static FormatArg Signed(int64_t v, int bits);
    static FormatArg Unsigned(uint64_t v, int bits);

    Kind kind() const { return kind_; }
    bool IsNone() const { return kind_ == Kind::None; }
    bool IsNumber() const {
        return kind_ == Kind::Int64 || kind_ == Kind::UInt64 || kind_ == Kind::Float || kind_ == Kind::Double;
    }
    int bits() const { return bits_; }
    bool AsBool() const { return b_; }
    char16_t AsChar() const { return c_; }
    int64_t AsInt64() const { return i_; }
    uint64_t AsUInt64() const { return u_; }
    float AsFloat() const { return f_; }
    double AsDouble() const { return d_; }
    const std::string& AsString() const { return s_; }

private:
    Kind kind_ = Kind::None;
    uint8_t bits_ = 64;
    union {
        bool b_;
        char16_t c_;
        int64_t i_ = 0;
        uint64_t u_;
        float f_;
        double d_;
    };
    std::string s_;
};

// Composite formatting. Throws FormatException for a malformed item ("Input string was not in
// a correct format.") or an index beyond the arguments ("Index (zero based) must be greater
// than or equal to zero and less than the size of the argument list.").
std::string Format(std::string_view format, std::span<const FormatArg> args);

template <typename... Ts>
    requires(std::is_constructible_v<FormatArg, const Ts&> && ...)
std::string Format(std::string_view format, const Ts&... args) {
    if constexpr (sizeof...(Ts) == 0) {
        return Format(format, std::span<const FormatArg>());
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return Format(format, std::span<const FormatArg>(list));
    }
}

// One value with a format string, as a composite item "{0:format}" does: numbers take standard
// formats (C, D, E, F, G, N, P, R, X with an optional precision 0-99) or custom ones ("0.00",
// "#,##0"); other kinds ignore the format. An empty format is the default text.
std::string FormatNumber(const FormatArg& value, std::string_view format);

// Default text forms: double "G" with 15 significant digits ("0.5", "1E+21", "NaN",
// "Infinity", "-Infinity"); float "G" with 7 ("0.1", "1E-05"); bool "True"/"False".
std::string ToString(double v);
std::string ToString(float v);
std::string ToString(bool v);
std::string ToString(int64_t v);
std::string ToString(uint64_t v);
std::string ToString(char16_t v);
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, int64_t> && !std::same_as<T, uint64_t> &&
             !std::same_as<T, char> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
             !std::same_as<T, wchar_t> && !std::same_as<T, char8_t>)
std::string ToString(T v) {
    if constexpr (std::is_signed_v<T>) return ToString(static_cast<int64_t>(v));
    else return ToString(static_cast<uint64_t>(v));
}
// Default text of any argument: "" for none, the text itself for a string.
std::string ToString(const FormatArg& v);

}  // namespace corelib
