#pragma once
// Writes the two catalogue texts from folders (what vask-bundle does for them).
//
// The packaged tree comes from the in-package resources folder: every file becomes a record
// named after its file name without extension, in the directory table entry of its folder;
// files below "_s/<sub>/" go to that sub-pack. Server records come from a folder of published
// bundles: every "<name>.torvex3d" gives name, size and the trailer's ver and crc; bundles below
// "_s/<sub>/" carry that sub-pack.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/CatalogueFormat.h"

namespace vask {

class CatalogueWriter {
public:
    // Records sorted by sub-pack and path; throws corelib::IOException for a folder that cannot
    // be read and corelib::ArgumentException for a file name the catalogue would refuse.
    static AssetTreeData TreeFromFolder(const std::filesystem::path& resources, int32_t version);
    static std::vector<ServerRecord> ServerRecordsFromFolder(const std::filesystem::path& bundles);
    // Writes through a temporary file beside `path`; throws corelib::IOException on failure.
    static void WriteTree(const std::filesystem::path& path, const AssetTreeData& tree);
    static void WriteServerRecords(const std::filesystem::path& path, const std::vector<ServerRecord>& records);
};

}  // namespace vask
