// PreferenceStore: small persistent settings by key.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/PreferenceStore.h"

namespace vask::bind {

namespace {

using torvex::PreferenceStore;
using Key = luart::NonNullString<"key">;

int GetInt(Key k) { return PreferenceStore::GetInt(k.value); }
int GetIntOr(Key k, int32_t d) { return PreferenceStore::GetInt(k.value, d); }
float GetFloat(Key k) { return PreferenceStore::GetFloat(k.value); }
float GetFloatOr(Key k, float d) { return PreferenceStore::GetFloat(k.value, d); }
std::string GetString(Key k) { return PreferenceStore::GetString(k.value); }
std::string GetStringOr(Key k, std::string d) { return PreferenceStore::GetString(k.value, d); }
void SetInt(Key k, int32_t v) { PreferenceStore::SetInt(k.value, v); }
void SetFloat(Key k, float v) { PreferenceStore::SetFloat(k.value, v); }
void SetString(Key k, std::string v) { PreferenceStore::SetString(k.value, v); }
bool HasKey(Key k) { return PreferenceStore::HasKey(k.value); }
void DeleteKey(Key k) { PreferenceStore::DeleteKey(k.value); }

}  // namespace

void BindPrefs(luart::LuaState& state) {
    luart::StaticLib<"PreferenceStore">(state)
        .Fns<"GetInt", &GetInt, &GetIntOr>()
        .Fns<"GetFloat", &GetFloat, &GetFloatOr>()
        .Fns<"GetString", &GetString, &GetStringOr>()
        .Fn<"SetInt", &SetInt>()
        .Fn<"SetFloat", &SetFloat>()
        .Fn<"SetString", &SetString>()
        .Fn<"HasKey", &HasKey>()
        .Fn<"DeleteKey", &DeleteKey>()
        .Fn<"DeleteAll", &PreferenceStore::DeleteAll>()
        .Fn<"Save", &PreferenceStore::Save>()
        .End();
}

}  // namespace vask::bind
