#pragma once
// Function bridges: components whose parameterless event methods (LuaEventOne ... LuaEventEight,
// LuaFuncOne ... LuaFuncFour, reached by name from templates' persistent calls) each call the
// method named in their slot of a Lua-bound component's table, with the bridge and a parameter
// when set. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "lua_components/LuaCmp.h"
#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"

namespace luart {
class LuaState;
}

namespace vask {

class LuaFuncBridge : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The number of slots.
    virtual uint8_t MaxFuncCount() const { return 1; }
    // Slot `index` takes `name` when a live component is set, the slot fits and the name array
    // reaches it; otherwise nothing happens.
    virtual void OnSetFunction(int index, const std::string& name);
    // Calls the slot's method: (table), (table, bridge), (table, param) or (table, bridge, param).
    virtual void CallFunction(int index);
    // Empties every name, keeping the array's length, the component, the flag and the parameter.
    virtual void Clear();

    // False when `count` exceeds MaxFuncCount(); else grows the name array to at least `count`.
    bool CheckFuncCount(int count);
    // Makes the name array exactly MaxFuncCount() long, keeping the leading names.
    void FitFuncCount();
    // Stores `cmp` when it differs from the current one.
    void SetLuaCmp(LuaCmp* cmp);
    // The component when it lives, else none.
    LuaCmp* luaCmp() const;
    // Releases a previous Lua handle, then stores the value (none clears).
    void SetParam(corelib::Value value);

    void Start() override;
    void OnDestroy() override;

    // The Lua class "LuaFuncBridge" (the registration hub's row "LuaFuncBridge.Register").
    static void Register(luart::LuaState& state);

    torvex::Ref<LuaCmp> mLua;
    bool mTransferSelf = false;
    std::vector<std::string> mFuncName;
    corelib::Value mParam;

protected:
    // Registers `names` as the event methods of slots 0 upwards.
    void RegisterEvents(std::initializer_list<const char*> names);
};

class LuaEventBridge2 : public LuaFuncBridge {
public:
    LuaEventBridge2();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    uint8_t MaxFuncCount() const override { return 2; }
};

class LuaEventBridge4 : public LuaFuncBridge {
public:
    LuaEventBridge4();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    uint8_t MaxFuncCount() const override { return 4; }
};

class LuaEventBridge8 : public LuaFuncBridge {
public:
    LuaEventBridge8();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    uint8_t MaxFuncCount() const override { return 8; }
};

class LuaFuncBridge4 : public LuaFuncBridge {
public:
    LuaFuncBridge4();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    uint8_t MaxFuncCount() const override { return 4; }
};

}  // namespace vask
