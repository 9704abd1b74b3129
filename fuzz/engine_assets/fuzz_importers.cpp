// Bundle importers: the input's first line names the extension, the rest is the file. Every
// image the file names is a small PNG. What an importer gives must match its plan, and must
// open and load as a bundle. Seeds: corpus/fuzz_importers/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleImporter.h"
#include "platform/engine/assets/EngineImporters.h"
#include "platform/engine/assets/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One-time set-up in the first call. The player and the PNG are kept for the life of the
    // process, so later inputs reuse them.
    static const std::vector<std::uint8_t>* png = [] {
        torvex::EngineLog::SetEcho(false);
        new torvex::Player();
        torvex::RegisterEngineImporters();
        return new std::vector<std::uint8_t>(torvex::ImageCodec::EncodePng(torvex::PixelBuffer(8, 8)));
    }();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t eol = in.find('\n');
    // An input without a line break, or with more than 16 bytes before it, is skipped. For ".png"
    // and a line break, eol is 4 and the file's bytes start at offset 5.
    if (eol == std::string_view::npos || eol > 16) return 0;
    torvex::ImportSource src;
    src.extension = std::string(in.substr(0, eol));
    src.name = "probe";
    src.fileName = "probe" + src.extension;
    src.bytes = std::span<const std::uint8_t>(data + eol + 1, size - eol - 1);
    std::vector<std::string> images;
    // Answers only plain file names ending in ".png", and notes each stem: "a.png" adds "a" to
    // images. The lambda holds a reference to images, which therefore has to outlive its use
    // through src.
    src.sibling = [&images](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
        if (!torvex::BundleImporters::IsPlainFileName(name) || !name.ends_with(".png")) return std::nullopt;
        images.emplace_back(name.substr(0, name.size() - 4));
        return *png;
    };
    try {
        auto entries = torvex::BundleImporters::Import(src);
        if (!entries) return 0;
        auto plan = torvex::BundleImporters::Plan(src);
        if (!plan || plan->size() != entries->size()) __builtin_trap();
        // The plan must list the same entries in the same order, so names and kinds are compared
        // index by index, before the entries are moved out below.
        for (std::size_t i = 0; i < entries->size(); ++i)
            if ((*plan)[i].name != (*entries)[i].name || (*plan)[i].kind != (*entries)[i].kind) __builtin_trap();
        torvex::BundleContents c;
        c.name = "fuzz";
        c.entries = std::move(*entries);
        // The textures the sprites name.
        for (const auto& stem : images) {
            // The search covers c.entries as it grows, and an entry of the same name but another
            // kind doesn't count as the texture.
            bool have = false;
            for (const auto& e : c.entries) have = have || (e.name == stem && e.kind == torvex::AssetKind::Texture2D);
            if (!have) c.entries.push_back(*torvex::AssetCodec::ImportBytes(stem, ".png", *png));
        }
        // A null bundle is accepted here; one that opens must also load every asset and unload.
        auto b = torvex::AssetBundle::LoadFromMemory(torvex::BundleFile::Write(c));
        if (b) {
            b->LoadAllAssets();
            b->Unload(true);
        }
    } catch (const corelib::Exception&) {
    }
    // Placed after the try block so that it also runs when an importer threw.
    torvex::EngineLog::DrainToMainThread();
    torvex::ObjectTable::ReleaseDestroyed();
    return 0;
}
