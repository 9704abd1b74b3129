/*
 * Carries vectors, quaternions, colours, bounds and rectangles between C++ and Lua by value. The
 * five flat types share one path: a layout pairs field names with members, pushing spreads the
 * value into a float array and then into table fields, and reading runs the other way. Bounds is a
 * table holding two Vec3 tables, while Rect goes through Lua functions kept by reference in the
 * state context. Checking tests the value type first and then reads, whereas a plain read of the
 * table-based types turns missing numbers into zero.
 */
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

// Turns a relative index into an absolute one, so that it still names the same value after more
// pushes: with 5 values on the stack, -2 becomes 4. Positive indices and pseudo-indices pass
// through unchanged.
int Abs(lua_State* L, int pos) { return pos < 0 && pos > LUA_REGISTRYINDEX ? lua_gettop(L) + pos + 1 : pos; }

// Gives the table on top the metatable of value type `type`, when it is registered.
void SetValueTypeClass(lua_State* L, ValueType type) {
    StateContext* ctx = StateContext::Of(L);
    int ref = ctx ? ctx->ValueTypeClass(static_cast<int>(type)) : LUA_NOREF;
    // Without a registered class the table stays plain, and GetValueType then reports 0 for it.
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_setmetatable(L, -2);
    }
}

// A new table of value type `type` with the given number fields.
void PushNumbers(lua_State* L, ValueType type, const char* const* names, const float* values, int n) {
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, names[i]);
    }
    // Done last, so the field writes above meet a table without a metatable and cannot trigger
    // __newindex.
    SetValueTypeClass(L, type);
}

float NumberField(lua_State* L, int pos, const char* name) {
    lua_getfield(L, pos, name);
    // lua_isnumber also accepts strings that convert, so a field "3" reads as 3 here, while
    // CheckNumberFields rejects it.
    float v = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

// A checked value's components must be numbers (nil reads as 0).
void CheckNumberFields(lua_State* L, int pos, const char* const* names, int n, const char* typeName) {
    pos = Abs(L, pos);
    for (int i = 0; i < n; ++i) {
        lua_getfield(L, pos, names[i]);
        // Taken before the pop, because the error message needs the type after the value has left
        // the stack.
        const int t = lua_type(L, -1);
        lua_pop(L, 1);
        if (t != LUA_TNUMBER && t != LUA_TNIL)
            ThrowArgumentError(L, pos, std::string(typeName) + " with numbers expected, got a " + lua_typename(L, t) +
                                           " in " + names[i]);
    }
}

void ReadNumbers(lua_State* L, int pos, const char* const* names, float* out, int n) {
    pos = Abs(L, pos);
    // Indexing nil or a number would normally raise a Lua error, so a value that is not a table is
    // answered with zeros. This also covers a Bounds table with no center or size.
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

// How a flat value type maps onto its Lua fields: the members M, in order, under the names in Fields.
template <class T, const char* const* Fields, float T::*... M>
struct FlatLayout {
    static constexpr int n = sizeof...(M);
    static constexpr ValueType type = ValueTypeOf<T>::value;
    static constexpr const char* const* fields = Fields;
    // Whether a value of value type number vt may be read as a T.
    static bool Accepts(int vt) { return vt == static_cast<int>(type); }
    // The fold over the comma operator runs left to right, so f[i] belongs to the i-th member and
    // to Fields[i]. A Vec2 of (3, 4) gives f[0] = 3 for "x" and f[1] = 4 for "y". The order of M
    // must therefore match the order of the names.
    static void To(const T& v, float* f) {
        int i = 0;
        ((f[i++] = v.*M), ...);
    }
    static T From(const float* f) {
        T v;
        int i = 0;
        ((v.*M = f[i++]), ...);
        return v;
    }
};

template <class T>
struct Layout;
template <>
struct Layout<Vec2> : FlatLayout<Vec2, kXYZW, &Vec2::x, &Vec2::y> {
    static constexpr const char* name = "Vec2";
};
template <>
struct Layout<Vec3> : FlatLayout<Vec3, kXYZW, &Vec3::x, &Vec3::y, &Vec3::z> {
    static constexpr const char* name = "Vec3";
    // A Vec2 reads as a Vec3 with z = 0.
    static bool Accepts(int vt) { return vt == static_cast<int>(type) || vt == static_cast<int>(ValueType::Vec2); }
};
template <>
struct Layout<Vec4> : FlatLayout<Vec4, kXYZW, &Vec4::x, &Vec4::y, &Vec4::z, &Vec4::w> {
    static constexpr const char* name = "Vec4";
};
// Has the same field names as Vec4, so only the type number in the metatable tells the two apart
// in Lua.
template <>
struct Layout<Quat> : FlatLayout<Quat, kXYZW, &Quat::x, &Quat::y, &Quat::z, &Quat::w> {
    static constexpr const char* name = "Quat";
};
template <>
struct Layout<Color> : FlatLayout<Color, kRGBA, &Color::r, &Color::g, &Color::b, &Color::a> {
    static constexpr const char* name = "Color";
};

template <class T>
void PushFlat(lua_State* L, const T& v) {
    // Four is the largest n among the layouts; a flat type with more members needs a larger array
    // here and in ReadFlat.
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
    const int vt = GetValueType(L, pos);
    if (!Layout<T>::Accepts(vt)) ThrowTypeError(L, pos, Layout<T>::name);
    // A Vec2 is asked only for x and y, even where a Vec3 is expected. ReadFlat then asks for z as
    // well and gets 0 when that is not a number.
    const int n = vt == static_cast<int>(ValueType::Vec2) ? 2 : Layout<T>::n;
    CheckNumberFields(L, pos, Layout<T>::fields, n, Layout<T>::name);
    return ReadFlat<T>(L, pos);
}

}  // namespace

// Full specialisations are ordinary functions, so their bodies must be defined once in a source
// file while the header only declares them.
#define LUART_FLAT_DEFAULTS(T)                                                          \
    template <>                                                                         \
    void DefaultPush<T>(lua_State * L, const T& v) {                                    \
        PushFlat(L, v);                                                                 \
    }                                                                                   \
    template <>                                                                         \
    T DefaultCheck<T>(lua_State * L, int pos) {                                         \
        return CheckFlat<T>(L, pos);                                                    \
    }                                                                                   \
    template <>                                                                         \
    T DefaultRead<T>(lua_State * L, int pos) {                                          \
        return ReadFlat<T>(L, pos);                                                     \
    }
// A type listed here needs a Layout above, and a ValueTypeOf entry and declarations in the header.
LUART_FLAT_DEFAULTS(Vec2)
LUART_FLAT_DEFAULTS(Vec3)
LUART_FLAT_DEFAULTS(Vec4)
LUART_FLAT_DEFAULTS(Quat)
LUART_FLAT_DEFAULTS(Color)
#undef LUART_FLAT_DEFAULTS

Vec3 ToVec3Loose(lua_State* L, int pos) {
    // Goes straight to ReadFlat, so a replacement installed in StackTraits<Vec3> has no effect
    // here. Components that are not numbers read as 0.
    if (!Layout<Vec3>::Accepts(GetValueType(L, pos))) return {};
    return ReadFlat<Vec3>(L, pos);
}

// ---- Bounds (centre, size) ----------------------------------------------------------------------

template <>
void DefaultPush<Bounds>(lua_State* L, const Bounds& b) {
    DefaultPush<Vec3>(L, b.center);
    DefaultPush<Vec3>(L, b.Size());
    lua_createtable(L, 0, 2);
    // Moves the new table below the two vectors. The stack is then table, center, size, and each
    // setfield takes the vector on top, which is why the table is at -3 first and at -2 after
    // that.
    lua_insert(L, -3);
    lua_setfield(L, -3, "size");
    lua_setfield(L, -2, "center");
    SetValueTypeClass(L, ValueType::Bounds);
}
template <>
Bounds DefaultRead<Bounds>(lua_State* L, int pos) {
    // Needed because "center" stays on the stack while "size" is fetched, which would shift a
    // negative index.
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
    // Only the outer type is tested; numbers missing inside center or size read as 0.
    Expect(L, pos, ValueType::Bounds, "Bounds");
    return DefaultRead<Bounds>(L, pos);
}

// ---- Rect: through the bootstrap's Rect.New / Rect.Get ----------------------------------------

void PushRectConstructor(lua_State* L) {
    StateContext* ctx = StateContext::Of(L);
    // Exactly one value is pushed on either branch, so callers can count on the stack growing by
    // one.
    if (ctx && ctx->rectNewRef != LUA_NOREF) lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->rectNewRef);
    else lua_pushnil(L);
}

template <>
void DefaultPush<Rect>(lua_State* L, const Rect& r) {
    StateContext* ctx = StateContext::Of(L);
    // Thrown before anything is pushed, so the stack is unchanged.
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
    // Fixed before the function is pushed, since a relative index would then name a different
    // value.
    pos = Abs(L, pos);
    StateContext* ctx = StateContext::Of(L);
    if (!ctx || ctx->rectGetRef == LUA_NOREF) throw corelib::InvalidOperationException("Rect.Get is missing");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->rectGetRef);
    lua_pushvalue(L, pos);
    // Asks for exactly four results, so Lua fills missing ones with nil, which read as 0 below.
    // The call is not protected: an error in Rect.Get passes on to the caller.
    lua_call(L, 1, 4);
    float f[4];
    // The results lie at -4 to -1 in the order x, y, width, height.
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
