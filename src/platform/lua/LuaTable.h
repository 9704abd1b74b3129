#pragma once
// A counted handle of a Lua table.

#include <memory>
#include <string>

#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaRef.h"

namespace luart {

class LuaTable : public LuaRef {
public:
    static std::shared_ptr<LuaTable> Make(std::shared_ptr<StateLink> link, int ref);

    // Calls the table's function `name` with no arguments at all and reads its first result as
    // a boolean. A missing function throws LuaException.
    bool CallBool(const std::string& name);
    // The same with (table, instanceId) as arguments.
    bool CallBool(const std::string& name, int32_t instanceId);

    // The table's function `name`, or null when it has none.
    std::shared_ptr<LuaFunction> GetFunction(const std::string& name);
    // Pushes field `name` of the table.
    void PushField(lua_State* L, const std::string& name) const;
    template <class T>
    void SetField(const std::string& name, const T& value) {
        StateEntry entry(link_.get());
        lua_State* L = CheckedL();
        StackGuard guard(L);
        PushValue(L);
        luart::Push(L, value);
        lua_setfield(L, -2, name.c_str());
    }
    std::string ToString() const override { return "LuaTable"; }

private:
    LuaTable(std::shared_ptr<StateLink> link, int ref) : LuaRef(std::move(link), ref) {}
    lua_State* CheckedL() const;
    bool CallBoolImpl(const std::string& name, bool withArgs, int32_t instanceId);
};

// The table handle of the Lua table at pos (nil gives null; anything else is a type error).
std::shared_ptr<LuaTable> CheckLuaTable(lua_State* L, int pos);

}  // namespace luart
