#pragma once
// Colour gradients over 0..1: colour keys (rgb) and alpha keys, each 1 to 8 keys, blended or
// held in fixed steps. A new gradient is opaque white.

#include <cstdint>
#include <vector>

#include "platform/engine/math/Color.h"

namespace torvex {

// Mode numbers as stored in blobs (2 bits).
enum class GradientMode : std::uint8_t {
    Blend = 0,  // linear blend between neighbouring keys
    Fixed = 1,  // the value of the first key at or after t (steps)
};

struct GradientColorKey {
    Color color;  // alpha is ignored
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

class Gradient {
public:
    static constexpr std::size_t kMaxKeys = 8;

    // White at 0 and 1, alpha 1 at 0 and 1.
    Gradient();

    // Replaces both key lists at once; each must hold 1 to 8 keys, otherwise
    // corelib::ArgumentException and nothing changes. Keys are sorted by time (stable); times
    // are clamped to 0..1.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }

    // t is clamped to 0..1; before the first key its value holds, after the last key too.
    Color Evaluate(float t) const;

    GradientMode mode = GradientMode::Blend;

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace torvex
