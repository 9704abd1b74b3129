/*
 * Keeps one active scene, filled by a build function that is found by name. LoadScene destroys the
 * old scene's roots, registers a new handle, runs the build and then raises activeChanged before
 * sceneLoaded. LoadSceneAsync only queues a name, and ProcessPending runs the queue through
 * LoadScene. They share the state behind S(), which Reset puts back to one nameless scene.
 */
#include "platform/engine/SceneManager.h"

#include <map>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace {

struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
};

struct SceneState {
    std::map<std::string, std::function<void()>, std::less<>> descriptions;
    std::map<int, std::string> loaded;  // handle -> name
    int nextHandle = 3;
    std::vector<PendingLoad> pending;
    Event<const Scene&> sceneLoaded;
    Event<const Scene&, const Scene&> activeChanged;
};

SceneState& S() {
    static SceneState s;
    return s;
}

SceneManager::SceneFinder& Finder() {
    static SceneManager::SceneFinder f;
    return f;
}

// The build function for a name: the description, else the finder's scene; empty when neither.
std::function<void()> FindBuild(std::string_view name) {
    auto it = S().descriptions.find(name);
    if (it != S().descriptions.end()) return it->second;
    // Asked on each lookup that finds no description, so a queued load can ask twice: when it is
    // queued and when it runs.
    if (Finder()) return Finder()(name);
    return {};
}

constexpr int kFirstScene = 2;

}  // namespace

bool Scene::isLoaded() const noexcept { return S().loaded.count(handle) > 0; }

std::vector<Ref<SceneObject>> Scene::GetRootObjects() const {
    std::vector<Ref<SceneObject>> out;
    ObjectTable::ForEachOf<SceneObject>([&](SceneObject& so) {
        if (!so.ParentObject() && so.sceneHandle() == handle) out.emplace_back(&so);
        return true;
    });
    return out;
}

void SceneManager::AddScene(std::string name, std::function<void()> build) {
    if (!build) throw corelib::ArgumentNullException("build");
    S().descriptions[std::move(name)] = std::move(build);
}

void SceneManager::SetSceneFinder(SceneFinder finder) { Finder() = std::move(finder); }

bool SceneManager::HasScene(std::string_view name) { return static_cast<bool>(FindBuild(name)); }

Scene SceneManager::GetActiveScene() {
    int h = detail::Engine().activeScene;
    auto it = S().loaded.find(h);
    return Scene{h, it == S().loaded.end() ? std::string() : it->second};
}

void SceneManager::LoadScene(std::string_view name) {
    std::function<void()> build = FindBuild(name);  // a copy: the build may replace descriptions
    if (!build)
        throw corelib::ArgumentException("Scene \"" + std::string(name) + "\" is not in the scene list.", "name");
    Scene old = GetActiveScene();
    // The roots were gathered into a list first, so destroying them does not disturb the walk over
    // the object table. Roots with another scene handle are left alone.
    for (auto& r : old.GetRootObjects()) DestroyImmediate(r);
    S().loaded.erase(old.handle);

    Scene now{S().nextHandle++, std::string(name)};
    S().loaded[now.handle] = now.name;
    // Set before the build, so code running in it sees the new scene as the active one.
    detail::Engine().activeScene = now.handle;
    try {
        build();
    } catch (...) {
        // A failed build is only logged: the scene stays active with whatever was made, and both
        // events still follow.
        EngineLog::Exception(std::current_exception());
    }
    try {
        S().activeChanged.Raise(old, now);
    } catch (...) {
        EngineLog::Exception(std::current_exception());
    }
    try {
        S().sceneLoaded.Raise(now);
    } catch (...) {
        EngineLog::Exception(std::current_exception());
    }
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    // An unknown name fails here, at the caller, rather than later in ProcessPending.
    if (!HasScene(name))
        throw corelib::ArgumentException("Scene \"" + std::string(name) + "\" is not in the scene list.", "name");
    auto op = std::make_shared<AsyncOperation>();
    S().pending.push_back({std::string(name), op});
    return op;
}

void SceneManager::ProcessPending() {
    std::vector<PendingLoad> batch;
    // Loads queued while the batch runs go into the emptied list and wait for the next call.
    batch.swap(S().pending);
    for (auto& p : batch) {
        try {
            LoadScene(p.name);
        } catch (...) {
            EngineLog::Exception(std::current_exception());
        }
        // Also reached after a failed load, so a done operation means the load was tried, not that
        // it succeeded.
        p.op->Complete();
    }
}

Event<const Scene&>& SceneManager::sceneLoaded() { return S().sceneLoaded; }
Event<const Scene&, const Scene&>& SceneManager::activeSceneChanged() { return S().activeChanged; }

void SceneManager::Reset() {
    SceneState& s = S();
    s.descriptions.clear();
    s.loaded.clear();
    s.pending.clear();
    // The next load gets handle 3, since 2 belongs to the nameless scene registered below. The
    // scene finder is held outside this state and stays installed.
    s.nextHandle = kFirstScene + 1;
    s.sceneLoaded.Clear();
    s.activeChanged.Clear();
    s.loaded[kFirstScene] = "";
    detail::Engine().activeScene = kFirstScene;
}

}  // namespace torvex
