#pragma once
// GoToPage: a button that opens a page through the global Lua function "GameTool.GoToPage", with
// a click debounce in real time shared by every GoToPage (one accepted click blocks all of them
// for the interval of the one clicked next). Main thread only.

#include <string>

#include "platform/engine/ScriptComponent.h"

namespace luart {
class LuaState;
}

namespace vask {

class GoToPage : public torvex::ScriptComponent {
public:
    static constexpr const char* kFunction = "GameTool.GoToPage";

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Real time since start-up of the last accepted click of any GoToPage.
    static inline double mLastClickTime = 0.0;
    std::string winName;  // empty: the object's name, stored at the first accepted click
    float mClickInterval = 0.5f;

    // Takes the object's button, or adds one whose click calls Open; an image on the object
    // becomes the button's target graphic.
    void Awake() override;
    // The click: ignored within the interval after the last accepted one; otherwise logs
    // "<page>     <object>" and calls "GameTool.GoToPage" with the page name (nothing when the
    // function does not exist; a Lua error is raised as luart::LuaException).
    void Open();

    // Declares the Lua class "GoToPage" (on the script component's class) with "Open",
    // "winName" and "mClickInterval".
    static void Register(luart::LuaState& state);
};

}  // namespace vask
