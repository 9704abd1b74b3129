#pragma once
// The seams through which later libraries join the root's start-up without changing it:
// ModuleStart holds the module starts the root runs on creation, in rank order; ModuleTemplates
// answers the object-template lookup of CoreModule<T>::Init (none until the asset registry sets
// its lookup).
//
// A library adds its module from its registration function, before the root is created; the
// core library's registration (CoreLibrary::Register) adds "ThreadManager", the asset
// library's "AssetManager", the audio library's "AudioManager", e.g.:
//   ModuleStart::Set("AssetManager", ModuleStart::ASSET_MANAGER, [] { CoreModule<AssetManager>::Init(); });
//   ModuleTemplates::SetLookup([](const std::string& name) { return AssetManager::LoadPrefab(name); });

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"

namespace vask {

class ModuleStart {
public:
    using Start = std::function<void()>;

    // Ranks of the root's slots: the asset registry first (its catalogue serves the template
    // lookup of every later module), then the thread manager, then the sound module.
    static constexpr int ASSET_MANAGER = 100;
    static constexpr int THREAD_MANAGER = 200;
    static constexpr int AUDIO_MANAGER = 300;

    // Puts `start` into the slot `name` at `rank`, replacing what the slot held; an empty start
    // leaves the slot in place but skipped. Slots run by rank, equal ranks in the order first set.
    static void Set(const std::string& name, int rank, Start start);
    // The start held by a slot (empty when none).
    static Start Get(const std::string& name);
    // Slot names in run order.
    static std::vector<std::string> Slots();
    // Runs every filled slot in order (the root's creation step).
    static void RunAll();
    // No slots (the core library's registration puts the root's own ones back).
    static void Reset();
};

class ModuleTemplates {
public:
    using Lookup = std::function<torvex::Ref<torvex::SceneObject>(const std::string& typeName)>;
    // nullptr: no lookup, every template is none.
    static void SetLookup(Lookup lookup);
    // The object template named `typeName`, or none.
    static torvex::Ref<torvex::SceneObject> LoadPrefab(const std::string& typeName);
};

}  // namespace vask
