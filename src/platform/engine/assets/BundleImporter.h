#pragma once
// The importers of vask-bundle: one per source-file extension, registered by the library that
// owns the entry kind it makes. An importer turns one file (and, by plain file name, other
// files of its folder) into bundle entries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/BundleFile.h"

namespace torvex {

struct ImportSource {
    std::string fileName;   // "hero.sprite"
    std::string name;       // the entry name: the file name without its extension
    std::string extension;  // lower-case, with the dot
    std::span<const std::uint8_t> bytes;
    // The bytes of another file of the same folder, by plain file name; nullopt when there is
    // no such file or the name is not a plain file name (a folder part, "..").
    std::function<std::optional<std::vector<std::uint8_t>>(std::string_view fileName)> sibling;

    std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

struct PlannedEntry {
    std::string name;
    AssetKind kind;
    friend bool operator==(const PlannedEntry&, const PlannedEntry&) = default;
};

// The entries for one source file; throws a corelib exception naming the problem.
using BundleImporter = std::function<std::vector<BundleEntry>(const ImportSource& source)>;
// The entries a file will give, read from the file alone (for importers that give more than
// the one entry named after the file).
using BundlePlanner = std::function<std::vector<PlannedEntry>(const ImportSource& source)>;

struct BundleImporterInfo {
    std::string extension;  // lower-case, with the dot
    AssetKind kind = AssetKind::TextAsset;
    std::string what;  // what it makes, e.g. "sprite"
    // The payload is the file's bytes as they stand (a tool may copy them in pieces).
    bool copiesFile = false;
};

class BundleImporters {
public:
    // A second importer for an extension replaces the first. Without a planner a file gives one
    // entry of `info.kind` named after it.
    static void Register(BundleImporterInfo info, BundleImporter importer, BundlePlanner planner = {});
    // The importer's facts for an extension (any case), or nullopt.
    static std::optional<BundleImporterInfo> Find(std::string_view extension);
    // In registration order.
    static std::vector<BundleImporterInfo> List();

    // The entries for the source; nullopt when no importer takes its extension. An importer's
    // error is rethrown as corelib::InvalidDataException "'<file>': <reason>".
    static std::optional<std::vector<BundleEntry>> Import(const ImportSource& source);
    // The entries Import will give for the source (see BundlePlanner); nullopt when no importer
    // takes its extension. Errors as Import.
    static std::optional<std::vector<PlannedEntry>> Plan(const ImportSource& source);
    // Reads the file and imports it, with the other files of its folder as siblings
    // (IOException when it cannot be read).
    static std::optional<std::vector<BundleEntry>> ImportFile(const std::filesystem::path& file);
    // The entries ImportFile will give, reading the file only when its importer has a planner;
    // nullopt when no importer takes the extension. Errors as ImportFile.
    static std::optional<std::vector<PlannedEntry>> PlanFile(const std::filesystem::path& file);

    // True for a name that stays inside a folder: no folder part, not "." or "..", no NUL.
    static bool IsPlainFileName(std::string_view name);
};

}  // namespace torvex
