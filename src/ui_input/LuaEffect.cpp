#include "ui_input/LuaEffect.h"

#include <optional>
#include <vector>

#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Log.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenPath.h"
#include "ui_input/Motion.h"

namespace vask {

namespace {

using torvex::SceneObject;
using torvex::Vec3;

// The scene object the value at pos stands for: a scene object, or a component's object. None
// for anything else and for a destroyed object; `foreign` tells a live native object of
// another kind.
SceneObject* TargetAt(lua_State* L, int pos, bool* foreign = nullptr) {
    corelib::Object* o = luart::ToObject(L, pos);
    if (auto* go = dynamic_cast<SceneObject*>(o)) return torvex::Alive(go) ? go : nullptr;
    if (auto* c = dynamic_cast<torvex::Component*>(o)) {
        SceneObject* go = torvex::Alive(c) ? c->sceneObject() : nullptr;
        return torvex::Alive(go) ? go : nullptr;
    }
    if (foreign) *foreign = o != nullptr && o->IsAlive();
    return nullptr;
}
// As TargetAt; a live native object of another kind raises the argument error of pos.
SceneObject* StrictTargetAt(lua_State* L, int pos) {
    bool foreign = false;
    SceneObject* go = TargetAt(L, pos, &foreign);
    if (foreign) luart::ThrowTypeError(L, pos, "SceneObject");
    return go;
}

float OptionalFloat(lua_State* L, int pos, float fallback) {
    return lua_gettop(L) >= pos ? luart::CheckFloat(L, pos) : fallback;
}

// Damp(target, initVelocity, style[, loop[, springFactor[, dampFactor]]]) -> the jolt
VASK_LUA_FN(EfDamp) {
    if (lua_gettop(L) < 3) return 0;
    SceneObject* go = TargetAt(L, 1);
    if (!go) return 0;
    const Vec3 velocity = luart::CheckValue<Vec3>(L, 2);
    const auto style = static_cast<ActiveAnima::Style>(luart::CheckInt32(L, 3));
    const float loop = OptionalFloat(L, 4, 0.0f);
    const float spring = OptionalFloat(L, 5, 128.0f);
    const float damp = OptionalFloat(L, 6, 0.99f);
    luart::Push(L, ActiveAnima::Begin(go, velocity, style, loop, spring, damp).Get());
    return 1;
}

VASK_LUA_FN(EfDampClear) {
    if (lua_gettop(L) != 1) return 0;
    if (SceneObject* go = TargetAt(L, 1)) ActiveAnima::Remove(go);
    return 0;
}

VASK_LUA_FN(EfDampIsPlaying) {
    if (lua_gettop(L) != 1) return 0;
    SceneObject* go = TargetAt(L, 1);
    if (!go) return 0;
    lua_pushboolean(L, ActiveAnima::IsPlaying(go) ? 1 : 0);
    return 1;
}

// Whirling(target, axis, angularVelocity[, time[, delay]]): time 0 spins without end.
VASK_LUA_FN(EfWhirling) {
    if (lua_gettop(L) < 3) return 0;
    const float time = OptionalFloat(L, 4, 0.0f);
    const float delay = OptionalFloat(L, 5, 0.0f);
    const Vec3 axis = luart::ToVec3Loose(L, 2);
    const float angularVelocity = luart::CheckFloat(L, 3);
    if (SceneObject* go = StrictTargetAt(L, 1)) Whirling::Begin(go, axis, angularVelocity, time, delay);
    return 0;
}

VASK_LUA_FN(EfClearKinet) {
    if (lua_gettop(L) < 1) return 0;
    if (SceneObject* go = StrictTargetAt(L, 1)) tween::StopAll(go);
    return 0;
}

// (target, key1, value1, ...): the pairs as the operation's named arguments; a last key
// without its value is left out, and nothing happens without one whole pair.
template <tween::Operation Op>
int EfTween(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 3) return 0;
    SceneObject* go = TargetAt(L, 1);
    if (!go) return 0;
    const int count = n % 2 == 1 ? n - 1 : n - 2;
    tween::NamedArgs args;
    args.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(luart::ToValue(L, 2 + i));
    tween::Run(Op, go, args);
    return 0;
}

VASK_LUA_FN(EfGetKinetPath) {
    SceneObject* go = lua_gettop(L) >= 1 ? TargetAt(L, 1) : nullptr;
    std::optional<std::vector<Vec3>> nodes = go ? tween::PathNodes(go) : std::nullopt;
    if (!nodes) {
        lua_pushnil(L);
        return 1;
    }
    const corelib::Type& vec3 = corelib::Type::Of<Vec3>();
    std::vector<corelib::Value> items;
    items.reserve(nodes->size());
    for (const Vec3& v : *nodes) items.push_back(corelib::Value::FromStruct(vec3, v));
    luart::PushValue(L, corelib::Value::MakeArray(vec3, std::move(items)));
    return 1;
}

// Scene objects belong to the main thread: every function of the module refuses other threads.
template <luart::Name N, int (*F)(lua_State*)>
int MainThreadOnly(lua_State* L) {
    if (!torvex::IsMainThread()) return luaL_error(L, "EF.%s can only be called from the main thread", N.text);
    return F(L);
}
template <luart::Name N, int (*F)(lua_State*), class B>
void Entry(B& module) {
    module.Raw(N.text, &MainThreadOnly<N, F>);
}
template <luart::Name N, tween::Operation Op, class B>
void TweenEntry(B& module) {
    Entry<N, &luart::Protect<&EfTween<Op>>>(module);
}

}  // namespace

void LuaEffect::Register(luart::LuaState& state) {
    using tween::Operation;
    auto ef = luart::Module<"EF">(state);
    Entry<"Damp", EfDamp>(ef);
    Entry<"DampClear", EfDampClear>(ef);
    Entry<"DampIsPlaying", EfDampIsPlaying>(ef);
    Entry<"Whirling", EfWhirling>(ef);
    Entry<"ClearKinet", EfClearKinet>(ef);
    TweenEntry<"MoveTo", Operation::MoveTo>(ef);
    TweenEntry<"ScaleTo", Operation::ScaleTo>(ef);
    TweenEntry<"ColorTo", Operation::ColorTo>(ef);
    TweenEntry<"RotateTo", Operation::RotateTo>(ef);
    TweenEntry<"ColorFrom", Operation::ColorFrom>(ef);
    TweenEntry<"MoveFrom", Operation::MoveFrom>(ef);
    TweenEntry<"ScaleFrom", Operation::ScaleFrom>(ef);
    TweenEntry<"RotateFrom", Operation::RotateFrom>(ef);
    TweenEntry<"ShakePosition", Operation::ShakePosition>(ef);
    Entry<"GetKinetPath", EfGetKinetPath>(ef);
    TweenEntry<"ShakeScale", Operation::ShakeScale>(ef);
    ef.End();
}

}  // namespace vask
