#pragma once
// Device input as the player (or a test) reports it. Key presses count as "down" during the
// next frame; touches, pointer position, buttons and axes hold until changed.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/Vec.h"

namespace torvex {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
};

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vec2 position{};
    Vec2 deltaPosition{};
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Went down (up) this frame; held.
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    // Reported presses: down from now until the end of the next frame, held until released.
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);

    static int touchCount() noexcept;
    // Throws corelib::ArgumentOutOfRangeException outside 0..touchCount-1.
    static Touch GetTouch(int index);
    static void SetTouches(std::vector<Touch> touches);

    // Pointer position in screen pixels.
    static Vec3 mousePosition() noexcept;
    static void SetMousePosition(Vec3 p);
    static bool GetMouseButton(int button);
    static void SetMouseButton(int button, bool held);
    // Named axes ("Mouse X", "Mouse Y", ...); 0 for an axis never set.
    static float GetAxis(std::string_view name);
    static void SetAxis(std::string name, float value);
    // Wheel movement of this frame (y: up positive); zero again after the frame.
    static Vec2 mouseScrollDelta() noexcept;
    static void SetMouseScrollDelta(Vec2 d) noexcept;
    // The characters typed this frame, in UTF-8 and in typing order; empty again after the frame.
    static const std::string& inputString() noexcept;
    static void TypeText(std::string_view utf8);

    // Player use.
    static void EndFrame();
    static void Reset();
};

// Layer numbers by name.
class Layers {
public:
    // -1 when no layer has the name.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed layer.
    static std::string LayerToName(int layer);
    // Throws corelib::ArgumentOutOfRangeException outside 0..31.
    static void SetName(int layer, std::string name);
};

}  // namespace torvex
