/*
 * Turns scene text into a holder object whose children are the scene's top-level objects, and
 * loads the scene by copying those children. A scene reaches callers in two ways: FromBundleFolder
 * searches bundle files on disk, and UseBundleScenes gives SceneManager a finder over the bundles
 * already open. The template owns its holder and destroys it when it is destroyed itself. Scenes
 * taken from a folder outlive their bundle, so they are flagged and their holders reported as
 * roots.
 */
#include "platform/engine/assets/SceneTemplate.h"

#include <algorithm>
#include <fstream>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetTypes.h"
#include "platform/engine/assets/BuiltinResources.h"

namespace torvex {

namespace fs = std::filesystem;

const corelib::Type& SceneTemplate::StaticType() {
    static const corelib::Type& t = RegisterAssetType<SceneTemplate>("Torvex.SceneTemplate").Done();
    return t;
}

SceneTemplate::SceneTemplate(std::string name) : Object(std::move(name)) {}

Ref<SceneTemplate> SceneTemplate::Create(std::string name, std::string_view text, const AssetResolver& resolveAsset) {
    // Parsing and building can throw, so both run before New and a bad text leaves no
    // SceneTemplate behind.
    TemplateDocument doc = TemplateText::Parse(text);
    Ref<SceneObject> holder = ObjectTemplate::BuildScene(doc, resolveAsset);
    auto t = New<SceneTemplate>(std::move(name));
    t->holder_ = holder;
    return t;
}

std::vector<Ref<SceneObject>> SceneTemplate::objects() const {
    std::vector<Ref<SceneObject>> out;
    if (!Alive(holder_)) return out;
    for (Transform* t : holder_->transform()->children()) out.emplace_back(t->sceneObject());
    return out;
}

std::vector<Ref<SceneObject>> SceneTemplate::Load() const {
    std::vector<const SceneObject*> originals;
    for (const auto& o : objects()) originals.push_back(o.Get());
    // All originals go into one call, so that references from one top-level object to another can
    // point at the copies.
    return InstantiateAll(originals);
}

bool SceneTemplate::OnDestroyNow() {
    if (Alive(holder_)) DestroyImmediate(holder_);
    return true;
}

void SceneTemplate::KeepFlaggedScenes() {
    static bool done = false;
    if (done) return;
    done = true;
    // The provider looks up the templates each time it runs, so one registration also covers
    // scenes flagged later. It reports the holder, through which the scene's objects are reached.
    BuiltinResources::AddRootProvider([](std::vector<Ref<Object>>& roots) {
        for (const auto& t : ObjectTable::All<SceneTemplate>())
            if (Alive(t) && HasFlag(t->hideFlags(), HideFlags::DontUnloadUnusedAsset) && Alive(t->holder_))
                roots.push_back(Ref<Object>(t->holder_.Get()));
    });
}

Ref<SceneTemplate> SceneTemplate::FromBundleFolder(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".torvex3d" && e.is_regular_file(ec)) files.push_back(e.path());
    // Directory iteration has no specified order; sorting makes the choice repeatable when several
    // bundles hold the name.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        BundleContents contents;
        try {
            contents = BundleFile::Read(bytes);
        } catch (const corelib::Exception&) {
            continue;  // the asset system reports it when it opens the bundle
        }
        // The parsed entry list is checked first, so that only a bundle holding the scene gets
        // opened.
        bool has = std::any_of(contents.entries.begin(), contents.entries.end(), [&](const BundleEntry& e) {
            return e.kind == AssetKind::Scene && e.name == name;
        });
        if (!has) continue;
        Ref<AssetBundle> b = AssetBundle::LoadFromMemory(bytes);
        if (!b) continue;
        auto scene = b->LoadAsset<SceneTemplate>(name);
        // Closing comes after the scene has been loaded, and passing false keeps the loaded
        // objects.
        b->Unload(false);
        if (!scene) continue;
        // Its bundle is closed: it cannot be loaded again, so releases keep it and what it uses.
        scene->SetHideFlags(scene->hideFlags() | HideFlags::DontUnloadUnusedAsset);
        KeepFlaggedScenes();
        return scene;
    }
    return {};
}

void SceneTemplate::UseBundleScenes() {
    static bool done = false;
    if (done) return;
    done = true;
    SceneManager::SetSceneFinder([](std::string_view name) -> std::function<void()> {
        for (const auto& b : AssetBundle::GetAllLoadedAssetBundles()) {
            if (!Alive(b) || !b->Contains(name)) continue;
            // A name that exists but gives no SceneTemplate moves the search to the next bundle.
            // The returned function holds a reference to the scene, yet checks Alive because the
            // scene may be destroyed before it runs.
            if (auto scene = b->LoadAsset<SceneTemplate>(name)) return [scene] {
                    if (Alive(scene)) scene->Load();
                };
        }
        return {};
    });
}

}  // namespace torvex
