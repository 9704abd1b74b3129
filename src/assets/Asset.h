#pragma once
// One loadable asset by name: its catalogue record, load status and expiry, the bundle it was
// opened from, the extracted main object, the holders that keep it and the one-shot callbacks
// that wait for it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AssetMeta.h"
#include "assets/IAssetLoader.h"
#include "assets/LoadRoutine.h"
#include "core/IProgress.h"
#include "platform/corelib/Delegate.h"
#include "platform/corelib/Object.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "util/WeakHashSet.h"

namespace torvex {
class AssetBundle;
class Texture;
class Material;
class AudioClip;
class TextAsset;
}  // namespace torvex

namespace vask {

class Asset : public corelib::Object, public IProgress {
public:
    using AssetRequest = corelib::Delegate<void(const std::shared_ptr<Asset>&)>;

    static constexpr uint8_t STATUS_IDLE = 0;
    static constexpr uint8_t STATUS_LOADING = 1;
    static constexpr uint8_t STATUS_DONE = 2;
    static constexpr uint8_t STATUS_INTERRUPTED = 3;

    // Asked before a large ranged download goes on over a carrier data network.
    static inline AssetRequest requestDataNetPerm;
    // Above this size engine loads are asynchronous.
    static inline int32_t aysncDownSize = 524288;
    // Below this size a download is one request; also the data-network threshold.
    static inline int32_t quickDownSize = 1048576;
    // Block length of a ranged download (a block request asks for one byte more).
    static inline int32_t dataBlockSize = 102400;
    // Release order: the smaller use count first.
    static bool weightComp(const std::shared_ptr<Asset>& a, const std::shared_ptr<Asset>& b);

    explicit Asset(AssetMetaPtr meta);
    explicit Asset(const std::string& name);
    ~Asset() override;

    // IProgress.
    float process() const override;
    bool isDone() const override;
    bool isTimeOut() const override;
    std::string processMsg() const override { return mProcessMsg; }
    void SetProcessMsg(std::string msg) { mProcessMsg = std::move(msg); }

    bool isInvalid() const;
    bool isExternal() const;
    bool hasLoader() const;
    bool hasCallback() const;
    bool hasRefer() const { return hasLoader() || hasCallback(); }
    const std::string& name() const noexcept { return mName; }
    const AssetMetaPtr& meta() const noexcept { return mMeta; }
    int32_t size() const noexcept { return mMeta->size; }
    int32_t useCount() const noexcept { return mUseCount; }
    torvex::Ref<torvex::Object> res() const { return mRes; }
    uint8_t status() const noexcept { return mStatus; }
    uint8_t dataNetPerm() const noexcept { return mDataNetPerm; }
    torvex::Ref<torvex::AssetBundle> bundle() const;
    bool hasLoadRoutine() const noexcept { return static_cast<bool>(mLoadCoroutine); }

    // Synchronous load: downloaded file, packaged bundle, in-package resource.
    void LoadImmediate();
    // One step of the asynchronous load; false when no further steps are needed.
    bool Loading();
    // Completes the load; nothing when already done (or timed out).
    void Done(bool interrupt);

    void AddLoader(const std::shared_ptr<IAssetLoader>& loader);
    void RemoveLoader(const std::shared_ptr<IAssetLoader>& loader);
    void AddCallback(const AssetRequest& request);

    void Dispose(bool force);
    void DoDispose(bool disposeBundle);
    void Reload();
    void CheckSub(bool reload);
    void CheckMeta(bool reload);
    void InterruptRecovery();
    void ResetExpiredTime();
    void SetDataNetPerm(bool refuse);
    bool doneAndProcess(float& process) const;

    // Typed access.
    torvex::Ref<torvex::Object> GetAsset(const corelib::Type* type);
    torvex::Ref<torvex::Object> GetAsset(std::string_view assetName, const corelib::Type* type);
    torvex::Ref<torvex::Object> GetAsset(const std::string& typeName);
    torvex::Ref<torvex::Object> GetAsset(std::string_view assetName, const std::string& typeName);
    template <typename T>
    torvex::Ref<T> GetAsset() {
        return GetAsset(&T::StaticType()).template As<T>();
    }
    template <typename T>
    torvex::Ref<T> GetAsset(std::string_view assetName) {
        return GetAsset(assetName, &T::StaticType()).template As<T>();
    }
    torvex::Ref<torvex::SceneObject> prefab();
    torvex::Ref<torvex::Texture> texture();
    torvex::Ref<torvex::Material> material();
    torvex::Ref<torvex::AudioClip> audio();
    torvex::Ref<torvex::TextAsset> text();

    // Paths (each first re-checks the record for the current sub-pack).
    std::string GetExtPath(const std::string& exPath, const std::string& exName);
    std::string GetInPath();
    std::string GetExtUrl(const std::string& extName);
    bool IsAsync(int32_t size) const;

    // Downloaded bundle files.
    bool CheckBundle(const std::string& path);
    static void WriteUnFinishedInfo(const std::string& path, int32_t size, int32_t ver, int32_t crc);
    static bool ReadUnFinishedInfo(const std::string& path, int32_t& size, int32_t& ver, int32_t& crc);
    bool CheckUnFinishedInfo(const std::string& path, int32_t size);
    static void DeleteUnFinishedInfo(const std::string& path);
    bool needDownload();
    LoadRoutine OnLoad();

    // Restores the stripped references of an extracted object template (set by the restore
    // service; nothing happens while unset).
    static void SetRestoreHook(std::function<void(const torvex::Ref<torvex::SceneObject>&)> hook);

private:
    void InvokeCallbacks();
    void NotifyHolders();
    void PurgeHolders();
    bool HasLiveRes() const;
    void UnloadBundle();
    bool SafeExternalName();
    void DropRoutine();
    std::string LowerName() const;
    static int32_t StreamLength(const std::string& relative);
    // Reads the trailer and compares it with the record; a mismatch deletes the file.
    bool VerifyTrailer(const std::string& path);
    torvex::Ref<torvex::AssetBundle> OpenBundle(const std::string& path);
    torvex::Ref<torvex::Object> ExtractMain();
    static void RestoreGo(const torvex::Ref<torvex::Object>& obj);

    std::string mName;
    int32_t mUseCount = 0;
    uint8_t mStatus = STATUS_IDLE;
    double mExpiredTime = 0.0;
    float mPercent = 0.0f;
    torvex::Ref<torvex::AssetBundle> mBundle;
    torvex::Ref<torvex::Object> mRes;
    AssetMetaPtr mMeta;
    uint8_t mDataNetPerm = 0;
    LoadRoutine mLoadCoroutine;
    bool mStepping = false;
    bool mDropAfterStep = false;
    std::unique_ptr<collections::WeakHashSet<IAssetLoader>> mLoaders;
    std::unique_ptr<std::vector<AssetRequest>> mCallback;
    std::string mProcessMsg;
};

using AssetPtr = std::shared_ptr<Asset>;

}  // namespace vask
