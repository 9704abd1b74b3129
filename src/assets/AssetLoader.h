#pragma once
// Holder components of the asset system. AssetLoader is the base of loaders: completion event,
// progress, and letting go of assets. SingleAssetLoader holds one named asset,
// MultiAssetLoader a list of them. AssetHolder, stamped on template objects, makes each
// run-time copy hold its source asset. AssetStock looks up preset objects by name and type.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/Asset.h"
#include "assets/IAssetLoader.h"
#include "core/IProgress.h"
#include "platform/corelib/Delegate.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class AssetLoader : public torvex::ScriptComponent, public IAssetLoader, public IProgress {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    using OnAssetLoad = corelib::Delegate<void(AssetLoader* al, const AssetPtr& asset)>;
    static constexpr float ANIM_WAIT_TIME = 0.5f;

    corelib::Event<void(AssetLoader*, const AssetPtr&)> onAssetLoad;

    void OnDestroy() override { Dispose(); }
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;
    virtual void Dispose() {}
    float process() const override { return 0.0f; }
    bool isDone() const override { return true; }
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return mProcessMsg; }
    virtual void SetProcessMsg(std::string msg) { mProcessMsg = std::move(msg); }

    void RemoveAsset(const AssetPtr& asset, bool dispose);
    void RemoveAsset(const std::vector<AssetPtr>* assets, bool dispose);

protected:
    // This component as a holder (none once the engine let go of it).
    std::shared_ptr<IAssetLoader> self();

private:
    std::string mProcessMsg;
};

class SingleAssetLoader : public AssetLoader {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    std::string mAssetName;
    bool async = false;
    AssetPtr mAsset;

    void Start() override;
    void Load(const std::string& assetName);
    void LoadAsync(const std::string& assetName);
    void OnAssetAdd(Asset* asset) override;
    bool Contains(Asset* asset) override { return mAsset && mAsset.get() == asset; }
    void Dispose() override;
    float process() const override { return mAsset ? mAsset->process() : 0.0f; }
    bool isDone() const override { return mAsset ? mAsset->isDone() : false; }
    bool isTimeOut() const override { return mAsset ? mAsset->isTimeOut() : false; }
    std::string processMsg() const override { return mAsset ? mAsset->processMsg() : std::string(); }

    torvex::Ref<torvex::Object> GetAsset(const std::string& typeName);
    torvex::Ref<torvex::Object> GetAsset(const corelib::Type* type);
    torvex::Ref<torvex::Object> GetAsset(const std::string& resName, const std::string& typeName);
    torvex::Ref<torvex::Object> GetAsset(const std::string& resName, const corelib::Type* type);
    template <typename T>
    torvex::Ref<T> GetAsset() {
        return Ready() ? mAsset->template GetAsset<T>() : nullptr;
    }
    template <typename T>
    torvex::Ref<T> GetAsset(const std::string& resName) {
        return Ready() ? mAsset->template GetAsset<T>(resName) : nullptr;
    }

private:
    bool Ready() const { return mAsset && mAsset->isDone(); }
    void Begin(const std::string& assetName, bool asyncLoad);
};

class MultiAssetLoader : public AssetLoader {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    std::optional<std::vector<std::optional<std::string>>> mAssetNames;
    bool async = false;
    bool mDisposeRes = false;
    std::optional<std::vector<AssetPtr>> mAssets;

    void Start() override;
    void LoadAsync(const std::vector<std::optional<std::string>>& assetNames);
    void Load(const std::vector<std::optional<std::string>>& assetNames);
    void OnAssetAdd(Asset* asset) override;
    bool Contains(Asset* asset) override;
    void Dispose() override;
    bool doneAndProcess(float& process) const;
    float process() const override;
    bool isDone() const override;
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return ""; }

    torvex::Ref<torvex::Object> GetAsset(int index, const corelib::Type* type);
    torvex::Ref<torvex::Object> GetAsset(int index, const std::string& typeName);
    template <typename T>
    torvex::Ref<T> GetAsset(int index) {
        return GetAsset(index, &T::StaticType()).template As<T>();
    }

private:
    void Begin(const std::vector<std::optional<std::string>>& assetNames, bool asyncLoad);
};

class AssetHolder : public torvex::ScriptComponent, public IAssetLoader {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    std::string mAssetName;
    torvex::Ref<torvex::Object> mRes;
    AssetPtr mAsset;

    void Awake() override { CheckHolder(); }
    void OnDestroy() override;
    void CheckHolder();
    void SetAsset(const std::string& assetName, torvex::Ref<torvex::Object> res);
    static void SetAssetHolder(const torvex::Ref<torvex::SceneObject>& res, const std::string& assetName);
    void OnAssetAdd(Asset*) override {}
    void OnAssetComplete(Asset*) override {}
    bool Contains(Asset* asset) override { return mAsset && mAsset.get() == asset; }
    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override;

private:
    std::shared_ptr<IAssetLoader> self();
};

class AssetStock : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    std::vector<torvex::Ref<torvex::Object>> refs;

    torvex::Ref<torvex::Object> GetAsset(const std::string& assetName, const corelib::Type* type) const;
    template <typename T>
    torvex::Ref<T> GetAsset(const std::string& assetName) const {
        for (const auto& r : refs) {
            if (!torvex::Alive(r) || r->name() != assetName) continue;
            if (auto t = r.template As<T>()) return t;
        }
        return nullptr;
    }
};

}  // namespace vask
