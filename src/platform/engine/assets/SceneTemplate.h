#pragma once
// Scenes as data: a scene text (template version 2, `scene "<name>"`) built once into inactive
// template objects outside every scene; loading it copies them into the active scene, with
// references between them pointing at the copies. Bundles store scene texts as entries of kind
// Scene; SceneManager finds those of the open bundles by entry name.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/ObjectTemplate.h"

namespace torvex {

class SceneTemplate : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Builds the scene text (corelib::FormatException as ObjectTemplate::BuildScene, also for an
    // object template text).
    static Ref<SceneTemplate> Create(std::string name, std::string_view text, const AssetResolver& resolveAsset);

    explicit SceneTemplate(std::string name);

    // Copies the scene's objects into the active scene as top-level objects, in order; their
    // creation occasions run as for Instantiate. Gives the copies.
    std::vector<Ref<SceneObject>> Load() const;
    // The scene's objects (templates).
    std::vector<Ref<SceneObject>> objects() const;

    // The scene template named `name` in the first bundle file of `folder` (*.torvex3d, in name
    // order) that holds one; none when none does. The bundle is closed again (so the asset
    // system can open it later); the scene template and the assets it uses stay loaded, also
    // through releases of unused objects.
    // Unreadable bundles are skipped (the asset system reports them when it opens them).
    static Ref<SceneTemplate> FromBundleFolder(const std::filesystem::path& folder, std::string_view name);

    // Lets SceneManager load the scene entries of open bundles by name (done once, when the
    // first bundle opens).
    static void UseBundleScenes();

protected:
    bool OnDestroyNow() override;

private:
    // Releases of unused objects keep the scenes flagged DontUnloadUnusedAsset, their objects and
    // what those refer to.
    static void KeepFlaggedScenes();

    Ref<SceneObject> holder_;
};

}  // namespace torvex
