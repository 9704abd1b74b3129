#pragma once
// The kinds of object a bundle stores. The numbers are part of the bundle format.

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvex {

enum class AssetKind : std::uint8_t {
    Texture2D = 1,
    Template = 2,  // a scene-object subtree (object template)
    DataObject = 3,
    Font = 4,
    AnimationController = 5,
    SpriteAtlas = 6,
    AudioClip = 7,
    Material = 8,
    Mesh = 9,
    TextAsset = 10,
    Sprite = 11,
    VideoClip = 12,
    Shader = 13,
    Scene = 14,  // a scene as data (scene template)
};

// "Texture2D", "Template", ... ("?" for a value outside the enum).
std::string_view AssetKindName(AssetKind kind) noexcept;
// The kind for a stored byte, or nullopt when it is none of them.
std::optional<AssetKind> AssetKindFromByte(std::uint8_t b) noexcept;

}  // namespace torvex
