#include "platform/lua/ValueTypes.h"

#include "platform/corelib/Exceptions.h"
#include "platform/lua/Stack.h"

namespace luart {

namespace {

using torvex::Bounds;
using torvex::Color;
using torvex::Quat;
using torvex::Rect;
using torvex::Vec2;
using torvex::Vec3;
using torvex::Vec4;

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};

int Abs(lua_State* L, int pos) { return pos < 0 && pos > LUA_REGISTRYINDEX ? lua_gettop(L) + pos + 1 : pos; }

// A new table of value type `type` with the given number fields.
void PushNumbers(lua_State* L, ValueType type, const char* const* names, const float* values, int n) {
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, names[i]);
    }
    StateContext* ctx = StateContext::Of(L);
    int ref = ctx ? ctx->ValueTypeClass(static_cast<int>(type)) : LUA_NOREF;
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_setmetatable(L, -2);
    }
}

float NumberField(lua_State* L, int pos, const char* name) {
    lua_getfield(L, pos, name);
    float v = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

void ReadNumbers(lua_State* L, int pos, const char* const* names, float* out, int n) {
    pos = Abs(L, pos);
    if (!lua_istable(L, pos)) {
        for (int i = 0; i < n; ++i) out[i] = 0.0f;
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = NumberField(L, pos, names[i]);
}

void Expect(lua_State* L, int pos, ValueType type, const char* name) {
    if (GetValueType(L, pos) != static_cast<int>(type)) ThrowTypeError(L, pos, name);
}

// ---- Vec2 / Vec3 / Vec4 / Quat / Color --------------------------------------------------------

// How each flat value type maps onto its Lua fields.
template <class T>
struct Layout;
template <>
struct Layout<Vec2> {
    static constexpr int n = 2;
    static constexpr ValueType type = ValueType::Vec2;
    static constexpr const char* name = "Vec2";
    static constexpr const char* const* fields = kXYZW;
    static void To(const Vec2& v, float* f) { f[0] = v.x, f[1] = v.y; }
    static Vec2 From(const float* f) { return {f[0], f[1]}; }
};
template <>
struct Layout<Vec3> {
    static constexpr int n = 3;
    static constexpr ValueType type = ValueType::Vec3;
    static constexpr const char* name = "Vec3";
    static constexpr const char* const* fields = kXYZW;
    static void To(const Vec3& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
    static Vec3 From(const float* f) { return {f[0], f[1], f[2]}; }
};
template <>
struct Layout<Vec4> {
    static constexpr int n = 4;
    static constexpr ValueType type = ValueType::Vec4;
    static constexpr const char* name = "Vec4";
    static constexpr const char* const* fields = kXYZW;
    static void To(const Vec4& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z, f[3] = v.w; }
    static Vec4 From(const float* f) { return {f[0], f[1], f[2], f[3]}; }
};
template <>
struct Layout<Quat> {
    static constexpr int n = 4;
    static constexpr ValueType type = ValueType::Quat;
    static constexpr const char* name = "Quat";
    static constexpr const char* const* fields = kXYZW;
    static void To(const Quat& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z, f[3] = v.w; }
    static Quat From(const float* f) { return {f[0], f[1], f[2], f[3]}; }
};
template <>
struct Layout<Color> {
    static constexpr int n = 4;
    static constexpr ValueType type = ValueType::Color;
    static constexpr const char* name = "Color";
    static constexpr const char* const* fields = kRGBA;
    static void To(const Color& v, float* f) { f[0] = v.r, f[1] = v.g, f[2] = v.b, f[3] = v.a; }
    static Color From(const float* f) { return {f[0], f[1], f[2], f[3]}; }
};

template <class T>
void PushFlat(lua_State* L, const T& v) {
    float f[4];
    Layout<T>::To(v, f);
    PushNumbers(L, Layout<T>::type, Layout<T>::fields, f, Layout<T>::n);
}
template <class T>
T ReadFlat(lua_State* L, int pos) {
    float f[4];
    ReadNumbers(L, pos, Layout<T>::fields, f, Layout<T>::n);
    return Layout<T>::From(f);
}
template <class T>
T CheckFlat(lua_State* L, int pos) {
    Expect(L, pos, Layout<T>::type, Layout<T>::name);  // Vec3 checks its own way
    return ReadFlat<T>(L, pos);
}

}  // namespace

#define LUART_FLAT_DEFAULTS(T)                                                          \
    template <>                                                                         \
    void DefaultPush<T>(lua_State * L, const T& v) {                                    \
        PushFlat(L, v);                                                                 \
    }                                                                                   \
    template <>                                                                         \
    T DefaultRead<T>(lua_State * L, int pos) {                                          \
        return ReadFlat<T>(L, pos);                                                     \
    }
LUART_FLAT_DEFAULTS(Vec2)
LUART_FLAT_DEFAULTS(Vec3)
LUART_FLAT_DEFAULTS(Vec4)
LUART_FLAT_DEFAULTS(Quat)
LUART_FLAT_DEFAULTS(Color)
#undef LUART_FLAT_DEFAULTS

template <>
Vec2 DefaultCheck<Vec2>(lua_State* L, int pos) {
    return CheckFlat<Vec2>(L, pos);
}
template <>
Vec4 DefaultCheck<Vec4>(lua_State* L, int pos) {
    return CheckFlat<Vec4>(L, pos);
}
template <>
Quat DefaultCheck<Quat>(lua_State* L, int pos) {
    return CheckFlat<Quat>(L, pos);
}
template <>
Color DefaultCheck<Color>(lua_State* L, int pos) {
    return CheckFlat<Color>(L, pos);
}
// A Vec3 check accepts a Vec2 (z = 0).
template <>
Vec3 DefaultCheck<Vec3>(lua_State* L, int pos) {
    int vt = GetValueType(L, pos);
    if (vt != static_cast<int>(ValueType::Vec3) && vt != static_cast<int>(ValueType::Vec2))
        ThrowTypeError(L, pos, Layout<Vec3>::name);
    return ReadFlat<Vec3>(L, pos);
}

Vec3 ToVec3Loose(lua_State* L, int pos) {
    int vt = GetValueType(L, pos);
    if (vt != static_cast<int>(ValueType::Vec3) && vt != static_cast<int>(ValueType::Vec2)) return {};
    return ReadFlat<Vec3>(L, pos);
}

// ---- Bounds (centre, size) ----------------------------------------------------------------------

template <>
void DefaultPush<Bounds>(lua_State* L, const Bounds& b) {
    DefaultPush<Vec3>(L, b.center);
    DefaultPush<Vec3>(L, b.Size());
    lua_createtable(L, 0, 2);
    lua_insert(L, -3);
    lua_setfield(L, -3, "size");
    lua_setfield(L, -2, "center");
    StateContext* ctx = StateContext::Of(L);
    int ref = ctx ? ctx->ValueTypeClass(static_cast<int>(ValueType::Bounds)) : LUA_NOREF;
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_setmetatable(L, -2);
    }
}
template <>
Bounds DefaultRead<Bounds>(lua_State* L, int pos) {
    pos = Abs(L, pos);
    if (!lua_istable(L, pos)) return {};
    lua_getfield(L, pos, "center");
    Vec3 center = ReadFlat<Vec3>(L, -1);
    lua_getfield(L, pos, "size");
    Vec3 size = ReadFlat<Vec3>(L, -1);
    lua_pop(L, 2);
    return Bounds(center, size);
}
template <>
Bounds DefaultCheck<Bounds>(lua_State* L, int pos) {
    Expect(L, pos, ValueType::Bounds, "Bounds");
    return DefaultRead<Bounds>(L, pos);
}

// ---- Rect: through the bootstrap's Rect.New / Rect.Get ----------------------------------------

void PushRectConstructor(lua_State* L) {
    StateContext* ctx = StateContext::Of(L);
    if (ctx && ctx->rectNewRef != LUA_NOREF) lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->rectNewRef);
    else lua_pushnil(L);
}

template <>
void DefaultPush<Rect>(lua_State* L, const Rect& r) {
    StateContext* ctx = StateContext::Of(L);
    if (!ctx || ctx->rectNewRef == LUA_NOREF) throw corelib::InvalidOperationException("Rect.New is missing");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->rectNewRef);
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    lua_pushnumber(L, r.width);
    lua_pushnumber(L, r.height);
    lua_pcall(L, 4, 1, 0);  // leaves the value, or the error value
}
template <>
Rect DefaultRead<Rect>(lua_State* L, int pos) {
    pos = Abs(L, pos);
    StateContext* ctx = StateContext::Of(L);
    if (!ctx || ctx->rectGetRef == LUA_NOREF) throw corelib::InvalidOperationException("Rect.Get is missing");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->rectGetRef);
    lua_pushvalue(L, pos);
    lua_call(L, 1, 4);
    float f[4];
    for (int i = 0; i < 4; ++i) f[i] = lua_isnumber(L, -4 + i) ? static_cast<float>(lua_tonumber(L, -4 + i)) : 0.0f;
    lua_pop(L, 4);
    return {f[0], f[1], f[2], f[3]};
}
template <>
Rect DefaultCheck<Rect>(lua_State* L, int pos) {
    Expect(L, pos, ValueType::Rect, "Rect");
    return DefaultRead<Rect>(L, pos);
}

}  // namespace luart
