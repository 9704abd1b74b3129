#pragma once
// Builds one bundle file from the files directly in a folder, streaming: a text asset's bytes
// are copied from its file in pieces, and other entries are imported and written one at a time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets/BundleBuilder.h"

namespace vask::bundle {

struct FolderBundleJob {
    std::filesystem::path folder;
    std::filesystem::path output;
    std::string name;
    std::optional<torvex::BundleTrailer> trailer;
    bool progress = false;  // entries done of total and bytes, on standard error
};

struct FolderBundleResult {
    std::size_t entries = 0;
    std::uint64_t bytes = 0;            // of the bundle file
    std::vector<std::string> skipped;   // files of no known kind, never opened
};

// Throws std::runtime_error naming the file at fault: the folder, an input, or the output when
// it is one of the inputs.
FolderBundleResult BuildFolderBundle(const FolderBundleJob& job);

}  // namespace vask::bundle
