#pragma once
// The serialized-field holder: a byte blob of designer-set values and the engine objects it
// refers to, decoded into Lua values on request (`srf:Decode()`, `cmp.srf`, `obj.luaSrf`).
//
// Blob: a root value, each value a tag byte and its payload (little-endian; floats are
// IEEE-754 singles): 1 map and 128 list (count byte, then entries), 129..140 typed lists of
// tag t - 128 without tag bytes, 2 object index, 3 number, 4 text up to a 0 byte (at most 255
// bytes), 5/6/7 vectors, 8 rect, 9 bounds, 10 colour bytes, 11 gradient, 12 curve; any other
// tag is nil and consumes nothing. A map entry's key follows its value (after the count byte
// when the value is a container): 0 then a float, or k >= 1 then k - 1 text bytes.
//
// The blob may come from a downloaded bundle: every read is bounds-checked, and a blob that is
// cut short or malformed ends the decode with a logged failure and what was decoded so far.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Curve.h"
#include "platform/engine/math/Gradient.h"
#include "platform/lua/LuaApi.h"

namespace luart {
class LuaState;
}

namespace vask {

class LuaSrf : public torvex::ScriptComponent {
public:
    static constexpr int MAX_ARR_LEN = 255;
    static constexpr int MAX_NM_LEN = 254;
    static constexpr float COLOR_M = 255.0f;
    // The longest text value in bytes.
    static constexpr size_t kMaxText = 255;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Format version: 1 adds weights to curve keys.
    uint8_t mVer = 0;
    std::vector<torvex::Ref<torvex::Object>> mObjs;
    std::vector<uint8_t> mSrlzData;

    // Decodes onto the stack of the running Lua call (its arguments stay below): 0 results
    // without a blob, else 1, the root value. A table at argument 2 takes a container root's
    // entries. A failure is logged and leaves the partial root (nil when nothing was pushed).
    int Decode(lua_State* L) const;

    void OnDestroy() override;

    // The Lua class LuaSrf (a registration hub row).
    static void Register(luart::LuaState& state);

    // One open container: entries stored so far, the count from the blob, its tag.
    struct TB {
        int32_t idx = 0;
        int32_t qty = 0;
        int32_t typ = 0;
    };
};

// Gradients and curves decoded from a blob, as native objects for Lua.
class GradientValue : public corelib::Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    torvex::Gradient gradient;
};

class CurveValue : public corelib::Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    torvex::Curve curve;
};

// The Lua classes Gradient and Curve (the library's binder).
void BindSrfValues(luart::LuaState& state);

}  // namespace vask
