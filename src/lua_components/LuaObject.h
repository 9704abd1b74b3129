#pragma once
// Module-table objects: script components whose behaviour is the global table of a Lua module.
// Every object that names the same script shares that script's one table (one counted handle
// per name, from the main state's lookup by name); the table's functions are called as plain
// functions, without the table, and only "OnAwake", called when the table is bound, receives
// the component. Per-frame hooks call a fixed function of their sibling's table, or a global
// function. Main thread only; every call into Lua goes through the main state's entry guard.
//
// Binding: `mScriptName` is one word (an existing global table) or a dotted module path, which
// is required first (trimmed) and whose last part (not trimmed) names the global table. While
// no table can be bound, every occasion tries again and calls nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Value.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/EntryGuard.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/LuaTable.h"
#include "platform/lua/Stack.h"

namespace luart {
class LuaState;
}

namespace vask {

class BaseLuaObject : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    ~BaseLuaObject() override;

    // Set in scene data.
    std::string mScriptName;
    // The bound table (one count of the shared handle), or none.
    std::shared_ptr<luart::LuaTable> mLua;

    virtual void DoAwake() = 0;
    virtual void DoEnable() = 0;
    virtual void DoStart() = 0;
    virtual void DoDisable() = 0;
    virtual void DoDispose() = 0;
    virtual void DoDestroy() = 0;

    // Binds the table when none is bound and a main state exists (then calls DoAwake); the bound
    // table or nullptr. A failing require throws LuaException; a missing table is logged.
    luart::LuaTable* Init();
    // Init(), then the bound table.
    luart::LuaTable* Lua() { return Init(); }
    // A table bound in a state that is still open.
    bool IsBound() const noexcept { return mLua && mLua->IsAlive(); }
    // While bound: DoDispose, then the count goes back and the table is unbound. A failure is
    // logged and leaves the table bound.
    void Dispose();

    // table[funcName]() under the traceback handler, results dropped, the stack restored. Does
    // nothing while no table can be bound; a missing function or a Lua error throws
    // LuaException.
    void Call(std::string_view funcName) {
        TableCall call(*this, funcName);
        if (call.L) call.Run(0);
    }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // One table call in progress: the table kept, the state entered, the traceback handler and
    // the function pushed above `top` (L is null when there is no table). Restores the top.
    struct TableCall {
        TableCall(BaseLuaObject& obj, std::string_view funcName);
        ~TableCall();
        TableCall(const TableCall&) = delete;
        TableCall& operator=(const TableCall&) = delete;
        // Calls the function with the nargs values pushed above it; throws on a Lua error.
        void Run(int nargs);

        std::shared_ptr<luart::LuaTable> table;  // keeps the link too
        luart::StateLink* link = nullptr;
        luart::StateEntry entry;
        lua_State* L = nullptr;
        int top = 0;
    };
};

// Pushes the one argument of a call by its static type.
class LuaBehaviour : public BaseLuaObject {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    using BaseLuaObject::Call;
    template <class T>
    void Call(std::string_view funcName, const T& arg) {
        TableCall call(*this, funcName);
        if (!call.L) return;
        luart::Push(call.L, arg);
        call.Run(1);
    }

    void DoAwake() override;
    void DoEnable() override;
    void DoStart() override;
    void DoDisable() override;
    void DoDispose() override;
    void DoDestroy() override;
};

// Pushes the one argument of a call with the runtime's general push; the battle's base unit.
class LuaGameObject : public BaseLuaObject {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    using BaseLuaObject::Call;
    void Call(std::string_view funcName, const corelib::Value& arg);

    void DoAwake() override;
    void DoEnable() override;
    void DoStart() override;
    void DoDisable() override;
    void DoDispose() override;
    void DoDestroy() override;
};

// A per-frame hook: calls the function UpdateFunction() of the first module-table object on its
// scene object (found when it starts), or with m_isInstance false the main state's global
// function of that name.
class BaseLuaObjectUpdate : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();

    // Set in scene data.
    bool m_isInstance = true;
    torvex::Ref<BaseLuaObject> m_LuaObj;

    virtual const std::string& UpdateFunction() const = 0;
    virtual void DoStart() = 0;

    // The sibling's table (binding it when needed); throws NullReferenceException without a
    // sibling.
    luart::LuaTable* Lua();
    // One call of the hook's function.
    void Call();

    void Start() override;
};

// The hook of one phase: DoStart sets the function name it was made with.
class PhaseLuaObjectUpdate : public BaseLuaObjectUpdate {
public:
    std::string _updateFunction;
    const std::string& UpdateFunction() const override { return _updateFunction; }
    void DoStart() override { _updateFunction = name_; }

protected:
    explicit PhaseLuaObjectUpdate(const char* name) : name_(name) {}

private:
    const char* name_;
};

class LuaObjectUpdate : public PhaseLuaObjectUpdate {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    LuaObjectUpdate() : PhaseLuaObjectUpdate("OnUpdate") {}
    void Update() override { Call(); }
};

class LuaObjectLateUpdate : public PhaseLuaObjectUpdate {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    LuaObjectLateUpdate() : PhaseLuaObjectUpdate("OnLateUpdate") {}
    void LateUpdate() override { Call(); }
};

class LuaObjectFixedUpdate : public PhaseLuaObjectUpdate {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    LuaObjectFixedUpdate() : PhaseLuaObjectUpdate("OnFixedUpdate") {}
    void FixedUpdate() override { Call(); }
};

// Data for the scripts of a module-table object.
class BaseLuaGameObjectInitData : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    virtual corelib::Value Data() const = 0;
};

class IntLuaGameObjectInitData : public BaseLuaGameObjectInitData {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    int32_t mData = 0;  // set in scene data
    corelib::Value Data() const override { return corelib::Value(mData); }
};

// References set in scene data for scripts; native code never reads them. The buttons are Lua
// buttons, held as components.
class LuaSerializeRef : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    std::vector<torvex::Ref<torvex::SceneObject>> gameObjects;
    std::vector<torvex::Ref<torvex::Text>> texts;
    std::vector<torvex::Ref<torvex::Image>> images;
    std::vector<torvex::Ref<torvex::Component>> buttons;
    std::vector<torvex::Ref<torvex::Object>> objects;
};

// Pushes the classes above as the script-component class (none has a Lua class of its own).
void BindModuleObjects(luart::LuaState& state);

}  // namespace vask
