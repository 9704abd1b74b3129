// PreferenceStore: small persistent settings by key (nil keys raise).

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/PreferenceStore.h"

namespace vask::bind {

namespace {

using torvex::PreferenceStore;
using Key = luart::NonNullString<"key">;
// Wraps a store function so that its first parameter, the key, refuses nil; the remaining
// parameters keep their types.
template <auto F>
constexpr auto ByKey = luart::NonNullFirst<"key", F>;

// The getters with the key alone need functions of their own, since a default argument is not part
// of a function pointer's type.
int GetInt(Key k) { return PreferenceStore::GetInt(k.value); }
float GetFloat(Key k) { return PreferenceStore::GetFloat(k.value); }
std::string GetString(Key k) { return PreferenceStore::GetString(k.value); }

}  // namespace

void BindPrefs(luart::LuaState& state) {
    // Each getter is bound as a pair, with the key alone or with a default value after it.
    // DeleteAll and Save take no key and are bound without the wrapper.
    luart::StaticLib<"PreferenceStore">(state)
        .Fns<"GetInt", &GetInt, ByKey<&PreferenceStore::GetInt>>()
        .Fns<"GetFloat", &GetFloat, ByKey<&PreferenceStore::GetFloat>>()
        .Fns<"GetString", &GetString, ByKey<&PreferenceStore::GetString>>()
        .Fn<"SetInt", ByKey<&PreferenceStore::SetInt>>()
        .Fn<"SetFloat", ByKey<&PreferenceStore::SetFloat>>()
        .Fn<"SetString", ByKey<&PreferenceStore::SetString>>()
        .Fn<"HasKey", ByKey<&PreferenceStore::HasKey>>()
        .Fn<"DeleteKey", ByKey<&PreferenceStore::DeleteKey>>()
        .Fn<"DeleteAll", &PreferenceStore::DeleteAll>()
        .Fn<"Save", &PreferenceStore::Save>()
        .End();
}

}  // namespace vask::bind
