/*
 * Shared string constants for naming asset files and folders; the code that walks a resource or
 * bundle folder compares path parts with them, so a changed value also changes which files it
 * recognises.
 */
#pragma once
// Fixed names of the asset system: folders, the packaged catalogue, file suffixes and the
// in-package directories chosen by name prefix.

namespace vask {

struct AssetPreset {
    static constexpr const char* DIR_DATA = "Data";
    static constexpr const char* ASSET_TREE = "dat_asset_tree";
    static constexpr const char* DIR_SUB = "_s";
    // The leading dot is part of the value, because CatalogueWriter compares it with what
    // path::extension() returns.
    static constexpr const char* BUNDLE_EXTENSION = ".torvex3d";
    static constexpr const char* BUNDLE_DL_EXTENSION = ".qxdl";
};

struct AssetPath {
    static constexpr const char* Texture = "Texture/";
    static constexpr const char* Data = "Data/";
    static constexpr const char* Material = "Material/";
    static constexpr const char* Effect = "Effect/";
    static constexpr const char* Atlas = "Atlas/";
    static constexpr const char* Animation = "Animation/";
    static constexpr const char* BGM = "BGM/";
    static constexpr const char* SOE = "SOE/";
    static constexpr const char* Background = "Background/";
    static constexpr const char* Font = "Font/";
    static constexpr const char* Mesh = "Mesh/";
    static constexpr const char* Map = "Map/";
    // Unlike its neighbours this has no trailing '/', so a name can't be appended directly.
    static constexpr const char* EffectRes = "Effect/Res";
    static constexpr const char* Prefab = "Prefab/";
};

}  // namespace vask
