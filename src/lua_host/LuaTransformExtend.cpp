/*
 * Builds one getter and setter pair per coordinate from a single template, with the transform kind
 * and the axis fixed at compile time. A read copies the vector and picks one component; a write
 * goes through the whole vector. Register instantiates five pairs and adds them to whichever class
 * is open on the state.
 */
#include "lua_host/LuaTransformExtend.h"

#include "platform/engine/RectTransform.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"

namespace vask {

namespace {

using torvex::RectTransform;
using torvex::Transform;

// Coordinate `Axis` of the local position (Rect false) or of the anchored position (Rect true).
template <bool Rect, int Axis>
struct Coordinate {
    using Target = std::conditional_t<Rect, RectTransform, Transform>;

    static float Read(const Target& t) {
        if constexpr (Rect) {
            torvex::Vec2 p = t.anchoredPosition();
            return Axis == 0 ? p.x : p.y;
        } else {
            torvex::Vec3 p = t.localPosition();
            return Axis == 0 ? p.x : (Axis == 1 ? p.y : p.z);
        }
    }
    // The vector is read first so that the other components keep their values: writing 5 to x of
    // (1, 2, 3) stores (5, 2, 3).
    static void Write(Target& t, float v) {
        if constexpr (Rect) {
            torvex::Vec2 p = t.anchoredPosition();
            (Axis == 0 ? p.x : p.y) = v;
            t.SetAnchoredPosition(p);
        } else {
            torvex::Vec3 p = t.localPosition();
            (Axis == 0 ? p.x : (Axis == 1 ? p.y : p.z)) = v;
            t.SetLocalPosition(p);
        }
    }

    static int Get(lua_State* L) {
        Target* t = luart::CheckObject<Target>(L, 1);
        // A null target reads as 0.
        lua_pushnumber(L, t ? Read(*t) : 0.0f);
        return 1;
    }
    static int Set(lua_State* L) {
        luart::CheckArgsCount(L, 2);
        Target* t = luart::CheckObject<Target>(L, 1);
        // lua_isnumber also accepts a string that converts to a number, such as "12"; other values
        // leave the transform unchanged.
        if (t && lua_isnumber(L, 2)) Write(*t, static_cast<float>(lua_tonumber(L, 2)));
        return 0;
    }
};

template <bool Rect, int Axis>
void Reg(luart::LuaState& state, const char* name) {
    using C = Coordinate<Rect, Axis>;
    state.RegVar(name, luart::Protect<&C::Get>, luart::Protect<&C::Set>);
}

}  // namespace

void LuaTransformExtend::Register(luart::LuaState& state) {
    Reg<false, 0>(state, "localX");
    Reg<false, 1>(state, "localY");
    Reg<false, 2>(state, "localZ");
    Reg<true, 0>(state, "anchoredX");
    Reg<true, 1>(state, "anchoredY");
}

}  // namespace vask
