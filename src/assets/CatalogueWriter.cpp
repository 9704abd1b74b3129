/*
 * Builds catalogues from folders on disk: a packaged tree from a resource folder, or server
 * records from a folder of bundles. Both builders go through Walk, which lists the files in a
 * fixed order and splits each path into sub-pack, folder and name. The tree builder turns folders
 * and sub-packs into indexes, while the server builder takes version and crc from each bundle's
 * trailer. The two Write methods are separate steps that turn the finished data into text and save
 * it.
 */
#include "assets/CatalogueWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "assets/AssetPreset.h"
#include "assets/BundleFiles.h"
#include "platform/corelib/Exceptions.h"
#include "util/VFile.h"

namespace vask {

namespace fs = std::filesystem;

namespace {

// "_s/en/UI/a.png" gives sub "en", dir "UI/" and name "a"; "UI/a.png" gives the same dir and name
// with an empty sub.
struct Found {
    std::string sub;   // "" for the base
    std::string dir;   // folder below the sub-pack root, with a trailing '/', "" at the top
    std::string name;  // file name without extension
    fs::path file;
};

// Every regular file below `root`, sorted, split into sub-pack, folder and name.
std::vector<Found> Walk(const fs::path& root, const std::string& extension) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw corelib::IOException("not a folder: " + root.string());
    std::vector<Found> out;
    // An error while moving on ends the loop and is thrown after it, so a half-read folder is
    // never returned as a full list.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = fs::relative(it->path(), root);
        if (!extension.empty() && rel.extension() != extension) continue;
        std::vector<std::string> parts;
        for (const auto& p : rel.parent_path()) parts.push_back(p.string());
        Found f;
        std::size_t from = 0;
        // Needs a folder below "_s": a file lying directly in it has only one part and counts as a
        // base file with dir "_s/".
        if (parts.size() >= 2 && parts[0] == AssetPreset::DIR_SUB) {
            f.sub = parts[1];
            from = 2;
        }
        for (std::size_t i = from; i < parts.size(); ++i) f.dir += parts[i] + "/";
        f.name = rel.stem().string();
        f.file = it->path();
        // One refused name stops the whole walk, so a catalogue is not written with that file
        // silently left out.
        if (!BundleFiles::IsSafeName(f.name) || (!f.sub.empty() && !BundleFiles::IsSafeName(f.sub)))
            throw corelib::ArgumentException("file name the catalogue refuses: " + rel.string());
        out.push_back(std::move(f));
    }
    if (ec) throw corelib::IOException("can not read " + root.string() + ": " + ec.message());
    // Directory order is unspecified; sorting makes the indexes and the output repeatable. The
    // empty sub sorts first, so base files precede those of the sub-packs.
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) {
        return std::tie(a.sub, a.dir, a.name) < std::tie(b.sub, b.dir, b.name);
    });
    return out;
}

void WriteText(const fs::path& path, const std::string& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    if (!io::VFile::WriteFile(path.string(), util::ByteSpan(p, text.size())))
        throw corelib::IOException("can not write " + path.string());
}

}  // namespace

AssetTreeData CatalogueWriter::TreeFromFolder(const fs::path& resources, int32_t version) {
    AssetTreeData tree;
    tree.version = version;
    // The base takes index 0, which the sub == 0 tests below depend on.
    tree.subs = {""};
    std::map<std::string, int32_t> paths;
    for (const Found& f : Walk(resources, "")) {
        // The catalogue's own file must not be listed in itself.
        if (f.sub.empty() && f.dir == std::string(AssetPreset::DIR_DATA) + "/" && f.name == AssetPreset::ASSET_TREE)
            continue;
        auto sub = std::find(tree.subs.begin(), tree.subs.end(), f.sub);
        if (sub == tree.subs.end()) sub = tree.subs.insert(tree.subs.end(), f.sub);
        // The size before the push is the index the new folder will get: the first folder gets 0,
        // the second 1, and a folder seen before keeps its number.
        auto [it, added] = paths.try_emplace(f.dir, static_cast<int32_t>(tree.paths.size()));
        if (added) tree.paths.push_back(f.dir);
        auto m = AssetMeta::Make(f.name, static_cast<int32_t>(sub - tree.subs.begin()));
        m->path = it->second;
        std::error_code ec;
        // Capped before the cast, as a larger size would not fit: 3000000000 bytes are recorded as
        // 2147483647.
        m->size = static_cast<int32_t>(std::min<uintmax_t>(fs::file_size(f.file, ec), INT32_MAX));
        m->ver = version;
        tree.assets.push_back(std::move(m));
    }
    // A name in the base and in a sub-pack: both records say so.
    std::map<std::string, AssetMeta*> base;
    // If a name occurs twice in the base, emplace keeps the first record, and only that one is
    // tagged.
    for (const auto& m : tree.assets)
        if (m->sub == 0) base.emplace(m->name, m.get());
    for (const auto& m : tree.assets) {
        // Base records are skipped here; they get their tag through the sub-pack record of the
        // same name.
        auto it = m->sub == 0 ? base.end() : base.find(m->name);
        if (it == base.end()) continue;
        m->AddTag(AssetMetaTag::HasSub);
        it->second->AddTag(AssetMetaTag::HasSub);
    }
    return tree;
}

// Takes only files with the bundle extension. One that can't be read throws, which ends the whole
// run.
std::vector<ServerRecord> CatalogueWriter::ServerRecordsFromFolder(const fs::path& bundles) {
    std::vector<ServerRecord> out;
    for (const Found& f : Walk(bundles, AssetPreset::BUNDLE_EXTENSION)) {
        const BundleTrailer t = BundleFiles::ReadTrailer(f.file.string());
        ServerRecord r;
        // The name includes the folder, as in "UI/a", whereas the tree stores the folder
        // separately as an index.
        r.name = f.dir + f.name;
        if (!f.sub.empty()) r.sub = f.sub;
        r.ver = t.ver;
        char hex[9];
        // Eight digits and the terminator fill the 9 chars. %X needs an unsigned value, so a crc
        // of -5 becomes "FFFFFFFB".
        std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(t.crc));
        r.crc = hex;
        std::error_code ec;
        r.size = static_cast<int32_t>(std::min<uintmax_t>(fs::file_size(f.file, ec), INT32_MAX));
        out.push_back(std::move(r));
    }
    return out;
}

// The text is complete before the file is touched, so a failure while building it leaves an
// existing file as it was.
void CatalogueWriter::WriteTree(const fs::path& path, const AssetTreeData& tree) {
    WriteText(path, CatalogueFormat::WriteTree(tree));
}

void CatalogueWriter::WriteServerRecords(const fs::path& path, const std::vector<ServerRecord>& records) {
    WriteText(path, CatalogueFormat::WriteServerRecords(records));
}

}  // namespace vask
