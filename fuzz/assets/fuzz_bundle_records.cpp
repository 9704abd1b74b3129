// The readers of outside input beside a bundle download: the 8-byte trailer, the ".qxdl"
// partial-download record, the server's asset records (through SyncFromJson into a live
// catalogue) and the packaged tree. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/AssetManager.h"
#include "assets/BundleFiles.h"
#include "assets/CatalogueFormat.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/BuiltinResources.h"

namespace {

std::filesystem::path Root() {
    static const std::filesystem::path r = std::filesystem::temp_directory_path() / "vask_fuzz_assets";
    return r;
}

// Used at start-up and again from the SyncFromJson case, where resetting first discards the
// records that earlier inputs added.
void InitCatalogue() {
    vask::AssetManager::ResetStatic();
    vask::AssetManager::InitCatalogue();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    // The directories, the paths and the tree file are all in place before InitCatalogue runs at
    // the end.
    fs::create_directories(Root() / "Resources" / "Data");
    torvex::Application::SetPersistentDataPath((Root() / "persistent").string());
    torvex::Application::SetTemporaryCachePath((Root() / "cache").string());
    torvex::BuiltinResources::SetRoot((Root() / "Resources").string());
    vask::AssetTreeData tree;
    tree.subs = {"", "en"};
    tree.assets = {vask::AssetMeta::Make("hero"), vask::AssetMeta::Make("hero", 1)};
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the catalogue is initialised.
    std::ofstream(Root() / "Resources" / "Data" / "dat_asset_tree.json") << vask::CatalogueFormat::WriteTree(tree);
    InitCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    // The remainder selects the case: a first byte of 6 gives 2, the SyncFromJson reader. The
    // other bytes are that reader's whole input.
    switch (data[0] % 4) {
        case 0: {
            const auto t = vask::BundleFiles::ParseTrailer(rest);
            // An input no longer than the 8-byte trailer has nothing in front of it, so it must
            // report zero for both fields.
            if (rest.size() <= 8 && (t.ver != 0 || t.crc != 0)) __builtin_trap();
            (void)vask::BundleFiles::ParseCrc(rest);
            break;
        }
        case 1: {
            const auto r = vask::BundleFiles::ParseRecord(rest);
            // From 12 bytes on, parsing must lose nothing: encoding the record again has to
            // reproduce the first bytes of the input. Bytes beyond the encoded length are not
            // compared.
            if (rest.size() >= 12) {
                const auto again = vask::BundleFiles::EncodeRecord(r);
                if (!std::equal(again.begin(), again.end(), rest.begin())) __builtin_trap();
            }
            break;
        }
        case 2: {
            static int runs = 0;
            // The catalogue carries over between inputs, so an outcome can depend on earlier ones;
            // the restart comes on runs 2000, 4000 and so on.
            if (++runs % 2000 == 0) InitCatalogue();  // keep the catalogue's growth bounded
            try {
                vask::AssetManager::SyncFromJson(std::string(text));
            } catch (const corelib::Exception&) {
                // The JSON reader's own failures.
            }
            // Checked after a caught exception too, so a sync that failed halfway must still not
            // leave an unsafe name in a record whose sub isn't 0.
            for (const auto& table : vask::AssetManager::assetMetas())
                for (const auto& m : table.records())
                    if (m->sub != 0 && !vask::BundleFiles::IsSafeName(m->name)) __builtin_trap();
            break;
        }
        default:
            try {
                (void)vask::CatalogueFormat::ParseTree(text);
            } catch (const corelib::Exception&) {
            }
            break;
    }
    return 0;
}
