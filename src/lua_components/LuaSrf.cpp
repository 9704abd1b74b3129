/*
 * Turns a serialized byte blob into Lua values with one loop instead of recursion. Decode takes
 * tags and counts from Reader, has PushScalar build plain values and PushKey build map keys, and
 * stores each value in the table currently open. Reader's position is the one shared cursor, so a
 * helper that consumes more or less than its payload makes the values after it wrong. A read past
 * the end throws BlobError, which Decode logs while keeping what was filled so far. The rest
 * exposes Decode, gradients and curves to Lua.
 */
#include "lua_components/LuaSrf.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "lua_components/LuaCmp.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"

namespace vask {

namespace {

// A failure of the blob itself (cut short, malformed).
class BlobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds-checked little-endian reads over the blob.
class Reader {
public:
    // Keeps a bare pointer into the vector, so the blob must outlive the reader, and the views it
    // returns, without being resized.
    explicit Reader(const std::vector<uint8_t>& data) : data_(data.data()), size_(data.size()) {}

    uint8_t Byte() {
        Need(1);
        return data_[pos_++];
    }
    float Float() {
        Need(4);
        // Each byte is widened before shifting, because a promoted int would overflow at << 24 for
        // bytes of 128 and up. Bytes 00 00 80 3F give 0x3F800000, which is 1.0.
        const uint32_t bits = uint32_t{data_[pos_]} | uint32_t{data_[pos_ + 1]} << 8 |
                              uint32_t{data_[pos_ + 2]} << 16 | uint32_t{data_[pos_ + 3]} << 24;
        pos_ += 4;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const char* Bytes(size_t n) {
        Need(n);
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        pos_ += n;
        return p;
    }
    // Text up to its 0 byte (consumed); at most LuaSrf::kMaxText bytes.
    std::string_view Text() {
        const size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != 0) {
            if (pos_ - start >= LuaSrf::kMaxText)
                throw BlobError("a text at byte " + std::to_string(start) + " is longer than 255 bytes");
            ++pos_;
        }
        Need(1);  // the 0 byte
        ++pos_;
        // The cursor is already past the 0 byte, hence the - 1: text starting at byte 10 with its
        // 0 at byte 12 leaves pos_ at 13 and has length 2.
        return {reinterpret_cast<const char*>(data_ + start), pos_ - start - 1};
    }
    size_t pos() const noexcept { return pos_; }

private:
    void Need(size_t n) const {
        // Every advance of pos_ follows a bounds check, so pos_ <= size_ holds and this
        // subtraction cannot wrap; pos_ + n could overflow for a huge n.
        if (size_ - pos_ < n) throw BlobError("the blob ends inside a value at byte " + std::to_string(pos_));
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool IsContainer(int tag) { return tag == 1 || (tag >= 128 && tag <= 140); }

torvex::Color ColorFrom(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r / LuaSrf::COLOR_M, g / LuaSrf::COLOR_M, b / LuaSrf::COLOR_M, a / LuaSrf::COLOR_M};
}

void PushGradient(lua_State* L, Reader& r) {
    // One byte packs the mode in bits 0-1, the alpha key count less one in bits 2-4 and the colour
    // key count less one in bits 5-7, so each count is 1 to 8. 0x25 means mode 1 with 2 keys of
    // each kind.
    const uint8_t m = r.Byte();
    const int alphaCount = ((m >> 2) & 7) + 1;
    const int colorCount = ((m >> 5) & 7) + 1;
    std::vector<torvex::GradientAlphaKey> alphas(static_cast<size_t>(alphaCount));
    for (auto& k : alphas) {
        k.time = r.Float();
        k.alpha = r.Byte() / LuaSrf::COLOR_M;
    }
    std::vector<torvex::GradientColorKey> colors(static_cast<size_t>(colorCount));
    for (auto& k : colors) {
        k.time = r.Float();
        // Declarators run left to right; as arguments of ColorFrom the three reads could run in
        // any order and swap channels.
        const uint8_t cr = r.Byte(), cg = r.Byte(), cb = r.Byte();
        k.color = ColorFrom(cr, cg, cb, 255);
    }
    auto value = std::make_shared<GradientValue>();
    value->gradient.mode = static_cast<torvex::GradientMode>(m & 3);
    value->gradient.SetKeys(std::move(colors), std::move(alphas));
    luart::Push(L, value);
}

// A key takes 17 bytes, or 26 when ver is 1. The size is not read from the curve's bytes, so a
// wrong ver misaligns everything after the first key.
void PushCurve(lua_State* L, Reader& r, uint8_t ver) {
    const uint8_t n = r.Byte();
    const uint8_t wrap = r.Byte();
    std::vector<torvex::Keyframe> keys(n);
    for (auto& k : keys) {
        k.time = r.Float();
        k.value = r.Float();
        k.inTangent = r.Float();
        k.outTangent = r.Float();
        k.tangentMode = r.Byte();
        if (ver == 1) {
            k.inWeight = r.Float();
            k.outWeight = r.Float();
            k.weightedMode = static_cast<torvex::KeyWeight>(r.Byte());
        }
    }
    auto value = std::make_shared<CurveValue>();
    value->curve.SetKeys(std::move(keys));
    // Both wrap modes share one byte, post in the low four bits and pre in the high four: 0x21
    // gives postWrap 1 and preWrap 2.
    value->curve.postWrap = static_cast<torvex::CurveWrap>(wrap & 0x0f);
    value->curve.preWrap = static_cast<torvex::CurveWrap>(wrap >> 4);
    luart::Push(L, value);
}

// The value of a scalar tag (2..12; nil for the tags of no value), read at the reader.
void PushScalar(lua_State* L, int tag, Reader& r, const LuaSrf& srf) {
    switch (tag) {
        case 2: {
            const uint8_t i = r.Byte();
            // An index beyond mObjs yields a null object, not a BlobError, so decoding goes on;
            // after OnDestroy that applies to every index.
            torvex::Object* o = i < srf.mObjs.size() ? srf.mObjs[i].Get() : nullptr;
            luart::Push(L, o);
            return;
        }
        case 3: lua_pushnumber(L, r.Float()); return;
        case 4: {
            const std::string_view text = r.Text();
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case 5: {
            const float x = r.Float(), y = r.Float();
            luart::Push(L, torvex::Vec2{x, y});
            return;
        }
        case 6: {
            const float x = r.Float(), y = r.Float(), z = r.Float();
            luart::Push(L, torvex::Vec3{x, y, z});
            return;
        }
        case 7: {
            const float x = r.Float(), y = r.Float(), z = r.Float(), w = r.Float();
            luart::Push(L, torvex::Vec4{x, y, z, w});
            return;
        }
        case 8: {
            const float x = r.Float(), y = r.Float(), w = r.Float(), h = r.Float();
            luart::Push(L, torvex::Rect{x, y, w, h});
            return;
        }
        case 9: {
            const float cx = r.Float(), cy = r.Float(), cz = r.Float();
            const float sx = r.Float(), sy = r.Float(), sz = r.Float();
            luart::Push(L, torvex::Bounds(torvex::Vec3{cx, cy, cz}, torvex::Vec3{sx, sy, sz}));
            return;
        }
        case 10: {
            const uint8_t cr = r.Byte(), cg = r.Byte(), cb = r.Byte(), ca = r.Byte();
            luart::Push(L, ColorFrom(cr, cg, cb, ca));
            return;
        }
        case 11: PushGradient(L, r); return;
        case 12: PushCurve(L, r, srf.mVer); return;
        default: lua_pushnil(L); return;
    }
}

// A map key: 0 and a float, or k >= 1 and k - 1 text bytes.
void PushKey(lua_State* L, Reader& r) {
    const uint8_t k = r.Byte();
    if (k == 0) {
        const float f = r.Float();
        // Lua rejects NaN as a table key, so it must be caught before lua_rawset sees it. The
        // float is already consumed, hence pos() - 4.
        if (std::isnan(f)) throw BlobError("a map key at byte " + std::to_string(r.pos() - 4) + " is not a number");
        lua_pushnumber(L, f);
        return;
    }
    // k is the text length plus one, which leaves 0 free to mark a number: 1 is the empty string,
    // 4 is three bytes, 255 is 254 bytes.
    const char* p = r.Bytes(k - 1u);
    lua_pushlstring(L, p, k - 1u);
}

}  // namespace

// At the start of each round after the root, the open container's table is on top of the Lua stack
// and cur counts its entries. suspended holds just the ancestors that still expect entries, and
// the table of its last element lies directly below the top.
int LuaSrf::Decode(lua_State* L) const {
    if (mSrlzData.empty()) return 0;
    const int h = lua_gettop(L);
    Reader r(mSrlzData);
    std::vector<TB> suspended;
    suspended.reserve(8);
    bool rootPushed = false;
    try {
        TB cur;
        bool haveCur = false;
        int tag = r.Byte();
        for (;;) {
            TB next;
            const bool container = IsContainer(tag);
            if (container) {
                const uint8_t n = r.Byte();
                // Must precede the table push, since nested containers keep slots occupied and Lua
                // does not grow its stack for API pushes.
                if (!lua_checkstack(L, static_cast<int>(suspended.size()) + 8))
                    throw BlobError("the Lua stack cannot grow for the LuaSrf decoder (nesting too deep)");
                next = TB{0, n, tag};
                // Only the root can reuse the caller's table, whose existing entries stay unless
                // the blob writes the same key. Otherwise n is just a size hint.
                if (!haveCur && h >= 2 && lua_istable(L, 2)) lua_pushvalue(L, 2);
                else if (tag == 1) lua_createtable(L, 0, n);
                else lua_createtable(L, n, 0);
            } else {
                PushScalar(L, tag, r, *this);
            }
            TB x;
            if (!haveCur) {
                // Set only once the root is on the stack, so a throw before this, such as in a
                // root gradient cut short, gives nil.
                rootPushed = true;
                if (!container) break;
                x = next;
            } else {
                // A nil element still uses up its index: a list of number, nil, number fills keys
                // 1 and 3.
                cur.idx += 1;
                if (cur.typ == 1) PushKey(L, r);
                else lua_pushinteger(L, cur.idx);
                // ... cur, value, key
                if (!container) {
                    lua_insert(L, -2);
                    lua_rawset(L, -3);
                    x = cur;
                } else {
                    // The child is stored in its parent before its own entries are read, so if the
                    // blob breaks off inside it, the decoded part is still reachable from the
                    // root.
                    lua_pushvalue(L, -2);
                    lua_rawset(L, -4);  // ... cur, container
                    // A parent whose last entry is this child is not resumed, so its table is
                    // removed to bring the next suspended one under the child. With nothing
                    // suspended it stays, as it may be the root, which must remain at h + 1.
                    if (cur.idx >= cur.qty) {
                        if (!suspended.empty()) lua_remove(L, -2);
                    } else {
                        suspended.push_back(cur);
                    }
                    x = next;
                }
            }
            // Close the finished containers, resuming their parents.
            bool done = false;
            // An empty container closes here at once, as 0 >= 0. One resume per round is enough,
            // because only containers with entries left are suspended; the pop uncovers the
            // parent's table.
            if (x.idx >= x.qty) {
                if (suspended.empty()) {
                    done = true;
                } else {
                    cur = suspended.back();
                    suspended.pop_back();
                    lua_pop(L, 1);
                }
            } else {
                cur = x;
            }
            haveCur = true;
            if (done) break;
            // A typed list supplies the tag itself: 131 makes each element tag 3, a bare float.
            // Maps and 128 lists read a tag per entry.
            tag = cur.typ >= 129 && cur.typ <= 140 ? cur.typ - 128 : r.Byte();
        }
    } catch (const std::exception& e) {
        torvex::Log::Exception(e);
    } catch (...) {
        torvex::Log::Exception(std::current_exception());
    }
    if (rootPushed) {
        lua_settop(L, h + 1);
    } else {
        lua_settop(L, h);
        lua_pushnil(L);
    }
    if (lua_gettop(L) < h)
        torvex::Log::Warning("LuaSrf.Decode luatop err: old=" + std::to_string(h) + "  new=" +
                             std::to_string(lua_gettop(L)));
    return 1;
}

void LuaSrf::OnDestroy() { mObjs.clear(); }

const corelib::Type& LuaSrf::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaSrf>("LuaSrf", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mVer", &LuaSrf::mVer)
                                        .Field("mObjs", &LuaSrf::mObjs)
                                        .Field("mSrlzData", &LuaSrf::mSrlzData)
                                        .Done();
    return t;
}

const corelib::Type& GradientValue::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<GradientValue>("Vask.Gradient", "Vask").Done();
    return t;
}

const corelib::Type& CurveValue::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<CurveValue>("Vask.Curve", "Vask").Done();
    return t;
}

namespace {

// The arguments are left in place, because Decode looks for the caller's target table at index 2.
VASK_LUA_FN(LDecode) {
    const LuaSrf* srf = lua_gettop(L) >= 1 ? luart::ToObjectAs<LuaSrf>(L, 1) : nullptr;
    if (!srf) luart::ThrowArgError(L, "LuaSrf.Decode");
    return srf->Decode(L);
}

torvex::Color GradientEvaluate(GradientValue& g, float t) { return g.gradient.Evaluate(t); }
int GradientMode(GradientValue& g) { return static_cast<int>(g.gradient.mode); }
int GradientColorKeys(GradientValue& g) { return static_cast<int>(g.gradient.ColorKeys().size()); }
int GradientAlphaKeys(GradientValue& g) { return static_cast<int>(g.gradient.AlphaKeys().size()); }

float CurveEvaluate(CurveValue& c, float t) { return c.curve.Evaluate(t); }
int CurveLength(CurveValue& c) { return static_cast<int>(c.curve.Length()); }
int CurvePreWrap(CurveValue& c) { return static_cast<int>(c.curve.preWrap); }
int CurvePostWrap(CurveValue& c) { return static_cast<int>(c.curve.postWrap); }

}  // namespace

void LuaSrf::Register(luart::LuaState& state) {
    bind::BindClass<"LuaSrf", LuaSrf, torvex::ScriptComponent>(state).Raw("Decode", &LDecode).End();
}

// Lua gets sampled values, key counts and modes as integers, all read-only, so scripts cannot
// alter a decoded gradient or curve through these members.
void BindSrfValues(luart::LuaState& state) {
    luart::Class<"Gradient", GradientValue>(state)
        .Method<"Evaluate", &GradientEvaluate>()
        .ReadOnly<"mode", &GradientMode>()
        .ReadOnly<"colorKeyCount", &GradientColorKeys>()
        .ReadOnly<"alphaKeyCount", &GradientAlphaKeys>()
        .End();
    luart::Class<"Curve", CurveValue>(state)
        .Method<"Evaluate", &CurveEvaluate>()
        .ReadOnly<"length", &CurveLength>()
        .ReadOnly<"preWrapMode", &CurvePreWrap>()
        .ReadOnly<"postWrapMode", &CurvePostWrap>()
        .End();
}

}  // namespace vask
