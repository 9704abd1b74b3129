// The hierarchy, layer, activity and local-transform members of LuaCmpExtend.

#include <string>
#include <vector>

#include "lua_components/LuaCmpExtend.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/Overload.h"

namespace vask {

using torvex::Component;
using torvex::SceneObject;
using torvex::Transform;
using torvex::Vec3;

namespace {

std::string ClassNameAt(lua_State* L, int pos) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    if (corelib::Object* o = ctx ? ctx->Translator().GetRaw(L, pos) : nullptr)
        if (const corelib::Type* t = o->GetType()) return t->Name();
    if (const luart::ClassInfo* cls = luart::ObjectTranslator::ClassAt(L, pos)) return cls->name;
    return "null";
}

// A signature text: its name and parameter list.
std::string Sig(const char* name, const char* params) {
    return std::string(name) + "(SceneObject/Component obj" + (*params ? ", " : "") + params + ")";
}

[[noreturn]] void TooFew(lua_State* L, const std::string& sig, int count) {
    luart::RaiseMessage(L, sig + " requires at least " + std::to_string(count) + " params");
}
[[noreturn]] void BadFirst(lua_State* L, const std::string& sig) {
    luart::RaiseMessage(L, sig + " the first param[" + ClassNameAt(L, 1) + "] must be SceneObject or Component and alive");
}

// A live transform, component or scene object as a transform; nullptr otherwise.
Transform* TransformAt(lua_State* L, int pos) {
    corelib::Object* o = luart::ToObject(L, pos);
    if (auto* t = dynamic_cast<Transform*>(o)) return t;
    if (auto* c = dynamic_cast<Component*>(o)) return c->transform();
    if (auto* go = dynamic_cast<SceneObject*>(o)) return go->transform();
    return nullptr;
}

Transform& TransformArg(lua_State* L, const std::string& sig, int count) {
    if (lua_gettop(L) < count) TooFew(L, sig, count);
    Transform* t = TransformAt(L, 1);
    if (!t) BadFirst(L, sig);
    return *t;
}

// A child by path (a Lua or native string) or by 0-based index (a Lua number, refused outside
// the range); nullptr for a path that finds nothing and for any other value.
Transform* ChildAt(lua_State* L, Transform& t, int pos) {
    if (lua_type(L, pos) == LUA_TNUMBER) return t.GetChild(luart::CheckInt32(L, pos));
    if (lua_type(L, pos) == LUA_TSTRING || lua_type(L, pos) == LUA_TUSERDATA) {
        std::optional<std::string> path = luart::ToStringValue(L, pos);
        return path ? t.Find(*path) : nullptr;
    }
    return nullptr;
}
bool IsPathOrIndex(lua_State* L, int pos) {
    const int type = lua_type(L, pos);
    return type == LUA_TNUMBER || type == LUA_TSTRING ||
           (type == LUA_TUSERDATA && luart::ToStringValue(L, pos).has_value());
}

// A 3D vector; a 2D vector gives z = 0.
Vec3 CheckVec3(lua_State* L, int pos) {
    if (!luart::IsArg<Vec3>(L, pos) && luart::IsArg<torvex::Vec2>(L, pos)) {
        const torvex::Vec2 v = luart::CheckValue<torvex::Vec2>(L, pos);
        return Vec3{v.x, v.y, 0.0f};
    }
    return luart::CheckValue<Vec3>(L, pos);
}

void PushTransform(lua_State* L, Transform* t) { luart::Push(L, t); }

// ---- re-parenting and layers ----------------------------------------------------------------

const std::string kSetParent = Sig("SetParent", "Transform/Component/SceneObject parent, bool keepWorld = true");
VASK_LUA_FN(SetParent) {
    const int n = lua_gettop(L);
    Transform& t = TransformArg(L, kSetParent, 2);
    Transform* parent = nullptr;
    if (!lua_isnil(L, 2)) {
        parent = luart::ObjectTranslator::ClassAt(L, 2) ? TransformAt(L, 2) : nullptr;
        if (!parent)
            luart::RaiseMessage(L, kSetParent + " the second param must be string or SceneObject/Component/null");
    }
    const bool keepWorld = n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN ? lua_toboolean(L, 3) != 0 : true;
    t.SetParent(parent, keepWorld);
    return 0;
}

// tparent: the parent transform, nil at the root.
VASK_LUA_FN(GetTParent) {
    Transform& t = TransformArg(L, Sig("GetParentCmp", "string/Type type = null"), 1);
    Transform* parent = t.parent();
    PushTransform(L, parent && !parent->IsDestroyed() ? parent : nullptr);
    return 1;
}

void SetChildLayer(Transform& t, int layer) {
    for (Transform* child : t.children()) {
        if (!child) continue;
        child->sceneObject()->SetLayer(layer);
        SetChildLayer(*child, layer);
    }
}

const std::string kSetLayer = Sig("SetLayer", "SceneObject/Component/string/int layer");
VASK_LUA_FN(SetLayer) {
    Transform& t = TransformArg(L, kSetLayer, 2);
    int layer = 0;
    switch (lua_type(L, 2)) {
        case LUA_TSTRING: layer = torvex::Layers::NameToLayer(lua_tostring(L, 2)); break;
        case LUA_TNUMBER: layer = luart::CheckInt32(L, 2); break;
        default: {
            corelib::Object* o = luart::ToObject(L, 2);
            if (auto* go = dynamic_cast<SceneObject*>(o)) layer = go->layer();
            else if (auto* c = dynamic_cast<Component*>(o)) layer = c->sceneObject()->layer();
            else
                luart::RaiseMessage(L, kSetLayer + " the second param must be string or number or SceneObject/Component");
        }
    }
    t.sceneObject()->SetLayer(layer);
    SetChildLayer(t, layer);
    return 0;
}

// ---- children -------------------------------------------------------------------------------

const std::string kGetAllChild = Sig("GetAllChild", "Type type = null");
VASK_LUA_FN(GetAllChild) {
    const int n = lua_gettop(L);
    Transform& t = TransformArg(L, kGetAllChild, 1);
    const corelib::Type* type = nullptr;
    if (n >= 2 && !lua_isnil(L, 2)) {
        if (!bind::IsTypeObject(L, 2)) luart::ThrowTypeError(L, 2, "Type");
        type = bind::TypeArg(L, 2);
    }
    lua_createtable(L, t.childCount(), 0);
    int i = 1;
    for (Transform* child : t.children()) {
        if (!child) continue;
        if (!type) {
            PushTransform(L, child);
        } else if (type == &SceneObject::StaticType()) {
            luart::Push(L, child->sceneObject());
        } else {
            Component* c = child->sceneObject()->GetComponent(*type).Get();
            if (!c) continue;
            luart::Push(L, c);
        }
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

const std::string kChild = Sig("GetChild", "string/int path, string/Type type = null");
VASK_LUA_FN(Child) {
    const int n = lua_gettop(L);
    if (n < 2) TooFew(L, kChild, 2);
    Transform* t = TransformAt(L, 1);
    if (!t) BadFirst(L, Sig("Child", "string/int path, string/Type type = null"));
    if (!IsPathOrIndex(L, 2) && !lua_isnil(L, 2)) luart::RaiseMessage(L, kChild + " the second param must be string or int");
    Transform* child = lua_isnil(L, 2) ? nullptr : ChildAt(L, *t, 2);
    if (n >= 3 && child && !lua_isnil(L, 3)) {
        if (bind::IsTypeObject(L, 3)) {
            luart::Push(L, child->sceneObject()->GetComponent(*bind::TypeArg(L, 3)).Get());
            return 1;
        }
        if (lua_type(L, 3) == LUA_TSTRING || luart::ToStringValue(L, 3)) {
            luart::Push(L, child->sceneObject()->GetComponent(luart::CheckString(L, 3).value_or("")).Get());
            return 1;
        }
    }
    PushTransform(L, child);
    return 1;
}

const std::string kChildActSelf = Sig("ChildActSelf", "string/int path");
VASK_LUA_FN(ChildIsActSelf) {
    Transform& t = TransformArg(L, kChildActSelf, 2);
    Transform* child = IsPathOrIndex(L, 2) ? ChildAt(L, t, 2) : nullptr;
    lua_pushboolean(L, child && child->sceneObject()->activeSelf());
    return 1;
}

const std::string kActChild = Sig("ActChild", "bool active, params string/int[] paths");
VASK_LUA_FN(ActChild) {
    const int n = lua_gettop(L);
    Transform& t = TransformArg(L, kActChild, 3);
    if (n == 3) {
        Transform* child = IsPathOrIndex(L, 3) ? ChildAt(L, t, 3) : nullptr;
        if (child && !child->IsDestroyed()) child->sceneObject()->SetActive(luart::CheckBoolean(L, 2));
        return 0;
    }
    const bool active = luart::CheckBoolean(L, 2);
    for (int i = 3; i <= n; ++i) {
        Transform* child = IsPathOrIndex(L, i) ? ChildAt(L, t, i) : nullptr;
        if (child && !child->IsDestroyed()) child->sceneObject()->SetActive(active);
    }
    return 0;
}

const std::string kActAllChild = Sig("ActChild", "bool active");
VASK_LUA_FN(ActAllChild) {
    Transform& t = TransformArg(L, kActAllChild, 2);
    const bool active = luart::CheckBoolean(L, 2);
    const std::vector<Transform*> children = t.children();  // activation may change the list
    for (Transform* child : children)
        if (child) child->sceneObject()->SetActive(active);
    return 0;
}

// ---- local transform values -----------------------------------------------------------------

template <auto Get, const char* Name>
int VecGet(lua_State* L) {
    Transform& t = TransformArg(L, Sig((std::string("get_") + Name).c_str(), ""), 1);
    luart::Push(L, (t.*Get)());
    return 1;
}
template <auto Set, const char* Name>
int VecSet(lua_State* L) {
    const std::string sig = Sig((std::string("set_") + Name).c_str(), "Vector3 value");
    Transform& t = TransformArg(L, sig, 2);
    (t.*Set)(CheckVec3(L, 2));
    return 0;
}

template <int Axis>
int AxisGet(lua_State* L) {
    Transform& t = TransformArg(L, Sig("get_localPositionSpecify", ""), 1);
    const Vec3 p = t.localPosition();
    lua_pushnumber(L, Axis == 0 ? p.x : Axis == 1 ? p.y : p.z);
    return 1;
}
template <int Axis>
int AxisSet(lua_State* L) {
    Transform& t = TransformArg(L, Sig("set_localPositionSpecify", "float value"), 2);
    Vec3 p = t.localPosition();
    (Axis == 0 ? p.x : Axis == 1 ? p.y : p.z) = luart::CheckFloat(L, 2);
    t.SetLocalPosition(p);
    return 0;
}

constexpr char kLocalPosition[] = "localPosition";
constexpr char kLocalScale[] = "localScale";
constexpr char kLocalEuler[] = "localEulerAngles";

// ---- the component class --------------------------------------------------------------------

VASK_LUA_FN(SetActive) {
    luart::CheckArgsCount(L, 2);
    Component* c = luart::CheckObject<Component>(L, 1);
    if (!c) throw corelib::NullReferenceException();
    c->sceneObject()->SetActive(luart::CheckBoolean(L, 2));
    return 0;
}

Component& LiveComponent(lua_State* L) {
    Component* c = luart::CheckObject<Component>(L, 1);
    if (!c) throw corelib::NullReferenceException();
    return *c;
}
VASK_LUA_FN(ActiveSelf) {
    lua_pushboolean(L, LiveComponent(L).sceneObject()->activeSelf());
    return 1;
}
VASK_LUA_FN(ActiveInHierarchy) {
    lua_pushboolean(L, LiveComponent(L).sceneObject()->activeInHierarchy());
    return 1;
}

}  // namespace

void LuaCmpExtend::RegisterHierarchy(luart::LuaState& state) {
    luart::ClassBinder<"LuaCmpExtend", void>(state)
        .Raw("SetParent", &SetParent)
        .Raw("SetLayer", &SetLayer)
        .Raw("GetAllChild", &GetAllChild)
        .Raw("Child", &Child)
        .Raw("ActChild", &ActChild)
        .Raw("ActAllChild", &ActAllChild)
        .Raw("ChildIsActSelf", &ChildIsActSelf)
        .RawVar("tparent", &GetTParent, &SetParent)
        .RawVar("localPosition", &luart::Protect<&VecGet<&Transform::localPosition, kLocalPosition>>,
                &luart::Protect<&VecSet<&Transform::SetLocalPosition, kLocalPosition>>)
        .RawVar("localX", &luart::Protect<&AxisGet<0>>, &luart::Protect<&AxisSet<0>>)
        .RawVar("localY", &luart::Protect<&AxisGet<1>>, &luart::Protect<&AxisSet<1>>)
        .RawVar("localZ", &luart::Protect<&AxisGet<2>>, &luart::Protect<&AxisSet<2>>)
        .RawVar("localScale", &luart::Protect<&VecGet<&Transform::localScale, kLocalScale>>,
                &luart::Protect<&VecSet<&Transform::SetLocalScale, kLocalScale>>)
        .RawVar("localEuler", &luart::Protect<&VecGet<&Transform::localEulerAngles, kLocalEuler>>,
                &luart::Protect<&VecSet<&Transform::SetLocalEulerAngles, kLocalEuler>>);
}

void LuaCmpExtend::RegisterCmpHierarchy(luart::LuaState& state) {
    luart::ClassBinder<"Component", void>(state)
        .Raw("SetActive", &SetActive)
        .RawVar("activeSelf", &ActiveSelf, nullptr)
        .RawVar("activeInHierarchy", &ActiveInHierarchy, nullptr);
}

}  // namespace vask
