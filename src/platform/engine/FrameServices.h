#pragma once
// Engine services in the frame: a library's per-frame work (canvas update, event system, audio
// mixer, scene render, collider presses, tween stepping, ...) joins the frame at a named phase.
// The list is process-wide and outlives every Player, so a library adds its services once, at
// registration, before or after the player is made. Main thread only.
//
// Each phase runs the engine's own work of the phase (if any) at order 0: services with a
// negative order run before it, the others after it; within the same order, in the order they
// were added. A service that throws is logged and the frame goes on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

// The phases of one frame, in frame order.
enum class FramePhase : uint8_t {
    Messages,        // log lines from other threads, application events, SendMessage calls
    WebStep,         // web requests step; finished transfers are visible from here on
    SceneSwitch,     // pending scene loads and unloads
    Starts,          // Start of components enabled since the last start phase
    FixedStep,       // once per fixed step: after FixedUpdate, before fixed-step routines
    Input,           // input and event systems
    InputStarts,     // Start of components enabled by fixed steps or input
    Update,          // Update
    DelayedCalls,    // Invoke calls that are due
    Routines,        // routines waiting for the next frame, seconds or a condition
    LateUpdate,      // LateUpdate
    CanvasLayout,    // canvas layout
    CanvasGraphics,  // canvas graphics (geometry before material)
    Render,          // cameras render
    Gui,             // OnGUI
    EndOfFrame,      // routines waiting for the end of the frame
    Destroys,        // destroys that are due
    Release,         // destroyed objects freed, input's frame state cleared
};

inline constexpr int kFramePhaseCount = static_cast<int>(FramePhase::Release) + 1;

// "Messages", "WebStep", ...
const char* FramePhaseName(FramePhase phase) noexcept;

class FrameServices {
public:
    // Adds `fn` to `phase` under `name` (used in logs); gives the id Remove takes.
    static uint64_t Add(FramePhase phase, std::string name, int order, std::function<void()> fn);
    static uint64_t Add(FramePhase phase, std::string name, std::function<void()> fn) {
        return Add(phase, std::move(name), 0, std::move(fn));
    }
    // Takes a service out (also from a phase that is running: it is not called again). False
    // for an unknown id.
    static bool Remove(uint64_t id);
    // The names of the services of `phase`, in run order.
    static std::vector<std::string> Names(FramePhase phase);

    // Runs `phase`: the services before the engine's work, `engineWork`, then the others.
    template <typename F>
    static void Run(FramePhase phase, F&& engineWork) {
        RunPart(phase, true);
        engineWork();
        RunPart(phase, false);
    }
    static void Run(FramePhase phase) {
        RunPart(phase, true);
        RunPart(phase, false);
    }

private:
    // The services of `phase` with a negative order (before) or the others.
    static void RunPart(FramePhase phase, bool before);
};

}  // namespace torvex
