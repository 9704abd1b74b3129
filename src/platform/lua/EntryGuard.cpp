/*
 * Ties entering and leaving a state's guard to object lifetime, and keeps the current Lua thread
 * per OS thread.
 */
#include "platform/lua/EntryGuard.h"

#include "platform/lua/StateContext.h"

namespace luart {

namespace {
thread_local lua_State* tCurrent = nullptr;
}  // namespace

StateEntry::StateEntry(const StateLink* link) : guard_(link ? link->Guard() : nullptr) {
    if (guard_) guard_->Enter();
}

StateEntry::~StateEntry() {
    if (guard_) guard_->Leave();
}

TryStateEntry::TryStateEntry(const StateLink* link) : TryStateEntry(link ? link->Guard() : nullptr) {}

lua_State* CurrentLuaThread() noexcept { return tCurrent; }

// Scopes must end in reverse order, since each one restores the value it found.
LuaThreadScope::LuaThreadScope(lua_State* L) noexcept : previous_(tCurrent) { tCurrent = L; }
LuaThreadScope::~LuaThreadScope() { tCurrent = previous_; }

}  // namespace luart
