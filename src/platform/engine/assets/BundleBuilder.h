#pragma once
// Builds bundle files from folders of source files (what vask-bundle does), optionally with
// the publishing trailer (version, checksum).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets/BundleFile.h"

namespace torvex {

struct BundleTrailer {
    std::int32_t version = 0;
    // The checksum to write; none: the CRC-32 of the bundle bytes before the trailer.
    std::optional<std::int32_t> checksum;
};

class BundleBuilder {
public:
    // The entries of every file directly in `folder` that an importer of BundleImporters takes
    // (the engine's are registered first), in name order; the names of the files it skipped go
    // to `skipped`. Throws for unreadable or malformed files and for two files giving the same
    // name and kind.
    static BundleContents FromFolder(const std::filesystem::path& folder, std::string bundleName,
                                     std::vector<std::string>* skipped = nullptr);
    // The file bytes, with the trailer appended when given.
    static std::vector<std::uint8_t> Build(const BundleContents& contents, const std::optional<BundleTrailer>& trailer);
    // Writes through a temporary file beside `path`, then renames it into place.
    static void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
};

}  // namespace torvex
