// Bundle reader: the container, then every entry decoded into engine objects, then unloaded.
// Inputs that parse as a container are also fed through the open path with their checksum
// fixed, so the entry decoders see arbitrary payloads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BundleFile.h"

namespace {

void OpenAndLoadAll(const std::vector<std::uint8_t>& bytes) {
    auto b = torvex::AssetBundle::LoadFromMemory(bytes);
    if (!b) return;
    b->LoadAllAssets();
    b->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static torvex::Player* player = [] {
        torvex::EngineLog::SetEcho(false);
        return new torvex::Player();
    }();
    (void)player;
    std::vector<std::uint8_t> bytes(data, data + size);
    OpenAndLoadAll(bytes);

    // The same input as a body under a valid header: exercises the table and payload parsers.
    std::vector<std::uint8_t> body(bytes);
    std::vector<std::uint8_t> file = {'T', 'V', 'X', 'B', 1, 0, 0, 0};
    std::uint64_t n = body.size();
    for (int i = 0; i < 8; ++i) file.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    std::uint32_t crc = torvex::Crc32(body);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    OpenAndLoadAll(file);
    torvex::EngineLog::DrainToMainThread();
    torvex::ObjectTable::ReleaseDestroyed();
    return 0;
}
