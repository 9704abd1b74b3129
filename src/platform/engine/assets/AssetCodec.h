#pragma once
// The payloads of bundle entries (docs/formats.md): encoding each asset kind into an entry,
// decoding an entry into a new engine object, and importing source files (PNG, JPEG, WAV,
// text, templates) as entries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/assets/BundleFile.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/assets/WavCodec.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

// Finds another entry of the same source by name and kind (decoding it when needed).
using DependencyResolver = std::function<Ref<Object>(std::string_view name, AssetKind kind)>;

class AssetCodec {
public:
    static BundleEntry Texture(std::string name, const PixelBuffer& pixels, TextureFormat format = TextureFormat::RGBA32,
                               int mipCount = 1, TextureWrapMode wrap = TextureWrapMode::Repeat,
                               TextureFilterMode filter = TextureFilterMode::Bilinear, bool readable = true);
    static BundleEntry Audio(std::string name, const PcmData& pcm);
    static BundleEntry Text(std::string name, std::span<const std::uint8_t> bytes);
    // Checks the text with TemplateText::Parse (FormatException on errors, also for a scene text).
    static BundleEntry Template(std::string name, std::string_view text);
    // A scene text (checked the same way; FormatException for an object template text).
    static BundleEntry Scene(std::string name, std::string_view text);
    static BundleEntry Sprite(std::string name, std::string_view textureName, const Rect& rect, Vec2 pivot = {0.5f, 0.5f},
                              float pixelsPerUnit = 100.0f, Vec4 border = {});
    static BundleEntry Atlas(std::string name, const std::vector<std::string>& spriteNames);
    static BundleEntry Material(std::string name, std::string_view shaderName, std::string_view mainTextureName = {},
                                Color color = Color::White(), int renderQueue = -1);
    static BundleEntry Shader(std::string name, ShaderBlend blend = ShaderBlend::AlphaBlend, int renderQueue = 3000);
    static BundleEntry Mesh(std::string name, const std::vector<Vec3>& vertices, const std::vector<Vec2>& uv,
                            const std::vector<std::int32_t>& triangles);
    static BundleEntry Font(std::string name, std::span<const std::uint8_t> data, int fontSize = 16);
    static BundleEntry Video(std::string name, std::uint64_t frameCount, double frameRate, int width = 0, int height = 0);
    static BundleEntry Controller(std::string name, const std::vector<std::string>& states);
    // Field lines as TemplateText::ParseFields reads them (checked here).
    static BundleEntry Data(std::string name, std::string_view typeName, std::string_view fieldLines);

    // A new engine object from the entry. Throws corelib::InvalidDataException for a malformed
    // payload and corelib::FormatException for a bad template or data object.
    static Ref<Object> Decode(const BundleEntry& entry, const DependencyResolver& dependency, const AssetResolver& assets);

    // The entry for a source file by its extension (.png .jpg .jpeg: texture; .wav: audio clip;
    // .txt .json .bytes .csv .xml .lua: text asset; .template: object template; .scene: scene),
    // named by the file name without extension; nullopt for other extensions. Throws for unreadable or
    // malformed content (IOException, InvalidDataException, FormatException).
    static std::optional<BundleEntry> ImportFile(const std::filesystem::path& file);
    // The kind ImportFile gives a file with this extension, without reading it; nullopt for
    // other extensions. A text asset's payload is the file's bytes as they stand.
    static std::optional<AssetKind> ImportKind(std::string_view extension);
    static std::optional<BundleEntry> ImportBytes(std::string name, std::string_view extension,
                                                  std::span<const std::uint8_t> bytes);
};

}  // namespace torvex
