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

VASK_LUA_FN(ObjGetType) {
    // The count includes the receiver, so obj:GetType() passes with exactly one value on the stack
    // and obj:GetType(x) does not.
    luart::CheckArgsCount(L, 1);
    PushType(L, Self<corelib::Object>(L, "GetType").GetType());
    return 1;
}

// ---- EngineObject ---------------------------------------------------------------------------

double HideFlagsOf(const EngineObject& o) { return static_cast<double>(static_cast<uint32_t>(o.hideFlags())); }
// Takes the same unsigned 32 bits that HideFlagsOf widens to a double, so a mask with the top bit
// set stays positive in Lua: 0x80000000 reads as 2147483648, not as a negative number.
void SetHideFlagsOf(EngineObject& o, uint32_t flags) { o.SetHideFlags(static_cast<torvex::HideFlags>(flags)); }
// One plain function per argument count lets Fns list both forms under the single Lua name
// Destroy. A single function pointer could not stand for both calls.
void DestroyNow(EngineObject* o) { torvex::Destroy(o); }
void DestroyAfter(EngineObject* o, float t) { torvex::Destroy(o, t); }
void DestroyAtOnce(EngineObject* o) { torvex::DestroyImmediate(o); }
void KeepOnLoad(EngineObject* o) { torvex::DontDestroyOnLoad(o); }

// Instantiate(original [, parent [, worldPositionStays]])
VASK_LUA_FN(EoInstantiate) {
    // The argument count and the types are matched together below. A shorter form leaves the
    // defaults in place: Instantiate(o) runs with a null parent and false, Instantiate(o, p) with
    // p and false.
    const int n = lua_gettop(L);
    Transform* parent = nullptr;
    bool stays = false;
    // The body is empty because this form has nothing more to read, but the branch must stay:
    // without it a valid one-argument call would fall through to ThrowArgError.
    if (n == 1 && luart::MatchArgs<EngineObject>(L, 1)) {
    } else if (n == 2 && luart::MatchArgs<EngineObject, Transform>(L, 1)) {
        parent = luart::CheckObject<Transform>(L, 2);
    } else if (n == 3 && luart::MatchArgs<EngineObject, Transform, bool>(L, 1)) {
        parent = luart::CheckObject<Transform>(L, 2);
        stays = luart::CheckBoolean(L, 3);
    } else {
        luart::ThrowArgError(L, "EngineObject.Instantiate");
    }
    // CheckObject can yield null, so the test comes before the casts. A null would fail both
    // dynamic_casts and reach the last branch, which dereferences original.
    EngineObject* original = luart::CheckObject<EngineObject>(L, 1);
    if (!original) throw corelib::ArgumentException("The Object you want to instantiate is null.");
    // The runtime type picks the call, not the type the script thinks it holds. Parent and stays
    // matter only for scene objects and components; any other object is cloned without them, even
    // when the script passed a parent.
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

// SceneObject.New() / SceneObject.New(name); a nil name gives the default one.
torvex::Ref<SceneObject> GoNew() { return SceneObject::Create(); }
// Only nil selects the default name. An empty string counts as a value, so New("") asks for an
// object with an empty name.
torvex::Ref<SceneObject> GoNewNamed(std::optional<std::string> name) {
    return SceneObject::Create(name.value_or(SceneObject::kDefaultName));
}
// A nil name gives nil back without searching, rather than raising an error.
SceneObject* GoFind(std::optional<std::string> name) { return name ? SceneObject::Find(*name).Get() : nullptr; }
VASK_LUA_FN(GoAddComponent) {
    luart::CheckArgsCount(L, 2);
    SceneObject& self = Self<SceneObject>(L, "AddComponent");
    // A bound class that carries its own add operation is served first. Everything else, including
    // a class whose ops have no add, goes on to the lookup by Type below.
    if (const ClassOps* ops = ClassOpsAt(L, 2); ops && ops->add) {
        luart::Push(L, ops->add(self));
        return 1;
    }
    const corelib::Type* type = TypeArg(L, 2);
    // This must leave the function, since the next line dereferences type.
    if (!type) luart::ThrowTypeError(L, 2, "Type");
    luart::Push(L, self.AddComponent(*type).Get());
    return 1;
}

// GetComponent(type) / GetComponent(typeName) on a scene object.
void PushComponentOf(lua_State* L, const SceneObject& go, const char* method) {
    // Tests the exact Lua type because lua_isstring would also accept numbers. With this test
    // GetComponent(5) is not read as the type name "5".
    if (lua_type(L, 2) == LUA_TSTRING) {
        luart::Push(L, go.GetComponent(std::string_view(lua_tostring(L, 2))).Get());
    } else if (const ClassOps* ops = ClassOpsAt(L, 2); ops && ops->get) {
        luart::Push(L, ops->get(go));
    } else if (lua_istable(L, 2) || IsTypeObject(L, 2)) {
        const corelib::Type* type = TypeArg(L, 2);
        // A table or type object that resolves to no type gives nil here, whereas GoAddComponent
        // raises a type error in the same case: a failed lookup is an ordinary answer, a failed
        // add is not.
        luart::Push(L, type ? go.GetComponent(*type).Get() : nullptr);
    } else {
        luart::ThrowArgError(L, method);
    }
}
VASK_LUA_FN(GoGetComponent) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "SceneObject.GetComponent");
    // The last argument is used only for the error text, so a bad call names the class the script
    // actually used.
    PushComponentOf(L, Self<SceneObject>(L, "GetComponent"), "SceneObject.GetComponent");
    return 1;
}

// ---- Component ------------------------------------------------------------------------------

void CmpSetTag(Component& c, std::string tag) { c.sceneObject()->SetTag(std::move(tag)); }
VASK_LUA_FN(CmpGetComponent) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "Component.GetComponent");
    // The search runs on the owning scene object, so a component finds its siblings and gets the
    // same answer as asking the scene object directly.
    PushComponentOf(L, *Self<Component>(L, "GetComponent").sceneObject(), "Component.GetComponent");
    return 1;
}

// ---- ScriptComponent ------------------------------------------------------------------------

void CancelAll(ScriptComponent& c) { c.CancelInvoke(); }
// Lua's Invoke names the method and the delay; the call carries no argument.
void InvokeNamed(ScriptComponent& c, std::string_view name, float delay) { c.Invoke(name, delay); }
// CancelInvoke and IsInvoking each have a form with and without a name. Splitting them into
// separate functions gives Methods one distinct address per form.
void CancelNamed(ScriptComponent& c, std::string_view name) { c.CancelInvoke(name); }
bool InvokingAny(ScriptComponent& c) { return c.IsInvoking(); }
bool InvokingNamed(ScriptComponent& c, std::string_view name) { return c.IsInvoking(name); }

}  // namespace

// Classes are registered from base to derived, so each base named in a BindClass call has already
// been bound by an earlier one. Keep that order when adding a class.
void BindEngineObjects(luart::LuaState& state) {
    // The root of the chain names itself as its base.
    BindClass<"Object", corelib::Object, corelib::Object>(state)
        .Method<"ToString", &corelib::Object::ToString>()
        .Raw("GetType", ObjGetType)
        .End();

    BindClass<"EngineObject", EngineObject, corelib::Object>(state)
        .Fns<"Destroy", &DestroyNow, &DestroyAfter>()
        .Fn<"DestroyImmediate", &DestroyAtOnce>()
        .Fn<"DontDestroyOnLoad", &KeepOnLoad>()
        .Raw("Instantiate", EoInstantiate)
        .Method<"GetInstanceID", &EngineObject::GetInstanceID>()
        .Var<"name", &EngineObject::name, &EngineObject::SetName>()
        .Var<"hideFlags", &HideFlagsOf, &SetHideFlagsOf>()
        .End();

    // The binder is kept in a variable, not chained straight to End, because the hooks below have
    // to run while the class is still open.
    auto go = BindClass<"SceneObject", SceneObject, EngineObject>(state);
    go.Fns<"New", &GoNew, &GoNewNamed>()
        .Fn<"Find", &GoFind>()
        .Method<"SetActive", &SceneObject::SetActive>()
        .Method<"CompareTag", &SceneObject::CompareTag>()
        .Raw("AddComponent", GoAddComponent)
        .Raw("GetComponent", GoGetComponent)
        .ReadOnly<"transform", &SceneObject::transform>()
        .Var<"layer", &SceneObject::layer, &SceneObject::SetLayer>()
        .Var<"tag", &SceneObject::tag, &SceneObject::SetTag>()
        .ReadOnly<"activeSelf", &SceneObject::activeSelf>()
        .ReadOnly<"activeInHierarchy", &SceneObject::activeInHierarchy>();
    // A hook receives only the state and its name. The same two names run again for Component, so
    // whatever they register has to suit both classes.
    RunHook(state, "LuaCmpExtend.Register");
    RunHook(state, "TransformExtend.Register");
    go.End();

    auto cmp = BindClass<"Component", Component, EngineObject>(state);
    cmp.Method<"CompareTag", &Component::CompareTag>()
        .Raw("GetComponent", CmpGetComponent)
        .ReadOnly<"sceneObject", &Component::sceneObject>()
        .ReadOnly<"transform", &Component::transform>()
        .Var<"tag", &Component::tag, &CmpSetTag>();
    RunHook(state, "LuaCmpExtend.Register");
    // This hook runs for Component alone, between the two that SceneObject shares.
    RunHook(state, "LuaCmpExtend.RegisterCmp");
    RunHook(state, "TransformExtend.Register");
    cmp.End();

    BindClass<"Behaviour", Behaviour, Component>(state)
        .Var<"enabled", &Behaviour::enabled, &Behaviour::SetEnabled>()
        .ReadOnly<"isActiveAndEnabled", &Behaviour::isActiveAndEnabled>()
        .End();

    BindClass<"ScriptComponent", ScriptComponent, Behaviour>(state)
        .Method<"Invoke", &InvokeNamed>()
        .Method<"InvokeRepeating", &ScriptComponent::InvokeRepeating>()
        .Methods<"CancelInvoke", &CancelAll, &CancelNamed>()
        .Methods<"IsInvoking", &InvokingAny, &InvokingNamed>()
        .Method<"StopAllRoutines", &ScriptComponent::StopAllRoutines>()
        .End();
}

}  // namespace vask::bind
