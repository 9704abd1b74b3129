/*
 * Writes a bundle to disk as its entries arrive, keeping a running hash, CRC and length of the
 * table so that the header can be made without reading anything back. The constructor leaves room
 * for header and identity and writes the name and count, each Add or AddFile appends one entry,
 * and Finish joins the sums, fills the room and commits. Exactly the announced number of entries
 * must be added before Finish. A writer whose AddFile threw may hold part of an entry and must be
 * dropped, not finished.
 */
#include "platform/engine/assets/BundleStreamWriter.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/assets/ByteWriter.h"

namespace torvex {

namespace fs = std::filesystem;

namespace {

// Both values must match Fnv1a64 in BundleFile.cpp, so that the two writers give the same
// identity.
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::size_t kMaxName = 4096;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// Reads errno, so it has a meaning only right after a C library call has failed.
std::string Reason() { return std::generic_category().message(errno); }

[[noreturn]] void Fail(const std::string& what) { throw corelib::IOException(what); }

}  // namespace

BundleStreamWriter::BundleStreamWriter(const fs::path& path, std::string_view bundleName, std::uint32_t entryCount)
    : out_(path.string(), corelib::AtomicFile::Folder::MustExist), announced_(entryCount), hash_(kFnvOffset) {
    // Header and identity are written last, once the table is known.
    const std::array<std::uint8_t, BundleFile::kHeaderSize + 8> room{};
    // 20 + 8 = 28 zero bytes: the table starts at offset 28 and stays there when Finish overwrites
    // them.
    out_.Write(room);
    ByteWriter w;
    w.String(bundleName);
    w.U32(entryCount);
    Table(w.Data());
}

// Table bytes must all pass through here, or the sums would not match the file. Hash and CRC carry
// on from call to call, so the way the bytes are split into pieces does not change the result.
void BundleStreamWriter::Table(std::span<const std::uint8_t> bytes) {
    out_.Write(bytes);
    for (std::uint8_t c : bytes) {
        hash_ ^= c;
        hash_ *= kFnvPrime;
    }
    tableCrc_ = Crc32(bytes, tableCrc_);
    tableLength_ += bytes.size();
}

// The checks come before the count and the first write, so a refused entry leaves the writer as it
// was. Afterwards the caller must pass exactly payloadSize bytes to Table.
void BundleStreamWriter::BeginEntry(std::string_view name, AssetKind kind, std::uint64_t payloadSize) {
    if (name.empty() || name.size() > kMaxName)
        throw corelib::ArgumentException("An entry name must hold 1 to 4096 bytes: '" + std::string(name) + "'.", "name");
    // The length field has 32 bits; without this check a payload of 4294967296 bytes would be
    // recorded as 0.
    if (payloadSize > std::numeric_limits<std::uint32_t>::max())
        throw corelib::ArgumentException("The entry '" + std::string(name) + "' is larger than 4 GiB.", "payload");
    if (added_ == announced_)
        throw corelib::InvalidOperationException("The bundle holds " + std::to_string(announced_) + " entries.");
    ++added_;
    ByteWriter w;
    w.String(name);
    w.U8(static_cast<std::uint8_t>(kind));
    w.U32(static_cast<std::uint32_t>(payloadSize));
    Table(w.Data());
}

// Earlier names are not remembered, so the caller must keep name and kind pairs unique;
// BundleFile::Read refuses a repeat.
void BundleStreamWriter::Add(const BundleEntry& entry) {
    BeginEntry(entry.name, entry.kind, entry.payload.size());
    Table(entry.payload);
}

void BundleStreamWriter::AddFile(std::string_view name, AssetKind kind, const fs::path& file,
                                 void (*copied)(void*, std::uint64_t), void* context) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) Fail("Could not open '" + file.string() + "': " + Reason() + ".");
    std::error_code ec;
    const std::uint64_t size = fs::file_size(file, ec);
    if (ec) Fail("Could not read '" + file.string() + "': " + ec.message() + ".");
    // The length goes out before the payload, which ties the copy below to the size just taken.
    // Opening and sizing come first, so a missing file leaves the table untouched.
    BeginEntry(name, kind, size);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size)));
    std::uint64_t done = 0;
    // A file of 2.5 MiB goes through in pieces of 1, 1 and 0.5 MiB, and `copied` hears 1048576,
    // 2097152 and 2621440. An empty file skips the loop and `copied` is not called.
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
        const std::size_t got = std::fread(chunk.data(), 1, want, in.get());
        if (got != want) {
            if (std::ferror(in.get())) Fail("Could not read '" + file.string() + "': " + Reason() + ".");
            Fail("'" + file.string() + "' became shorter while it was read.");
        }
        Table(std::span<const std::uint8_t>(chunk.data(), got));
        done += got;
        if (copied) copied(context, done);
    }
    // One read past the expected end: a further byte means the length already written no longer
    // fits the file.
    if (std::fgetc(in.get()) != EOF) Fail("'" + file.string() + "' became longer while it was read.");
}

std::uint64_t BundleStreamWriter::Finish(const std::optional<BundleTrailer>& trailer) {
    if (added_ != announced_)
        throw corelib::InvalidOperationException("The bundle announced " + std::to_string(announced_) + " entries, " +
                                                 std::to_string(added_) + " were added.");
    // Zero becomes 1 as in Fnv1a64. Unlike BundleFile::Write, the identity is always the hash
    // here.
    const std::uint64_t identity = hash_ == 0 ? 1 : hash_;
    ByteWriter id;
    id.U64(identity);
    const std::uint64_t bodyLength = id.Size() + tableLength_;
    // The identity stands before the table but is known only after it, so the two CRCs are joined
    // using the table's length instead of reading the table again.
    const std::uint32_t bodyCrc = Crc32Combine(Crc32(id.Data()), tableCrc_, tableLength_);
    ByteWriter head;
    head.Bytes(BundleFile::kSignature);
    head.U16(BundleFile::kVersion);
    head.U16(0);
    head.U64(bodyLength);
    head.U32(bodyCrc);
    head.Bytes(id.Data());
    if (trailer) {
        // Covers header, identity and table, so `head` must be complete by now, body CRC included.
        const std::uint32_t fileCrc = Crc32Combine(Crc32(head.Data()), tableCrc_, tableLength_);
        ByteWriter t;
        t.I32(trailer->version);
        t.I32(trailer->checksum ? *trailer->checksum : static_cast<std::int32_t>(fileCrc));
        out_.Write(t.Data());
    }
    // Overwrites the 28 reserved bytes, which `head` fills exactly.
    out_.WriteAt(0, head.Data());
    out_.Commit();
    return out_.size();
}

}  // namespace torvex
