#pragma once
// Script containers: LuaCmp components that know the name of their script. Created unbound, a
// container asks the scripts' load hook (LuaCmp.Init, argument 3) to load its script and bind
// a table to it, before it is first enabled. LuaPage publishes its animation adapter and two
// settings into its table; LuaScene first gives its root canvas a camera.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lua_components/AnimationAdapter.h"
#include "lua_components/LuaCmp.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

class LuaContainer : public LuaCmp {
public:
    static const corelib::Type& StaticType();

    // Set in scene data; the name is replaced by the name of every successful load. Empty
    // stands for none.
    std::string mScriptName;
    std::string mScript;

    // Calls the load hook of `state` with (container, name, script or nil), protected and
    // without a message handler. An empty name does nothing; a missing state or hook and a
    // failing hook are logged.
    void Load(luart::LuaState* state, const std::string& scriptName, const std::string& script);
    // Calls the function after `delay` seconds of game time (at once when it is not positive),
    // with the values of `args`, then lets the handle go. A delayed call is a routine of this
    // component: it is dropped when the component's routines stop.
    void Invoke(std::shared_ptr<luart::LuaFunction> function, float delay,
                std::shared_ptr<std::vector<corelib::Value>> args = nullptr);
    using torvex::ScriptComponent::Invoke;

    void Awake() override;

    static void Register(luart::LuaState& state);
};

class LuaPage : public LuaContainer {
public:
    static const corelib::Type& StaticType();

    static constexpr const char* Func_Init = "Init";
    static constexpr const char* Func_Show = "Show";
    static constexpr const char* Func_Hide = "Hide";
    static constexpr const char* Func_Refresh = "Refresh";
    static constexpr const char* Func_Help = "Help";

    torvex::Ref<AnimationAdapter> mAnima;
    int32_t mMutex = 0;
    float mLifeTime = 0.0f;

    // mAnima while it lives; else the object's first adapter, kept from then on.
    AnimationAdapter* anima();
    void Init(const std::vector<corelib::Value>* data) { CallFunction(Func_Init, data); }
    void Show() { CallFunction(Func_Show); }
    void Hide() { CallFunction(Func_Hide); }
    void Refresh() { CallFunction(Func_Refresh); }
    void Help() { CallFunction(Func_Help); }

    // Writes "mAnim", "mMutex" and "mLifeTime" into the bound table, then raises onBindLua.
    void OnBindLua() override;

    static void Register(luart::LuaState& state);
};

// A container on a scene's root canvas: a canvas without a world camera gets one on creation.
class LuaScene : public LuaContainer {
public:
    static const corelib::Type& StaticType();
    void Awake() override;
};

}  // namespace vask
