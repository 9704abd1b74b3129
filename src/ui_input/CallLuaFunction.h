#pragma once
// CallLuaFunction binds the events of one standard control on its object (button, scroll view,
// input field, toggle, dropdown, slider) to global Lua functions named by dotted names. The
// names are read when an event comes and resolved as a path of table lookups in the main
// state's globals (never run as code), at every call; the function gets the object's transform
// first, then the event's value, then `param` when it is set. A name empty at set-up never gets
// a listener. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Vec.h"

namespace luart {
class LuaFunction;
}

namespace vask {

class CallLuaFunction : public torvex::ScriptComponent {
public:
    enum class Comp : int32_t { None = 0, Button = 1, ScrollRect = 2, InputField = 3, Toggle = 4, Dropdown = 5, Slider = 6 };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    Comp typ = Comp::None;
    corelib::Value mParam;
    std::string onClick;
    std::string onValueChanged;
    std::string onValidateInput;
    std::string onEndEdit;

    const corelib::Value& param() const noexcept { return mParam; }
    // Disposes an old Lua function or table handle, then keeps the value.
    void SetParam(corelib::Value value);

    // Each looks `name` up and calls it protected with (transform, [value], [param]); nothing
    // when there is no such function. A Lua error is raised as luart::LuaException.
    void Call(const std::string& name);
    void Call(const std::string& name, const std::shared_ptr<corelib::ValueArray>& values);
    void Call(const std::string& name, bool value);
    void Call(const std::string& name, const std::string& value);
    void Call(const std::string& name, int32_t value);
    void Call(const std::string& name, float value);
    void Call(const std::string& name, torvex::Vec2 value);
    // The validator's shape: (transform, text, index, code) -> code; 0 without a function or
    // when the result is no number.
    int32_t Call(const std::string& name, const std::string& text, int32_t charIndex, int32_t ch);
    // The function of the dotted name (one count: dispose it), or none.
    std::shared_ptr<luart::LuaFunction> GetLuaFunction(const std::string& name);

    // Binds the control's events by `typ` (also run by the editor's reset).
    void SetUp();
    void Awake() override { SetUp(); }
    void Reset() override { SetUp(); }
    void OnDestroy() override { SetParam({}); }

private:
    template <class... A>
    void CallWith(const std::string& name, const A&... args);

    // Identifies this component's own run-time listeners.
    std::shared_ptr<const int> listenerKey_ = std::make_shared<const int>(0);
};

const corelib::Type& StaticTypeOf(const CallLuaFunction::Comp*);

}  // namespace vask
