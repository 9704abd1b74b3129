/*
 * Routes UI events on one object to Lua functions looked up by name. Awake sorts the configured
 * entries into mFunctionDict by event kind, each event handler passes its kind to Call, and the
 * entry found there calls its names through the CallLuaFunction. The dictionary is filled only in
 * Awake, so SetParams has nowhere to store an array before that. OnDestroy clears the entries and
 * empties the dictionary, after which events find nothing to run.
 */
#include "ui_input/LuaEventTrigger.h"

#include "lua_host/LuaManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

const corelib::Type& LuaEventTrigger::FunctionInfo::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<FunctionInfo>("LuaEventTrigger.FunctionInfo", "Vask")
                                        .Field("Type", &FunctionInfo::Type)
                                        .Field("FunctionNames", &FunctionInfo::FunctionNames)
                                        .Done();
    return t;
}

void LuaEventTrigger::FunctionInfo::Init(CallLuaFunction* lua) {
    mLua = torvex::Ref<CallLuaFunction>(lua);
    // An entry without a caller still takes its place in the dictionary; its Call then returns at
    // the first name.
    if (!lua) return;
    for (const std::string& name : FunctionNames) {
        // Repeats are skipped for handles only. With the names A, A, B all found, two handles are
        // held, while Call still makes three calls.
        if (mFunctionHashSet.count(name)) continue;
        if (auto fn = lua->GetLuaFunction(name)) {
            mFunctions.push_back(std::move(fn));
            mFunctionHashSet.insert(name);
        }
    }
}

void LuaEventTrigger::FunctionInfo::Call() {
    // The names are copied: a called function may change the entry.
    const std::vector<std::string> names = FunctionNames;
    // Sharing ownership keeps the array alive and the same for every name, even if a called
    // function replaces it through SetParams.
    const std::shared_ptr<corelib::ValueArray> params = Params;
    for (const std::string& name : names) {
        // Read again for each name, because a called function may clear the entry; the remaining
        // names are then skipped.
        CallLuaFunction* lua = mLua.Get();
        if (!lua) return;
        if (params) lua->Call(name, params);
        else lua->Call(name);
    }
}

void LuaEventTrigger::FunctionInfo::Clear() {
    for (auto& fn : mFunctions) LuaManager::SafeDisposeFunction(fn);
    mFunctions.clear();
    mFunctionHashSet.clear();
    FunctionNames.clear();
    mLua.Reset();
    Params.reset();
}

const corelib::Type& LuaEventTrigger::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaEventTrigger>("LuaEventTrigger", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mFunctionInfos", &LuaEventTrigger::mFunctionInfos)
                                        .Done();
    return t;
}

LuaEventTrigger::FunctionInfo* LuaEventTrigger::Entry(Kind kind) const {
    const int i = static_cast<int>(kind);
    // The kind can come from stored data as a plain integer, so it is checked before it indexes
    // the array.
    if (i < 0 || i >= torvex::kEventTriggerTypeCount) return nullptr;
    return mFunctionDict[static_cast<size_t>(i)].get();
}

void LuaEventTrigger::Awake() {
    mLua = sceneObject()->GetComponent<CallLuaFunction>();
    mFunctionDict = {};
    for (const auto& info : mFunctionInfos) {
        if (!info) continue;
        const int i = static_cast<int>(info->Type);
        if (i < 0 || i >= torvex::kEventTriggerTypeCount) {
            torvex::Log::Error("LuaEventTrigger on " + sceneObject()->name() + ": no event kind " + std::to_string(i), this);
            continue;
        }
        // The first entry of a kind wins. A second PointerClick entry is never initialised, so it
        // holds no handles that OnDestroy would have to dispose.
        if (mFunctionDict[static_cast<size_t>(i)]) {
            torvex::Log::Error("LuaEventTrigger on " + sceneObject()->name() + " lists the event " +
                                   torvex::EventTriggerTypeName(info->Type) + " twice; the repeated entry is skipped",
                               this);
            continue;
        }
        info->Init(mLua.Get());
        mFunctionDict[static_cast<size_t>(i)] = info;
    }
}

void LuaEventTrigger::Call(Kind kind) {
    if (!Entry(kind)) return;
    // Held for the call: a called function may destroy this trigger.
    const std::shared_ptr<FunctionInfo> keep = mFunctionDict[static_cast<size_t>(kind)];
    keep->Call();
}

void LuaEventTrigger::SetParams(Kind kind, std::shared_ptr<corelib::ValueArray> values) {
    if (FunctionInfo* e = Entry(kind)) e->Params = std::move(values);
}

void LuaEventTrigger::OnDestroy() {
    for (const auto& info : mFunctionDict)
        if (info) info->Clear();
    mFunctionDict = {};
    mLua.Reset();
}

}  // namespace vask
