/*
 * Reaches a Lua table through its registry reference to call its functions, read its fields and
 * wrap tables found on the stack. CallBoolImpl and GetFunction enter the state first, then take
 * the thread from CheckedL, which throws once the state is disposed or the handle is dead. Both
 * find their function through PushField.
 */
#include "platform/lua/LuaTable.h"

#include "platform/corelib/Exceptions.h"

namespace luart {

std::shared_ptr<LuaTable> LuaTable::Make(std::shared_ptr<StateLink> link, int ref) {
    return std::shared_ptr<LuaTable>(new LuaTable(std::move(link), ref));
}

lua_State* LuaTable::CheckedL() const {
    lua_State* L = link_->EntryThread();
    if (!L) throw corelib::InvalidOperationException("the State was Disposed");
    if (!IsAlive()) throw corelib::InvalidOperationException("LuaTable not alive");
    return L;
}

void LuaTable::PushField(lua_State* L, const std::string& name) const {
    PushValue(L);
    // A value that is not a table yields nil instead of an indexing error; lua_getfield still
    // honours __index.
    if (lua_istable(L, -1)) lua_getfield(L, -1, name.c_str());
    else lua_pushnil(L);
    lua_remove(L, -2);
}

bool LuaTable::CallBoolImpl(const std::string& name, bool withArgs, int32_t instanceId) {
    StateEntry entry(link_.get());
    lua_State* L = CheckedL();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, link_->TracebackRef());
    PushField(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        throw LuaException("function '" + name + "' does not exist in the table");
    }
    int nargs = 0;
    if (withArgs) {
        PushValue(L);
        lua_pushinteger(L, instanceId);
        nargs = 2;
    }
    // With top at 5, the handler sits at 6 and the function at 7; the one result replaces the
    // function and its arguments.
    if (lua_pcall(L, nargs, 1, top + 1) != 0) {
        ThrowCallError(L, top);
    }
    bool result = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return result;
}

bool LuaTable::CallBool(const std::string& name) { return CallBoolImpl(name, false, 0); }
bool LuaTable::CallBool(const std::string& name, int32_t instanceId) { return CallBoolImpl(name, true, instanceId); }

std::shared_ptr<LuaFunction> LuaTable::GetFunction(const std::string& name) {
    StateEntry entry(link_.get());
    lua_State* L = CheckedL();
    StackGuard guard(L);
    PushField(L, name);
    return ToLuaFunction(L, -1);
}

std::shared_ptr<LuaTable> CheckLuaTable(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TTABLE) ThrowTypeError(L, pos, "table");
    StateContext& ctx = StateContext::Require(L);
    // luaL_ref pops the value it references, so a copy is pushed to leave the caller's stack
    // unchanged.
    lua_pushvalue(L, pos);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return LuaTable::Make(ctx.Link(), ref);
}

}  // namespace luart
