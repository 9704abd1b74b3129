// The catalogue half of the asset manager: packaged tree, sub-packs, server records, lookups,
// directories and URLs.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "assets/AssetManager.h"
#include "assets/AssetPreset.h"
#include "assets/BundleFiles.h"
#include "assets/CatalogueFormat.h"
#include "assets/PathJoin.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "util/JsonTable.h"
#include "util/SystemExtend.h"
#include "util/VConvert.h"

namespace vask {

namespace fs = std::filesystem;
using torvex::EngineLog;

namespace {

// Initial room reserved in a table; the base table at index 0 gets the larger figure and a
// sub-pack table the smaller. Neither is a limit, since the tables grow past it.
constexpr std::size_t kBaseRoom = 2048;
constexpr std::size_t kSubRoom = 128;

// Directory fields. Worker threads read them (the external data reader), the main thread
// writes them at initialisation and on SetSub; each read copies a value whole under the lock.
struct Dirs {
    // Not recursive, so Read or one of the directory getters must not be called while it is held.
    std::mutex mutex;
    std::string streamPath, rootPath, userPath, userRecPath, svrPath, datPath, tempPath, resPath, voicePath;
    std::string subName, subDir;
};

Dirs& D() {
    static Dirs d;
    return d;
}

// The member pointer selects the field, so one locked function serves every getter. The return
// value is copied before the lock is released, which is why no reference into Dirs leaves here.
std::string Read(const std::string Dirs::*field) {
    std::lock_guard lock(D().mutex);
    return D().*field;
}

// An existing directory is not an error. The error_code overload keeps a failure from throwing: it
// is logged and the caller carries on without the directory.
void MakeDir(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) EngineLog::Error("can not create directory [" + path + "]: " + ec.message());
}

// Folds case byte by byte. The casts to unsigned char matter because std::tolower is undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Characters refused in a sub-pack name besides the separators.
bool HasInvalidPathChar(std::string_view s) {
    // Taken as unsigned so that UTF-8 bytes from 0x80 up are not seen as negative and refused by
    // the control character test.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return true;
    }
    return false;
}

template <typename T>
torvex::Ref<T> LoadDefault(const std::string& path) {
    // A tree that names no such default gives an empty reference without asking the resource
    // system.
    if (path.empty()) return {};
    return torvex::BuiltinResources::Load<T>(path);
}

}  // namespace

// ---- AssetMetaTable ----

AssetMetaTable::AssetMetaTable(std::size_t room) {
    index_.reserve(room);
    order_.reserve(room);
}

// Returns a pointer to the table's own entry, or null for an unknown name. Copy the shared pointer
// before anything that could change the table.
const AssetMetaPtr* AssetMetaTable::Find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &it->second;
}

void AssetMetaTable::Set(const AssetMetaPtr& meta) {
    // try_emplace leaves an existing entry untouched, so index_ still holds the old record when
    // the name is a duplicate.
    auto [it, added] = index_.try_emplace(meta->name, meta);
    if (added) {
        order_.push_back(meta);
        return;
    }
    // A later record of the same name takes the earlier one's place (rare: packaged duplicates).
    std::replace(order_.begin(), order_.end(), it->second, meta);
    // Must come after the replace above, which finds the old record's place in order_ by the
    // pointer still stored here.
    it->second = meta;
}

// ---- Initialisation and the packaged tree ----

void AssetManager::OnInit() { InitCatalogue(); }

// Publishes the directories, creates those that need to exist, makes the blank texture and then
// loads the tree. The sub-pack name and directory are not touched.
void AssetManager::InitCatalogue() {
    KeepHeldObjects();
    const std::string root = torvex::Application::persistentDataPath();
    {
        // The scope ends before the directories are created, because that step goes through Read
        // and takes the same lock again.
        std::lock_guard lock(D().mutex);
        D().streamPath = torvex::Application::packagedFilesPath();
        D().rootPath = root;
        D().userPath = root + "/usr/";
        D().userRecPath = root + "/ur";
        D().svrPath = root + "/svr";
        D().datPath = root + "/crc/";
        D().tempPath = root + "/tmp/";
        D().resPath = root + "/res/";
        D().voicePath = torvex::Application::temporaryCachePath() + "/voice/";
    }
    // userRecPath and svrPath are left out; they also carry no trailing slash, unlike the five
    // made here.
    for (auto field : {&Dirs::userPath, &Dirs::datPath, &Dirs::tempPath, &Dirs::resPath, &Dirs::voicePath})
        MakeDir(Read(field));
    // A fully transparent 8 by 8 texture, made again only if the earlier one is no longer alive.
    if (!torvex::Alive(_blankTexture)) {
        _blankTexture = torvex::Texture2D::Create(8, 8, torvex::TextureFormat::RGBA32, false);
        _blankTexture->Fill(torvex::Rgba8{0, 0, 0, 0});
        _blankTexture->Apply();
    }
    LoadAssetTree();
}

void AssetManager::LoadAssetTree() {
    // _InPaths doubles as the mark of a loaded tree, so a second call does nothing until
    // ResetStatic clears it. A missing or damaged tree leaves it unset, and a later call tries
    // again.
    if (_InPaths) return;
    const std::string treePath = std::string(AssetPreset::DIR_DATA) + "/" + AssetPreset::ASSET_TREE;
    auto obj = torvex::BuiltinResources::Load<torvex::TextAsset>(treePath);
    if (!obj) return;
    AssetTreeData tree;
    try {
        tree = CatalogueFormat::ParseTree(obj->text());
    } catch (const corelib::Exception& e) {
        // Nothing has been assigned to the manager yet, so a damaged tree leaves its state as it
        // was and NotInit keeps answering true.
        EngineLog::Error("asset tree [" + treePath + "] damaged: " + e.Message());
        torvex::BuiltinResources::UnloadAsset(obj.Get());
        return;
    }
    // An empty list becomes one empty entry, so index 0 exists in both lists. In _Subs that entry
    // stands for the base pack.
    _InPaths = tree.paths.empty() ? std::vector<std::string>{""} : tree.paths;
    _Subs = tree.subs.empty() ? std::vector<std::string>{""} : tree.subs;
    _baseAssetVersion = tree.version;
    _defaultTexture = LoadDefault<torvex::Texture>(tree.defaultTexture);
    _defaultAvatar = LoadDefault<torvex::Texture>(tree.defaultAvatar);
    _loadingTexture = LoadDefault<torvex::Texture>(tree.loadingTexture);
    _mainFont = LoadDefault<torvex::Font>(tree.mainFont);
    _commonShader = LoadDefault<torvex::Shader>(tree.commonShader);
    _AssetMetas.clear();
    // _AssetMetas runs parallel to _Subs: the table at index i holds the records of the sub-pack
    // at index i. NotInit checks that the lengths agree.
    for (std::size_t i = 0; i < _Subs.size(); ++i) _AssetMetas.emplace_back(i == 0 ? kBaseRoom : kSubRoom);
    for (const AssetMetaPtr& m : tree.assets) {
        // With three sub-packs the accepted ids are 0 to 2. A record outside them is logged and
        // skipped while the rest still load.
        if (m->sub < 0 || static_cast<std::size_t>(m->sub) >= _AssetMetas.size()) {
            EngineLog::Error("unkown sub id [" + std::to_string(m->sub) + "]");
            continue;
        }
        _AssetMetas[static_cast<std::size_t>(m->sub)].Set(m);
    }
    // Set before the preferred sub-pack is chosen, since SetSub returns early while NotInit is
    // true.
    _TreeLoaded = true;
    // The tree's preference applies only when no sub-pack name is set.
    if (!tree.preferredSub.empty() && subName().empty()) SetSub(tree.preferredSub);
    torvex::BuiltinResources::UnloadAsset(obj.Get());
}

// True means the catalogue cannot be used, and the reason has been logged. Callers return at once
// on true.
bool AssetManager::NotInit() {
    if (!_TreeLoaded) {
        EngineLog::Warning("you must call AssetManager.Init first");
        return true;
    }
    if (_Subs.empty()) {
        EngineLog::Error("SubDirs.Length less than 1");
        return true;
    }
    if (_Subs.size() != _AssetMetas.size()) {
        EngineLog::Error("SubDirs.Length not match AssetSubMetas.Length");
        return true;
    }
    return false;
}

// ---- URLs ----

void AssetManager::ApplyUrl(const std::optional<std::string>& rootUrl, const std::optional<std::string>& svr,
                            const std::optional<std::string>& dat, const std::optional<std::string>& res) {
    // Parts are joined without a separator, so the root has to bring its own slash: "base/" with
    // no other argument gives "base/server.dat", "base/dat/" and "base/res/adr/". A missing root
    // leaves just the relative parts, while _rootUrl keeps the difference between missing and
    // empty.
    const std::string root = rootUrl.value_or("");
    auto part = [](const std::optional<std::string>& p, const char* fallback) {
        return p && !p->empty() ? *p : std::string(fallback);
    };
    _rootUrl = rootUrl;
    _svrUrl = root + part(svr, "server.dat");
    _datUrl = root + part(dat, "dat/");
    _resUrl = root + part(res, "res/adr/");
}

// ---- Server records ----

void AssetManager::SyncFromJson(const std::optional<std::string>& json) {
    if (!json || json->empty() || NotInit()) return;
    // The whole text is parsed before the first record is applied, so a parse error changes no
    // record.
    std::vector<ServerRecord> records;
    try {
        records = CatalogueFormat::ParseServerRecords(*json);
    } catch (const corelib::Exception& e) {
        EngineLog::Error("asset records do not parse: " + e.Message());
        return;
    }
    for (const ServerRecord& r : records) {
        InternalSetAssetMeta(r.name, r.sub, r.ver, util::VConvert::Base16ToInt32(r.crc.value_or("")), r.size, r.tag,
                             r.mark);
    }
}

AssetMetaPtr AssetManager::SetAssetMeta(const std::optional<std::string>& name, int32_t ver,
                                        const std::optional<std::string>& crc, int32_t bsize, int32_t tag,
                                        const std::optional<std::string>& sub, int32_t mark) {
    if (!name || name->empty() || NotInit()) return nullptr;
    // A missing checksum becomes 0, which InternalSetAssetMeta refuses, so the caller gets null.
    const int32_t c = crc ? util::VConvert::Base16ToInt32(*crc) : 0;
    return InternalSetAssetMeta(name, sub, ver, c, bsize, tag, mark);
}

// Adds or updates one record, in the base table or that of a sub-pack. It returns null for a
// refused record; otherwise it returns the table's record, even when that one was already as new
// and nothing changed.
AssetMetaPtr AssetManager::InternalSetAssetMeta(const std::optional<std::string>& name,
                                                const std::optional<std::string>& sub, int32_t ver, int32_t crc,
                                                int32_t bsize, int32_t tag, int32_t mark) {
    if (crc == 0 || !name || name->empty() || _AssetMetas.empty()) return nullptr;
    // The name later becomes part of file paths and URLs, so one that IsSafeName refuses never
    // enters a table.
    if (!BundleFiles::IsSafeName(*name)) {
        EngineLog::Error("asset record refused, bad name [" + *name + "]");
        return nullptr;
    }
    // The base table is the default: a missing sub-pack, or one that is blank after trimming and
    // normalising, lands there.
    std::size_t index = 0;
    if (sub) {
        const std::string norm = util::SystemExtend::PathNorm(corelib::Trim(*sub));
        if (!norm.empty()) {
            if (!BundleFiles::IsSafeName(norm)) {
                EngineLog::Error("asset record refused, bad sub [" + norm + "] of [" + *name + "]");
                return nullptr;
            }
            auto it = std::find(_Subs.begin(), _Subs.end(), norm);
            if (it == _Subs.end()) {
                // An unknown sub-pack is created on the spot. Both lists grow together, which
                // keeps their indexes matched.
                _Subs.push_back(norm);
                _AssetMetas.emplace_back(kSubRoom);
                index = _Subs.size() - 1;
            } else {
                index = static_cast<std::size_t>(it - _Subs.begin());
            }
        }
    }
    // Taken only after the possible growth above, which could move the tables and leave an earlier
    // reference dangling.
    AssetMetaTable& table = _AssetMetas[index];
    AssetMetaPtr meta;
    if (const AssetMetaPtr* found = table.Find(*name)) {
        meta = *found;
        // Only a higher version changes an existing record. With version 5 held, an incoming 5 or
        // 4 returns the record as it is, and a 6 goes on to overwrite it.
        if (meta->ver >= ver) return meta;
    } else {
        meta = AssetMeta::Make(*name, static_cast<int32_t>(index));
        table.Set(meta);
    }
    // The fields are written into the shared record itself, so everyone holding the pointer sees
    // the new values without another lookup.
    meta->crc = crc;
    meta->ver = ver;
    meta->bundleSize = bsize;
    meta->mark = mark;
    // Old and new tags are merged and the record is marked as external. CrcChecked is cleared
    // because it vouched for a file of the previous version; left set, CheckBundle would accept
    // that file without reading its trailer.
    meta->tag = (meta->tag | tag | static_cast<int32_t>(AssetMetaTag::IsExt)) &
                ~static_cast<int32_t>(AssetMetaTag::CrcChecked);
    if (index == 0) {
        // A base record is marked if any sub-pack has the same name, and one hit is enough. The
        // other branch covers the opposite arrival order, so the mark does not depend on which
        // record came first.
        for (std::size_t i = 1; i < _AssetMetas.size(); ++i) {
            if (_AssetMetas[i].Contains(*name)) {
                meta->AddTag(AssetMetaTag::HasSub);
                break;
            }
        }
    } else {
        // A sub-pack record carries the mark even when the base has no record of that name.
        meta->AddTag(AssetMetaTag::HasSub);
        if (const AssetMetaPtr* base = _AssetMetas[0].Find(*name)) (*base)->AddTag(AssetMetaTag::HasSub);
    }
    // An asset already in the registry is told to reload after the record is complete, so it works
    // from the new version and checksum.
    if (AssetPtr live = GetAsset(*name)) live->Reload();
    return meta;
}

// ---- Sub-packs ----

void AssetManager::PublishSub(std::string name, std::string dir) {
    // Name and directory change under one lock, so no reader gets in between the two writes.
    std::lock_guard lock(D().mutex);
    D().subName = std::move(name);
    D().subDir = std::move(dir);
}

// Chooses the sub-pack that lookups try first. Null or empty returns to the base pack and works
// even before the tree is loaded; any other name needs the catalogue.
void AssetManager::SetSub(const std::optional<std::string>& subName) {
    if (!subName || subName->empty()) {
        PublishSub("", "");
        SetSubDirIndex(0);
        return;
    }
    if (NotInit()) return;  // NotInit logged the warning
    // The name becomes exactly one directory level under DIR_SUB, so separators are refused here
    // and "." and ".." below.
    if (subName->find('/') != std::string::npos || subName->find('\\') != std::string::npos) {
        EngineLog::Error("AssetManager.SetSub(subName); arg subName can not be a path");
        return;
    }
    if (HasInvalidPathChar(*subName) || *subName == "." || *subName == "..") {
        EngineLog::Error("AssetManager.SetSub(subName); arg subName can not contains invalid path chars");
        return;
    }
    const std::string dir = std::string(AssetPreset::DIR_SUB) + "/" + *subName + "/";
    // Published before the search, so the name and directory stay set even when the catalogue has
    // no such sub-pack and lookups use the base.
    PublishSub(*subName, dir);
    MakeDir(datPath() + dir);
    MakeDir(resPath() + dir);
    // Starts at 1 because index 0 is the base pack.
    for (std::size_t i = 1; i < _Subs.size(); ++i) {
        if (_Subs[i] == *subName) {
            SetSubDirIndex(static_cast<int32_t>(i));
            return;
        }
    }
    SetSubDirIndex(0);
    EngineLog::Warning("no res in sub [" + dir + "], will use default res");
}

void AssetManager::SetSubDirIndex(int32_t index) {
    // Assets are rechecked only when the index really changes; going from one unknown sub-pack to
    // another stays at 0 and does nothing.
    if (index == _SubDirIdx) return;
    _SubDirIdx = index;
    CheckAssetSub();
}

void AssetManager::CheckAssetSub() {
    // A reload may add assets to the registry; walk a copy.
    const std::vector<AssetPtr> live = _assetOrder;
    for (const AssetPtr& a : live) a->CheckSub(true);
}

std::string AssetManager::subName() { return Read(&Dirs::subName); }
std::string AssetManager::subDir() { return Read(&Dirs::subDir); }

// ---- Lookups ----

AssetMetaPtr AssetManager::GetAssetMeta(const std::string& assetName) {
    // A negative index would turn into a huge value here and fail the range test below.
    const auto idx = static_cast<std::size_t>(_SubDirIdx);
    if (idx < _AssetMetas.size()) {
        if (const AssetMetaPtr* m = _AssetMetas[idx].Find(assetName)) return *m;
    }
    if (idx != 0 && !_AssetMetas.empty()) {
        if (const AssetMetaPtr* m = _AssetMetas[0].Find(assetName)) return *m;
    }
    return nullptr;
}

std::optional<std::string> AssetManager::GetInPath(int32_t pathId) {
    // No value comes back before the tree is loaded or for an id outside the list; with three
    // paths the valid ids are 0 to 2.
    if (!_InPaths || pathId < 0 || static_cast<std::size_t>(pathId) >= _InPaths->size()) return std::nullopt;
    return (*_InPaths)[static_cast<std::size_t>(pathId)];
}

std::string AssetManager::GetInPath(const AssetMetaPtr& meta) {
    if (!meta) return "";
    std::optional<std::string> dir = GetInPath(meta->path);
    // A path id the tree does not know falls back to the directory implied by the name's prefix.
    if (!dir) dir = InferInDir(meta->name);
    return detail::JoinPath(*dir, meta->name);
}

std::string AssetManager::GetInPath(std::string_view assetName) {
    if (assetName.empty()) return "";
    // Goes through the active sub-pack first, so the same name can give another path after SetSub.
    // A name without a record is still given a path by its prefix.
    if (AssetMetaPtr m = GetAssetMeta(std::string(assetName))) return GetInPath(m);
    return detail::JoinPath(InferInDir(assetName), assetName);
}

std::string AssetManager::InferInDir(std::string_view assetName) {
    // No prefix begins another one, since the underscore separates "ef_" from "efr_" and "bg_"
    // from "bgm_". The order of the list therefore does not affect the result.
    static constexpr std::pair<const char*, const char*> kPrefixes[] = {
        {"tex_", AssetPath::Texture},     {"dat_", AssetPath::Data},     {"mat_", AssetPath::Material},
        {"ef_", AssetPath::Effect},       {"atlas_", AssetPath::Atlas},  {"anim_", AssetPath::Animation},
        {"bgm_", AssetPath::BGM},         {"soe_", AssetPath::SOE},      {"bg_", AssetPath::Background},
        {"font_", AssetPath::Font},       {"mesh_", AssetPath::Mesh},    {"map_", AssetPath::Map},
        {"efr_", AssetPath::EffectRes},
    };
    for (const auto& [prefix, dir] : kPrefixes) {
        // Case is ignored, so "Tex_Hero" goes to the texture directory just as "tex_hero" does.
        if (StartsWithIgnoreCase(assetName, prefix)) return dir;
    }
    return AssetPath::Prefab;
}

// Gives the records as the active sub-pack sees them: its own matches first, then matching base
// records whose name it does not override. If both hold "a" and only the base record matches, "a"
// is left out, because GetAssetMeta would not return that base record either.
std::vector<AssetMetaPtr> AssetManager::FindMeta(const std::function<bool(const AssetMeta&)>& match) {
    std::vector<AssetMetaPtr> out;
    out.reserve(32);
    if (_AssetMetas.empty()) return out;
    const auto idx = static_cast<std::size_t>(_SubDirIdx);
    if (idx > 0 && idx < _AssetMetas.size()) {
        const AssetMetaTable& sub = _AssetMetas[idx];
        for (const AssetMetaPtr& m : sub.records())
            if (match(*m)) out.push_back(m);
        for (const AssetMetaPtr& m : _AssetMetas[0].records())
            if (match(*m) && !sub.Contains(m->name)) out.push_back(m);
    } else {
        for (const AssetMetaPtr& m : _AssetMetas[0].records())
            if (match(*m)) out.push_back(m);
    }
    return out;
}

std::vector<AssetMetaPtr> AssetManager::FindMetaByTag(AssetMetaTag tag) {
    return FindMeta([tag](const AssetMeta& m) { return m.HasTag(tag); });
}

std::vector<AssetMetaPtr> AssetManager::FindMetaByAnyTag(AssetMetaTag tag) {
    return FindMeta([tag](const AssetMeta& m) { return m.AnyTag(tag); });
}

std::vector<AssetMetaPtr> AssetManager::FindMetaByMark(int32_t mark) {
    return FindMeta([mark](const AssetMeta& m) { return m.mark == mark; });
}

// ---- Directories ----

std::string AssetManager::rootPath() { return Read(&Dirs::rootPath); }
// Like the other getters here, this takes the lock and returns a copy, so keep the result when it
// is needed repeatedly.
std::string AssetManager::userPath() { return Read(&Dirs::userPath); }
std::string AssetManager::userRecPath() { return Read(&Dirs::userRecPath); }
std::string AssetManager::svrPath() { return Read(&Dirs::svrPath); }
std::string AssetManager::datPath() { return Read(&Dirs::datPath); }
std::string AssetManager::tempPath() { return Read(&Dirs::tempPath); }
std::string AssetManager::resPath() { return Read(&Dirs::resPath); }
std::string AssetManager::streamPath() { return Read(&Dirs::streamPath); }
std::string AssetManager::voicePath() { return Read(&Dirs::voicePath); }

// ---- Reset ----

void AssetManager::ResetStatic() {
    {
        // Dirs lives in a function-local static that is never rebuilt, so its fields are emptied
        // one by one, including the sub-pack name.
        std::lock_guard lock(D().mutex);
        for (auto field : {&Dirs::streamPath, &Dirs::rootPath, &Dirs::userPath, &Dirs::userRecPath, &Dirs::svrPath,
                           &Dirs::datPath, &Dirs::tempPath, &Dirs::resPath, &Dirs::voicePath, &Dirs::subName,
                           &Dirs::subDir})
            D().*field = "";
    }
    // Clearing this is what lets LoadAssetTree run again.
    _InPaths.reset();
    _Subs.clear();
    _AssetMetas.clear();
    _TreeLoaded = false;
    _baseAssetVersion = 0;
    _blankTexture = nullptr;
    _defaultTexture = nullptr;
    _defaultAvatar = nullptr;
    _loadingTexture = nullptr;
    _commonShader = nullptr;
    _mainFont = nullptr;
    // Back to the base pack; written directly rather than through SetSubDirIndex, so no asset is
    // rechecked during the reset.
    _SubDirIdx = 0;
    _rootUrl.reset();
    _svrUrl.reset();
    _datUrl.reset();
    _resUrl.reset();
    _assetDic.clear();
    _assetOrder.clear();
    _assetList.clear();
    _MaxParallelCount = 16;
    TIME_OUT = 15;
    ResetRelease();
}

}  // namespace vask
