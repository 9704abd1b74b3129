/*
 * Keeps a stack of open-call records, so one handle can be called again from inside its own call.
 * OpenCall enters the guard, records the Lua thread and its top, and CloseCall undoes this in
 * reverse; result positions are computed from the innermost record.
 */
#include "platform/lua/LuaFunction.h"

#include "platform/corelib/Exceptions.h"

namespace luart {

std::shared_ptr<LuaFunction> LuaFunction::Make(std::shared_ptr<StateLink> link, int ref) {
    return std::shared_ptr<LuaFunction>(new LuaFunction(std::move(link), ref));
}

// ~LuaRef releases the reference without reaching this class's OnRelease, so the link has to
// forget the handle here.
LuaFunction::~LuaFunction() {
    int ref = GetReference();
    if (ref != LUA_NOREF) link_->ForgetFunction(ref, this);
}

void LuaFunction::OnRelease(int ref) {
    link_->ForgetFunction(ref, this);
    link_->ReleaseRef(ref);
}

void LuaFunction::ThrowDisposed() { throw corelib::InvalidOperationException("the State was Disposed"); }
void LuaFunction::ThrowNotAlive() { throw corelib::InvalidOperationException("LuaFunction not alive"); }
void LuaFunction::ThrowNotBegun() { throw corelib::InvalidOperationException("PCall without BeginPCall"); }

void LuaFunction::ThrowResultType(const char* expected) {
    throw corelib::InvalidCastException(std::string("the Lua function did not return a ") + expected);
}

void LuaFunction::OpenCall() {
    EntryGuard* guard = link_->Guard();
    if (guard) guard->Enter();
    lua_State* L = link_->EntryThread();
    if (!L) {
        // No record exists yet, so CloseCall cannot undo the Enter.
        if (guard) guard->Leave();
        ThrowDisposed();
    }
    calls_.push_back(OpenCallRecord{L, lua_gettop(L), guard});
}

void LuaFunction::CloseCall() noexcept {
    EntryGuard* guard = calls_.back().guard;
    calls_.pop_back();
    if (guard) guard->Leave();
}

void LuaFunction::Failed(lua_State* L, int base) {
    // The error is taken while the state is still entered; the guard goes with the throw.
    struct Close {
        LuaFunction* f;
        ~Close() { f->CloseCall(); }
    } close{this};
    ThrowCallError(L, base);
}

// With top 3, the handler is at 4 and the function at 5. lua_pcall puts the results where the
// function was, so the first is at 3 + 2 = 5.
int LuaFunction::ResultIndex() const { return calls_.empty() ? 0 : calls_.back().top + 2; }

int LuaFunction::ResultCount() const {
    return calls_.empty() || !link_->L() ? 0 : lua_gettop(calls_.back().L) - calls_.back().top - 1;
}

void LuaFunction::Call() { Invoke(); }

std::shared_ptr<LuaFunction> ToLuaFunction(lua_State* L, int pos) {
    if (!lua_isfunction(L, pos)) return nullptr;
    return StateContext::Require(L).ToFunction(L, pos);
}

std::shared_ptr<LuaFunction> CheckLuaFunction(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TFUNCTION) ThrowTypeError(L, pos, "function");
    return StateContext::Require(L).ToFunction(L, pos);
}

}  // namespace luart
