#include "platform/lua/LuaFunction.h"

#include "platform/corelib/Exceptions.h"

namespace luart {

std::shared_ptr<LuaFunction> LuaFunction::Make(std::shared_ptr<StateLink> link, int ref) {
    return std::shared_ptr<LuaFunction>(new LuaFunction(std::move(link), ref));
}

LuaFunction::~LuaFunction() {
    int ref = GetReference();
    if (ref != LUA_NOREF) link_->ForgetFunction(ref, this);
}

void LuaFunction::OnRelease(int ref) {
    link_->ForgetFunction(ref, this);
    link_->ReleaseRef(ref);
}

lua_State* LuaFunction::CallL() const {
    lua_State* L = link_->L();
    if (!L) throw corelib::InvalidOperationException("the State was Disposed");
    return L;
}

void LuaFunction::BeginPCall() {
    lua_State* L = CallL();
    if (!IsAlive()) throw corelib::InvalidOperationException("LuaFunction not alive");
    tops_.push_back(lua_gettop(L));
    lua_rawgeti(L, LUA_REGISTRYINDEX, link_->TracebackRef());
    lua_rawgeti(L, LUA_REGISTRYINDEX, GetReference());
}

void LuaFunction::PCall() {
    lua_State* L = CallL();
    if (tops_.empty()) throw corelib::InvalidOperationException("PCall without BeginPCall");
    const int base = tops_.back();
    const int nargs = lua_gettop(L) - base - 2;
    if (lua_pcall(L, nargs, LUA_MULTRET, base + 1) != 0) {
        tops_.pop_back();
        ThrowCallError(L, base);
    }
}

void LuaFunction::EndPCall() {
    if (tops_.empty()) return;
    lua_State* L = link_->L();
    if (L) lua_settop(L, tops_.back());
    tops_.pop_back();
}

int LuaFunction::ResultIndex() const { return tops_.empty() ? 0 : tops_.back() + 2; }

int LuaFunction::ResultCount() const {
    lua_State* L = link_->L();
    return tops_.empty() || !L ? 0 : lua_gettop(L) - tops_.back() - 1;
}

void LuaFunction::Call() {
    BeginPCall();
    PCall();
    EndPCall();
}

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
