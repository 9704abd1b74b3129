/*
 * Ties a component to one Lua table and calls the table's functions by name. The binding is a
 * registry reference, a state pointer and a shared link that tells whether the state is still
 * open; SetBinding fills the three together and Unbind clears them together. A call by name goes
 * through Call, which enters the state, pushes what the call needs, runs it and restores the
 * stack. BindTable and Dispose also run the hooks installed by the scripts, and since a hook can
 * change the binding, its state is tested again afterwards.
 */
#include "lua_components/LuaCmp.h"

#include "lua_components/TableField.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/Stack.h"

namespace vask {

// ---- calls by name ---------------------------------------------------------------------------

LuaCmp::Call::Call(LuaCmp& cmp, std::string_view name)
    : link(name.empty() || cmp.NoTable() ? nullptr : cmp.mLink), entry(link.get()) {
    // A null link means there is nothing to call: `found` stays false, L is not touched and the
    // destructor leaves the stack alone.
    if (!link) return;
    keep = cmp.weak_from_this().lock();
    L = cmp.mLuaState->EntryL();
    top = lua_gettop(L);
    // With top = 4 the table lands at 5, the handler at 6, the function at 7 and the table again
    // at 8 as first argument. The call consumes 7 and up, so a single result appears at 7, the top
    // + 3 that CallFunction reads.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cmp.mTableRef);  // top+1: the table
    lua_rawgeti(L, LUA_REGISTRYINDEX, link->TracebackRef());  // top+2: the message handler
    PushField(L, top, top + 2, top + 1, name);  // top+3: the function, when the table holds it
    // Only a real function counts; a callable table is treated as not found.
    found = lua_isfunction(L, top + 3);
    if (found) lua_pushvalue(L, top + 1);
    else lua_settop(L, top);
}

LuaCmp::Call::~Call() {
    // The called function may have closed the state, and then L must not be used. The link is this
    // struct's own copy, so the test works even after the component was unbound.
    if (link && link->IsOpen()) lua_settop(L, top);
}

void LuaCmp::Call::Run(int nargs, int nresults) {
    // The extra argument is the table pushed by the constructor.
    if (lua_pcall(L, nargs + 1, nresults, top + 2) != 0) luart::ThrowCallError(L, top);
}

int LuaCmp::PushValues(lua_State* L, const std::vector<corelib::Value>* args) {
    if (!args) return 0;
    const int n = static_cast<int>(args->size());
    // Lua promises only a limited number of free slots, so a long argument list has to reserve its
    // space before the pushes.
    if (!lua_checkstack(L, n + 1)) throw corelib::InvalidOperationException("too many arguments for a Lua call");
    for (const corelib::Value& v : *args) luart::PushValue(L, v);
    return n;
}

bool LuaCmp::CallWithValues(std::string_view name, const std::vector<corelib::Value>* args) {
    Call call(*this, name);
    if (!call.found) return false;
    call.Run(PushValues(call.L, args), 0);
    return true;
}

// ---- binding ---------------------------------------------------------------------------------

std::exception_ptr LuaCmp::CallFailure(lua_State* L) {
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
    // Popped only after the copy, because Lua may collect the string once it has left the stack.
    lua_pop(L, 1);
    std::exception_ptr cause = luart::TakeNativeCause(message);
    return std::make_exception_ptr(luart::LuaException(std::move(message), std::move(cause)));
}

LuaCmp::LuaCmp() = default;

LuaCmp::~LuaCmp() {
    // Destroyed without its destroy occasion (never awoken): the reference goes, no Lua call.
    if (mTableRef > 0 && mLink && mLink->IsOpen()) mLink->ReleaseRef(mTableRef);
}

// luaL_ref gives a negative reference for nil and 0 stands for unbound here, so the test covers
// both. The link is asked last, and only when it exists.
bool LuaCmp::NoTable() const noexcept { return mTableRef <= 0 || !mLuaState || !mLink || !mLink->IsOpen(); }

luart::LuaState* LuaCmp::LuaState() const noexcept { return mLink && mLink->IsOpen() ? mLuaState : nullptr; }

bool LuaCmp::CheckTable(int32_t& ref, lua_State*& L) const noexcept {
    if (NoTable()) {
        ref = 0;
        L = nullptr;
        return false;
    }
    ref = mTableRef;
    L = mLuaState->L();
    return true;
}

bool LuaCmp::PushTable(lua_State* L) const {
    if (mTableRef <= 0 || !mLuaState || !mLink || !mLink->IsOpen() || !L) return false;
    const luart::StateContext* ctx = luart::StateContext::Of(L);
    // A reference is a number in one state's registry: the same 7 names a different value in
    // another state. L must therefore belong to the state of the binding.
    if (!ctx || ctx->Link() != mLink) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
    return true;
}

luart::LuaState* LuaCmp::StateOf(lua_State* L) noexcept {
    auto* state = dynamic_cast<luart::LuaState*>(luart::RawState::FromL(L));
    return state && state->IsOpen() ? state : nullptr;
}

// Compares identity, without running an __eq metamethod. The index must be absolute: PushTable
// adds a value, so -1 would name the pushed table and always match.
bool LuaCmp::BoundTo(lua_State* L, int idx) const {
    if (!PushTable(L)) return false;
    const bool same = lua_rawequal(L, -1, idx) != 0;
    lua_pop(L, 1);
    return same;
}

void LuaCmp::SetBinding(lua_State* L, luart::LuaState& state, int idx) {
    // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was. A
    // former reference is not released here; BindTable disposes of the old binding first.
    lua_pushvalue(L, idx);
    mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    mLuaState = &state;
    mLink = state.Context()->Link();
}

void LuaCmp::Unbind() {
    if (mTableRef > 0 && mLink && mLink->IsOpen()) mLink->ReleaseRef(mTableRef);
    // The zero keeps the destructor from releasing the same reference a second time.
    mTableRef = 0;
    mLuaState = nullptr;
    mLink.reset();
}

std::exception_ptr LuaCmp::CallHook(lua_State* L, int hookRef, int tableIdx) {
    // With top = 3 the handler lands at 4, the hook at 5, the table at 6 and the component at 7.
    // The table index must be absolute, as it is read after two pushes.
    const int top = lua_gettop(L);
    luart::StateContext::Require(L).PushTraceback(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, hookRef);
    lua_pushvalue(L, tableIdx);
    luart::PushObject(L, this, typeid(LuaCmp));
    std::exception_ptr failure;
    if (lua_pcall(L, 2, 0, top + 1) != 0) failure = CallFailure(L);
    lua_settop(L, top);
    return failure;
}

namespace {
[[noreturn]] void ThrowBindTop(lua_State* L) {
    luart::RaiseMessage(L, "LuaCmp.set_luaTable(LuaCmp cmp, LuaTable table = nil), top exception");
}
}  // namespace

void LuaCmp::BindTable(lua_State* L, luart::LuaState& state, int idx) {
    // Made absolute because later pushes shift relative indices: with 5 values on the stack, -1
    // becomes 5 - 1 + 1 = 5.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    const std::shared_ptr<corelib::Object> keep = weak_from_this().lock();
    const luart::StateEntry entry(state.Context()->Link().get());
    const int top = lua_gettop(L);
    if (mTableRef > 0 && mLuaState) {
        // Binding the table that is already bound changes nothing: no hook runs and no event is
        // raised.
        if (BoundTo(L, idx)) return;
        if (lua_gettop(L) != top) ThrowBindTop(L);
    }
    // Without a bind hook the old binding is disposed of and the new one set, and onBindLua is not
    // raised.
    if (state.onLuaCmpBind <= 0) {
        Dispose();
        if (lua_gettop(L) != top) ThrowBindTop(L);
        SetBinding(L, state, idx);
        return;
    }
    if (std::exception_ptr failure = CallHook(L, state.onLuaCmpBind, idx)) {
        // A failed hook is logged, not thrown, and the binding stays as the hook left it.
        torvex::EngineLog::Exception(failure, this);
        return;
    }
    lua_settop(L, top);
    // The hook may have bound (or disposed, or destroyed) the component: read it afresh.
    if (mTableRef > 0 && mLuaState) {
        if (BoundTo(L, idx)) {
            // Reached when the hook itself bound this table, for instance by writing luaTable.
            // Another table left bound is disposed of below, and an unbound component gets the
            // table without the event.
            OnBindLua();
            return;
        }
        Dispose();
        if (lua_gettop(L) != top) ThrowBindTop(L);
    }
    SetBinding(L, state, idx);
}

void LuaCmp::Dispose() {
    // Unbind clears mLuaState before OnDispose is raised, so a second Dispose, even from a
    // listener, returns here and raises nothing.
    if (!mLuaState) return;
    const std::shared_ptr<corelib::Object> keep = weak_from_this().lock();
    if (mLink && mLink->IsOpen() && mTableRef > 0 && mLuaState->onLuaCmpDispose > 0) {
        std::exception_ptr failure;
        {
            // The hook may unbind the component and reset mLink; this copy still tells afterwards
            // whether the stack can be restored. The inner block also ends the state entry before
            // the listeners run.
            const std::shared_ptr<luart::StateLink> link = mLink;
            const luart::StateEntry entry(link.get());
            lua_State* L = mLuaState->EntryL();
            const int top = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
            failure = CallHook(L, mLuaState->onLuaCmpDispose, top + 1);
            if (link->IsOpen()) lua_settop(L, top);
        }
        Unbind();
        OnDispose();
        // Thrown last, so a failing hook still leaves the component unbound and its listeners
        // told.
        if (failure) std::rethrow_exception(failure);
        return;
    }
    Unbind();
    OnDispose();
    mSrf = nullptr;
    mAssetLoader = nullptr;
}

void LuaCmp::OnBindLua() {
    if (!onBindLua.Empty()) onBindLua.Raise();
}

void LuaCmp::OnDispose() {
    if (!onDispose.Empty()) onDispose.Raise();
}

// ---- occasions -------------------------------------------------------------------------------

void LuaCmp::Awake() {
    torvex::SceneObject* go = sceneObject();
    if (!go) return;
    // References that are already set are kept. Both are found by class name and held as plain
    // components, which is why the loader code casts before using mAssetLoader.
    if (!mSrf) mSrf = go->GetComponent(std::string_view("LuaSrf"));
    if (!mAssetLoader) mAssetLoader = go->GetComponent(std::string_view("LuaAssetLoader"));
}

// The result is ignored: with no table bound or no such function in it, the occasion passes
// without effect.
void LuaCmp::OnEnable() { CallFunction("OnEnable"); }
void LuaCmp::Start() { CallFunction("Start"); }
void LuaCmp::OnDisable() { CallFunction("OnDisable"); }

void LuaCmp::OnDestroy() {
    // Cleared before Dispose, so a bind made by the dispose hook no longer reaches listeners. The
    // onDispose listeners stay, since Dispose still has to raise that event.
    onBindLua.Clear();
    Dispose();
}

// The table function receives the flag after the table: t.OnApplicationFocus(t, focused).
void LuaCmpApp::OnApplicationFocus(bool focused) { CallFunction("OnApplicationFocus", focused); }
void LuaCmpApp::OnApplicationPause(bool paused) { CallFunction("OnApplicationPause", paused); }
void LuaCmpApp::OnApplicationQuit() { CallFunction("OnApplicationQuit"); }

// ---- run-time types --------------------------------------------------------------------------

const corelib::Type& LuaCmp::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaCmp>("LuaCmp", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

const corelib::Type& LuaCmpApp::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaCmpApp>("LuaCmpApp", "Vask").Base<LuaCmp>().Done();
    return t;
}

const corelib::Type& LuaCmpItem::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaCmpItem>("LuaCmpItem", "Vask").Base<LuaCmp>().Done();
    return t;
}

}  // namespace vask
