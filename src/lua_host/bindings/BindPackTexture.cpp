// PackTexture: the texture packer's settings and its static operations.

#include "assets/IPackable.h"
#include "assets/PackTexture.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/assets/RenderTexture.h"

namespace vask::bind {

namespace {

template <int (*Get)() noexcept, void (*Set)(int)>
struct IntSetting {
    static int GetBody(lua_State* L) {
        lua_pushnumber(L, Get());
        return 1;
    }
    static int SetBody(lua_State* L) {
        Set(luart::CheckInt32(L, SetterValue(L)));
        return 0;
    }
};
template <class S>
void RegSetting(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&S::GetBody>, luart::Protect<&S::SetBody>);
}

VASK_LUA_FN(GetAllowRotation) {
    luart::Push(L, PackTexture::AllowRotation());
    return 1;
}
VASK_LUA_FN(SetAllowRotation) {
    PackTexture::SetAllowRotation(luart::CheckBoolean(L, SetterValue(L)));
    return 0;
}

// The holder at pos: an object of ours that can be packed; nil or a destroyed one is null.
IPackable* HolderArg(lua_State* L, int pos, const char* method) {
    if (lua_isnil(L, pos)) return nullptr;
    if (auto* holder = dynamic_cast<IPackable*>(luart::ToObject(L, pos))) return holder;
    if (luart::ObjectTranslator::ClassAt(L, pos) && !luart::ToObject(L, pos)) return nullptr;
    luart::ThrowArgError(L, method);
}

VASK_LUA_FN(Add) {
    luart::CheckArgsCount(L, 1);
    IPackable* holder = HolderArg(L, 1, "PackTexture.Add");
    luart::Push(L, holder ? PackTexture::Add(holder) : false);
    return 1;
}
VASK_LUA_FN(Remove) {
    luart::CheckArgsCount(L, 1);
    if (IPackable* holder = HolderArg(L, 1, "PackTexture.Remove")) PackTexture::Remove(holder);
    return 0;
}
VASK_LUA_FN(ReBuild) {
    luart::CheckArgsCount(L, 0);
    PackTexture::ReBuild();
    return 0;
}
VASK_LUA_FN(CheckTexture) {
    luart::CheckArgsCount(L, 0);
    PackTexture::CheckTexture();
    return 0;
}
// The page textures as a Lua table 1..n (a missing page is nil).
VASK_LUA_FN(GetAllTexture) {
    luart::CheckArgsCount(L, 0);
    const auto pages = PackTexture::GetAllTexture();
    lua_createtable(L, static_cast<int>(pages.size()), 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        luart::PushObject(L, static_cast<torvex::Object*>(pages[i].Get()), typeid(torvex::Object));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

void BindPackTexture(luart::LuaState& state) {
    state.BeginStaticLibs("PackTexture");
    RegSetting<IntSetting<&PackTexture::PackTextureSize, &PackTexture::SetPackTextureSize>>(state, "PackTextureSize");
    RegSetting<IntSetting<&PackTexture::TextureMaxSize, &PackTexture::SetTextureMaxSize>>(state, "TextureMaxSize");
    RegSetting<IntSetting<&PackTexture::Padding, &PackTexture::SetPadding>>(state, "Padding");
    RegSetting<IntSetting<&PackTexture::MaxPackQty, &PackTexture::SetMaxPackQty>>(state, "MaxPackQty");
    state.RegVar("AllowRotation", GetAllowRotation, SetAllowRotation);
    state.RegFunction("Add", Add);
    state.RegFunction("Remove", Remove);
    state.RegFunction("ReBuild", ReBuild);
    state.RegFunction("CheckTexture", CheckTexture);
    state.RegFunction("GetAllTexture", GetAllTexture);
    state.EndStaticLibs();
}

}  // namespace vask::bind
