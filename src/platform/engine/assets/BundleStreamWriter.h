#pragma once
// Writes a bundle file entry by entry, so that only one entry (or none, for a payload copied
// from a file in pieces) is held at a time. The bytes are those BundleFile::Write and
// BundleBuilder::Build give for the same entries. The file is replaced through
// corelib::AtomicFile: written beside its path, renamed into place by Finish; without Finish
// the target stays as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/corelib/AtomicFile.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/BundleFile.h"

namespace torvex {

class BundleStreamWriter {
public:
    // A bundle named `bundleName` that will hold `entryCount` entries. Throws
    // corelib::IOException when the temporary file cannot be made.
    BundleStreamWriter(const std::filesystem::path& path, std::string_view bundleName, std::uint32_t entryCount);
    BundleStreamWriter(const BundleStreamWriter&) = delete;
    BundleStreamWriter& operator=(const BundleStreamWriter&) = delete;

    void Add(const BundleEntry& entry);
    // An entry whose payload is the bytes of `file`, copied in pieces; `copied` (when given) is
    // told the bytes copied so far. Throws corelib::IOException naming the file.
    void AddFile(std::string_view name, AssetKind kind, const std::filesystem::path& file,
                 void (*copied)(void* context, std::uint64_t bytes) = nullptr, void* context = nullptr);
    // Completes the header (and the trailer when given), then renames the file into place.
    // Throws when fewer or more entries were added than announced. Returns the file's size.
    std::uint64_t Finish(const std::optional<BundleTrailer>& trailer);

private:
    void BeginEntry(std::string_view name, AssetKind kind, std::uint64_t payloadSize);
    // Appends table bytes: written, hashed and summed.
    void Table(std::span<const std::uint8_t> bytes);

    corelib::AtomicFile::Stream out_;
    std::uint32_t announced_ = 0, added_ = 0;
    std::uint64_t tableLength_ = 0;
    std::uint64_t hash_ = 0;
    std::uint32_t tableCrc_ = 0;
};

}  // namespace torvex
