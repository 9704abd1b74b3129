/*
 * Converts colours between floats and bytes and blends both kinds; each clamped blend limits t and
 * hands over to its unclamped twin.
 */
#include "platform/engine/math/Color.h"

#include "platform/corelib/Exceptions.h"

namespace torvex {

Color::Color(const Rgba8& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

// Borrows the mutable overload for its range check; the cast is harmless because the channel is
// only read.
float Color::operator[](int i) const { return const_cast<Color&>(*this)[i]; }

float& Color::operator[](int i) {
    switch (i) {
        case 0: return r;
        case 1: return g;
        case 2: return b;
        case 3: return a;
        default: throw corelib::IndexOutOfRangeException();
    }
}

Color Color::Lerp(const Color& x, const Color& y, float t) {
    return LerpUnclamped(x, y, math::Clamp01(t));
}

Color Color::LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

std::uint8_t Rgba8::FromUnit(float v) {
    // Tested first, since converting NaN to an integer is undefined. For ordinary input, 0.5
    // becomes 127.5 and rounds to the even 128.
    if (std::isnan(v)) return 0;
    return static_cast<std::uint8_t>(math::RoundHalfEven(math::Clamp01(v) * 255.0f));
}

Rgba8::Rgba8(const Color& c)
    : r(FromUnit(c.r)), g(FromUnit(c.g)), b(FromUnit(c.b)), a(FromUnit(c.a)) {}

namespace {

std::uint8_t LerpByte(std::uint8_t x, std::uint8_t y, float t) {
    // The byte difference is computed as int, so it can be negative: 200 to 100 at 0.25 gives 175.
    const float v = static_cast<float>(x) + static_cast<float>(y - x) * t;
    // The clamp matters when t is outside 0..1: 100 to 200 at 2 gives 300, stored as 255 instead
    // of wrapping.
    return static_cast<std::uint8_t>(math::Clamp(math::TruncToInt(v), 0, 255));
}

}  // namespace

Rgba8 Rgba8::Lerp(const Rgba8& x, const Rgba8& y, float t) {
    return LerpUnclamped(x, y, math::Clamp01(t));
}

Rgba8 Rgba8::LerpUnclamped(const Rgba8& x, const Rgba8& y, float t) {
    return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t),
            LerpByte(x.a, y.a, t)};
}

std::string Rgba8::ToHex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(8, '0');
    const std::uint8_t bytes[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        // High four bits first, so the byte 175 is written as "af".
        s[static_cast<std::size_t>(i * 2)] = kDigits[bytes[i] >> 4];
        s[static_cast<std::size_t>(i * 2 + 1)] = kDigits[bytes[i] & 0xF];
    }
    return s;
}

}  // namespace torvex
