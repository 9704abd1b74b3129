/*
 * Keeps a process-wide table of importers keyed by lower-case extension and runs them on source
 * files. Lookups copy an entry under the mutex and the importer or planner runs after the lock is
 * released, so it may itself call back into BundleImporters. The calls that take a path read the
 * file and build an ImportSource, then share ImportAs and PlanAs with the calls that are given
 * one. An extension without an importer gives nullopt, not an error.
 */
#include "platform/engine/assets/BundleImporter.h"

#include <fstream>
#include <mutex>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace torvex {

namespace fs = std::filesystem;

namespace {

struct Registered {
    BundleImporterInfo info;
    BundleImporter importer;
    // May be empty: the file then gives a single entry named after it.
    BundlePlanner planner;
};

// Lock and Table hold function-local statics, built on first use, so Register also works while
// static objects of other files are being initialised.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

// Hold Lock() for as long as the reference is used: Register may grow the vector and move its
// elements.
std::vector<Registered>& Table() {
    static std::vector<Registered> t;
    return t;
}

// Returns a copy, which stays usable when another thread replaces the entry after the lock is
// gone.
std::optional<Registered> Lookup(std::string_view extension) {
    std::string x = corelib::ToLowerInvariant(extension);
    std::lock_guard lock(Lock());
    for (const auto& r : Table())
        if (r.info.extension == x) return r;
    return std::nullopt;
}

// An empty file gives an empty vector, so callers can tell it from a file that could not be
// opened.
std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The source for a file of a folder, its bytes in `bytes`.
ImportSource SourceOf(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    ImportSource src;
    src.fileName = file.filename().string();
    // Only the last extension goes: "Hero.v2.PNG" gives the name "Hero.v2", case kept, and the
    // extension ".png".
    src.name = file.stem().string();
    src.extension = corelib::ToLowerInvariant(file.extension().string());
    // A view, not a copy: `bytes` must outlive the source. ImportFile and PlanFile keep it in a
    // local until the importer returns.
    src.bytes = bytes;
    const fs::path folder = file.parent_path();
    src.sibling = [folder](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
        // Checked before the join, since joining an absolute path would discard `folder` and ".."
        // would leave it.
        if (!BundleImporters::IsPlainFileName(name)) return std::nullopt;
        std::error_code ec;
        fs::path p = folder / std::string(name);
        if (!fs::is_regular_file(p, ec)) return std::nullopt;
        return ReadFile(p);
    };
    return src;
}

// Runs outside NamingTheFile, so its IOException reaches the caller with its type unchanged.
std::vector<std::uint8_t> ReadSource(const fs::path& file) {
    auto bytes = ReadFile(file);
    if (!bytes) throw corelib::IOException("Could not read '" + file.string() + "'.");
    return std::move(*bytes);
}

// The original exception type is lost; only its message is kept behind the file name. Exceptions
// not derived from corelib::Exception, such as std::bad_alloc, pass through as they are.
template <typename F>
auto NamingTheFile(const std::string& fileName, F&& f) {
    try {
        return f();
    } catch (const corelib::Exception& e) {
        throw corelib::InvalidDataException("'" + fileName + "': " + e.Message());
    }
}

std::optional<std::vector<BundleEntry>> ImportAs(const ImportSource& source, const std::string& label) {
    auto r = Lookup(source.extension);
    if (!r) return std::nullopt;
    return NamingTheFile(label, [&] { return r->importer(source); });
}

std::optional<std::vector<PlannedEntry>> PlanAs(const ImportSource& source, const std::string& label) {
    auto r = Lookup(source.extension);
    if (!r) return std::nullopt;
    if (!r->planner) return std::vector<PlannedEntry>{{source.name, r->info.kind}};
    return NamingTheFile(label, [&] { return r->planner(source); });
}

}  // namespace

void BundleImporters::Register(BundleImporterInfo info, BundleImporter importer, BundlePlanner planner) {
    // Lookup compares against lower-case text only. The dot is not added here: an importer
    // registered as "sprite" would not be found for ".sprite".
    info.extension = corelib::ToLowerInvariant(info.extension);
    std::lock_guard lock(Lock());
    for (auto& r : Table())
        if (r.info.extension == info.extension) {
            // Replaced in its old place, so List keeps the position of the first registration.
            r = Registered{std::move(info), std::move(importer), std::move(planner)};
            return;
        }
    Table().push_back(Registered{std::move(info), std::move(importer), std::move(planner)});
}

std::optional<BundleImporterInfo> BundleImporters::Find(std::string_view extension) {
    auto r = Lookup(extension);
    if (!r) return std::nullopt;
    return r->info;
}

std::vector<BundleImporterInfo> BundleImporters::List() {
    std::lock_guard lock(Lock());
    std::vector<BundleImporterInfo> out;
    for (const auto& r : Table()) out.push_back(r.info);
    return out;
}

// The explicit length 3 keeps the NUL in the set of refused characters. Both slashes are refused
// on every platform; a name such as "..a" passes.
bool BundleImporters::IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}


std::optional<std::vector<BundleEntry>> BundleImporters::Import(const ImportSource& source) {
    return ImportAs(source, source.fileName);
}

std::optional<std::vector<PlannedEntry>> BundleImporters::Plan(const ImportSource& source) {
    return PlanAs(source, source.fileName);
}

// The lookup comes first so that a file no importer takes is not opened. Errors carry the full
// path here, where Import gives the source's fileName.
std::optional<std::vector<BundleEntry>> BundleImporters::ImportFile(const fs::path& file) {
    if (!Lookup(file.extension().string())) return std::nullopt;
    const auto bytes = ReadSource(file);
    return ImportAs(SourceOf(file, bytes), file.string());
}

std::optional<std::vector<PlannedEntry>> BundleImporters::PlanFile(const fs::path& file) {
    auto r = Lookup(file.extension().string());
    if (!r) return std::nullopt;
    // The file is not touched on this path, so a missing file still gets a plan.
    if (!r->planner) return std::vector<PlannedEntry>{{file.stem().string(), r->info.kind}};
    const auto bytes = ReadSource(file);
    return PlanAs(SourceOf(file, bytes), file.string());
}

}  // namespace torvex
