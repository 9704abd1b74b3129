#pragma once
// Buttons that turn the input occasions of one UI object into calls of Lua. Each kind of
// occasion has a slot holding a Lua function or the name of a method of a LuaCmp's table; a
// handler receives (table, [event value], [transfer], [param]), absent items left out. Binding
// or rebinding the LuaCmp's table drops the slots' functions, after which the names serve.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lua_components/LuaCmp.h"
#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/EventSystem.h"

struct lua_State;

namespace luart {
class LuaFunction;
class LuaState;
}  // namespace luart

namespace torvex {
class Button;
class Text;
}  // namespace torvex

namespace vask {

class LuaButton : public torvex::ScriptComponent {
public:
    enum class EventKind : int32_t { Click = 0, DoubleClick, Press, Select, BeginDrag, Drag, EndDrag };
    static const char* KindName(EventKind kind) noexcept;

    static const corelib::Type& StaticType();
    ~LuaButton() override;

    virtual int funcCount() const = 0;
    // The slot of a kind; a kind the class does not take throws NotSupportedException
    // "the event [Kind] not support for Class".
    virtual int GetEventIndex(EventKind kind) const = 0;

    virtual void OnBindTable();
    virtual void OnDispose();
    virtual void OnClear();
    // Each Get pushes one value onto L and returns 1 (nil here); each Set does nothing here.
    virtual int GetIsEnabled(lua_State* L);
    virtual void SetIsEnabled(bool value);
    virtual int GetButton(lua_State* L);
    virtual void SetButton(torvex::Component* value);
    virtual int GetLabel(lua_State* L);
    virtual void SetLabel(torvex::Component* value);
    virtual int GetText(lua_State* L);
    virtual void SetText(const std::optional<std::string>& text);
    virtual int GetColor(lua_State* L);
    virtual void SetColor(const torvex::Color& color);
    virtual int GetTextColor(lua_State* L);
    virtual void SetTextColor(const torvex::Color& color);

    // A name drops the slot's function; a function keeps the slot's name.
    void SetFunc(int idx, std::string name);
    void SetFunc(int idx, std::shared_ptr<luart::LuaFunction> fn);
    // Calls the slot's handler (a Lua error throws LuaException).
    void CallFunc(int idx);
    void CallFunc(int idx, bool value);
    void CallFunc(int idx, torvex::Vec2 value);
    void SetLuaCmp(LuaCmp* cmp);
    void ClearEvent();

    torvex::Object* transfer() const;
    void SetTransfer(torvex::Object* value);
    const corelib::Value& param() const noexcept { return mParam; }
    // Releases the previous parameter's Lua handle, then stores the value.
    void SetParam(corelib::Value value);

    const std::string& FuncName(int idx) const;
    bool HasFunc(int idx) const;

    void Start() override;
    void OnDestroy() override;

    // The Lua class "LuaButton" (the registration hub's row).
    static void Register(luart::LuaState& state);

    torvex::Ref<LuaCmp> mLuaCmp;
    torvex::Ref<torvex::Object> mTransfer;
    std::vector<std::string> mFuncName;
    std::vector<std::shared_ptr<luart::LuaFunction>> mFunc;
    corelib::Value mParam;

protected:
    explicit LuaButton(int slots);
    [[noreturn]] void ThrowNotSupported(EventKind kind) const;

private:
    // The value pushed after the table, when there is one.
    struct EventValue {
        enum class Kind : uint8_t { None, Bool, Vec2 } kind = Kind::None;
        bool b = false;
        torvex::Vec2 v{};
    };
    void Call(int idx, const EventValue& value);
    // Follows mLuaCmp's bind and dispose notifications; Unsubscribe leaves the one followed.
    void Subscribe();
    void Unsubscribe();
    void EnsureSlots(int idx);

    LuaCmp* subscribed_ = nullptr;  // the component whose notifications reach the button
};

class LuaButtonUI : public LuaButton {
public:
    static const corelib::Type& StaticType();

    int GetIsEnabled(lua_State* L) override;
    void SetIsEnabled(bool value) override;
    int GetButton(lua_State* L) override;
    void SetButton(torvex::Component* value) override;
    int GetLabel(lua_State* L) override;
    void SetLabel(torvex::Component* value) override;
    int GetText(lua_State* L) override;
    void SetText(const std::optional<std::string>& text) override;
    int GetColor(lua_State* L) override;
    void SetColor(const torvex::Color& color) override;
    int GetTextColor(lua_State* L) override;
    void SetTextColor(const torvex::Color& color) override;

    void OnDestroy() override;

    torvex::Ref<torvex::Button> mButton;
    torvex::Ref<torvex::Text> mLbl;

protected:
    using LuaButton::LuaButton;
};

// Click, double click (a click whose click count is exactly 2), press and select.
class LuaButtonCom : public LuaButtonUI,
                     public torvex::IPointerClickHandler,
                     public torvex::IPointerDownHandler,
                     public torvex::IPointerUpHandler,
                     public torvex::ISelectHandler,
                     public torvex::IDeselectHandler {
public:
    static constexpr int IDX_CLICK = 0;
    static constexpr int IDX_DOUBLE_CLICK = 1;
    static constexpr int IDX_PRESS = 2;
    static constexpr int IDX_SELECT = 3;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    LuaButtonCom() : LuaButtonUI(4) {}

    int funcCount() const override { return 4; }
    int GetEventIndex(EventKind kind) const override;

    void OnPointerClick(torvex::PointerEventData& d) override;
    void OnPointerDown(torvex::PointerEventData& d) override;
    void OnPointerUp(torvex::PointerEventData& d) override;
    void OnSelect(torvex::BaseEventData& d) override;
    void OnDeselect(torvex::BaseEventData& d) override;
};

// Begin drag, drag (the movement as a 2D vector) and end drag, for the left pointer button.
class LuaButtonDrag : public LuaButtonUI,
                      public torvex::IBeginDragHandler,
                      public torvex::IDragHandler,
                      public torvex::IEndDragHandler {
public:
    static constexpr int IDX_BEGIN_DRAG = 0;
    static constexpr int IDX_DRAG = 1;
    static constexpr int IDX_END_DRAG = 2;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    LuaButtonDrag() : LuaButtonUI(3) {}

    int funcCount() const override { return 3; }
    int GetEventIndex(EventKind kind) const override;

    // Without a press camera the pointer's movement in screen pixels; with one, the movement
    // as a screen point at depth 0 made a world point and turned into the object's local
    // space as a direction (x and y).
    torvex::Vec2 DragVector(const torvex::PointerEventData& d) const;

    void OnBeginDrag(torvex::PointerEventData& d) override;
    void OnDrag(torvex::PointerEventData& d) override;
    void OnEndDrag(torvex::PointerEventData& d) override;
};

}  // namespace vask
