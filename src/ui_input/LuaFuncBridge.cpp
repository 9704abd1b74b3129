/*
 * Connects named event methods to methods of a Lua table. A constructor registers its event names
 * through RegisterEvents, which ties each to a slot number; when the event fires, CallFunction
 * reads the method name in that slot and calls it on the bound LuaCmp. Names arrive from reflected
 * data or OnSetFunction, and the component from data, SetLuaCmp or the lookup in Start. The
 * subclasses differ only in their event names and slot count.
 */
#include "ui_input/LuaFuncBridge.h"

#include <utility>

#include "platform/corelib/Type.h"
#include "platform/engine/SceneObject.h"
#include "ui_input/LuaHandlers.h"

namespace vask {

namespace {
const char* const kEvents[] = {"LuaEventOne", "LuaEventTwo", "LuaEventThree", "LuaEventFour",
                               "LuaEventFive", "LuaEventSix", "LuaEventSeven", "LuaEventEight"};
}  // namespace

void LuaFuncBridge::RegisterEvents(std::initializer_list<const char*> names) {
    int slot = 0;
    for (const char* name : names) {
        // Each handler captures its own copy of the number, so the third name in the list calls
        // slot 2 whatever the counter reaches later.
        const int k = slot++;
        // The event's own value, if any, is not passed on.
        RegisterMethod(name, [this, k](const corelib::Value&) { CallFunction(k); });
    }
}

LuaCmp* LuaFuncBridge::luaCmp() const { return torvex::Alive(mLua.Get()) ? mLua.Get() : nullptr; }

void LuaFuncBridge::SetLuaCmp(LuaCmp* cmp) {
    if (mLua.Get() == cmp && torvex::Alive(cmp)) return;
    mLua = torvex::Ref<LuaCmp>(cmp);
}

void LuaFuncBridge::SetParam(corelib::Value value) {
    // The old handle must be released before the assignment overwrites the value that refers to
    // it.
    ReleaseLuaHandle(mParam);
    mParam = std::move(value);
}

bool LuaFuncBridge::CheckFuncCount(int count) {
    if (static_cast<int>(MaxFuncCount()) < count) return false;
    // On a four-slot bridge holding one name, a count of 3 grows the array to three, with empty
    // strings added; a count of 5 has already been refused, and 0 changes nothing.
    if (count > 0 && mFuncName.size() < static_cast<size_t>(count)) mFuncName.resize(static_cast<size_t>(count));
    return true;
}

// Unlike CheckFuncCount, this can also shrink: a two-slot bridge holding three names loses the
// third.
void LuaFuncBridge::FitFuncCount() { mFuncName.resize(MaxFuncCount()); }

void LuaFuncBridge::OnSetFunction(int index, const std::string& name) {
    // Slot 2 needs an array of three names, hence index + 1. The growth is tested last, so a
    // refused call leaves the array as it was.
    if (!luaCmp() || index < 0 || !CheckFuncCount(index + 1)) return;
    if (static_cast<size_t>(index) >= mFuncName.size()) return;
    mFuncName[static_cast<size_t>(index)] = name;
}

void LuaFuncBridge::CallFunction(int index) {
    // Taken before the call: the method may change or destroy the bridge.
    const torvex::Ref<LuaCmp> cmp(luaCmp());
    if (!cmp || cmp->NoTable()) return;
    if (index < 0 || static_cast<size_t>(index) >= mFuncName.size()) return;
    // Name and parameter are copied because the called method may rename the slot or replace the
    // parameter while the call still uses them.
    const std::string name = mFuncName[static_cast<size_t>(index)];
    if (name.empty()) return;
    const corelib::Value param = mParam;
    const bool withParam = !param.IsNone();
    if (mTransferSelf && withParam) cmp->CallFunction(name, this, param);
    else if (mTransferSelf) cmp->CallFunction(name, this);
    else if (withParam) cmp->CallFunction(name, param);
    else cmp->CallFunction(name);
}

void LuaFuncBridge::Clear() {
    for (std::string& n : mFuncName) n.clear();
}

void LuaFuncBridge::Start() {
    // A live component set earlier is kept; the lookup on the same object only fills a gap.
    if (!luaCmp()) mLua = sceneObject()->GetComponent<LuaCmp>();
}

// Storing none releases the Lua function or table that the parameter may hold.
void LuaFuncBridge::OnDestroy() { SetParam(corelib::Value()); }

LuaEventBridge2::LuaEventBridge2() { RegisterEvents({kEvents[0], kEvents[1]}); }
LuaEventBridge4::LuaEventBridge4() { RegisterEvents({kEvents[0], kEvents[1], kEvents[2], kEvents[3]}); }
LuaEventBridge8::LuaEventBridge8() {
    RegisterEvents({kEvents[0], kEvents[1], kEvents[2], kEvents[3], kEvents[4], kEvents[5], kEvents[6], kEvents[7]});
}
LuaFuncBridge4::LuaFuncBridge4() { RegisterEvents({"LuaFuncOne", "LuaFuncTwo", "LuaFuncThree", "LuaFuncFour"}); }

// ---- run-time types ---------------------------------------------------------------------------

const corelib::Type& LuaFuncBridge::StaticType() {
    // mParam is not among the registered fields; it is set at run time through SetParam.
    static const corelib::Type& t = corelib::Type::Register<LuaFuncBridge>("LuaFuncBridge", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mLua", &LuaFuncBridge::mLua)
                                        .Field("mTransferSelf", &LuaFuncBridge::mTransferSelf)
                                        .Field("mFuncName", &LuaFuncBridge::mFuncName)
                                        .Done();
    return t;
}

const corelib::Type& LuaEventBridge2::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaEventBridge2>("LuaEventBridge2", "Vask").Base<LuaFuncBridge>().Done();
    return t;
}
const corelib::Type& LuaEventBridge4::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaEventBridge4>("LuaEventBridge4", "Vask").Base<LuaFuncBridge>().Done();
    return t;
}
const corelib::Type& LuaEventBridge8::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaEventBridge8>("LuaEventBridge8", "Vask").Base<LuaFuncBridge>().Done();
    return t;
}
const corelib::Type& LuaFuncBridge4::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaFuncBridge4>("LuaFuncBridge4", "Vask").Base<LuaFuncBridge>().Done();
    return t;
}

}  // namespace vask
