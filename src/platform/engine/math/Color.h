#pragma once
// Float RGBA colour and the 32-bit colour (four bytes). Colour -> bytes rounds
// clamp01(c) * 255 to the nearest integer, halves to even; bytes -> colour divides by 255.

#include <cstdint>
#include <string>

#include "platform/engine/math/Vec.h"

namespace torvex {

struct Rgba8;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Each byte / 255.
    explicit Color(const Rgba8& c);

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    // Transparent black.
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // Channel by index 0..3 (r, g, b, a); outside throws corelib::IndexOutOfRangeException.
    float operator[](int i) const;
    float& operator[](int i);

    // Lerp with t clamped to 0..1, per channel.
    static Color Lerp(const Color& a, const Color& b, float t);
    static Color LerpUnclamped(const Color& a, const Color& b, float t);
    // Largest of r, g, b.
    float MaxColorComponent() const { return math::Max(math::Max(r, g), b); }
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    bool Equals(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    // (r, g, b, a) as a vector.
    constexpr Vec4 ToVec4() const { return {r, g, b, a}; }
};

// The 32-bit colour.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Rgba8() = default;
    constexpr Rgba8(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // round(clamp01(channel) * 255), halves to even; NaN gives 0.
    explicit Rgba8(const Color& c);

    // One channel: round(clamp01(v) * 255), halves to even; NaN gives 0.
    static std::uint8_t FromUnit(float v);
    // Lerp per channel with t clamped to 0..1, truncated toward zero.
    static Rgba8 Lerp(const Rgba8& a, const Rgba8& b, float t);
    static Rgba8 LerpUnclamped(const Rgba8& a, const Rgba8& b, float t);
    // "rrggbbaa": each byte as two lowercase hexadecimal digits.
    std::string ToHex() const;
    // Packed as 0xAABBGGRR (r in the lowest byte).
    constexpr std::uint32_t Packed() const {
        return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
               (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
    }
};

constexpr bool operator==(const Rgba8& x, const Rgba8& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(const Rgba8& x, const Rgba8& y) { return !(x == y); }

constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Component-wise product.
constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(const Color& x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator*(float s, const Color& x) { return x * s; }
constexpr Color operator/(const Color& x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }
// Approximate like vectors: squared distance of (r, g, b, a) below 9.99999944e-11.
inline bool operator==(const Color& x, const Color& y) { return x.ToVec4() == y.ToVec4(); }
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }

}  // namespace torvex
