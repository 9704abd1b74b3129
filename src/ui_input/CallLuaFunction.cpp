/*
 * Routes the events of a UI control to global Lua functions. SetUp, run by Awake and Reset, picks
 * the control by `typ` and attaches listeners that hold a Ref to this component. When an event
 * comes, its listener converts the value and picks a Call overload. The overloads share CallWith,
 * except the validator's, which uses CallGlobal directly because it needs a result back. `mParam`
 * is the state that the CallWith calls have in common; SetParam replaces it and OnDestroy clears
 * it.
 */
#include "ui_input/CallLuaFunction.h"

#include "lua_host/LuaManager.h"
#include "ui_input/GlobalCall.h"
#include "platform/corelib/Text.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

using torvex::Ref;

const corelib::Type& StaticTypeOf(const CallLuaFunction::Comp*) {
    using C = CallLuaFunction::Comp;
    static const corelib::Type& t = corelib::Type::Register<C>("CallLuaFunction.Comp", "Vask")
                                        .EnumValue("None", C::None)
                                        .EnumValue("Button", C::Button)
                                        .EnumValue("ScrollRect", C::ScrollRect)
                                        .EnumValue("InputField", C::InputField)
                                        .EnumValue("Toggle", C::Toggle)
                                        .EnumValue("Dropdown", C::Dropdown)
                                        .EnumValue("Slider", C::Slider)
                                        .Done();
    return t;
}

// Registered once, on the first call, through the function-local static. The strings are the
// registered field names, so renaming a C++ member does not change them.
const corelib::Type& CallLuaFunction::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<CallLuaFunction>("CallLuaFunction", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("typ", &CallLuaFunction::typ)
                                        .Field("onClick", &CallLuaFunction::onClick)
                                        .Field("onValueChanged", &CallLuaFunction::onValueChanged)
                                        .Field("onValidateInput", &CallLuaFunction::onValidateInput)
                                        .Field("onEndEdit", &CallLuaFunction::onEndEdit)
                                        .Done();
    return t;
}

namespace {

// Acts on the two Lua kinds alone. The dynamic_cast gives null when the value holds no LuaRef, and
// then nothing is disposed.
void ReleaseHandle(const corelib::Value& v) {
    using K = corelib::ValueKind;
    if (v.Kind() != K::LuaFunction && v.Kind() != K::LuaTable) return;
    if (auto* ref = dynamic_cast<luart::LuaRef*>(v.AsObject().get())) ref->Dispose();
}

}  // namespace

void CallLuaFunction::SetParam(corelib::Value value) {
    // Must come before the move: the assignment overwrites the value through which the old handle
    // is reached.
    ReleaseHandle(mParam);
    mParam = std::move(value);
}

std::shared_ptr<luart::LuaFunction> CallLuaFunction::GetLuaFunction(const std::string& name) {
    std::shared_ptr<luart::LuaFunction> fn;
    // An empty name is turned away before the lookup, and a failed lookup gives null whatever `fn`
    // holds.
    if (name.empty() || !LuaManager::GetFunction(name, fn)) return nullptr;
    return fn;
}

// Pushes the transform, then `args` from left to right, then the param. With a param set,
// Call(name) passes (transform, param) and Call(name, true) passes (transform, true, param), so
// the param's position depends on the overload.
template <class... A>
void CallLuaFunction::CallWith(const std::string& name, const A&... args) {
    CallGlobal(name, [&](luart::LuaFunction& fn) {
        fn.Push(transform());
        (fn.Push(args), ...);
        // An unset param is left out altogether, so the function gets one argument fewer.
        if (!mParam.IsNone()) fn.Push(mParam);
    });
}

void CallLuaFunction::Call(const std::string& name) { CallWith(name); }

void CallLuaFunction::Call(const std::string& name, const std::shared_ptr<corelib::ValueArray>& values) {
    // A null array is passed as an empty one, which keeps the second argument present and a set
    // param in third place.
    CallWith(name, corelib::Value::FromArray(values ? values : std::make_shared<corelib::ValueArray>()));
}

void CallLuaFunction::Call(const std::string& name, bool value) { CallWith(name, value); }
void CallLuaFunction::Call(const std::string& name, const std::string& value) { CallWith(name, value); }
// A double holds every int32_t exactly, so the widening loses nothing.
void CallLuaFunction::Call(const std::string& name, int32_t value) { CallWith(name, static_cast<double>(value)); }
void CallLuaFunction::Call(const std::string& name, float value) { CallWith(name, static_cast<double>(value)); }
void CallLuaFunction::Call(const std::string& name, torvex::Vec2 value) { CallWith(name, value); }

int32_t CallLuaFunction::Call(const std::string& name, const std::string& text, int32_t charIndex, int32_t ch) {
    // Stays 0 when there is no such function, because CallGlobal then returns without running
    // either lambda. `mParam` is not pushed on this route.
    int32_t code = 0;
    CallGlobal(
        name,
        [&](luart::LuaFunction& fn) {
            fn.Push(transform());
            fn.Push(text);
            fn.Push(static_cast<double>(charIndex));
            fn.Push(static_cast<double>(ch));
        },
        [&](luart::LuaFunction& fn) {
            lua_State* L = fn.CallL();
            // The count is tested first, so that the index is only read when there is a result.
            // lua_type is strict: a numeric string such as "65" is no number here and leaves the
            // code at 0.
            if (fn.ResultCount() >= 1 && lua_type(L, fn.ResultIndex()) == LUA_TNUMBER)
                code = luart::TruncateToInt32(lua_tonumber(L, fn.ResultIndex()));
        });
    return code;
}

// Can run more than once on the same object, since each bind removes this component's earlier
// listener before adding the new one.
void CallLuaFunction::SetUp() {
    torvex::SceneObject& go = *sceneObject();
    // The listeners capture this Ref rather than `this`, because the control may keep them longer
    // than the component lives; they do nothing once Get gives null.
    const Ref<CallLuaFunction> self(this);
    const auto key = std::static_pointer_cast<const void>(listenerKey_);
    // Replaces the event's run-time listeners with one that reads `field` when it comes.
    auto bind = [&](torvex::UiEvent& event, const std::string& field, bool replace, auto call) {
        // Returns before any removal, so an event without a name keeps the listeners it has.
        if (field.empty()) return;
        // With `replace`, all run-time listeners go, including those added by others. Without it,
        // only the one added under this component's key goes, and the others stay.
        if (replace) event.RemoveAllListeners();
        else event.RemoveListener(key);
        // The name is not captured: `call` reads it from the component at each event, so a changed
        // name takes effect without another SetUp.
        event.AddListener(
            [self, call](const corelib::Value& v) {
                if (CallLuaFunction* c = self.Get()) call(*c, v);
            },
            key);
    };
    switch (typ) {
        case Comp::Button:
            // As in the other cases, a missing control is passed over silently and nothing is
            // bound.
            if (auto b = go.GetComponent<torvex::Button>())
                bind(b->onClick(), onClick, true, [](CallLuaFunction& c, const corelib::Value&) { c.Call(c.onClick); });
            break;
        case Comp::ScrollRect:
            if (auto s = go.GetComponent<torvex::ScrollRect>())
                bind(s->onValueChanged(), onValueChanged, false, [](CallLuaFunction& c, const corelib::Value& v) {
                    c.Call(c.onValueChanged, v.AsStruct<torvex::Vec2>(corelib::Type::Of<torvex::Vec2>()));
                });
            break;
        case Comp::InputField:
            if (auto f = go.GetComponent<torvex::InputField>()) {
                bind(f->onValueChanged(), onValueChanged, true, [](CallLuaFunction& c, const corelib::Value& v) {
                    c.Call(c.onValueChanged, v.ToStringValue());
                });
                if (!onValidateInput.empty()) {
                    // The validator is set directly rather than through `bind`, as it must return
                    // a character. The check above looks at the name at set-up, while the call
                    // reads it again for each character.
                    f->SetValidator([self](const std::u16string& text, int index, char16_t ch) -> char16_t {
                        CallLuaFunction* c = self.Get();
                        if (!c) return 0;
                        // Only the text is re-encoded, to UTF-8; the index and the character's
                        // code are passed on unchanged.
                        const int32_t code = c->Call(c->onValidateInput, corelib::ToUtf8(text), index, ch);
                        // The result must fit one non-zero UTF-16 unit, 1 to 65535. Thus 65 gives
                        // 'A', while -1 and 70000 give 0; without the range test the cast would
                        // wrap 70000 to 4464.
                        return code > 0 && code <= 0xFFFF ? static_cast<char16_t>(code) : char16_t{0};
                    });
                }
                bind(f->onEndEdit(), onEndEdit, true, [](CallLuaFunction& c, const corelib::Value& v) {
                    c.Call(c.onEndEdit, v.ToStringValue());
                });
            }
            break;
        case Comp::Toggle:
            if (auto t = go.GetComponent<torvex::Toggle>())
                bind(t->onValueChanged(), onValueChanged, true,
                     [](CallLuaFunction& c, const corelib::Value& v) { c.Call(c.onValueChanged, v.ToBool()); });
            break;
        case Comp::Dropdown:
            if (auto d = go.GetComponent<torvex::Dropdown>())
                bind(d->onValueChanged(), onValueChanged, true,
                     [](CallLuaFunction& c, const corelib::Value& v) { c.Call(c.onValueChanged, v.ToInt32()); });
            break;
        case Comp::Slider:
            if (auto s = go.GetComponent<torvex::Slider>())
                bind(s->onValueChanged(), onValueChanged, true,
                     [](CallLuaFunction& c, const corelib::Value& v) { c.Call(c.onValueChanged, v.ToFloat()); });
            break;
        case Comp::None:
            break;
    }
}

}  // namespace vask
