/*
 * Samples a gradient from two independent key lists, one for colour and one for alpha. SetKeys
 * checks, clamps and sorts both lists before storing them, and the constructor starts with two
 * valid keys in each. Evaluate relies on that state: it runs the same Sample template over each
 * list with the shared mode, then joins the rgb of one result with the alpha of the other.
 */
#include "platform/engine/math/Gradient.h"

#include <algorithm>
#include <string>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

template <class Key>
void CheckAndSort(std::vector<Key>& keys, const char* param) {
    if (keys.empty() || keys.size() > Gradient::kMaxKeys)
        throw corelib::ArgumentException(
            std::string("A gradient needs 1 to 8 keys in each list; got ") +
                std::to_string(keys.size()) + ".",
            param);
    // Clamping comes before sorting, so keys at 1.5 and 1.2 both land on 1 and keep their given
    // order.
    for (Key& k : keys) k.time = math::Clamp01(k.time);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Index of the first key at or after t, or keys.size() when t is past the last key.
template <class Key>
std::size_t FirstAtOrAfter(const std::vector<Key>& keys, float t) {
    // A linear scan is enough for at most eight keys. Of several keys at exactly t, the first is
    // found.
    std::size_t i = 0;
    while (i < keys.size() && keys[i].time < t) ++i;
    return i;
}

// The key list's value at t: `value` reads a key, `blend` mixes two values by a fraction.
template <class Key, class Value, class Read, class Blend>
Value Sample(const std::vector<Key>& keys, float t, GradientMode mode, Read value, Blend blend) {
    const std::size_t i = FirstAtOrAfter(keys, t);
    // These two exits also guarantee that keys[i - 1] and keys[i] both exist below.
    if (i == 0) return value(keys.front());
    if (i == keys.size()) return value(keys.back());
    if (mode == GradientMode::Fixed) return value(keys[i]);
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float span = b.time - a.time;
    // With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25; Fixed mode would already have returned the
    // key at 0.6.
    const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
    return blend(value(a), value(b), f);
}

}  // namespace

Gradient::Gradient()
    : colorKeys_{{Color::White(), 0.0f}, {Color::White(), 1.0f}},
      alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys,
                       std::vector<GradientAlphaKey> alphaKeys) {
    // Both checks work on the by-value parameters, so a throw from the second one leaves the
    // stored lists untouched.
    CheckAndSort(colorKeys, "colorKeys");
    CheckAndSort(alphaKeys, "alphaKeys");
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float t) const {
    // Clamp01 passes NaN through, so NaN is mapped to the start explicitly.
    t = std::isnan(t) ? 0.0f : math::Clamp01(t);
    const Color rgb = Sample<GradientColorKey, Color>(
        colorKeys_, t, mode, [](const GradientColorKey& k) { return k.color; },
        [](const Color& a, const Color& b, float f) { return Color::LerpUnclamped(a, b, f); });
    const float alpha = Sample<GradientAlphaKey, float>(
        alphaKeys_, t, mode, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float f) { return math::LerpUnclamped(a, b, f); });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

}  // namespace torvex
