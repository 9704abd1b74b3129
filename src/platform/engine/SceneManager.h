#pragma once
// Scenes. A scene is described by a build function that makes its objects, or is data: a scene
// template that a finder (the bundle system's) gives by name. Loading one destroys the objects
// of the active scene that are not kept across loads.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace torvex {

class SceneObject;

struct Scene {
    int handle = 0;
    std::string name;

    bool IsValid() const noexcept { return handle != 0; }
    bool isLoaded() const noexcept;
    // The live top-level objects of this scene.
    std::vector<Ref<SceneObject>> GetRootObjects() const;
    friend bool operator==(const Scene& a, const Scene& b) noexcept { return a.handle == b.handle; }
};

class SceneManager {
public:
    // The handle of the scene that holds objects kept across loads.
    static constexpr int kKeptSceneHandle = 1;

    // Registers (or replaces) a scene description.
    static void AddScene(std::string name, std::function<void()> build);
    // Gives the build function of a scene that is data, or an empty one when it knows no scene
    // of that name. Asked for names no description has; kept across Reset.
    using SceneFinder = std::function<std::function<void()>(std::string_view name)>;
    static void SetSceneFinder(SceneFinder finder);
    // A description of that name, or a scene the finder knows.
    static bool HasScene(std::string_view name);
    // Loads at once: destroys the active scene's objects (except kept ones), makes the new
    // scene active, builds it (a description first, else the finder's scene), then raises
    // activeSceneChanged(old, new) and sceneLoaded(new). Throws corelib::ArgumentException for
    // an unknown name.
    static void LoadScene(std::string_view name);
    // Loads at the start of the next frame; the operation is done after that.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static Scene GetActiveScene();

    static Event<const Scene&>& sceneLoaded();
    static Event<const Scene&, const Scene&>& activeSceneChanged();

    // Player use.
    static void ProcessPending();
    static void Reset();
};

}  // namespace torvex
