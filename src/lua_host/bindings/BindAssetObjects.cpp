// The engine's asset objects as Lua sees them once loaded: TextAsset, Texture, Texture2D,
// Sprite, AudioClip, Font, Material and DataObject, with their read members.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"

namespace vask::bind {

// Each binding names the Lua class, the native class and its base. With torvex in scope, Object
// here is the engine's object, unlike the corelib::Object that the array and string classes use as
// their base. The members are bound as read-only, so scripts can inspect a loaded asset through
// them but not assign to them.
void BindAssetObjects(luart::LuaState& state) {
    using namespace torvex;
    BindClass<"TextAsset", TextAsset, Object>(state)
        .ReadOnly<"text", &TextAsset::text>()
        .ReadOnly<"bytes", &TextAsset::bytes>()
        .End();

    BindClass<"Texture", Texture, Object>(state)
        .ReadOnly<"width", &Texture::width>()
        .ReadOnly<"height", &Texture::height>()
        .ReadOnly<"texelSize", &Texture::texelSize>()
        .ReadOnly<"anisoLevel", &Texture::anisoLevel>()
        .End();
    // Texture is named as the base here and is bound just before, so width, height, texelSize and
    // anisoLevel are registered there once and not repeated. Only what is specific to the 2D class
    // is added.
    BindClass<"Texture2D", Texture2D, Texture>(state)
        .ReadOnly<"format", &Texture2D::format>()
        .ReadOnly<"mipmapCount", &Texture2D::mipmapCount>()
        .ReadOnly<"isReadable", &Texture2D::isReadable>()
        .End();

    BindClass<"Sprite", Sprite, Object>(state)
        .ReadOnly<"texture", &Sprite::texture>()
        .ReadOnly<"rect", &Sprite::rect>()
        .ReadOnly<"textureRect", &Sprite::textureRect>()
        .ReadOnly<"pivot", &Sprite::pivot>()
        .ReadOnly<"border", &Sprite::border>()
        .ReadOnly<"pixelsPerUnit", &Sprite::pixelsPerUnit>()
        .End();

    BindClass<"AudioClip", AudioClip, Object>(state)
        .ReadOnly<"samples", &AudioClip::samples>()
        .ReadOnly<"channels", &AudioClip::channels>()
        .ReadOnly<"frequency", &AudioClip::frequency>()
        .ReadOnly<"length", &AudioClip::length>()
        .End();

    BindClass<"Font", Font, Object>(state).ReadOnly<"fontSize", &Font::fontSize>().End();

    // The getters alone are bound, so a script can read the colour, texture placement and render
    // queue, but these entries give it no way to change a material.
    BindClass<"Material", Material, Object>(state)
        .ReadOnly<"mainTexture", &Material::mainTexture>()
        .ReadOnly<"mainTextureOffset", &Material::mainTextureOffset>()
        .ReadOnly<"mainTextureScale", &Material::mainTextureScale>()
        .ReadOnly<"color", &Material::color>()
        .ReadOnly<"renderQueue", &Material::renderQueue>()
        .ReadOnly<"passCount", &Material::passCount>()
        .End();

    // No members of its own are added; the binding still gives the class its Lua name and ties it
    // to Object as its base.
    BindClass<"DataObject", DataObject, Object>(state).End();
}

}  // namespace vask::bind
