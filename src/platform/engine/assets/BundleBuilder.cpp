/*
 * Turns the files of one folder into bundle entries, encodes them and writes the bytes out.
 * FromFolder gathers entries through the importers, which it registers before the first import;
 * Build serialises them with an optional trailer; WriteFile replaces the target file with the
 * result.
 */
#include "platform/engine/assets/BundleBuilder.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/assets/BundleImporter.h"
#include "platform/engine/assets/EngineImporters.h"

namespace torvex {

namespace fs = std::filesystem;

BundleContents BundleBuilder::FromFolder(const fs::path& folder, std::string bundleName, std::vector<std::string>* skipped) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw corelib::DirectoryNotFoundException("'" + folder.string() + "' is not a folder.");
    std::vector<fs::path> files;
    // Subfolders are not entered. The iterator's order is unspecified, so the sort below is what
    // makes the entry order repeatable.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    BundleContents out;
    out.name = std::move(bundleName);
    std::set<std::pair<std::string, AssetKind>> seen;
    RegisterEngineImporters();
    for (const auto& f : files) {
        auto entries = BundleImporters::ImportFile(f);
        if (!entries) {
            if (skipped) skipped->push_back(f.filename().string());
            continue;
        }
        for (auto& entry : *entries) {
            // Name and kind together form the key: a texture and a text asset may both be called
            // "logo", but two textures may not.
            if (!seen.emplace(entry.name, entry.kind).second)
                throw corelib::InvalidOperationException("Two files give the " + std::string(AssetKindName(entry.kind)) +
                                                         " '" + entry.name + "'.");
            out.entries.push_back(std::move(entry));
        }
    }
    return out;
}

std::vector<std::uint8_t> BundleBuilder::Build(const BundleContents& contents, const std::optional<BundleTrailer>& trailer) {
    std::vector<std::uint8_t> bytes = BundleFile::Write(contents);
    if (trailer) {
        // The CRC covers the bytes before the trailer is appended. A supplied checksum is used as
        // given, even when it is 0, because its presence is tested and not its value.
        std::int32_t crc = trailer->checksum ? *trailer->checksum : static_cast<std::int32_t>(Crc32(bytes));
        BundleFile::AppendTrailer(bytes, trailer->version, crc);
    }
    return bytes;
}

void BundleBuilder::WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    corelib::AtomicFile::Replace(path.string(), bytes, corelib::AtomicFile::Folder::MustExist);
}

}  // namespace torvex
