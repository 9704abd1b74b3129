// PackTexture: the texture packer's settings and its static operations.

#include "assets/IPackable.h"
#include "assets/PackTexture.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/assets/RenderTexture.h"

namespace vask::bind {

namespace {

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
    luart::StaticLib<"PackTexture">(state)
        .StaticVar<"PackTextureSize", &PackTexture::PackTextureSize, &PackTexture::SetPackTextureSize>()
        .StaticVar<"TextureMaxSize", &PackTexture::TextureMaxSize, &PackTexture::SetTextureMaxSize>()
        .StaticVar<"Padding", &PackTexture::Padding, &PackTexture::SetPadding>()
        .StaticVar<"MaxPackQty", &PackTexture::MaxPackQty, &PackTexture::SetMaxPackQty>()
        .StaticVar<"AllowRotation", &PackTexture::AllowRotation, &PackTexture::SetAllowRotation>()
        .Raw("Add", Add)
        .Raw("Remove", Remove)
        .Fn<"ReBuild", &PackTexture::ReBuild>()
        .Fn<"CheckTexture", &PackTexture::CheckTexture>()
        .Raw("GetAllTexture", GetAllTexture)
        .End();
}

}  // namespace vask::bind
