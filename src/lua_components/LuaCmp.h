#pragma once
// A script component that carries one Lua table: the table acts as the component's behaviour.
// Native code calls the table's functions by name with the table first (`t[name](t, ...)`),
// and the component forwards "OnEnable", "Start" and "OnDisable" to it. How a table becomes a
// script instance is the scripts' business: they install four hooks with LuaCmp.Init, kept on
// the main state, and the component calls them when a table is bound or released, when a
// container loads its script and when a lookup tests a table's class.
//
// Main thread only. Every call into Lua enters the state through its entry guard and holds a
// strong reference to the component, so a table function may unbind the component or destroy
// its object while it runs; the binding is read afresh after every Lua call.

#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/corelib/Delegate.h"
#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/lua/Binder.h"
#include "platform/lua/EntryGuard.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/LuaState.h"

namespace vask {

class LuaCmp : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();

    LuaCmp();
    ~LuaCmp() override;

    // The result slot of a call by name that asks for one value:
    //   bool ok = cmp.CallFunction("Count", LuaCmp::Result(n), obj);
    template <class R>
    struct ResultOf {
        R& value;
    };
    template <class R>
    static ResultOf<R> Result(R& value) noexcept {
        return ResultOf<R>{value};
    }

    // One argument that is an array of values (pushed element by element).
    template <class... A>
    static constexpr bool IsValueList =
        sizeof...(A) == 1 && (std::is_convertible_v<const A&, const std::vector<corelib::Value>*> && ...);
    template <class T>
    struct IsResultOf : std::false_type {};
    template <class R>
    struct IsResultOf<ResultOf<R>> : std::true_type {};
    template <class... A>
    static constexpr bool StartsWithResult = [] {
        if constexpr (sizeof...(A) == 0) return false;
        else return IsResultOf<std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>>::value;
    }();

    int32_t tableRef() const noexcept { return mTableRef; }
    // True unless a table is bound in a state that is still open.
    bool NoTable() const noexcept;
    // The state of the binding; nullptr when unbound or when that state has closed.
    luart::LuaState* LuaState() const noexcept;
    // When bound: the reference and the state's native handle, true; else 0, nullptr, false.
    bool CheckTable(int32_t& ref, lua_State*& L) const noexcept;
    // Pushes the bound table onto L (a thread of the binding's state); false pushes nothing.
    bool PushTable(lua_State* L) const;

    // table[name](table, args...), no result. False (nothing called) for an empty name, an
    // unbound component or a field that is no function. A Lua error throws LuaException after
    // the stack is restored; the stack height is the same on every path.
    template <class... A>
        requires(!IsValueList<A...> && !StartsWithResult<A...>)
    bool CallFunction(std::string_view name, const A&... args) {
        Call call(*this, name);
        if (!call.found) return false;
        (PushArg(call.L, args), ...);
        call.Run(static_cast<int>(sizeof...(A)), 0);
        return true;
    }
    // The same with one result, read with the runtime's check for R (a value it refuses
    // throws); R{} when nothing was called.
    template <class R, class... A>
        requires(!IsValueList<A...>)
    bool CallFunction(std::string_view name, ResultOf<R> result, const A&... args) {
        result.value = R{};
        Call call(*this, name);
        if (!call.found) return false;
        (PushArg(call.L, args), ...);
        call.Run(static_cast<int>(sizeof...(A)), 1);
        result.value = luart::CheckArg<R>(call.L, call.top + 3);
        return true;
    }
    // Each value of the array pushed by its run-time kind (a null array: no arguments).
    template <class P>
        requires IsValueList<P>
    bool CallFunction(std::string_view name, const P& args) {
        return CallWithValues(name, args);
    }
    template <class R, class P>
        requires IsValueList<P>
    bool CallFunction(std::string_view name, ResultOf<R> result, const P& args) {
        result.value = R{};
        Call call(*this, name);
        if (!call.found) return false;
        call.Run(PushValues(call.L, args), 1);
        result.value = luart::CheckArg<R>(call.L, call.top + 3);
        return true;
    }

    // Releases the binding (calling the dispose hook when one is installed) and raises
    // onDispose. A failing hook is thrown after the component is fully unbound.
    void Dispose();
    virtual void OnBindLua();
    virtual void OnDispose();

    // Binds the table at idx of L (a Lua table) as writing `luaTable` does; `state` owns L.
    void BindTable(lua_State* L, luart::LuaState& state, int idx);

    // Raised by OnBindLua and OnDispose.
    corelib::Event<void()> onBindLua;
    corelib::Event<void()> onDispose;

    // The serialized-field holder and the asset loader of the same object, when there are.
    torvex::Ref<torvex::Component> mSrf;
    torvex::Ref<torvex::Component> mAssetLoader;

    // Occasions.
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The registration of the Lua class LuaCmp (the registration hub's second entry).
    static void Register(luart::LuaState& state);
    // The state object of a native handle when it is an open main-state kind; else nullptr.
    static luart::LuaState* StateOf(lua_State* L) noexcept;

protected:
    // The failure of a protected call whose error text is on top of L (popped); built as a
    // LuaException, which reports it.
    static std::exception_ptr CallFailure(lua_State* L);

private:
    // One call by name in progress: entered, the component kept alive, the table, the
    // traceback handler and the function pushed above `top`. Restores the top when it ends.
    struct Call {
        Call(LuaCmp& cmp, std::string_view name);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        // Pushes the table as the first argument and calls with nargs more; throws on error.
        void Run(int nargs, int nresults);

        std::shared_ptr<luart::StateLink> link;  // null when nothing is called
        luart::StateEntry entry;
        std::shared_ptr<corelib::Object> keep;
        lua_State* L = nullptr;
        int top = 0;
        bool found = false;
    };

    template <class T>
    static void PushArg(lua_State* L, const T& v) {
        using D = std::decay_t<T>;
        static_assert(!std::is_pointer_v<D> || std::is_convertible_v<D, const char*> ||
                          std::is_base_of_v<corelib::Object, std::remove_cv_t<std::remove_pointer_t<D>>>,
                      "a pointer argument must be an object of a registered class");
        luart::PushResult(L, v);
    }
    static int PushValues(lua_State* L, const std::vector<corelib::Value>* args);
    bool CallWithValues(std::string_view name, const std::vector<corelib::Value>* args);

    // A hook call (the table at tableIdx, this component) under the traceback handler; the
    // failure, if any (reported as it was built).
    std::exception_ptr CallHook(lua_State* L, int hookRef, int tableIdx);
    void Unbind();
    void SetBinding(lua_State* L, luart::LuaState& state, int idx);
    bool BoundTo(lua_State* L, int idx) const;

    int32_t mTableRef = 0;
    luart::LuaState* mLuaState = nullptr;
    std::shared_ptr<luart::StateLink> mLink;  // tells whether mLuaState is still open
};

// Forwards the application's focus, pause and quit to its table.
class LuaCmpApp : public LuaCmp {
public:
    static const corelib::Type& StaticType();
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

// A LuaCmp with nothing of its own (list items and the like).
class LuaCmpItem : public LuaCmp {
public:
    static const corelib::Type& StaticType();
};

}  // namespace vask
