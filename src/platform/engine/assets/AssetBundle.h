#pragma once
// Asset bundles: opened from a file or from memory (synchronously, or as a request that the
// engine steps once per frame), holding named typed objects that load on demand with positive
// instance ids. A bundle whose content is already open is refused (none, with an error in the
// engine log), as is a file that is not a bundle, truncated or corrupted; the error text says
// which. Unloading destroys the bundle and, when asked, every object loaded from it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/assets/BundleFile.h"

namespace torvex {

class AssetBundle;

// An asynchronous bundle open: done once the bundle is open or refused.
class AssetBundleCreateRequest : public AsyncOperation {
public:
    // The bundle, or none while not done or when it was refused.
    Ref<AssetBundle> assetBundle() const { return bundle_; }
    // Why it was refused ("" when it was not).
    const std::string& error() const noexcept { return error_; }

private:
    friend class AssetBundle;
    friend struct BundleRequests;
    Ref<AssetBundle> bundle_;
    std::string error_;
};

// An asynchronous object load from a bundle.
class AssetBundleRequest : public AsyncOperation {
public:
    Ref<torvex::Object> asset() const { return asset_; }

private:
    friend class AssetBundle;
    friend struct BundleRequests;
    Ref<torvex::Object> asset_;
};

class AssetBundle : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // None (and an engine-log error) when the file cannot be read, is no bundle, is truncated
    // or corrupted, or its content is already open. Trailing bytes after the bundle are ignored.
    static Ref<AssetBundle> LoadFromFile(const std::string& path);
    static Ref<AssetBundle> LoadFromMemory(std::span<const std::uint8_t> bytes);
    // Reads and checks the file on the thread pool; the bundle is made on the main thread in
    // the frame step after that finished.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);
    // The text LoadFromFile/LoadFromMemory wrote to the log for the last refusal.
    static const std::string& lastError() noexcept;

    static std::vector<Ref<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    explicit AssetBundle(BundleContents contents);

    std::uint64_t identity() const noexcept { return contents_.identity; }
    // True when some entry has that name.
    bool Contains(std::string_view name) const;
    std::vector<std::string> GetAllAssetNames() const;

    // The first entry of that name whose object is of `type` (any type when nullptr); the same
    // instance while it is alive. None when there is none. A malformed entry is logged and
    // gives none.
    Ref<Object> LoadAsset(std::string_view name, const corelib::Type* type = nullptr);
    template <typename T>
    Ref<T> LoadAsset(std::string_view name) {
        for (std::size_t i = 0; i < contents_.entries.size(); ++i) {
            if (contents_.entries[i].name != name) continue;
            if (auto t = LoadEntry(i).template As<T>()) return t;
        }
        return {};
    }
    // Every object of `type` (any when nullptr), in entry order.
    std::vector<Ref<Object>> LoadAllAssets(const corelib::Type* type = nullptr);
    // The load runs in the next frame step.
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string name, const corelib::Type* type = nullptr);

    // Destroys the bundle; with unloadAllLoadedObjects also every object loaded from it (copies
    // made by Instantiate stay).
    void Unload(bool unloadAllLoadedObjects);

    // The live objects loaded so far.
    std::vector<Ref<Object>> LoadedObjects() const;

protected:
    bool OnDestroyNow() override;

private:
    friend struct BundleRequests;
    Ref<Object> LoadEntry(std::size_t index);
    Ref<Object> FindDependency(std::string_view name, AssetKind kind);
    Ref<Object> ResolveAsset(std::string_view name, const corelib::Type* fieldType);
    static Ref<AssetBundle> Open(BundleContents contents);

    BundleContents contents_;
    std::vector<Ref<Object>> loaded_;
    std::vector<bool> loading_;
};

}  // namespace torvex
