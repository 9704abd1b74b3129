#pragma once
// The player: owns the frame loop. One frame of Frame(dt) runs the phases of FramePhase in
// order (see FrameServices.h): messages, web step, scene switch, starts, fixed steps, input,
// starts, update, delayed calls, routines, late update, canvas layout, canvas graphics, render,
// GUI, end-of-frame routines, destroys, release. Engine services join a phase through
// FrameServices. Only one player exists at a time; making one resets the engine.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/corelib/Value.h"
#include "platform/engine/FrameServices.h"

namespace torvex {

class Component;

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
