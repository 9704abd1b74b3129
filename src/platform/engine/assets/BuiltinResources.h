#pragma once
// Built-in resources: assets shipped inside the application, loaded by path (relative to the
// resources folder, without extension) from PNG, JPEG, WAV, text, template and video-model
// files; and the engine's release of unused loaded assets.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace torvex {

class ResourceRequest : public AsyncOperation {
public:
    Ref<torvex::Object> asset() const { return asset_; }

private:
    friend class BuiltinResources;
    Ref<torvex::Object> asset_;
};

class BuiltinResources {
public:
    // The resources folder: <data root>/Resources unless set.
    static std::string root();
    static void SetRoot(std::string path);

    // The object at `path` ("Data/dat_asset_tree" finds Data/dat_asset_tree.bytes, .txt, ...)
    // of `type` (any when nullptr): the same instance while it is loaded, with a positive
    // instance id. None when there is none, for paths that are absolute or climb out of the
    // folder, and for files that do not decode (logged).
    static Ref<Object> Load(std::string_view path, const corelib::Type* type = nullptr);
    template <typename T>
    static Ref<T> Load(std::string_view path) {
        return LoadMatching(path, [](Object& o) { return dynamic_cast<T*>(&o) != nullptr; }).template As<T>();
    }
    // Loads in the next frame step.
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string path, const corelib::Type* type = nullptr);
    // Destroys one loaded asset (scene objects, components and bundles are refused with
    // ArgumentException).
    static void UnloadAsset(Object* asset);

    // Destroys, in the next frame step, every asset loaded from storage (bundles, resources)
    // and every object template loaded from storage that nothing kept refers to. Kept are the
    // scene's objects (through the registered fields of their components), the objects the
    // root providers name, and what a kept object refers to: a template's components, a
    // material's textures and shader, a sprite's texture, an atlas's sprites. Hidden and
    // never-unloaded objects stay. The operation is done once that ran.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
    // The same at once; gives the number destroyed (a template with its objects counts once).
    static int UnloadUnusedAssetsNow();

    // A root provider adds the objects that a layer above the engine still holds (the asset
    // system's loaded objects, say) to `roots`; it runs at each unloading of unused assets.
    using RootProvider = std::function<void(std::vector<Ref<Object>>& roots)>;
    // Gives an id for RemoveRootProvider.
    static std::uint64_t AddRootProvider(RootProvider provider);
    static void RemoveRootProvider(std::uint64_t id);

    // The packaged raw-files folder (Application::packagedFilesPath()): the full path of a file
    // there ("" for a name that is absolute or climbs out of the folder), and its length in
    // bytes (0 when it is missing or not a regular file).
    static std::string PackagedFilePath(std::string_view relative);
    static std::int64_t PackagedFileLength(std::string_view relative);

private:
    static Ref<Object> LoadMatching(std::string_view path, const std::function<bool(Object&)>& match);
};

}  // namespace torvex
