#pragma once
// The loader component that serves one sprite holder of its scene object: it loads the asset
// (bundle) named abName and hands it to the holder, which takes its sprites from it. Load
// reports the asset it was given at once and again when the asset system reports completion.

#include <functional>
#include <memory>
#include <string>

#include "assets/AssetLoader.h"
#include "assets/ISpriteHolder.h"

namespace luart {
class LuaFunction;
}

namespace vask {

class UISpriteLoader : public AssetLoader {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // While true, Load and LoadImmediate do nothing (for every loader).
    static inline bool isTest = false;

    // Stored by the static loaders; the loader does not read them.
    bool isParallel = false;
    bool loadDefault = true;
    // The start step loads synchronously.
    bool immediate = false;
    AssetPtr mAsset;
    // Called with this loader on every completion report (beside the base loader's event).
    std::function<void(UISpriteLoader*)> onAssetLoad;
    // The Lua function behind onAssetLoad when a script set it (what the script reads back).
    std::shared_ptr<luart::LuaFunction> luaOnAssetLoad;

    // Creation: the sprite holder of the same scene object (possibly none).
    void Awake() override;
    void Start() override { StartStep(); }
    // Takes the object's holder when none is set; then loads mAssetName (immediate: at once).
    void StartStep();

    const std::string& abName() const noexcept { return mAssetName; }
    // A new name starts loading it; the same name changes nothing.
    void SetAbName(const std::string& name);
    void SetAssetName(const std::string& name) { mAssetName = name; }
    ISpriteHolder* holder() const;
    void SetHolder(ISpriteHolder* holder);

    // The component's own Reset() stays visible beside this one.
    using torvex::ScriptComponent::Reset;
    void Reset(const std::string& assetName);
    void Load(const std::string& assetName);
    void LoadImmediate(const std::string& assetName);
    void UnLoad() { Dispose(); }
    // Empties the name and lets go of the held asset (the asset itself stays).
    void Dispose() override;

    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override { return mAsset && mAsset.get() == asset; }

    float process() const override { return mAsset ? mAsset->process() : 0.0f; }
    bool isDone() const override { return mAsset ? mAsset->isDone() : false; }
    bool isTimeOut() const override { return mAsset ? mAsset->isTimeOut() : false; }
    std::string processMsg() const override { return mAsset ? mAsset->processMsg() : std::string(); }
    bool isSuccess() const;

    // The loader of the holder's object (added when missing), set to load `assetName`; none for
    // an empty name or a holder that is not a live component.
    static torvex::Ref<UISpriteLoader> LoadAsync(ISpriteHolder* holder, const std::string& assetName,
                                                 bool loadDefault = true, bool isParallel = true);
    static torvex::Ref<UISpriteLoader> LoadSync(ISpriteHolder* holder, const std::string& assetName,
                                                bool loadDefault = true);

private:
    void Begin(std::string assetName, bool sync);
    static torvex::Ref<UISpriteLoader> Prepare(ISpriteHolder* holder, const std::string& assetName);

    std::string mAssetName;
    torvex::Ref<torvex::Component> mHolderCmp;
};

// The first component of `obj` that is a sprite holder, or none.
ISpriteHolder* FindSpriteHolder(const torvex::SceneObject* obj);

}  // namespace vask
