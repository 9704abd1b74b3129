#pragma once
// Writes serialized-field blobs for tests, fuzz seeds and the demo. A streaming writer: each
// call appends one value (a tag byte unless `tagged` is false, as inside typed lists), and a
// map entry's key is written by the next Key call, right after the value, which puts it after
// a scalar's payload and after a container's count byte.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vask::srfenc {

enum Tag : uint8_t {
    kMap = 1,
    kObject = 2,
    kNumber = 3,
    kText = 4,
    kVec2 = 5,
    kVec3 = 6,
    kVec4 = 7,
    kRect = 8,
    kBounds = 9,
    kColor = 10,
    kGradient = 11,
    kCurve = 12,
    kList = 128,
};
// The typed list of elements of `tag` (1..12).
constexpr uint8_t TypedList(uint8_t tag) { return static_cast<uint8_t>(128 + tag); }

struct AlphaKey {
    float time;
    uint8_t alpha;
};
struct ColorKey {
    float time;
    uint8_t r, g, b;
};
struct CurveKey {
    float time, value, inTangent, outTangent;
    uint8_t tangentMode = 0;
    float inWeight = 0.0f, outWeight = 0.0f;
    uint8_t weightedMode = 0;
};

class Writer {
public:
    // `ver` is the blob's format version (1 adds the weights of curve keys).
    explicit Writer(uint8_t ver = 0) : ver_(ver) {}

    Writer& Map(uint8_t count, bool tagged = true) { return Tagged(kMap, tagged).U8(count); }
    Writer& List(uint8_t count) { return U8(kList).U8(count); }
    Writer& ListOf(uint8_t elementTag, uint8_t count) { return U8(TypedList(elementTag)).U8(count); }
    Writer& Object(uint8_t index, bool tagged = true) { return Tagged(kObject, tagged).U8(index); }
    Writer& Number(float v, bool tagged = true) { return Tagged(kNumber, tagged).F32(v); }
    Writer& Text(std::string_view s, bool tagged = true) {
        Tagged(kText, tagged);
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return U8(0);
    }
    Writer& Vec2(float x, float y, bool tagged = true) { return Tagged(kVec2, tagged).F32(x).F32(y); }
    Writer& Vec3(float x, float y, float z, bool tagged = true) { return Tagged(kVec3, tagged).F32(x).F32(y).F32(z); }
    Writer& Vec4(float x, float y, float z, float w, bool tagged = true) {
        return Tagged(kVec4, tagged).F32(x).F32(y).F32(z).F32(w);
    }
    Writer& Rect(float x, float y, float w, float h, bool tagged = true) {
        return Tagged(kRect, tagged).F32(x).F32(y).F32(w).F32(h);
    }
    Writer& Bounds(float cx, float cy, float cz, float sx, float sy, float sz, bool tagged = true) {
        return Tagged(kBounds, tagged).F32(cx).F32(cy).F32(cz).F32(sx).F32(sy).F32(sz);
    }
    Writer& Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool tagged = true) {
        return Tagged(kColor, tagged).U8(r).U8(g).U8(b).U8(a);
    }
    // 1..8 keys each; mode 0..3.
    Writer& Gradient(uint8_t mode, const std::vector<AlphaKey>& alphas, const std::vector<ColorKey>& colors,
                     bool tagged = true) {
        Tagged(kGradient, tagged);
        U8(static_cast<uint8_t>((mode & 3) | ((alphas.size() - 1) & 7) << 2 | ((colors.size() - 1) & 7) << 5));
        for (const AlphaKey& k : alphas) F32(k.time).U8(k.alpha);
        for (const ColorKey& k : colors) F32(k.time).U8(k.r).U8(k.g).U8(k.b);
        return *this;
    }
    Writer& Curve(uint8_t preWrap, uint8_t postWrap, const std::vector<CurveKey>& keys, bool tagged = true) {
        Tagged(kCurve, tagged).U8(static_cast<uint8_t>(keys.size()));
        U8(static_cast<uint8_t>((postWrap & 0x0f) | (preWrap & 0x0f) << 4));
        for (const CurveKey& k : keys) {
            F32(k.time).F32(k.value).F32(k.inTangent).F32(k.outTangent).U8(k.tangentMode);
            if (ver_ == 1) F32(k.inWeight).F32(k.outWeight).U8(k.weightedMode);
        }
        return *this;
    }
    // A tag with no value (nothing follows it).
    Writer& Unknown(uint8_t tag) { return U8(tag); }

    // Map keys.
    Writer& Key(std::string_view name) {
        U8(static_cast<uint8_t>(name.size() + 1));
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        return *this;
    }
    Writer& Key(float number) { return U8(0).F32(number); }

    Writer& U8(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    Writer& F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }

    const std::vector<uint8_t>& bytes() const noexcept { return bytes_; }
    uint8_t ver() const noexcept { return ver_; }

private:
    Writer& Tagged(uint8_t tag, bool tagged) { return tagged ? U8(tag) : *this; }

    uint8_t ver_;
    std::vector<uint8_t> bytes_;
};

}  // namespace vask::srfenc
