#pragma once
// Fixture of the Lua component tests: a started host with the component layer registered, and
// components made on new scene objects and handed to Lua as globals.

#include <gtest/gtest.h>

#include <string>

#include "lua_components/LuaCmp.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "lua_host/LuaHostTestUtil.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Stack.h"
#include "support/LuaTestSupport.h"

namespace vask::test {

class LuaComponentsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        LuaComponentsLibrary::Register();
    }

    // A component of class T on a new object `objName`, set as the Lua global `global`.
    template <class T = LuaCmp>
    T* Make(const char* global, const std::string& objName = "holder") {
        auto go = torvex::SceneObject::Create(objName);
        T* cmp = go->AddComponent<T>().Get();
        SetGlobal(global, cmp);
        return cmp;
    }
    void SetGlobal(const char* global, corelib::Object* obj) {
        lua_State* L = S().L();
        luart::PushObject(L, obj);
        lua_setglobal(L, global);
    }

    // Registry entries that hold a reference (freed slots hold numbers).
    int RegistryRefs() {
        lua_State* L = S().L();
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
            if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) > 0 && lua_type(L, -1) != LUA_TNUMBER) ++n;
            lua_pop(L, 1);
        }
        return n;
    }
    int Top() { return lua_gettop(S().L()); }
};

}  // namespace vask::test
