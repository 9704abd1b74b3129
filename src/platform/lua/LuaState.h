#pragma once
// The main Lua state: libraries, registration of native classes and modules, handles by name,
// file and chunk execution, the per-frame beat and the release of collected references.
// Not thread-safe: only its owner (main) thread calls into it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaTable.h"
#include "platform/lua/RawState.h"
#include "platform/lua/Stack.h"

namespace luart {

class LuaState : public RawState {
public:
    // Opens a native state with the standard libraries, the runtime's libraries and the
    // native modules in package.preload; the VM's default package paths are dropped. The
    // first state made (while none is) becomes the main state.
    LuaState();
    ~LuaState() override;

    // The main state, or nullptr.
    static LuaState* Main() noexcept;
    // The state object owning `L` (coroutines included); throws "the State was Disposed".
    static LuaState* Get(lua_State* L);

    // Hook fields the host uses.
    int32_t onLuaCmpBind = 0;
    int32_t onLuaCmpDispose = 0;
    int32_t onLuaCmpLoad = 0;
    int32_t onLuaIs = 0;

    // Runs the bootstrap code and caches the beat dispatchers and value-type constructors.
    void Start();
    bool IsStarted() const noexcept { return started_; }

    // Closes the native state, raises the destroy notification, then disposes the script
    // loader singleton. Idempotent; safe to call again from the notification.
    void Dispose();
    void Close() override { Dispose(); }
    bool IsDisposed() const noexcept { return !IsOpen(); }
    int AddDestroyListener(std::function<void()> listener);
    void RemoveDestroyListener(int id);

    // Pushes `open`, calls it with no arguments and keeps its one result on the stack.
    void OpenLib(lua_CFunction open);

    // The function at the dotted global path, e.g. "Game.OnCatchLuaException". Handles are
    // cached by name; each fetch adds one count. Null (and a warning when logMiss) if missing.
    std::shared_ptr<LuaFunction> GetFunction(const std::string& dottedName, bool logMiss = true);
    // One shared counted handle per name; null (with a warning) when missing.
    std::shared_ptr<LuaTable> GetTable(const std::string& dottedName, bool logMiss = true);
    // Pushes the value at a dotted global path (nil when any step is missing), onto the main
    // thread or onto L, a thread of this state.
    void PushGlobalPath(std::string_view dottedName);
    void PushGlobalPath(lua_State* L, std::string_view dottedName);

    // Calls the function at a dotted global path, looked up at this call, under the traceback
    // handler with no results. False (and one log line) when it is missing; a Lua error
    // throws LuaException. The top is restored on every path.
    template <class... A>
    bool CallByName(std::string_view dottedName, const A&... args) {
        CheckedL();
        StateEntry entry(Context()->Link().get());
        lua_State* L = EntryL();
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, Context()->Link()->TracebackRef());
        PushGlobalPath(L, dottedName);
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, top);
            LogMissing(dottedName);
            return false;
        }
        (luart::Push(L, args), ...);
        ProtectedCall(L, top, static_cast<int>(sizeof...(A)), 0);
        lua_settop(L, top);
        return true;
    }

    // require(name) through Lua's require; failure throws LuaException.
    void Require(const std::string& moduleName);

    // Releases queued registry references and every native object whose userdata was
    // collected.
    int Collect();
    // One step of that release (a bounded number of objects).
    int StepCollect();
    // A full collection cycle of the Lua heap.
    void FullCollect();

    // The per-frame beat. Each pushes the traceback handler, calls the bootstrap dispatcher
    // protected and returns true when it failed; the stack then holds [handler] or [handler,
    // message]. The host pops 1 after success (2 to take the message).
    bool Update(float deltaTime, float unscaledDeltaTime);
    bool LateUpdate();
    bool FixedUpdate(float fixedDeltaTime);

    // One entry into the state for a frame phase of its host: the entry guard taken with
    // TryEnter (false when another thread is inside: the phase skips this frame). The beats and
    // releases called through it run inside that entry instead of entering again.
    class PhaseEntry {
    public:
        explicit PhaseEntry(LuaState& state)
            : state_(state), entry_(state.IsOpen() ? state.Context()->Link()->Guard() : nullptr) {}
        PhaseEntry(const PhaseEntry&) = delete;
        PhaseEntry& operator=(const PhaseEntry&) = delete;
        explicit operator bool() const noexcept { return static_cast<bool>(entry_); }

        bool Update(float deltaTime, float unscaledDeltaTime) {
            return state_.CallBeat(state_.updateRef_, 2, deltaTime, unscaledDeltaTime);
        }
        bool LateUpdate() { return state_.CallBeat(state_.lateUpdateRef_, 0, 0, 0); }
        bool FixedUpdate(float fixedDeltaTime) { return state_.CallBeat(state_.fixedUpdateRef_, 1, fixedDeltaTime, 0); }
        int Collect() { return state_.IsOpen() ? state_.Context()->Collect() : 0; }
        int StepCollect() { return state_.IsOpen() ? state_.Context()->Collect(kStepCollectCount) : 0; }

    private:
        LuaState& state_;
        TryStateEntry entry_;
    };

    // ---- registration -------------------------------------------------------------------
    // nullptr: the global table; a name: a table in the current module (reused when it
    // exists).
    void BeginModule(const char* name);
    void EndModule();
    // A table with functions and static variables (getters called with no arguments).
    void BeginStaticLibs(const char* name);
    void EndStaticLibs();
    // A class of native type `type` derived from the class of `base` (the root object class
    // for corelib::Object). The base must be registered first. Re-opening a class extends it.
    ClassInfo* BeginClass(const char* name, std::type_index type, std::type_index base);
    template <class T, class Base = corelib::Object>
    ClassInfo* BeginClass(const char* name) {
        return BeginClass(name, typeid(T), typeid(Base));
    }
    void EndClass();
    // The class (or static library) currently open, for extensions; nullptr when none.
    ClassInfo* CurrentClass() const noexcept;
    // An enum table holding one value per RegEnumValue, plus IntToEnum(n).
    void BeginEnum(const char* name, std::type_index type);
    template <class E>
    void BeginEnum(const char* name) {
        BeginEnum(name, typeid(E));
    }
    void RegEnumValue(const char* name, int32_t value);
    void EndEnum();
    void RegFunction(const char* name, lua_CFunction fn);
    // obj.var -> get(obj); obj.var = v -> set(obj, v); Class.var -> get(); Class.var = v ->
    // set(v). A null setter makes the variable read-only (writes raise an error).
    void RegVar(const char* name, lua_CFunction get, lua_CFunction set);
    void RegConstant(const char* name, double value);

    // ---- thin wrappers --------------------------------------------------------------------
    int LuaGetTop() const { return lua_gettop(CheckedL()); }
    void LuaSetTop(int top) { lua_settop(CheckedL(), top); }
    void LuaPop(int n) { lua_pop(CheckedL(), n); }
    void LuaGetField(int idx, const char* key) { lua_getfield(CheckedL(), idx, key); }
    void LuaSetField(int idx, const char* key) { lua_setfield(CheckedL(), idx, key); }
    void LuaGetGlobal(const char* name) { lua_getglobal(CheckedL(), name); }
    void LuaSetGlobal(const char* name) { lua_setglobal(CheckedL(), name); }
    void LuaPushValue(int idx) { lua_pushvalue(CheckedL(), idx); }
    void LuaRawGetI(int idx, int n) { lua_rawgeti(CheckedL(), idx, n); }
    template <class T>
    void LuaPush(const T& v) {
        luart::Push(CheckedL(), v);
    }
    // A registry reference to the value on top (popped).
    int ToLuaRef() { return luaL_ref(CheckedL(), LUA_REGISTRYINDEX); }
    void GetRef(int ref) { lua_rawgeti(CheckedL(), LUA_REGISTRYINDEX, ref); }
    void ReleaseRef(int ref) { luaL_unref(CheckedL(), LUA_REGISTRYINDEX, ref); }

    // Registry refs of the bootstrap's Rect.New / Rect.Get (LUA_NOREF before Start()).
    int RectNewRef() const noexcept { return Context() ? Context()->rectNewRef : LUA_NOREF; }
    int RectGetRef() const noexcept { return Context() ? Context()->rectGetRef : LUA_NOREF; }

    // The native main thread; throws when the state is disposed.
    lua_State* CheckedL() const;
    // The thread a native entry runs on (EntryGuard.h); throws when the state is disposed.
    lua_State* EntryL() const;

    // lua_pcall of the function (with nargs arguments) above the traceback handler at
    // top+1; failure restores the top to `top` and throws LuaException.
    static void ProtectedCall(lua_State* L, int top, int nargs, int nresults);

private:
    struct Frame {
        int tableRef;      // LUA_NOREF: the global table
        ClassInfo* cls;    // the class or static library; nullptr for a module
        EnumInfo* enumInfo;
    };

    void PushFrameTable(const Frame& f) const;
    void OpenTable(const char* name);  // pushes the named table of the current frame
    bool Beat(int ref, int nargs, float a, float b);
    // Beat inside an entry the caller holds.
    bool CallBeat(int ref, int nargs, float a, float b);
    // Objects released by one StepCollect.
    static constexpr int kStepCollectCount = 64;
    static void LogMissing(std::string_view name);
    void CacheBootstrap();

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Dotted names split into registry refs of their interned parts.
    const std::vector<int>& PathParts(std::string_view dottedName);

    std::vector<Frame> frames_;
    std::unordered_map<std::string, std::vector<int>, NameHash, std::equal_to<>> pathParts_;
    // The last name looked up (per-frame callers repeat one name), checked by content.
    const std::string* lastPathName_ = nullptr;
    const std::vector<int>* lastPathParts_ = nullptr;
    std::vector<std::pair<int, std::function<void()>>> destroyListeners_;
    int nextListener_ = 1;
    bool disposing_ = false;
    bool started_ = false;
    std::unordered_map<std::string, std::weak_ptr<LuaFunction>> functionsByName_;
    std::unordered_map<std::string, std::weak_ptr<LuaTable>> tablesByName_;
    int updateRef_ = LUA_NOREF;
    int lateUpdateRef_ = LUA_NOREF;
    int fixedUpdateRef_ = LUA_NOREF;
};

}  // namespace luart
