#pragma once
// The asset manager module. Its catalogue knows which assets exist (one table of records per
// sub-pack, filled from the packaged tree and from the server's records), the current sub-pack,
// the storage directories and the download URLs. Its registry holds every live asset by name,
// queues asynchronous loads and steps them once per frame.
//
// Everything runs on the main thread, except the directory fields read by worker threads:
// they are published under one lock, so a reader sees either the old or the new value whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/Asset.h"
#include "assets/AssetMeta.h"
#include "core/CoreModule.h"
#include "platform/corelib/Delegate.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace torvex {
class AssetBundle;
class Texture;
class Texture2D;
class Font;
class Shader;
class Material;
class TextAsset;
class AudioClip;
class SceneObject;
}  // namespace torvex

namespace vask {

// One sub-pack's records: name -> record, kept in order of entry.
class AssetMetaTable {
public:
    explicit AssetMetaTable(std::size_t room = 0);
    const AssetMetaPtr* Find(const std::string& name) const;
    // Enters or replaces (in place) the record under its name.
    void Set(const AssetMetaPtr& meta);
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }
    const std::vector<AssetMetaPtr>& records() const noexcept { return order_; }
    std::size_t size() const noexcept { return order_.size(); }

private:
    // The standard string hash: the table keeps each key's hash, so a probe hashes only the name.
    std::unordered_map<std::string, AssetMetaPtr> index_;
    std::vector<AssetMetaPtr> order_;
};

class AssetManager : public CoreModule<AssetManager> {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    // ---- Catalogue ----
    // Directories, blank texture, packaged tree; safe to run twice.
    void OnInit() override;
    static void InitCatalogue();
    // Reads the packaged tree "Data/dat_asset_tree" once.
    static void LoadAssetTree();
    static bool NotInit();
    static void ApplyUrl(const std::optional<std::string>& rootUrl, const std::optional<std::string>& svr,
                         const std::optional<std::string>& dat, const std::optional<std::string>& res);
    static void SyncFromJson(const std::optional<std::string>& json);
    static AssetMetaPtr SetAssetMeta(const std::optional<std::string>& name, int32_t ver,
                                     const std::optional<std::string>& crc, int32_t bsize, int32_t tag,
                                     const std::optional<std::string>& sub, int32_t mark);
    static AssetMetaPtr InternalSetAssetMeta(const std::optional<std::string>& name,
                                             const std::optional<std::string>& sub, int32_t ver, int32_t crc,
                                             int32_t bsize, int32_t tag, int32_t mark);
    static void SetSub(const std::optional<std::string>& subName);
    static int32_t subDirIndex() noexcept { return _SubDirIdx; }
    static void SetSubDirIndex(int32_t index);
    static void CheckAssetSub();
    static std::string subName();
    static std::string subDir();
    static AssetMetaPtr GetAssetMeta(const std::string& assetName);
    static std::string GetInPath(const AssetMetaPtr& meta);
    static std::string GetInPath(std::string_view assetName);
    static std::optional<std::string> GetInPath(int32_t pathId);
    static std::string InferInDir(std::string_view assetName);
    static std::vector<AssetMetaPtr> FindMetaByTag(AssetMetaTag tag);
    static std::vector<AssetMetaPtr> FindMetaByAnyTag(AssetMetaTag tag);
    static std::vector<AssetMetaPtr> FindMetaByMark(int32_t mark);
    static int32_t baseAssetVersion() noexcept { return _baseAssetVersion; }
    // The sub-pack names (entry 0 is the base) and the tables (tests, the debug window).
    static const std::vector<std::string>& subs() noexcept { return _Subs; }
    static const std::vector<AssetMetaTable>& assetMetas() noexcept { return _AssetMetas; }

    static torvex::Ref<torvex::Texture2D> blankTexture() { return _blankTexture; }
    static torvex::Ref<torvex::Texture> defaultTexture() { return _defaultTexture; }
    static torvex::Ref<torvex::Texture> defaultAvatar() { return _defaultAvatar; }
    static torvex::Ref<torvex::Texture> loadingTexture() { return _loadingTexture; }
    static torvex::Ref<torvex::Shader> commonShader() { return _commonShader; }
    static torvex::Ref<torvex::Font> mainFont() { return _mainFont; }
    static void SetMainFont(torvex::Ref<torvex::Font> font) { _mainFont = std::move(font); }

    // Directories; any thread.
    static std::string rootPath();
    static std::string userPath();
    static std::string userRecPath();
    static std::string svrPath();
    static std::string datPath();
    static std::string tempPath();
    static std::string resPath();
    static std::string streamPath();
    static std::string voicePath();

    static std::optional<std::string> rootUrl() { return _rootUrl; }
    static std::optional<std::string> svrUrl() { return _svrUrl; }
    static std::optional<std::string> datUrl() { return _datUrl; }
    static std::optional<std::string> resUrl() { return _resUrl; }
    static bool hasWebAsset() { return _rootUrl && !_rootUrl->empty(); }

    // ---- Registry ----
    // Seconds of real time without progress after which a loading asset counts as timed out.
    static inline int32_t TIME_OUT = 15;
    static inline Asset::AssetRequest defaultCallback = Asset::AssetRequest::Keyed(
        [](const std::shared_ptr<Asset>&) {}, corelib::DelegateKey::Of(nullptr, 0));

    static AssetPtr GetAsset(std::string_view name);
    static AssetPtr CreateAsset(const std::string& name);
    static AssetPtr LoadAssetAsync(const std::string& name);
    static AssetPtr LoadAssetAsync(const std::string& name, const std::shared_ptr<IAssetLoader>& loader);
    static AssetPtr LoadAssetAsync(const std::string& name, const Asset::AssetRequest& callback);
    static AssetPtr LoadAsset(const std::string& name);
    static AssetPtr LoadAsset(const std::string& name, const std::shared_ptr<IAssetLoader>& loader);
    static int32_t maxParallelCount() noexcept { return _MaxParallelCount; }
    static void SetMaxParallelCount(int32_t count) noexcept { _MaxParallelCount = count < 2 ? 1 : count; }
    static int32_t loadingCount() noexcept { return static_cast<int32_t>(_assetList.size()); }
    // Every asset ever requested, in order of entry.
    static const std::vector<AssetPtr>& assets() noexcept { return _assetOrder; }

    // Steps at most maxParallelCount entries of the loading list, from the last towards the first.
    static void StepLoading();
    // The whole per-frame step: loading list, memory check, pending release.
    static void FrameStep();
    void Update() override;
    void OnApplicationPause(bool paused) override;
    // The pause notice: while paused every performed release counts as level 100.
    static void SetInBackground(bool paused) noexcept { _InBackground = paused; }

    // ---- Tag loads ----
    // None while the catalogue is not read; else the queued assets in walk order.
    static std::optional<std::vector<AssetPtr>> LoadAssetByTag(AssetMetaTag tag);
    static void LoadAssetByTag(AssetMetaTag tag, const std::shared_ptr<IAssetLoader>& loader);
    static std::optional<std::vector<AssetPtr>> LoadAssetByAnyTag(AssetMetaTag tag);
    static void LoadAssetByAnyTag(AssetMetaTag tag, const std::shared_ptr<IAssetLoader>& loader);
    // Finds or makes the assets of every record having all bits of `tag`; queues nothing.
    static std::vector<AssetPtr> FindAssetByTag(AssetMetaTag tag);

    // ---- Typed synchronous loads (none for a missing name) ----
    template <typename T>
    static torvex::Ref<T> Load(const std::optional<std::string>& name) {
        if (!name) return nullptr;
        return LoadAsset(*name)->template GetAsset<T>();
    }
    static torvex::Ref<torvex::Object> Load(const std::optional<std::string>& name, const corelib::Type* type);
    static torvex::Ref<torvex::Object> Load(const std::optional<std::string>& name, const std::string& typeName);
    static torvex::Ref<torvex::Texture> LoadTexture(const std::optional<std::string>& name);
    static torvex::Ref<torvex::Texture> LoadTexture(const std::optional<std::string>& name, bool loadDefault);
    static torvex::Ref<torvex::Material> LoadMaterial(const std::optional<std::string>& name);
    static torvex::Ref<torvex::TextAsset> LoadTextAsset(const std::optional<std::string>& name);
    static std::optional<std::string> LoadText(const std::optional<std::string>& name, bool unLoad);
    static std::optional<std::vector<uint8_t>> LoadBytes(const std::optional<std::string>& name, bool unLoad);
    static torvex::Ref<torvex::SceneObject> LoadPrefab(const std::optional<std::string>& name);
    static torvex::Ref<torvex::AudioClip> LoadAudioClip(const std::optional<std::string>& name);
    static void UnLoadAsset(const std::string& name) { UnLoadAsset(name, false); }
    static void UnLoadAsset(const std::string& name, bool force);

    // ---- Data files ----
    using Bytes = std::optional<std::vector<uint8_t>>;
    // By logical name: the downloaded copy (sub-pack first, always unpacked), else the packaged one.
    static Bytes LoadData(const std::string& fileName, bool inEnc);
    // The downloaded file, sub-pack folder first; any thread.
    static Bytes LoadExtData(const std::string& fileName, bool isEnc);
    // The in-package file, sub-pack folder first; main thread only.
    static Bytes LoadInData(const std::string& path, bool isEnc);
    // The storage name of a logical data-file name: extension dropped, slashes, MD5.
    static std::string DataFileName(const std::string& fileName);

    // ---- Progress ----
    static float loadingProgress();
    static float GetLoadingProgress(int32_t total);
    // Size-weighted progress of `assets`; true when every one is done. An invalid asset counts
    // as done.
    static bool GetLoadingProgress(const std::vector<AssetPtr>* assets, float& pro);
    // Finished assets that still hold a bundle or an object, in registry order.
    static std::vector<AssetPtr> GetAvailableAssets();

    // ---- Memory watch and release ----
    static constexpr float MEM_RELEASE_THRESHOLD = 0.35f;
    static constexpr float MEM_THRESHOLD_STEP = 0.05f;
    static constexpr float MEM_THRESHOLD_STEP_CHECK = 0.15f;
    static constexpr int32_t ASSET_RELEASE_THRESHOLD = 80;
    static inline float checkMemInterval = 60.0f;
    static inline float releaseInterval = 60.0f;
    static inline corelib::Event<void(int32_t)> onReleaseAsset;
    // Performs a release at `level` now, or keeps it pending until one is possible.
    static void ReleaseAsset(int32_t level);
    static int32_t releaseLevel() noexcept { return _ReleaseLevel; }
    static int32_t lastReleaseLevel() noexcept { return _LastReleaseLevel; }
    static float memThreshold() noexcept { return _MemThreshold; }
    static float nextCheckMemTime() noexcept { return _NextCheckMemTime; }
    static bool releasePending() noexcept { return static_cast<bool>(_ReleaseOpt); }
    static bool inBackground() noexcept { return _InBackground; }

    // Puts the module first into the root's start-up, with its template lookup and the hooks of
    // the localisation table, the overlay and the debug window.
    static void Register();

    // ---- Bundle files ----
    // The trailer's crc, and its ver; 0 and 0 for a file of 8 bytes or less or one that cannot
    // be read (logged).
    static int32_t GetAssetCRCAndVer(const std::string& path, int32_t& ver);
    static int32_t GetAssetCRC(const std::string& path);
    static torvex::Ref<torvex::AssetBundle> FindAssetBundle(const std::string& name);
    static bool isDataNet();

    // Back to the state of static initialisation (a new run of the player; tests).
    static void ResetStatic();

private:
    // Makes the engine's unloading of unused objects keep what the registry and the catalogue
    // hold: every asset's object and bundle, and the default objects.
    static void KeepHeldObjects();
    static void HeldObjects(std::vector<torvex::Ref<torvex::Object>>& roots);
    static void CheckMemory();
    static void ResetRelease();
    static std::optional<std::vector<AssetPtr>> LoadTagged(const std::vector<AssetMetaPtr>& metas,
                                                           const std::shared_ptr<IAssetLoader>& loader);
    static std::vector<AssetMetaPtr> FindMeta(const std::function<bool(const AssetMeta&)>& match);
    static void PublishSub(std::string name, std::string dir);

    // Catalogue.
    static inline std::optional<std::vector<std::string>> _InPaths;
    static inline std::vector<std::string> _Subs;
    static inline std::vector<AssetMetaTable> _AssetMetas;
    static inline bool _TreeLoaded = false;
    static inline int32_t _baseAssetVersion = 0;
    static inline torvex::Ref<torvex::Texture2D> _blankTexture;
    static inline torvex::Ref<torvex::Texture> _defaultTexture;
    static inline torvex::Ref<torvex::Texture> _defaultAvatar;
    static inline torvex::Ref<torvex::Texture> _loadingTexture;
    static inline torvex::Ref<torvex::Shader> _commonShader;
    static inline torvex::Ref<torvex::Font> _mainFont;
    static inline int32_t _SubDirIdx = 0;
    static inline std::optional<std::string> _rootUrl, _svrUrl, _datUrl, _resUrl;

    // Registry.
    static inline std::unordered_map<std::string, AssetPtr> _assetDic;
    static inline std::vector<AssetPtr> _assetOrder;
    static inline std::vector<AssetPtr> _assetList;
    static inline int32_t _MaxParallelCount = 16;

    // Memory watch and release.
    static inline float _NextCheckMemTime = 0.0f;
    static inline float _MemThreshold = 0.0f;
    static inline std::shared_ptr<torvex::AsyncOperation> _ReleaseOpt;
    static inline int32_t _LastReleaseLevel = 0;
    static inline int32_t _ReleaseLevel = -1;
    static inline float _ReleaseTime = 0.0f;
    static inline bool _InBackground = false;
};

}  // namespace vask
