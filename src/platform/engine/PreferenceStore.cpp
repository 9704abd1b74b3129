// Preference file format, version 1 (all integers little-endian):
//
//   offset  size  field
//   0       4     magic "TVPF"
//   4       2     format version (1)
//   6       2     reserved, 0
//   8       4     entry count N
//   12      4     payload length L (bytes of the N entries)
//   16      L     entries, each:
//                   1 byte  kind: 1 = 32-bit signed integer, 2 = 32-bit float, 3 = text
//                   4 bytes key length K, then K bytes of UTF-8 key
//                   value: 4 bytes integer | 4 bytes IEEE-754 float bits |
//                          4 bytes text length T, then T bytes of UTF-8 text
//   16+L    4     CRC-32 (zlib polynomial) of bytes 0 .. 16+L-1
//
// A reader checks the magic, the version, that every length stays inside the payload, that
// the entries fill the payload exactly, the count and the checksum; anything else makes the
// file unreadable. Keys are unique. The file is replaced through corelib::AtomicFile.

#include "platform/engine/PreferenceStore.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/ByteReader.h"
#include "platform/engine/assets/ByteWriter.h"

namespace torvex {

namespace {

using PrefValue = std::variant<int32_t, float, std::string>;

constexpr char kMagic[4] = {'T', 'V', 'P', 'F'};
constexpr uint16_t kVersion = 1;
// Magic, version, reserved word, count and payload length: 4 + 2 + 2 + 4 + 4 bytes. With the
// checksum, the smallest valid file has 20 bytes.
constexpr size_t kHeaderSize = 16;
// 64 MiB, or 67,108,864 bytes; checked before the read buffer is allocated.
constexpr uint32_t kMaxFileSize = 64u << 20;

// One store per process, filled on first access. The values mean something only while loaded is
// set, and dirty tells Save that they differ from the file. The transparent comparator lets a
// string_view be looked up without building a string.
struct Store {
    bool loaded = false;
    bool dirty = false;
    std::map<std::string, PrefValue, std::less<>> values;
};

Store& S() {
    static Store s;
    return s;
}

// Writes entries in the map's key order, so equal contents give equal bytes. A single key "hp"
// with an integer takes 1 + 4 + 2 + 4 = 11 bytes, and the whole file 16 + 11 + 4 = 31.
std::string Encode(const std::map<std::string, PrefValue, std::less<>>& values) {
    ByteWriter payload;
    for (const auto& [key, value] : values) {
        // The kind byte is the variant index plus one: integer 1, float 2, text 3. Reordering the
        // alternatives of PrefValue would change the format and break the switch in Decode.
        payload.U8(static_cast<uint8_t>(value.index() + 1));
        payload.String(key);
        if (auto* i = std::get_if<int32_t>(&value)) payload.I32(*i);
        else if (auto* f = std::get_if<float>(&value)) payload.F32(*f);
        else payload.String(std::get<std::string>(value));
    }
    ByteWriter out;
    out.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kMagic), 4));
    out.U16(kVersion);
    out.U16(0);
    out.U32(static_cast<uint32_t>(values.size()));
    out.Blob(payload.Data());
    // The checksum is computed over everything written so far, before its own four bytes are
    // appended.
    out.U32(Crc32(out.Data()));
    const auto& data = out.Data();
    return std::string(data.begin(), data.end());
}

// The values of a well-formed file; nullopt (with a reason) otherwise.
std::optional<std::map<std::string, PrefValue, std::less<>>> Decode(const std::string& bytes, std::string& why) {
    const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        ByteReader file(all, "preference file");
        // Reader failures surface as InvalidDataException, which the handler at the end turns into
        // the reason text and an empty result.
        if (bytes.size() < kHeaderSize + 4) file.Fail("truncated");
        if (std::memcmp(file.Bytes(4).data(), kMagic, 4) != 0) file.Fail("not a preference file");
        if (file.U16() != kVersion) file.Fail("format version not supported");
        // The reserved word is read only to move past it; its value is not checked.
        file.U16();
        const uint32_t count = file.U32();
        const std::span<const uint8_t> payload = file.Blob();
        const uint32_t crc = file.U32();
        file.ExpectEnd();
        // The last four bytes are the stored checksum itself, so they are left out of the
        // computation.
        if (crc != Crc32(all.first(all.size() - 4))) file.Fail("checksum does not match");

        std::map<std::string, PrefValue, std::less<>> values;
        ByteReader entries(payload, "preference entries");
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t kind = entries.U8();
            std::string key = entries.String();
            PrefValue value;
            switch (kind) {
                case 1: value = entries.I32(); break;
                case 2: value = entries.F32(); break;
                case 3: value = entries.String(); break;
                default: entries.Fail("unknown entry kind");
            }
            // emplace does not overwrite, so a repeated key is detected here and rejects the whole
            // file.
            if (!values.emplace(std::move(key), std::move(value)).second) entries.Fail("a key appears twice");
        }
        // Bytes left after the counted entries mean that count and payload disagree.
        entries.ExpectEnd();
        return values;
    } catch (const corelib::InvalidDataException& e) {
        why = e.what();
        return std::nullopt;
    }
}

// Gives the store, reading the file on the first call after start or Unload. The accessors go
// through here, so none sees an unloaded map.
Store& Loaded() {
    Store& s = S();
    if (s.loaded) return s;
    // Set before reading, so a missing or unreadable file counts as loaded and empty. The warning
    // then appears once rather than on every access.
    s.loaded = true;
    s.dirty = false;
    s.values.clear();
    std::filesystem::path path(PreferenceStore::FilePath());
    std::error_code ec;
    // A missing file is the normal first run and gives no warning.
    if (!std::filesystem::exists(path, ec)) return s;
    auto size = std::filesystem::file_size(path, ec);
    std::string why;
    if (ec || size > kMaxFileSize) {
        why = "the file cannot be read";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(static_cast<size_t>(size), '\0');
        // A file that yields fewer bytes than its reported size fails here instead of being
        // decoded with zero padding.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
            why = "the file cannot be read";
        } else if (auto values = Decode(bytes, why)) {
            s.values = std::move(*values);
            return s;
        }
    }
    EngineLog::Warning("Preferences in " + path.string() + " were not loaded: " + why + ".");
    return s;
}

// Gives null both for an absent key and for a value of another kind, so the getters fall back to
// their default: after SetInt("level", 3), GetFloat("level", 1.5f) gives 1.5. The pointer goes
// into the map and must be used before the entry changes.
template <typename T>
const T* Find(std::string_view key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

// Replaces the old value whatever its kind, and marks the store dirty even when the new value is
// equal.
void Put(std::string_view key, PrefValue v) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) s.values.emplace(std::string(key), std::move(v));
    else it->second = std::move(v);
    s.dirty = true;
}

}  // namespace

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
    const int32_t* v = Find<int32_t>(key);
    return v ? *v : defaultValue;
}
float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}
void PreferenceStore::SetInt(std::string_view key, int value) { Put(key, static_cast<int32_t>(value)); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Put(key, value); }
void PreferenceStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }
// True for a value of any kind, so a typed getter can still give its default for a key reported
// here.
bool PreferenceStore::HasKey(std::string_view key) {
    Store& s = Loaded();
    return s.values.find(key) != s.values.end();
}
void PreferenceStore::DeleteKey(std::string_view key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    // Deleting an absent key leaves the store clean, so it causes no file write.
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}
void PreferenceStore::DeleteAll() {
    Store& s = Loaded();
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

std::string PreferenceStore::FilePath() {
    return (std::filesystem::path(Application::persistentDataPath()) / kFileName).string();
}

void PreferenceStore::Save() {
    Store& s = S();
    // Looks at the store directly instead of loading it: if nothing was loaded, nothing can have
    // changed.
    if (!s.loaded || !s.dirty) return;
    const std::string path = FilePath();
    try {
        corelib::AtomicFile::Replace(path, Encode(s.values));
    } catch (const corelib::IOException& e) {
        // Adds the path to the message and keeps the original exception as the cause.
        throw corelib::IOException("Could not write the preference file " + path + ": " + e.what(),
                                   std::current_exception());
    }
    // Cleared only after the replacement succeeded, so a failed save can be tried again.
    s.dirty = false;
}

// Drops unsaved changes as well; the next access reads the file again.
void PreferenceStore::Unload() { S() = Store{}; }

}  // namespace torvex
