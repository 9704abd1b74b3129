#pragma once
// Small companions of windows: Win (the window operations doing nothing), WinButton (a click
// sends one window operation, refresh with a cool-down in real time) and the link buttons
// AnnoButton / LuaAnnoButton (a click opens a URL, opens a window or runs a Lua chunk).
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/EventSystem.h"
#include "ui_input/LuaWin.h"

namespace vask {

class Win : public torvex::ScriptComponent, public IWin {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void Enter() override {}
    void Exit() override {}
    void Return() override {}
    void Refresh() override {}
    void Help() override {}

    static void Open(const std::string& name, const corelib::Value& initial);
    static Win* GetActiveWin(const std::string& name);
};

class WinButton : public torvex::ScriptComponent, public torvex::IPointerClickHandler {
public:
    enum class Action : int32_t { None = 0, Close = 1, Return = 2, Refresh = 3, Help = 4 };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::ScriptComponent> mWin;
    Action mAction = Action::None;
    float mRefreshCd = 0.0f;
    float mNextRefreshTime = 0.0f;

    // mWin when it lives and is a window, else none.
    IWin* win() const;
    // Keeps a script component, anything else as none.
    void SetWin(torvex::Component* value);

    void OnPointerClick(torvex::PointerEventData& data) override;
    // Called when a refresh passes the cool-down, before the window's Refresh.
    virtual void OnRefreshCD() {}
    void OnClick();
};

class AnnoButton : public torvex::ScriptComponent, public torvex::IPointerClickHandler {
public:
    enum class Option : int32_t { None = 0, OpenURL = 1, OpenWin = 2, DoScript = 3 };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    Option option = Option::None;
    std::string function;  // the URL, the window name or the chunk
    std::string param;     // the window's initial argument, or the chunk's name

    void OnPointerClick(torvex::PointerEventData& data) override;
    virtual void OnOpenWin();
    virtual void OnDoScript() {}
    void OnClick();

    // `text` as a decimal 32-bit integer (blanks around, a sign), or none.
    static std::optional<int32_t> ParseInt(const std::string& text);
    // `text` as a decimal number (blanks around, a sign, a point, an exponent, thousands
    // separators in the whole part), or none.
    static std::optional<double> ParseNumber(const std::string& text);
};

// Opens windows through the scripts' "Win.Open" and runs chunks through the host's DoString.
class LuaAnnoButton : public AnnoButton {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void OnOpenWin() override;
    void OnDoScript() override;
};

const corelib::Type& StaticTypeOf(const WinButton::Action*);
const corelib::Type& StaticTypeOf(const AnnoButton::Option*);

}  // namespace vask
