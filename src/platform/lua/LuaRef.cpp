/*
 * Counts the holders of a registry reference and drops it once: the atomic exchange to LUA_NOREF
 * lets a single caller see the old value.
 */
#include "platform/lua/LuaRef.h"

namespace luart {

LuaRef::~LuaRef() {
    int ref = ref_.exchange(LUA_NOREF);
    if (ref != LUA_NOREF && ref != LUA_REFNIL) link_->ReleaseRef(ref);
}

void LuaRef::Dispose() {
    if (count_.fetch_sub(1) <= 1) {
        count_.store(0);
        ReleaseNow();
    }
}

void LuaRef::Dispose(int generation) {
    // With count 3 and generation 2, left is 2 and the reference goes; with generation 1 it stays.
    int left = count_.fetch_sub(1) - 1;
    if (left <= generation) {
        if (left < 0) count_.store(0);
        ReleaseNow();
    }
}

void LuaRef::ReleaseNow() {
    int ref = ref_.exchange(LUA_NOREF);
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
    OnRelease(ref);
}

void LuaRef::OnRelease(int ref) { link_->ReleaseRef(ref); }

void LuaRef::PushValue(lua_State* L) const {
    int ref = GetReference();
    if (ref == LUA_NOREF || ref == LUA_REFNIL || !link_->IsOpen()) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

}  // namespace luart
