// LogRec: the log-file recorder's Start, Stop, Clear, Exists, GetStream and its settings.

#include "core/LogRec.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/NativeTypes.h"

namespace vask::bind {

namespace {

VASK_LUA_FN(Start) {
    luart::CheckArgsCount(L, 0);
    LogRec::Start();
    return 0;
}
VASK_LUA_FN(Stop) {
    luart::CheckArgsCount(L, 0);
    LogRec::Stop();
    return 0;
}
VASK_LUA_FN(Clear) {
    luart::CheckArgsCount(L, 1);
    LogRec::Clear(luart::CheckInt32(L, 1));
    return 0;
}
VASK_LUA_FN(Exists) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, LogRec::Exists(luart::CheckInt32(L, 1)));
    return 1;
}
// GetStream(day, compress): the day's files as one native byte array, nil when there are none.
VASK_LUA_FN(GetStream) {
    luart::CheckArgsCount(L, 2);
    auto bytes = LogRec::GetStream(luart::CheckInt32(L, 1), luart::CheckBoolean(L, 2));
    if (!bytes) lua_pushnil(L);
    else luart::PushObject(L, std::make_shared<luart::ByteArray>(std::move(*bytes)), typeid(luart::NativeArray));
    return 1;
}
VASK_LUA_FN(GetRecDir) {
    luart::Push(L, LogRec::recDir());
    return 1;
}
VASK_LUA_FN(SetRecDir) {
    auto dir = luart::CheckString(L, SetterValue(L));
    if (!dir) throw corelib::ArgumentNullException("recDir");
    LogRec::SetRecDir(*dir);
    return 0;
}
VASK_LUA_FN(GetKeepDay) {
    lua_pushnumber(L, LogRec::keepDay());
    return 1;
}
VASK_LUA_FN(SetKeepDay) {
    LogRec::SetKeepDay(luart::CheckInt32(L, SetterValue(L)));
    return 0;
}
VASK_LUA_FN(GetSingleSize) {
    lua_pushnumber(L, LogRec::singleSize());
    return 1;
}
VASK_LUA_FN(SetSingleSize) {
    LogRec::SetSingleSize(luart::CheckInt32(L, SetterValue(L)));
    return 0;
}

}  // namespace

void BindLogRec(luart::LuaState& state) {
    state.BeginStaticLibs("LogRec");
    state.RegFunction("Start", Start);
    state.RegFunction("Stop", Stop);
    state.RegFunction("Clear", Clear);
    state.RegFunction("Exists", Exists);
    state.RegFunction("GetStream", GetStream);
    state.RegVar("recDir", GetRecDir, SetRecDir);
    state.RegVar("keepDay", GetKeepDay, SetKeepDay);
    state.RegVar("singleSize", GetSingleSize, SetSingleSize);
    state.EndStaticLibs();
}

}  // namespace vask::bind
