#pragma once
// What the runtime keeps per native state, reachable from any lua_State* of it (coroutines
// included): the object translator, the classes, the shared metamethods and the bookkeeping of
// the handles made in it.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/lua/ClassInfo.h"
#include "platform/lua/EntryGuard.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/ObjectTranslator.h"

namespace luart {

class RawState;
class LuaFunction;
class StateContext;

// Shared by a state and every handle made in it, so a handle may outlive its state and be
// dropped on any thread. Releases from other threads wait for the state's Collect().
class StateLink {
public:
    bool IsOpen() const noexcept { return ctx_.load(std::memory_order_acquire) != nullptr; }
    // The state's native main thread while it is open, else nullptr.
    lua_State* L() const noexcept { return L_.load(std::memory_order_acquire); }
    // Registry reference of the state's traceback handler.
    int TracebackRef() const noexcept { return tracebackRef_; }
    // True on the thread that owns the state.
    bool OnOwnerThread() const noexcept { return std::this_thread::get_id() == owner_; }
    // Releases a registry reference: at once on the owner thread when the state can be
    // entered now, queued for the next Collect() otherwise.
    void ReleaseRef(int ref);

    // The guard of native entries (EntryGuard.h); nullptr when the state has none. Set by the
    // host before other threads use the state.
    EntryGuard* Guard() const noexcept { return guard_.load(std::memory_order_acquire); }
    void SetEntryGuard(EntryGuard* guard) noexcept { guard_.store(guard, std::memory_order_release); }
    // The Lua thread a native entry into this state runs on: the coroutine of it that called
    // the native code on this OS thread, else the state's main thread (nullptr once closed).
    lua_State* EntryThread() const noexcept;
    size_t PendingCount() const;

    // The function-handle identity table: registry ref -> live handle.
    std::shared_ptr<LuaFunction> FindFunction(int ref);
    void AddFunction(int ref, LuaFunction* handle);
    void ForgetFunction(int ref, const LuaFunction* handle);

private:
    friend class StateContext;
    mutable std::mutex mutex_;
    std::atomic<StateContext*> ctx_{nullptr};  // cleared (under mutex_) on the owner thread
    std::atomic<lua_State*> L_{nullptr};       // cleared with ctx_
    std::atomic<EntryGuard*> guard_{nullptr};
    int tracebackRef_ = LUA_NOREF;
    std::vector<int> pending_;
    std::atomic<bool> hasPending_{false};  // set with pending_: an empty drain takes no lock
    std::unordered_map<int, LuaFunction*> functions_;
    std::thread::id owner_;
};

class StateContext {
public:
    StateContext(lua_State* L, RawState* owner, bool deferRelease);
    ~StateContext();
    StateContext(const StateContext&) = delete;
    StateContext& operator=(const StateContext&) = delete;

    // The context of the state `L` belongs to; nullptr when it has none.
    static StateContext* Of(lua_State* L);
    // As Of, but raises InvalidOperationException("the State was Disposed") when there is none.
    static StateContext& Require(lua_State* L);

    lua_State* L() const noexcept { return L_; }
    RawState* Owner() const noexcept { return owner_; }
    ObjectTranslator& Translator() noexcept { return translator_; }
    const std::shared_ptr<StateLink>& Link() const noexcept { return link_; }
    bool OnOwnerThread() const noexcept { return link_->OnOwnerThread(); }

    // Classes. CreateClass takes the class table from the top of the stack (and pops it).
    ClassInfo* CreateClass(lua_State* L, const std::string& name, std::type_index type, const ClassInfo* base,
                           bool isStatic);
    const ClassInfo* FindClass(std::type_index type) const;
    const ClassInfo* FindClassByName(const std::string& name) const;
    // The class to push `obj` (known as `stat`) with: the class of its dynamic type, else of
    // `stat`, else the first fallback class that accepts it, else the root object class.
    const ClassInfo* ClassFor(const corelib::Object& obj, std::type_index stat);
    // A class for objects whose own types are not registered (e.g. every native array).
    void AddFallbackClass(bool (*accepts)(const corelib::Object&), const ClassInfo* cls);
    const ClassInfo* RootClass() const noexcept { return root_; }
    void SetRootClass(const ClassInfo* root) { root_ = root; }

    // Pushes the traceback handler / the shared __eq.
    void PushTraceback(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef_); }
    void PushEq(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, eqRef_); }

    // The counted handle of the Lua function at idx: the same function gives the same handle
    // (and registry reference) while one is alive; each call adds one count.
    std::shared_ptr<LuaFunction> ToFunction(lua_State* L, int idx);

    // Registered enums.
    EnumInfo* FindEnum(std::type_index type);
    EnumInfo& AddEnum(std::type_index type, const std::string& name, const ClassInfo* cls);

    // Names of the value types by number ("" when unnamed); the host may patch them.
    const std::string& ValueTypeName(int type) const;
    void SetValueTypeName(int type, std::string name);

    // Registry refs of the bootstrap's value-type class tables and of Rect.New / Rect.Get.
    int ValueTypeClass(int type) const noexcept;
    void SetValueTypeClass(int type, int ref);
    int rectNewRef = LUA_NOREF;
    int rectGetRef = LUA_NOREF;

    // Releases queued registry references and objects of collected userdata (at most `max`
    // objects); returns the number of objects released.
    int Collect(int max = INT_MAX) {
        // Most frames have nothing to release.
        if (!link_->hasPending_.load(std::memory_order_acquire) && translator_.PendingCount() == 0) return 0;
        return CollectQueued(max);
    }
    // Closes the books: handles stop touching the state.
    void Detach();

private:
    friend class StateLink;
    // Drops a registry reference and its function-identity entry (owner thread).
    void UnrefNow(int ref);
    int DrainRefs();
    int CollectQueued(int max);

    lua_State* L_;
    RawState* owner_;
    ObjectTranslator translator_;
    std::shared_ptr<StateLink> link_;
    std::deque<ClassInfo> classes_;
    std::unordered_map<std::type_index, const ClassInfo*> byType_;
    std::unordered_map<std::type_index, const ClassInfo*> pushCache_;
    std::vector<std::pair<bool (*)(const corelib::Object&), const ClassInfo*>> fallbacks_;
    const ClassInfo* root_ = nullptr;
    int tracebackRef_ = LUA_NOREF;
    int eqRef_ = LUA_NOREF;
    int fnRefs_ = LUA_NOREF;  // function -> registry ref
    std::vector<std::string> valueTypeNames_;
    std::vector<int> valueTypeClasses_;
    std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
};

// Metamethods shared by every class.
int ObjectEquals(lua_State* L);
int ObjectToString(lua_State* L);

}  // namespace luart
