#pragma once
// Windows: screen objects whose behaviour is a Lua script. The scripts' window manager decides
// everything from the settings a window publishes into its table when the table is bound; the
// component keeps them, forwards the window operations to table functions and closes a floating
// window (table function "Exit") when the player presses outside it. Main thread only.

#include <cstdint>
#include <string>

#include "lua_components/AnimationAdapter.h"
#include "lua_components/LuaContainer.h"
#include "platform/engine/math/Rect.h"

namespace torvex {
class Canvas;
class CanvasGroup;
class Transform;
}  // namespace torvex

namespace vask {

// The window operations.
class IWin {
public:
    virtual ~IWin() = default;
    virtual void Enter() = 0;
    virtual void Exit() = 0;
    virtual void Return() = 0;
    virtual void Refresh() = 0;
    virtual void Help() = 0;
};

class LuaWin : public LuaContainer, public IWin {
public:
    enum class SizeStyle : int32_t { Calc = 0, Empty = 1, FullScreen = 2, Custom = 3 };

    static constexpr const char* Func_Enter = "Enter";
    static constexpr const char* Func_Exit = "Exit";
    static constexpr const char* Func_Return = "Return";
    static constexpr const char* Func_Refresh = "Refresh";
    static constexpr const char* Func_Help = "Help";

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    ~LuaWin() override;

    bool mAutoHide = true;
    bool mIsFloat = false;
    bool mFloatLower = false;
    bool mIsFixed = false;
    bool mIsBackLayer = false;
    bool mNoCover = false;
    int32_t mMutex = 0;
    int32_t mSort = 0;
    float mLifeTime = 10.0f;
    SizeStyle mSizeStyle = SizeStyle::Calc;
    torvex::Rect mRect{};
    torvex::Ref<AnimationAdapter> mAnima;
    torvex::Ref<torvex::Transform> mTrans;
    torvex::Ref<torvex::Canvas> mCanvas;
    torvex::Ref<torvex::CanvasGroup> mCanvasGroup;

    // Each calls the table function of its name; Return falls back to "Exit" when nothing
    // named "Return" was called. A Lua error throws LuaException.
    void Enter() override;
    void Exit() override;
    void Return() override;
    void Refresh() override;
    void Help() override;

    // Writes the twelve settings into the bound table (raw sets), starts listening for a
    // floating window even when a write failed, then rethrows that failure or raises onBindLua.
    void OnBindLua() override;
    void OnDispose() override;

    // Looked up once on the window's object and kept (again after the kept one was destroyed).
    torvex::Transform* cachedTransform();
    // mAnima while it lives, else the object's adapter (may be none).
    AnimationAdapter* anima();
    // The object's canvas, its override sorting turned on when it is first taken; may be none.
    torvex::Canvas* CheckCanvas();
    // The object's group-alpha component, added when it has none.
    torvex::CanvasGroup* CheckCanvasGroup();
    // The canvas's sorting order; 0 and ignored without a canvas.
    int32_t depth();
    void SetDepth(int32_t value);
    // The group alpha (1 without one).
    float alpha();
    void SetAlpha(float value);

    // True starts listening to the global press, false stops it.
    void SetIsFloat(bool value);
    bool listening() const noexcept { return listening_; }
    // The floating-window rule for one press (the event system's pointer data, or null).
    void OnGlobalPress(corelib::Object* eventData);

    // The Lua class "LuaWin" (the registration hub's row).
    static void Register(luart::LuaState& state);

private:
    void StartListening();
    void StopListening();
    bool listening_ = false;
};
const corelib::Type& StaticTypeOf(const LuaWin::SizeStyle*);

}  // namespace vask
