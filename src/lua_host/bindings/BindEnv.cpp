// ENV (the device facts bridge) and ENV.MemoryInfo. JavaClass, GetAssetsDataLength and
// GetAssetsData are not offered to scripts, nor IntPtrToUTF8String, which reads any address it
// is given.

#include "core/ENV.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/NativeTypes.h"

namespace vask::bind {

namespace {

// ENV.MemoryInfo as a Lua object (read-only members).
class MemoryInfoObject : public corelib::Object {
public:
    explicit MemoryInfoObject(const ENV::MemoryInfo& info) : info(info) {}
    std::string ToString() const override { return info.ToString(); }
    ENV::MemoryInfo info;
};

std::string Text(lua_State* L, int pos) {
    auto s = luart::CheckString(L, pos);
    if (!s) throw corelib::ArgumentNullException("name");
    return *s;
}
void PushBytes(lua_State* L, std::optional<std::vector<uint8_t>> bytes) {
    if (!bytes) lua_pushnil(L);
    else luart::PushObject(L, std::make_shared<luart::ByteArray>(std::move(*bytes)), typeid(luart::NativeArray));
}

// Properties: static variables read with no arguments.
template <auto Get>
int GetProp(lua_State* L) {
    luart::Push(L, Get());
    return 1;
}
template <auto Get>
void RegProp(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&GetProp<Get>>, nullptr);
}
// Methods without arguments.
template <auto Fn>
int Call0(lua_State* L) {
    luart::CheckArgsCount(L, 0);
    luart::Push(L, Fn());
    return 1;
}
// Methods taking one text.
template <auto Fn>
int Call1(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, Fn(Text(L, 1)));
    return 1;
}
template <auto Fn>
void Reg0(luart::LuaState& state, const char* name) {
    state.RegFunction(name, luart::Protect<&Call0<Fn>>);
}
template <auto Fn>
void Reg1(luart::LuaState& state, const char* name) {
    state.RegFunction(name, luart::Protect<&Call1<Fn>>);
}

VASK_LUA_FN(GetSystemAvailableMemory) {
    luart::CheckArgsCount(L, 0);
    luart::PushInt64(L, ENV::GetSystemAvailableMemory());
    return 1;
}
VASK_LUA_FN(GetMemoryInfo) {
    luart::CheckArgsCount(L, 0);
    luart::PushObject(L, std::make_shared<MemoryInfoObject>(ENV::GetMemoryInfo()), typeid(MemoryInfoObject));
    return 1;
}
VASK_LUA_FN(InstallAPK) {
    luart::CheckArgsCount(L, 1);
    ENV::InstallAPK(Text(L, 1));
    return 0;
}
VASK_LUA_FN(CopyToClipboard) {
    luart::CheckArgsCount(L, 2);
    ENV::CopyToClipboard(luart::CheckString(L, 1).value_or(""), luart::CheckString(L, 2));
    return 0;
}
VASK_LUA_FN(GetFileData) {
    luart::CheckArgsCount(L, 1);
    PushBytes(L, ENV::GetFileData(Text(L, 1)));
    return 1;
}
VASK_LUA_FN(SetStreamAssetPath) {
    luart::CheckArgsCount(L, 1);
    ENV::SetStreamAssetPath(luart::CheckString(L, 1));
    return 0;
}
VASK_LUA_FN(LoadStreamAsset) {
    luart::CheckArgsCount(L, 1);
    PushBytes(L, ENV::LoadStreamAsset(Text(L, 1)));
    return 1;
}
VASK_LUA_FN(GetPersistLong) {
    luart::CheckArgsCount(L, 1);
    luart::PushInt64(L, ENV::GetPersistLong(Text(L, 1)));
    return 1;
}
VASK_LUA_FN(SetPersistString) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, ENV::SetPersistString(Text(L, 1), luart::CheckString(L, 2).value_or("")));
    return 1;
}
VASK_LUA_FN(SetPersistInt) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, ENV::SetPersistInt(Text(L, 1), luart::CheckInt32(L, 2)));
    return 1;
}
VASK_LUA_FN(SetPersistLong) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, ENV::SetPersistLong(Text(L, 1), luart::CheckInt64(L, 2)));
    return 1;
}
VASK_LUA_FN(SetPersistFloat) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, ENV::SetPersistFloat(Text(L, 1), luart::CheckFloat(L, 2)));
    return 1;
}

// ---- ENV.MemoryInfo -------------------------------------------------------------------------

// New() / New(total, avail, appUse) in bytes
VASK_LUA_FN(MiNew) {
    const int n = lua_gettop(L);
    ENV::MemoryInfo info;
    if (n == 3 && luart::MatchArgs<int64_t, int64_t, int64_t>(L, 1)) {
        info = ENV::MemoryInfo(luart::CheckInt64(L, 1), luart::CheckInt64(L, 2), luart::CheckInt64(L, 3));
    } else if (n != 0) {
        luart::ThrowArgError(L, "ENV.MemoryInfo.New");
    }
    luart::PushObject(L, std::make_shared<MemoryInfoObject>(info), typeid(MemoryInfoObject));
    return 1;
}
VASK_LUA_FN(MiToString) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, Self<MemoryInfoObject>(L, "ToString").info.ToString());
    return 1;
}
VASK_LUA_FN(MiGetMemoryStr) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, ENV::MemoryInfo::GetMemoryStr(luart::CheckInt64(L, 1)));
    return 1;
}
template <class V, V ENV::MemoryInfo::*Field>
int MiField(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(Self<MemoryInfoObject>(L, "MemoryInfo").info.*Field));
    return 1;
}
template <class V, V ENV::MemoryInfo::*Field>
void RegMiField(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&MiField<V, Field>>, nullptr);
}

}  // namespace

void BindEnv(luart::LuaState& state) {
    state.BeginStaticLibs("ENV");
    RegProp<&ENV::BundleIdentifier>(state, "BundleIdentifier");
    RegProp<&ENV::BundleVersion>(state, "BundleVersion");
    RegProp<&ENV::BundleVersionCode>(state, "BundleVersionCode");
    RegProp<&ENV::GetDownloadPath>(state, "GetDownloadPath");
    RegProp<&ENV::DeviceId>(state, "DeviceId");
    RegProp<&ENV::GetPhoneNum>(state, "GetPhoneNum");
    RegProp<&ENV::DeviceInfo>(state, "DeviceInfo");
    RegProp<&ENV::WifiEnabled>(state, "WifiEnabled");
    Reg1<&ENV::GetAppMetaData>(state, "GetAppMetaData");
    Reg1<&ENV::GetActivityMetaData>(state, "GetActivityMetaData");
    Reg0<&ENV::GetCountryCode>(state, "GetCountryCode");
    Reg0<&ENV::GetLanguage>(state, "GetLanguage");
    Reg0<&ENV::GetBatteryLevel>(state, "GetBatteryLevel");
    state.RegFunction("GetSystemAvailableMemory", GetSystemAvailableMemory);
    state.RegFunction("GetMemoryInfo", GetMemoryInfo);
    state.RegFunction("InstallAPK", InstallAPK);
    state.RegFunction("CopyToClipboard", CopyToClipboard);
    Reg1<&ENV::GetFileLength>(state, "GetFileLength");
    state.RegFunction("GetFileData", GetFileData);
    state.RegFunction("SetStreamAssetPath", SetStreamAssetPath);
    Reg1<&ENV::GetStreamAssetLength>(state, "GetStreamAssetLength");
    state.RegFunction("LoadStreamAsset", LoadStreamAsset);
    Reg1<&ENV::GetPersistString>(state, "GetPersistString");
    Reg1<&ENV::GetPersistInt>(state, "GetPersistInt");
    state.RegFunction("GetPersistLong", GetPersistLong);
    Reg1<&ENV::GetPersistFloat>(state, "GetPersistFloat");
    state.RegFunction("SetPersistString", SetPersistString);
    state.RegFunction("SetPersistInt", SetPersistInt);
    state.RegFunction("SetPersistLong", SetPersistLong);
    state.RegFunction("SetPersistFloat", SetPersistFloat);

    state.BeginClass<MemoryInfoObject, corelib::Object>("MemoryInfo");
    state.RegFunction("New", MiNew);
    state.RegFunction("ToString", MiToString);
    state.RegFunction("GetMemoryStr", MiGetMemoryStr);
    RegMiField<int32_t, &ENV::MemoryInfo::totalMem>(state, "totalMem");
    RegMiField<int32_t, &ENV::MemoryInfo::availMem>(state, "availMem");
    RegMiField<int32_t, &ENV::MemoryInfo::appUseMem>(state, "appUseMem");
    RegMiField<float, &ENV::MemoryInfo::availPercent>(state, "availPercent");
    RegMiField<float, &ENV::MemoryInfo::appUsePercent>(state, "appUsePercent");
    state.EndClass();
    state.EndStaticLibs();
}

}  // namespace vask::bind
