// Object, EngineObject, SceneObject, Component, Behaviour and ScriptComponent.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/SceneObject.h"

namespace vask::bind {

namespace {

using torvex::Behaviour;
using torvex::Component;
using torvex::SceneObject;
using torvex::ScriptComponent;
using torvex::Transform;
using EngineObject = torvex::Object;

// ---- Object ---------------------------------------------------------------------------------

VASK_LUA_FN(ObjToString) {
    luart::CheckArgsCount(L, 1);
    corelib::Object& self = Self<corelib::Object>(L, "ToString");
    luart::Push(L, self.ToString());
    return 1;
}

VASK_LUA_FN(ObjGetType) {
    luart::CheckArgsCount(L, 1);
    PushType(L, Self<corelib::Object>(L, "GetType").GetType());
    return 1;
}

// ---- EngineObject ---------------------------------------------------------------------------

VASK_LUA_FN(EoGetName) {
    luart::Push(L, Self<EngineObject>(L, "name").name());
    return 1;
}
VASK_LUA_FN(EoSetName) {
    EngineObject& self = Self<EngineObject>(L, "name");
    self.SetName(luart::CheckString(L, 2).value_or(""));
    return 0;
}
VASK_LUA_FN(EoGetHideFlags) {
    lua_pushnumber(L, static_cast<double>(static_cast<uint32_t>(Self<EngineObject>(L, "hideFlags").hideFlags())));
    return 1;
}
VASK_LUA_FN(EoSetHideFlags) {
    EngineObject& self = Self<EngineObject>(L, "hideFlags");
    self.SetHideFlags(static_cast<torvex::HideFlags>(static_cast<uint32_t>(luart::CheckInt64(L, 2))));
    return 0;
}
VASK_LUA_FN(EoGetInstanceID) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, Self<EngineObject>(L, "GetInstanceID").GetInstanceID());
    return 1;
}

// Destroy(obj) / Destroy(obj, t)
VASK_LUA_FN(EoDestroy) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<EngineObject>(L, 1)) {
        torvex::Destroy(luart::CheckObject<EngineObject>(L, 1));
    } else if (n == 2 && luart::MatchArgs<EngineObject, float>(L, 1)) {
        torvex::Destroy(luart::CheckObject<EngineObject>(L, 1), luart::CheckFloat(L, 2));
    } else {
        luart::ThrowArgError(L, "EngineObject.Destroy");
    }
    return 0;
}
VASK_LUA_FN(EoDestroyImmediate) {
    luart::CheckArgsCount(L, 1);
    torvex::DestroyImmediate(luart::CheckObject<EngineObject>(L, 1));
    return 0;
}
VASK_LUA_FN(EoDontDestroyOnLoad) {
    luart::CheckArgsCount(L, 1);
    torvex::DontDestroyOnLoad(luart::CheckObject<EngineObject>(L, 1));
    return 0;
}

// Instantiate(original [, parent [, worldPositionStays]])
VASK_LUA_FN(EoInstantiate) {
    const int n = lua_gettop(L);
    Transform* parent = nullptr;
    bool stays = false;
    if (n == 1 && luart::MatchArgs<EngineObject>(L, 1)) {
    } else if (n == 2 && luart::MatchArgs<EngineObject, Transform>(L, 1)) {
        parent = luart::CheckObject<Transform>(L, 2);
    } else if (n == 3 && luart::MatchArgs<EngineObject, Transform, bool>(L, 1)) {
        parent = luart::CheckObject<Transform>(L, 2);
        stays = luart::CheckBoolean(L, 3);
    } else {
        luart::ThrowArgError(L, "EngineObject.Instantiate");
    }
    EngineObject* original = luart::CheckObject<EngineObject>(L, 1);
    if (!original) throw corelib::ArgumentException("The Object you want to instantiate is null.");
    if (auto* go = dynamic_cast<SceneObject*>(original)) {
        luart::Push(L, torvex::Instantiate(go, parent, stays).Get());
    } else if (auto* c = dynamic_cast<Component*>(original)) {
        luart::Push(L, torvex::Instantiate(c, parent, stays).Get());
    } else {
        luart::PushObject(L, torvex::detail_CloneObject(*original).get());
    }
    return 1;
}

// ---- SceneObject ----------------------------------------------------------------------------

// SceneObject.New() / SceneObject.New(name)
VASK_LUA_FN(GoNew) {
    const int n = lua_gettop(L);
    if (n == 0) {
        luart::Push(L, SceneObject::Create().Get());
    } else if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        luart::Push(L, SceneObject::Create(luart::CheckString(L, 1).value_or(SceneObject::kDefaultName)).Get());
    } else {
        luart::ThrowArgError(L, "SceneObject.New");
    }
    return 1;
}
VASK_LUA_FN(GoFind) {
    luart::CheckArgsCount(L, 1);
    auto name = luart::CheckString(L, 1);
    luart::Push(L, name ? SceneObject::Find(*name).Get() : nullptr);
    return 1;
}
VASK_LUA_FN(GoGetTransform) {
    luart::Push(L, Self<SceneObject>(L, "transform").transform());
    return 1;
}
VASK_LUA_FN(GoGetLayer) {
    lua_pushnumber(L, Self<SceneObject>(L, "layer").layer());
    return 1;
}
VASK_LUA_FN(GoSetLayer) {
    SceneObject& self = Self<SceneObject>(L, "layer");
    self.SetLayer(luart::CheckInt32(L, 2));
    return 0;
}
VASK_LUA_FN(GoGetTag) {
    luart::Push(L, Self<SceneObject>(L, "tag").tag());
    return 1;
}
VASK_LUA_FN(GoSetTag) {
    SceneObject& self = Self<SceneObject>(L, "tag");
    self.SetTag(luart::CheckString(L, 2).value_or(""));
    return 0;
}
VASK_LUA_FN(GoGetActiveSelf) {
    luart::Push(L, Self<SceneObject>(L, "activeSelf").activeSelf());
    return 1;
}
VASK_LUA_FN(GoGetActiveInHierarchy) {
    luart::Push(L, Self<SceneObject>(L, "activeInHierarchy").activeInHierarchy());
    return 1;
}
VASK_LUA_FN(GoSetActive) {
    luart::CheckArgsCount(L, 2);
    SceneObject& self = Self<SceneObject>(L, "SetActive");
    self.SetActive(luart::CheckBoolean(L, 2));
    return 0;
}
VASK_LUA_FN(GoCompareTag) {
    luart::CheckArgsCount(L, 2);
    SceneObject& self = Self<SceneObject>(L, "CompareTag");
    luart::Push(L, self.CompareTag(luart::CheckString(L, 2).value_or("")));
    return 1;
}
VASK_LUA_FN(GoAddComponent) {
    luart::CheckArgsCount(L, 2);
    SceneObject& self = Self<SceneObject>(L, "AddComponent");
    if (const ClassOps* ops = ClassOpsAt(L, 2); ops && ops->add) {
        luart::Push(L, ops->add(self));
        return 1;
    }
    const corelib::Type* type = TypeArg(L, 2);
    if (!type) luart::ThrowTypeError(L, 2, "Type");
    luart::Push(L, self.AddComponent(*type).Get());
    return 1;
}

// GetComponent(type) / GetComponent(typeName) on a scene object.
void PushComponentOf(lua_State* L, const SceneObject& go, const char* method) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        luart::Push(L, go.GetComponent(std::string_view(lua_tostring(L, 2))).Get());
    } else if (const ClassOps* ops = ClassOpsAt(L, 2); ops && ops->get) {
        luart::Push(L, ops->get(go));
    } else if (lua_istable(L, 2) || IsTypeObject(L, 2)) {
        const corelib::Type* type = TypeArg(L, 2);
        luart::Push(L, type ? go.GetComponent(*type).Get() : nullptr);
    } else {
        luart::ThrowArgError(L, method);
    }
}
VASK_LUA_FN(GoGetComponent) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "SceneObject.GetComponent");
    PushComponentOf(L, Self<SceneObject>(L, "GetComponent"), "SceneObject.GetComponent");
    return 1;
}

// ---- Component ------------------------------------------------------------------------------

VASK_LUA_FN(CmpGetSceneObject) {
    luart::Push(L, Self<Component>(L, "sceneObject").sceneObject());
    return 1;
}
VASK_LUA_FN(CmpGetTransform) {
    luart::Push(L, Self<Component>(L, "transform").transform());
    return 1;
}
VASK_LUA_FN(CmpGetTag) {
    luart::Push(L, Self<Component>(L, "tag").tag());
    return 1;
}
VASK_LUA_FN(CmpSetTag) {
    Component& self = Self<Component>(L, "tag");
    self.sceneObject()->SetTag(luart::CheckString(L, 2).value_or(""));
    return 0;
}
VASK_LUA_FN(CmpCompareTag) {
    luart::CheckArgsCount(L, 2);
    Component& self = Self<Component>(L, "CompareTag");
    luart::Push(L, self.CompareTag(luart::CheckString(L, 2).value_or("")));
    return 1;
}
VASK_LUA_FN(CmpGetComponent) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "Component.GetComponent");
    PushComponentOf(L, *Self<Component>(L, "GetComponent").sceneObject(), "Component.GetComponent");
    return 1;
}

// ---- Behaviour ------------------------------------------------------------------------------

VASK_LUA_FN(BhGetEnabled) {
    luart::Push(L, Self<Behaviour>(L, "enabled").enabled());
    return 1;
}
VASK_LUA_FN(BhSetEnabled) {
    Behaviour& self = Self<Behaviour>(L, "enabled");
    self.SetEnabled(luart::CheckBoolean(L, 2));
    return 0;
}
VASK_LUA_FN(BhGetIsActiveAndEnabled) {
    luart::Push(L, Self<Behaviour>(L, "isActiveAndEnabled").isActiveAndEnabled());
    return 1;
}

// ---- ScriptComponent ------------------------------------------------------------------------

VASK_LUA_FN(ScInvoke) {
    luart::CheckArgsCount(L, 3);
    ScriptComponent& self = Self<ScriptComponent>(L, "Invoke");
    self.Invoke(luart::CheckString(L, 2).value_or(""), luart::CheckFloat(L, 3));
    return 0;
}
VASK_LUA_FN(ScInvokeRepeating) {
    luart::CheckArgsCount(L, 4);
    ScriptComponent& self = Self<ScriptComponent>(L, "InvokeRepeating");
    self.InvokeRepeating(luart::CheckString(L, 2).value_or(""), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4));
    return 0;
}
// CancelInvoke() / CancelInvoke(name)
VASK_LUA_FN(ScCancelInvoke) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<ScriptComponent>(L, 1)) {
        Self<ScriptComponent>(L, "CancelInvoke").CancelInvoke();
    } else if (n == 2 && luart::MatchArgs<ScriptComponent, std::string>(L, 1)) {
        Self<ScriptComponent>(L, "CancelInvoke").CancelInvoke(luart::CheckString(L, 2).value_or(""));
    } else {
        luart::ThrowArgError(L, "ScriptComponent.CancelInvoke");
    }
    return 0;
}
// IsInvoking() / IsInvoking(name)
VASK_LUA_FN(ScIsInvoking) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<ScriptComponent>(L, 1)) {
        luart::Push(L, Self<ScriptComponent>(L, "IsInvoking").IsInvoking());
    } else if (n == 2 && luart::MatchArgs<ScriptComponent, std::string>(L, 1)) {
        luart::Push(L, Self<ScriptComponent>(L, "IsInvoking").IsInvoking(luart::CheckString(L, 2).value_or("")));
    } else {
        luart::ThrowArgError(L, "ScriptComponent.IsInvoking");
    }
    return 1;
}
VASK_LUA_FN(ScStopAllRoutines) {
    luart::CheckArgsCount(L, 1);
    Self<ScriptComponent>(L, "StopAllRoutines").StopAllRoutines();
    return 0;
}

}  // namespace

void BindEngineObjects(luart::LuaState& state) {
    OpenClass<corelib::Object, corelib::Object>(state, "Object");
    state.RegFunction("ToString", ObjToString);
    state.RegFunction("GetType", ObjGetType);
    state.EndClass();

    OpenClass<EngineObject, corelib::Object>(state, "EngineObject");
    state.RegFunction("Destroy", EoDestroy);
    state.RegFunction("DestroyImmediate", EoDestroyImmediate);
    state.RegFunction("DontDestroyOnLoad", EoDontDestroyOnLoad);
    state.RegFunction("Instantiate", EoInstantiate);
    state.RegFunction("GetInstanceID", EoGetInstanceID);
    state.RegVar("name", EoGetName, EoSetName);
    state.RegVar("hideFlags", EoGetHideFlags, EoSetHideFlags);
    state.EndClass();

    OpenClass<SceneObject, EngineObject>(state, "SceneObject");
    state.RegFunction("New", GoNew);
    state.RegFunction("Find", GoFind);
    state.RegFunction("SetActive", GoSetActive);
    state.RegFunction("CompareTag", GoCompareTag);
    state.RegFunction("AddComponent", GoAddComponent);
    state.RegFunction("GetComponent", GoGetComponent);
    state.RegVar("transform", GoGetTransform, nullptr);
    state.RegVar("layer", GoGetLayer, GoSetLayer);
    state.RegVar("tag", GoGetTag, GoSetTag);
    state.RegVar("activeSelf", GoGetActiveSelf, nullptr);
    state.RegVar("activeInHierarchy", GoGetActiveInHierarchy, nullptr);
    RunHook(state, "LuaCmpExtend.Register");
    RunHook(state, "TransformExtend.Register");
    state.EndClass();

    OpenClass<Component, EngineObject>(state, "Component");
    state.RegFunction("CompareTag", CmpCompareTag);
    state.RegFunction("GetComponent", CmpGetComponent);
    state.RegVar("sceneObject", CmpGetSceneObject, nullptr);
    state.RegVar("transform", CmpGetTransform, nullptr);
    state.RegVar("tag", CmpGetTag, CmpSetTag);
    RunHook(state, "LuaCmpExtend.Register");
    RunHook(state, "LuaCmpExtend.RegisterCmp");
    RunHook(state, "TransformExtend.Register");
    state.EndClass();

    OpenClass<Behaviour, Component>(state, "Behaviour");
    state.RegVar("enabled", BhGetEnabled, BhSetEnabled);
    state.RegVar("isActiveAndEnabled", BhGetIsActiveAndEnabled, nullptr);
    state.EndClass();

    OpenClass<ScriptComponent, Behaviour>(state, "ScriptComponent");
    state.RegFunction("Invoke", ScInvoke);
    state.RegFunction("InvokeRepeating", ScInvokeRepeating);
    state.RegFunction("CancelInvoke", ScCancelInvoke);
    state.RegFunction("IsInvoking", ScIsInvoking);
    state.RegFunction("StopAllRoutines", ScStopAllRoutines);
    state.EndClass();
}

}  // namespace vask::bind
