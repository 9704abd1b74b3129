#pragma once
// Floating panels that call Lua when the user presses outside them: LuaCmpFloat calls its own
// bound table, LuaFloatEvent the table of the LuaCmp it is attached to. Both listen to the
// global pointer-down event while enabled. A press on the panel or inside it is ignored; in
// lower mode so is a press on user interface drawn above the panel's canvas. A function
// listener set from Lua takes precedence over the table function named by mLeaveFocus.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "lua_components/LuaCmp.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

class LuaCmpFloat : public LuaCmp {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::optional<std::string> mLeaveFocus;
    bool isLower = false;
    std::shared_ptr<luart::LuaFunction> mFunc;
    torvex::Ref<torvex::Transform> mTrans;

    void SetListener(std::optional<std::string> name);
    void SetListener(std::shared_ptr<luart::LuaFunction> fn);
    void OnGlobalPress(corelib::Object* eventData);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Neither raises its notification.
    void OnBindLua() override;
    void OnDispose() override;

    static void Register(luart::LuaState& state);
};

class LuaFloatEvent : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<LuaCmp> mLuaCmp;
    std::optional<std::string> mLeaveFocus;
    torvex::Ref<torvex::Object> mTransfer;
    bool isLower = false;
    std::shared_ptr<luart::LuaFunction> mFunc;
    torvex::Ref<torvex::Transform> mTrans;

    void SetListener(std::optional<std::string> name);
    void SetListener(std::shared_ptr<luart::LuaFunction> fn);
    void SetLuaCmp(LuaCmp* cmp);
    void OnGlobalPress(corelib::Object* eventData);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Register(luart::LuaState& state);

private:
    void Follow(LuaCmp& cmp);
    void Unfollow(LuaCmp& cmp);
    void BindStep();
    void ReleaseStep();
    bool following_ = false;
};

}  // namespace vask
