#pragma once
// The player: owns the frame loop. One frame of Frame(dt):
//   messages and pending starts -> fixed steps (FixedUpdate, then fixed-step routines)
//   -> input hooks -> Update -> delayed calls and routines -> LateUpdate
//   -> canvas layout hooks -> canvas graphics hooks -> render hooks and OnGUI
//   -> end-of-frame routines -> pending destroys.
// Only one player exists at a time; making one resets the engine.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/corelib/Value.h"

namespace torvex {

class Component;

enum class FramePhase { Input, CanvasLayout, CanvasGraphics, Render };

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* Current() noexcept;

    // Runs one frame of `dt` unscaled seconds.
    void Frame(float dt);
    // Runs `count` frames of `dt`.
    void Frames(int count, float dt);

    // The scene Boot() loads.
    void SetStartScene(std::string name) { startScene_ = std::move(name); }
    const std::string& startScene() const noexcept { return startScene_; }
    void Boot();

    // Delivers quit to the components and the application, saves preferences and destroys
    // every object. Later frames do nothing.
    void Quit();
    bool HasQuit() const noexcept { return quit_; }
    // False when the quit-time save of the preferences failed (the engine log has why).
    bool preferencesSaved() const noexcept { return preferencesSaved_; }

    // A hook called once per frame in its phase, in registration order.
    uint64_t AddHook(FramePhase phase, std::function<void()> fn);
    void RemoveHook(uint64_t id);

    // Queues a call of `method` with `arg` (any value kind; none for no argument) on the script
    // components of the first active object named `objectName`; delivered at the start of the
    // next frame. Callable from any thread.
    static void SendMessage(std::string objectName, std::string method, corelib::Value arg = {});

    // After `camera` rendered: OnPostRender on the behaviours of its object that take it.
    static void DeliverPostRender(Component& camera);

private:
    void Shutdown();
    std::string startScene_;
    bool quit_ = false;
    bool preferencesSaved_ = true;
};

}  // namespace torvex
