#pragma once
// What the Lua host uses of the asset system: the data-file loads of the script loader, the
// current sub-pack directory, the memory-driven release and its hook. Until the asset manager
// plugs its own operations in (Set), the defaults below read the same places it writes: the
// data directory (persistent data path + "/crc/") and the built-in resources.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vask {

class HostAssets {
public:
    using Bytes = std::vector<uint8_t>;

    struct Ops {
        // (file name, scrambled): the downloaded data file, the sub-pack's directory first,
        // unpacked when scrambled; none when missing or not unpackable. Any thread.
        std::function<std::optional<Bytes>(const std::string&, bool)> loadExtData;
        // (resource path, scrambled): the packaged text asset, the sub-pack's directory first;
        // none when missing. Main thread.
        std::function<std::optional<Bytes>(const std::string&, bool)> loadInData;
        // "_s/<name>/" for a sub-pack, "" for the base pack. Any thread.
        std::function<std::string()> subDir;
        // The memory-driven release at a level.
        std::function<void(int32_t)> releaseAsset;
    };

    // Replaces the operations; an empty member keeps the default of that member.
    static void Set(Ops ops);
    // Back to the defaults.
    static void Reset();
    // Plugs in the asset manager's own operations and forwards its releases to the listeners.
    static void UseAssetManager();

    static std::optional<Bytes> LoadExtData(const std::string& fileName, bool isEnc);
    static std::optional<Bytes> LoadInData(const std::string& path, bool isEnc);
    static std::string subDir();
    static void ReleaseAsset(int32_t level);

    // The release hook, raised with the level of every release performed (100 while the
    // application is in the background). Main thread.
    static uint64_t AddReleaseListener(std::function<void(int32_t)> listener);
    static void RemoveReleaseListener(uint64_t id);
    static void RaiseRelease(int32_t level);
};

}  // namespace vask
