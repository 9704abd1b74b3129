#pragma once
// Per-component asset loading for Lua: the loader of one Lua-bound component keeps the assets
// it asked for by name (the first asset recorded under a name stays) and, when one completes,
// calls the table function the script named (`cmp.onAssetLoad = "OnLoaded"`), with the loader
// first when `transferSelf` is set. LuaOnAssetLoad forwards the completion event of any loader
// on its object to a named function of a LuaCmp's table. Main thread only.

#include <map>
#include <optional>
#include <string>

#include "assets/AssetLoader.h"
#include "lua_components/LuaCmp.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"

namespace luart {
class LuaState;
}

namespace vask {

class LuaAssetLoader : public AssetLoader {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<LuaCmp> lua;
    bool transferSelf = false;
    std::optional<std::string> onLuaAssetLoad;
    std::map<std::string, AssetPtr, std::less<>> mAssets;

    // Takes the first LuaCmp of its object when `lua` is not set.
    void Awake() override;

    AssetPtr Load(const std::optional<std::string>& assetName);
    AssetPtr LoadAsync(const std::optional<std::string>& assetName);
    void OnAssetAdd(Asset* asset) override;
    bool Contains(Asset* asset) override;
    // Calls the table function, then raises the completion event. A failing table function is
    // logged and the event still runs.
    void OnAssetComplete(Asset* asset) override;
    void Remove(const std::optional<std::string>& assetName);
    // Lets go of every asset (none released) and forgets `lua`.
    void Dispose() override;
    // Lets go of every asset, releasing each afterwards when `dispose`; keeps `lua`.
    void Dispose(bool dispose);
    void Dispose(const std::optional<std::string>& assetName, bool dispose);
    torvex::Ref<torvex::Object> LoadAsset(const std::optional<std::string>& assetName, const corelib::Type* type);
    AssetPtr GetAsset(const std::optional<std::string>& assetName) const;
    torvex::Ref<torvex::Object> GetAsset(const std::optional<std::string>& assetName, const corelib::Type* type) const;
    torvex::Ref<torvex::Object> GetAsset(const std::optional<std::string>& assetName, const std::string& typeName) const;
    bool doneAndProcess(float& process) const;
    float process() const override;
    bool isDone() const override;
    bool isTimeOut() const override { return false; }

    // The loader of a LuaCmp: its live mAssetLoader, else the first on its object, else a new one.
    static LuaAssetLoader& Ensure(LuaCmp& cmp);

    // The Lua class LuaAssetLoader and the asset members of the Lua class LuaCmp.
    static void Register(luart::LuaState& state);
    static void RegisterCmpMembers(luart::LuaState& state);
};

class LuaOnAssetLoad : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<LuaCmp> lua;
    bool transferLoader = false;
    std::optional<std::string> onLuaAssetLoad;
    torvex::Ref<AssetLoader> loader;

    void Awake() override;
    void OnDestroy() override;

private:
    void OnLoad(AssetLoader* loader, const AssetPtr& asset);
};

}  // namespace vask
