#pragma once
// LuaEventTrigger binds any of the 17 event kinds of the UI event system on its object to lists
// of dotted global function names, called through the CallLuaFunction on the same object with
// (transform, [the entry's parameter array], [its param]). It holds the functions' handles from
// creation to destruction but still calls by name. Its Lua class is declared only by Register,
// which nothing in the host calls. Main thread only.

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/EventSystem.h"
#include "ui_input/CallLuaFunction.h"

namespace luart {
class LuaFunction;
class LuaState;
}  // namespace luart

namespace vask {

class LuaEventTrigger : public torvex::ScriptComponent,
                        public torvex::IPointerEnterHandler,
                        public torvex::IPointerExitHandler,
                        public torvex::IPointerDownHandler,
                        public torvex::IPointerUpHandler,
                        public torvex::IPointerClickHandler,
                        public torvex::IDragHandler,
                        public torvex::IDropHandler,
                        public torvex::IScrollHandler,
                        public torvex::IUpdateSelectedHandler,
                        public torvex::ISelectHandler,
                        public torvex::IDeselectHandler,
                        public torvex::IMoveHandler,
                        public torvex::IInitializePotentialDragHandler,
                        public torvex::IBeginDragHandler,
                        public torvex::IEndDragHandler,
                        public torvex::ISubmitHandler,
                        public torvex::ICancelHandler {
public:
    using Kind = torvex::EventTriggerType;

    // One event's entry: the names to call, in order (a name listed twice is called twice).
    class FunctionInfo : public corelib::Object {
    public:
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        Kind Type = Kind::PointerEnter;
        std::vector<std::string> FunctionNames;
        torvex::Ref<CallLuaFunction> mLua;
        std::shared_ptr<corelib::ValueArray> Params;  // none: no array argument
        std::vector<std::shared_ptr<luart::LuaFunction>> mFunctions;
        std::set<std::string> mFunctionHashSet;

        // Remembers `lua` and holds the handle of every name found (each name once).
        void Init(CallLuaFunction* lua);
        void Call();
        // Disposes the held handles and forgets everything.
        void Clear();
    };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::vector<std::shared_ptr<FunctionInfo>> mFunctionInfos;
    torvex::Ref<CallLuaFunction> mLua;

    // The entry of a kind, or none.
    FunctionInfo* Entry(Kind kind) const;
    // Runs the kind's entry, when there is one.
    void Call(Kind kind);
    // Stores the array as the kind's parameter array (none removes it); dropped without an entry.
    void SetParams(Kind kind, std::shared_ptr<corelib::ValueArray> values);

    // Takes the CallLuaFunction of its object and initialises the entries. A kind named twice is
    // logged as an error naming the object and the kind, and the repeated entry is skipped.
    void Awake() override;
    void OnDestroy() override;

    void OnPointerEnter(torvex::PointerEventData&) override { Call(Kind::PointerEnter); }
    void OnPointerExit(torvex::PointerEventData&) override { Call(Kind::PointerExit); }
    void OnPointerDown(torvex::PointerEventData&) override { Call(Kind::PointerDown); }
    void OnPointerUp(torvex::PointerEventData&) override { Call(Kind::PointerUp); }
    void OnPointerClick(torvex::PointerEventData&) override { Call(Kind::PointerClick); }
    void OnDrag(torvex::PointerEventData&) override { Call(Kind::Drag); }
    void OnDrop(torvex::PointerEventData&) override { Call(Kind::Drop); }
    void OnScroll(torvex::PointerEventData&) override { Call(Kind::Scroll); }
    void OnUpdateSelected(torvex::BaseEventData&) override { Call(Kind::UpdateSelected); }
    void OnSelect(torvex::BaseEventData&) override { Call(Kind::Select); }
    void OnDeselect(torvex::BaseEventData&) override { Call(Kind::Deselect); }
    void OnMove(torvex::AxisEventData&) override { Call(Kind::Move); }
    void OnInitializePotentialDrag(torvex::PointerEventData&) override { Call(Kind::InitializePotentialDrag); }
    void OnBeginDrag(torvex::PointerEventData&) override { Call(Kind::BeginDrag); }
    void OnEndDrag(torvex::PointerEventData&) override { Call(Kind::EndDrag); }
    void OnSubmit(torvex::BaseEventData&) override { Call(Kind::Submit); }
    void OnCancel(torvex::BaseEventData&) override { Call(Kind::Cancel); }

    // Declares the Lua class "LuaEventTrigger" (on the script component's class) with
    // "SetParams" and the 17 constants "enum_PointerEnter" … "enum_Cancel".
    static void Register(luart::LuaState& state);

private:
    std::array<std::shared_ptr<FunctionInfo>, torvex::kEventTriggerTypeCount> mFunctionDict{};
};

}  // namespace vask
