#pragma once
// The immediate-mode interface of the GUI pass: layout windows, buttons, toolbars, toggles,
// rich-text labels, horizontal and vertical groups and scroll views. Headless: every control is
// recorded in call order, and clicks, toggles, toolbar choices, scroll positions and window
// moves are scripted by tests (each script is used once).

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

struct GuiElement {
    enum class Kind { Window, Button, Toolbar, Toggle, Label, BeginHorizontal, EndHorizontal, BeginVertical,
                      EndVertical, BeginScrollView, EndScrollView };
    Kind kind = Kind::Label;
    int id = 0;                         // window
    Rect rect;                          // window
    std::string text;                   // title, caption, label text, group style
    std::vector<std::string> captions;  // toolbar
    float width = -1, height = -1;      // -1: laid out
    int selected = 0;                   // toolbar, as drawn
    bool value = false;                 // toggle, as drawn
    Vec2 scroll;                        // scroll view, as requested
    int depth = 0;                      // nesting of windows and groups
};

class Gui {
public:
    // A scroll position at this value means "at the end".
    static constexpr float kScrollEnd = std::numeric_limits<float>::max();
    static constexpr size_t kElementLimit = 1 << 16;

    // Draws `contents` inside a layout window; the window's rectangle after layout (moved when
    // a test scripts a drag).
    static Rect Window(int id, const Rect& rect, const std::function<void(int)>& contents, const std::string& title);
    // True when pressed this pass. A size of -1 is laid out.
    static bool Button(const std::string& text, float width = -1, float height = -1);
    // The selected index after this pass.
    static int Toolbar(int selected, const std::vector<std::string>& captions, float height = -1);
    // The toggle's value after this pass.
    static bool Toggle(bool value, const std::string& text, float width = -1);
    static void Label(const std::string& richText, float width = -1);
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical(const std::string& style = {});
    static void EndVertical();
    // The scroll position after this pass.
    static Vec2 BeginScrollView(const Vec2& position);
    static void EndScrollView();

    // Scripts, each used by the first matching control (after skipping `skip` matches).
    static void ScriptClick(const std::string& buttonText, int skip = 0);
    static void ScriptToggle(const std::string& text, bool value, int skip = 0);
    static void ScriptToolbar(const std::string& caption);
    static void ScriptScroll(const Vec2& position);
    static void ScriptWindowRect(int id, const Rect& rect);
    static void ClearScripts();

    // The recorded controls, oldest first.
    static const std::vector<GuiElement>& Elements();
    static std::vector<GuiElement> ElementsOf(GuiElement::Kind kind);
    // Labels' texts in order.
    static std::vector<std::string> Labels();
    static std::string Dump();
    static void Clear();
    static void Reset();
};

}  // namespace torvex
