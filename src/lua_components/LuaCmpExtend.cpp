/*
 * Gives Lua scripts functions that find, add and destroy components and fetch the Lua tables bound
 * to them. A typical call checks its argument count, resolves argument 1 to an object, turns the
 * type argument into a runtime type, searches that object, its children or its parents, and pushes
 * the outcome on the Lua stack. Several functions collect through one process-wide list; its
 * version number lets a walk that calls back into Lua notice that a nested call has reused it. The
 * functions reach scripts through the two registration methods at the end, which add them to a
 * class that is being bound.
 */
#include "lua_components/LuaCmpExtend.h"

#include <string>

#include "lua_components/AnimationAdapter.h"
#include "lua_components/LuaCmp.h"
#include "lua_components/LuaContainer.h"
#include "lua_components/LuaSrf.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/lua/LuaException.h"
#include "util/TypeUtil.h"

namespace vask {

using torvex::Component;
using torvex::SceneObject;
using torvex::Transform;

// Replaces the old contents and raises the version even when nothing matches. The Refs form a
// sequence separate from the object's own components, so callers can destroy entries while reading
// it.
void LuaCmpExtend::CmpList::Fill(const SceneObject& go, const corelib::Type* type) {
    items_.clear();
    ++version_;
    for (Component* c : go.components())
        if (c && !c->IsDestroyed() && (!type || type->IsAssignableFrom(c->GetType())))
            items_.emplace_back(torvex::Ref<Component>(c));
}

// Asked anew on each call, not cached, so a class registered after an earlier failed lookup is
// still found.
const corelib::Type* LuaCmpExtend::LuaButtonType() {
    const corelib::Type* type = corelib::Type::Find("LuaButton");
    return type ? type : corelib::Type::FindByName("LuaButton");
}

// Every caller gets the same list, so a function that runs while another is still reading it
// overwrites the entries under that reader.
LuaCmpExtend::CmpList& LuaCmpExtend::List() {
    static CmpList* list = new CmpList;  // lives as long as the process
    return *list;
}

namespace {

// ---- arguments ------------------------------------------------------------------------------

// The object of our userdata at pos, a destroyed engine object included; nullptr otherwise.
corelib::Object* RawAt(lua_State* L, int pos) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    return ctx ? ctx->Translator().GetRaw(L, pos) : nullptr;
}

// Our userdata whose engine object is destroyed (or already freed).
bool IsGone(lua_State* L, int pos) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    // A value that holds no engine object is reported as not gone, which leaves the caller to
    // raise its own argument error.
    if (!ctx || !ctx->Translator().HoldsEngineObject(L, pos)) return false;
    auto* o = dynamic_cast<torvex::Object*>(ctx->Translator().GetRaw(L, pos));
    // A null pointer counts as gone too: the userdata is known to hold an engine object, but there
    // is nothing left to ask.
    return !o || o->IsDestroyed();
}

// Argument 1 to a scene object (a component gives its object); nullptr when it does not resolve.
SceneObject* ToSceneObject(lua_State* L, int pos) {
    corelib::Object* o = luart::ToObject(L, pos);
    if (auto* go = dynamic_cast<SceneObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return c->sceneObject();
    return nullptr;
}

// Argument 1 to a transform (a component or scene object gives its transform).
Transform* ToTransform(lua_State* L, int pos) {
    corelib::Object* o = luart::ToObject(L, pos);
    if (auto* t = dynamic_cast<Transform*>(o)) return t;
    if (auto* c = dynamic_cast<Component*>(o)) return c->transform();
    if (auto* go = dynamic_cast<SceneObject*>(o)) return go->transform();
    return nullptr;
}

// A Lua string, a native string object or nil (a missing name).
bool IsStringArg(lua_State* L, int pos) {
    // Testing the raw Lua type keeps numbers from passing as names, although Lua would convert
    // them. An absent argument (LUA_TNONE) fails as well, unlike an explicit nil.
    const int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TSTRING) return true;
    return t == LUA_TUSERDATA && luart::ToStringValue(L, pos).has_value();
}
// A Lua string or a native string object.
bool IsName(lua_State* L, int pos) { return lua_type(L, pos) != LUA_TNIL && IsStringArg(L, pos); }
std::string NameAt(lua_State* L, int pos) { return luart::ToStringValue(L, pos).value_or(""); }

bool IsTypeArg(lua_State* L, int pos) { return lua_isnil(L, pos) || bind::IsTypeObject(L, pos); }
const corelib::Type* TypeAt(lua_State* L, int pos) { return lua_isnil(L, pos) ? nullptr : bind::TypeArg(L, pos); }

// The type a name stands for; an unknown name is the type-load error.
const corelib::Type* LookUp(lua_State* L, int pos) { return util::TypeUtil::GetType(NameAt(L, pos), true); }

// The typed check of the type class: nil gives none, a type object its type, anything else
// the runtime's argument error.
const corelib::Type* CheckType(lua_State* L, int pos) {
    if (lua_isnil(L, pos)) return nullptr;
    if (!bind::IsTypeObject(L, pos)) luart::ThrowTypeError(L, pos, "Type");
    return bind::TypeArg(L, pos);
}

// ---- error texts ----------------------------------------------------------------------------

std::string ClassNameAt(lua_State* L, int pos) {
    // The object's runtime type is tried first, and RawAt lets a destroyed object still be named.
    // The class recorded for the userdata comes next, and "null" is the last resort.
    if (corelib::Object* o = RawAt(L, pos)) {
        if (const corelib::Type* t = o->GetType()) return t->Name();
    }
    if (const luart::ClassInfo* cls = luart::ObjectTranslator::ClassAt(L, pos)) return cls->name;
    return "null";
}

// For GetCmp with a count of 2 the text reads "GetCmp(SceneObject/Component obj, string/Type type)
// requires at least 2 params". Callers read their arguments right after this check, so it must not
// return.
[[noreturn]] void TooFew(lua_State* L, const char* sig, int count) {
    luart::RaiseMessage(L, std::string(sig) + " requires at least " + std::to_string(count) + " params");
}
[[noreturn]] void BadFirst(lua_State* L, const char* sig) {
    luart::RaiseMessage(L, std::string(sig) + " the first param[" + ClassNameAt(L, 1) +
                               "] must be SceneObject or Component and alive");
}
[[noreturn]] void BadType(lua_State* L, const char* sig) {
    luart::RaiseMessage(L, std::string(sig) + " the second param must be string or Type");
}

SceneObject& ObjectArg(lua_State* L, const char* sig) {
    SceneObject* go = ToSceneObject(L, 1);
    if (!go) BadFirst(L, sig);
    return *go;
}

// The component type of argument 2: a name through the type lookup or a type object.
const corelib::Type* LookedUpType(lua_State* L, const char* sig) {
    // Nil takes this path too, since IsStringArg accepts it, and so reaches the lookup as an empty
    // name instead of giving a null type.
    if (IsStringArg(L, 2)) return LookUp(L, 2);
    if (IsTypeArg(L, 2)) return TypeAt(L, 2);
    BadType(L, sig);
}

void PushComponent(lua_State* L, Component* c) { luart::Push(L, c); }

// A new Lua table 1..n of the listed components (the list is cleared afterwards).
void PushListAndClear(lua_State* L) {
    // Must run right after the fill, before anything can refill the shared list. Since lua_rawseti
    // pops the component just pushed, the new table is back on top for the next round and is the
    // one value left at the end.
    auto& list = LuaCmpExtend::List();
    lua_createtable(L, static_cast<int>(list.Items().size()), 0);
    int i = 1;
    for (const auto& c : list.Items()) {
        PushComponent(L, c.Get());
        lua_rawseti(L, -2, i++);
    }
    list.Clear();
}

// For results gathered in a local vector because they come from several objects. An empty sequence
// gives an empty table, not nil.
template <class Seq>
void PushComponents(lua_State* L, const Seq& items) {
    lua_createtable(L, static_cast<int>(items.size()), 0);
    int i = 1;
    for (const auto& c : items) {
        PushComponent(L, c.Get());
        lua_rawseti(L, -2, i++);
    }
}

// A null type means nothing is found, so callers may pass an unresolved type without a check of
// their own; GetComponent takes a reference and could not be given one.
Component* FirstOf(const SceneObject& go, const corelib::Type* type) {
    return type ? go.GetComponent(*type).Get() : nullptr;
}

// ---- finding, adding, destroying ------------------------------------------------------------

constexpr const char* kGetCmp = "GetCmp(SceneObject/Component obj, string/Type type)";
VASK_LUA_FN(GetCmp) {
    if (lua_gettop(L) < 2) TooFew(L, kGetCmp, 2);
    SceneObject& go = ObjectArg(L, kGetCmp);
    if (bind::IsTypeObject(L, 2)) {
        const corelib::Type* type = bind::TypeArg(L, 2);
        auto* self = dynamic_cast<Component*>(luart::ToObject(L, 1));
        // An exact type match hands back the very component passed in, even if another of that
        // type comes earlier on the object. The test is equality, so asking for a base class goes
        // on to the search.
        if (self && self->GetType() == type) {
            lua_pushvalue(L, 1);
            return 1;
        }
        PushComponent(L, FirstOf(go, type));
        return 1;
    }
    if (!IsName(L, 2)) BadType(L, kGetCmp);
    PushComponent(L, go.GetComponent(NameAt(L, 2)).Get());
    return 1;
}

constexpr const char* kGetCmps = "GetCmps(SceneObject/Component obj, string/Type type)";
VASK_LUA_FN(GetCmps) {
    if (lua_gettop(L) < 2) TooFew(L, kGetCmps, 2);
    SceneObject& go = ObjectArg(L, kGetCmps);
    const corelib::Type* type = LookedUpType(L, kGetCmps);
    auto& list = LuaCmpExtend::List();
    list.Clear();
    // Fill reads a null type as no filter and would collect every component, so a null type has to
    // be stopped here. The Clear above then leaves the list empty and the result nil.
    if (type) list.Fill(go, type);
    if (list.Items().empty()) {
        lua_pushnil(L);
        return 1;
    }
    PushListAndClear(L);
    return 1;
}

constexpr const char* kAddCmp = "AddCmp(SceneObject/Component obj, string/Type type)";
VASK_LUA_FN(AddCmp) {
    if (lua_gettop(L) < 2) TooFew(L, kAddCmp, 2);
    SceneObject& go = ObjectArg(L, kAddCmp);
    const corelib::Type* type = LookedUpType(L, kAddCmp);
    // AddComponent needs a real type to dereference, so a null one becomes an argument error
    // instead.
    if (!type) throw corelib::ArgumentNullException("componentType");
    PushComponent(L, go.AddComponent(*type).Get());
    return 1;
}

constexpr const char* kDesCmp = "DesCmp(SceneObject/Component obj, params string/Type[] types)";
VASK_LUA_FN(DesCmp) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kDesCmp, 1);
    // Without any types there is nothing to destroy, and the call ends before argument 1 is even
    // checked.
    if (n == 1) return 0;
    SceneObject& go = ObjectArg(L, kDesCmp);
    int count = 0;
    for (int i = 2; i <= n; ++i) {
        Component* c = nullptr;
        if (IsName(L, i)) c = go.GetComponent(NameAt(L, i)).Get();
        else if (bind::IsTypeObject(L, i)) c = FirstOf(go, bind::TypeArg(L, i));
        // At most one component goes per argument. An argument that is neither a name nor a type
        // object leaves c null and is passed over silently, as is a name with no match.
        if (c && !c->IsDestroyed()) {
            torvex::Destroy(c);
            ++count;
        }
    }
    // Zero gives no result at all, so a script that assigns the call sees nil, which tests false,
    // whereas the number 0 would test true in Lua.
    if (count == 0) return 0;
    lua_pushinteger(L, count);
    return 1;
}

constexpr const char* kDesCmps = "DesCmps(SceneObject/Component obj, params string/Type[] types)";
VASK_LUA_FN(DesCmps) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kDesCmps, 1);
    if (n == 1) return 0;
    SceneObject& go = ObjectArg(L, kDesCmps);
    auto& list = LuaCmpExtend::List();
    int count = 0;
    for (int i = 2; i <= n; ++i) {
        const corelib::Type* type = nullptr;
        // A name is resolved through the throwing lookup, unlike in DesCmp. If the second of two
        // names is unknown, the components of the first are already destroyed when the error is
        // raised.
        if (IsName(L, i)) type = LookUp(L, i);
        else if (bind::IsTypeObject(L, i)) type = bind::TypeArg(L, i);
        else continue;
        list.Fill(go, type);
        for (const auto& c : list.Items()) {
            if (Component* live = c.Get()) {
                torvex::Destroy(live);
                ++count;
            }
        }
        list.Clear();
    }
    if (count == 0) return 0;
    lua_pushinteger(L, count);
    return 1;
}

constexpr const char* kGetCmpInChilds = "GetCmpInChilds(SceneObject/Component obj, string/Type type, bool self = true)";
VASK_LUA_FN(GetCmpInChilds) {
    const int n = lua_gettop(L);
    if (n < 2) TooFew(L, kGetCmpInChilds, 2);
    SceneObject& go = ObjectArg(L, kGetCmpInChilds);
    const corelib::Type* type = LookedUpType(L, kGetCmpInChilds);
    // Only an explicit true at argument 3 searches the whole hierarchy below; when it is false or
    // left out, just the direct children are looked at.
    if (n >= 3 && luart::CheckBoolean(L, 3)) {
        Component* found = nullptr;
        go.WalkDown(true, true, [&](const SceneObject& o) {
            found = FirstOf(o, type);
            // False ends the walk at the first hit. If the walk went on, the next object without a
            // match would overwrite found with null.
            return found == nullptr;
        });
        PushComponent(L, found);
        return 1;
    }
    // Looks one level down and takes the first child with a match, in child order. With none, the
    // call returns no value.
    for (Transform* child : go.transform()->children()) {
        if (Component* c = child ? FirstOf(*child->sceneObject(), type) : nullptr) {
            PushComponent(L, c);
            return 1;
        }
    }
    return 0;
}

constexpr const char* kGetCmpsInChilds = "GetCmpsInChilds(SceneObject/Component obj, string/Type type, bool self = true)";
VASK_LUA_FN(GetCmpsInChilds) {
    const int n = lua_gettop(L);
    if (n < 2) TooFew(L, kGetCmpsInChilds, 2);
    SceneObject& go = ObjectArg(L, kGetCmpsInChilds);
    const corelib::Type* type = LookedUpType(L, kGetCmpsInChilds);
    // Results collect here because the shared list is refilled for each child and holds one
    // object's components at a time.
    std::vector<torvex::Ref<Component>> found;
    if (n >= 3 && luart::CheckBoolean(L, 3)) {
        go.WalkDown(true, true, [&](const SceneObject& o) {
            for (Component* c : o.components())
                if (type && type->IsAssignableFrom(c->GetType())) found.emplace_back(torvex::Ref<Component>(c));
            return true;
        });
        PushComponents(L, found);
        return 1;
    }
    const auto& children = go.transform()->children();
    // An object without children returns no value, while one whose children have no match returns
    // an empty table.
    if (children.empty()) return 0;
    auto& list = LuaCmpExtend::List();
    for (Transform* child : children) {
        // Needed because Fill is skipped for a null child or type. If one child gave 2 components
        // and the next entry were null, those 2 would otherwise be appended again, making 4.
        list.Clear();
        if (type && child) list.Fill(*child->sceneObject(), type);
        found.insert(found.end(), list.Items().begin(), list.Items().end());
    }
    list.Clear();
    PushComponents(L, found);
    return 1;
}

constexpr const char* kGetParentCmp = "GetParentCmp(SceneObject/Component obj, string/Type type = null)";
VASK_LUA_FN(GetParentCmp) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kGetParentCmp, 1);
    Transform* t = ToTransform(L, 1);
    if (!t) BadFirst(L, kGetParentCmp);
    Transform* parent = t->parent();
    // A root object answers nil whatever was asked for, and argument 2 is not checked in that
    // case.
    if (!parent || parent->IsDestroyed()) {
        lua_pushnil(L);
        return 1;
    }
    // With the object alone, the result is the parent's transform and not one of its other
    // components.
    if (n == 1) {
        luart::Push(L, parent);
        return 1;
    }
    if (IsStringArg(L, 2)) PushComponent(L, parent->sceneObject()->GetComponent(NameAt(L, 2)).Get());
    else if (IsTypeArg(L, 2)) PushComponent(L, FirstOf(*parent->sceneObject(), TypeAt(L, 2)));
    else BadType(L, kGetParentCmp);
    return 1;
}

constexpr const char* kGetParentCmps = "GetParentCmps(SceneObject/Component obj, string/Type type)";
VASK_LUA_FN(GetParentCmps) {
    if (lua_gettop(L) < 2) TooFew(L, kGetParentCmps, 2);
    Transform* t = ToTransform(L, 1);
    if (!t) BadFirst(L, kGetParentCmps);
    Transform* parent = t->parent();
    // This comes before the type is resolved, so on a root object even an unknown type name gives
    // nil and no error.
    if (!parent || parent->IsDestroyed()) {
        lua_pushnil(L);
        return 1;
    }
    const corelib::Type* type = LookedUpType(L, kGetParentCmps);
    auto& list = LuaCmpExtend::List();
    list.Clear();
    if (type) list.Fill(*parent->sceneObject(), type);
    if (list.Items().empty()) {
        lua_pushnil(L);
        return 1;
    }
    PushListAndClear(L);
    return 1;
}

constexpr const char* kGetCmpInParent = "GetCmpInParent(SceneObject/Component obj, string/Type type, bool inactive = true)";
constexpr const char* kGetCmpInP = "GetCmpInP(SceneObject/Component obj, string/Type type, bool inactive = true)";
VASK_LUA_FN(GetCmpInParent) {
    const int n = lua_gettop(L);
    if (n < 2) TooFew(L, kGetCmpInParent, 2);
    SceneObject& go = ObjectArg(L, kGetCmpInParent);
    // Two different searches. With true or no argument 3, the walk begins at the parent, leaves
    // the object itself out and ignores activity; with false, the code further down begins at the
    // object itself and considers active objects only.
    if (n < 3 || luart::CheckBoolean(L, 3)) {
        const bool byName = IsStringArg(L, 2);
        const corelib::Type* type = nullptr;
        if (!byName) {
            if (!IsTypeArg(L, 2)) BadType(L, kGetCmpInParent);
            type = TypeAt(L, 2);
        }
        const std::string name = byName ? NameAt(L, 2) : std::string();
        for (Transform* p = go.transform()->parent(); p; p = p->parent()) {
            Component* c = byName ? p->sceneObject()->GetComponent(name).Get() : FirstOf(*p->sceneObject(), type);
            if (c) {
                PushComponent(L, c);
                return 1;
            }
        }
        return 0;
    }
    // In this mode a name is resolved to a type once, so an unknown name raises an error, while
    // the branch above hands the name to GetComponent on each ancestor.
    const corelib::Type* type = nullptr;
    if (IsStringArg(L, 2)) type = LookUp(L, 2);
    else if (IsTypeArg(L, 2)) type = TypeAt(L, 2);
    else BadType(L, kGetCmpInP);
    for (const SceneObject* o = &go; o && type; o = o->ParentObject()) {
        // An inactive object is skipped but the walk goes on, since its parent may well be active.
        if (!o->activeInHierarchy()) continue;
        if (Component* c = FirstOf(*o, type)) {
            PushComponent(L, c);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

constexpr const char* kGetCmpsInParent = "GetCmpsInParent(SceneObject/Component obj, string/Type type, bool inactive = true)";
VASK_LUA_FN(GetCmpsInParent) {
    const int n = lua_gettop(L);
    if (n < 2) TooFew(L, kGetCmpsInParent, 2);
    SceneObject& go = ObjectArg(L, kGetCmpsInParent);
    const corelib::Type* type = LookedUpType(L, kGetCmpsInParent);
    const bool includeInactive = n >= 3 ? luart::CheckBoolean(L, 3) : true;
    std::vector<torvex::Ref<Component>> found;
    // The object itself comes first, then its ancestors from near to far. Unlike in
    // GetCmpInParent, this start is the same whether or not inactive objects are included. A null
    // type skips the loop and gives an empty table.
    for (const SceneObject* o = &go; o && type; o = o->ParentObject()) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        for (Component* c : o->components())
            if (type->IsAssignableFrom(c->GetType())) found.emplace_back(torvex::Ref<Component>(c));
    }
    PushComponents(L, found);
    return 1;
}

constexpr const char* kDestruct = "Destruct(SceneObject/Component obj, bool whole = false)";
VASK_LUA_FN(Destruct) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kDestruct, 1);
    // A second Destruct on the same object returns quietly, where the resolving functions would
    // raise the "must be alive" error.
    if (IsGone(L, 1)) return 0;
    corelib::Object* raw = RawAt(L, 1);
    if (auto* go = dynamic_cast<SceneObject*>(raw)) {
        torvex::Destroy(go);
        return 0;
    }
    if (auto* c = dynamic_cast<Component*>(raw)) {
        // The flag matters only when a component is passed: true destroys the object that carries
        // it, otherwise the component alone goes.
        if (n >= 2 && luart::CheckBoolean(L, 2)) torvex::Destroy(c->sceneObject());
        else torvex::Destroy(c);
        return 0;
    }
    BadFirst(L, kDestruct);
}

// ---- the component class only ---------------------------------------------------------------

VASK_LUA_FN(DestructIfOnly) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "Component.DestructIfOnly");
    Component* c = luart::CheckObject<Component>(L, 1);
    // The pointer is taken from the userdata first, since this call releases that argument; from
    // here on the code works with c alone.
    if (luart::StateContext* ctx = luart::StateContext::Of(L)) ctx->Translator().Release(L, 1);
    if (!c || !c->sceneObject()) throw corelib::NullReferenceException();
    auto& list = LuaCmpExtend::List();
    list.Fill(*c->sceneObject(), nullptr);
    const size_t count = list.Items().size();
    list.Clear();
    // The count covers every live component, the transform and c among them. A transform plus c
    // makes 2, so the whole object is destroyed; with one more component it is 3, and only c goes.
    if (count >= 3) torvex::Destroy(c);
    else torvex::Destroy(c->sceneObject());
    return 0;
}

VASK_LUA_FN(DestroyOther) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "Component.DestroyOther");
    Component* c = luart::CheckObject<Component>(L, 1);
    if (!c || !c->sceneObject()) return 0;
    auto& list = LuaCmpExtend::List();
    list.Fill(*c->sceneObject(), nullptr);
    for (const auto& other : list.Items()) {
        Component* o = other.Get();
        // Transforms are left alone, as is c itself, so the object keeps its place in the
        // hierarchy.
        if (o && o != c && !dynamic_cast<Transform*>(o)) torvex::Destroy(o);
    }
    return 0;
}

// ---- typed getters --------------------------------------------------------------------------

constexpr const char* kTypedSig = "GetCmp(SceneObject/Component obj)";
constexpr const char* kTypedFirst = "GetCmp(SceneObject/Component obj";

// The component of class `type` that argument 1 is or has; nil for none or a destroyed object.
int TypedGet(lua_State* L, const corelib::Type* type) {
    if (lua_gettop(L) < 1) TooFew(L, kTypedSig, 1);
    // A destroyed object reads as nil instead of raising, so a script can read one of these fields
    // on a stale reference.
    if (IsGone(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    corelib::Object* raw = RawAt(L, 1);
    // If the argument is already an instance of the class, derived classes included, the same
    // userdata is returned without a search. GetCmp, by contrast, demands the exact type.
    if (raw && type && type->IsAssignableFrom(raw->GetType())) {
        lua_pushvalue(L, 1);
        return 1;
    }
    if (auto* c = dynamic_cast<Component*>(raw)) {
        PushComponent(L, c->sceneObject() ? FirstOf(*c->sceneObject(), type) : nullptr);
        return 1;
    }
    if (auto* go = dynamic_cast<SceneObject*>(raw)) {
        PushComponent(L, FirstOf(*go, type));
        return 1;
    }
    luart::RaiseMessage(L, std::string(kTypedFirst) + " the first param[" + ClassNameAt(L, 1) +
                               "] must be SceneObject or Component and alive");
}

VASK_LUA_FN(GetWidget) { return TypedGet(L, &torvex::Graphic::StaticType()); }
VASK_LUA_FN(GetAnima) { return TypedGet(L, &AnimationAdapter::StaticType()); }
VASK_LUA_FN(GetLuaCmp) { return TypedGet(L, &LuaCmp::StaticType()); }
VASK_LUA_FN(GetLuaC) { return TypedGet(L, &LuaContainer::StaticType()); }
VASK_LUA_FN(GetLuaBtn) {
    const corelib::Type* type = LuaCmpExtend::LuaButtonType();
    // While the button class is not registered the field reads nil, whatever argument 1 is, though
    // the argument count is still checked.
    if (!type) {
        if (lua_gettop(L) < 1) TooFew(L, kTypedSig, 1);
        lua_pushnil(L);
        return 1;
    }
    return TypedGet(L, type);
}

// The serialized-field holder that argument 1 is or whose object carries one, decoded on this
// very call (a table at argument 2 takes a container root's entries); no result without one.
int DecodeSrf(lua_State* L) {
    if (lua_gettop(L) < 1) TooFew(L, kTypedSig, 1);
    corelib::Object* o = luart::ToObject(L, 1);
    const LuaSrf* srf = dynamic_cast<LuaSrf*>(o);
    if (!srf) {
        const SceneObject* go = nullptr;
        if (auto* c = dynamic_cast<Component*>(o)) go = c->sceneObject();
        else go = dynamic_cast<SceneObject*>(o);
        srf = go ? go->GetComponent<LuaSrf>().Get() : nullptr;
    }
    if (!srf || !torvex::Alive(srf)) return 0;
    return srf->Decode(L);
}
VASK_LUA_FN(GetLuaSrf) { return DecodeSrf(L); }
VASK_LUA_FN(LuaSrfVar) {
    // A field read must yield a value. Without this nil, returning 1 would hand back whatever lies
    // on top of the stack, such as the argument itself.
    if (DecodeSrf(L) == 0) lua_pushnil(L);
    return 1;
}

// ---- tables of Lua-bound components ---------------------------------------------------------

constexpr const char* kGetCmpLua = "GetCmpLua(SceneObject/Component obj, LuaTable class = null, Type type = null)";
constexpr const char* kGetCmpLuas = "GetCmpLuas(SceneObject/Component obj, LuaTable class = null, Type type = null)";

[[noreturn]] void ListChanged() {
    throw corelib::InvalidOperationException("Collection was modified; enumeration operation may not execute.");
}

// The class filter: whether the table at idx is an instance of the class table at 2 (the
// scripts' onLuaIs hook, called without a message handler).
bool Matches(lua_State* L, int hookRef, int idx) {
    // The caller passes idx as an absolute index, because the pushes below would shift a relative
    // one. Restoring top drops the hook's result and leaves the stack as it was found.
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, hookRef);
    lua_pushvalue(L, idx);
    lua_pushvalue(L, 2);
    if (lua_pcall(L, 2, 1, 0) != 0) luart::ThrowCallError(L, top);
    const bool match = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return match;
}

// The hook of a class filter at argument 2 (0 without a filter); "class.is missing" without
// the hook.
int FilterHook(lua_State* L, const char* sig) {
    // Anything but a table at argument 2 means no filter, so a script can pass nil there and still
    // give a type at argument 3.
    if (lua_gettop(L) < 2 || !lua_istable(L, 2)) return 0;
    luart::LuaState* state = LuaCmp::StateOf(L);
    const int hook = state ? state->onLuaIs : 0;
    if (hook <= 0) luart::RaiseMessage(L, std::string(sig) + ", class.is missing");
    return hook;
}

const corelib::Type* LuaCmpTypeArg(lua_State* L) {
    // A missing or nil argument 3 falls back to LuaCmp. The argument count comes from the stack
    // top, so this has to run before anything extra is pushed.
    const corelib::Type* type = lua_gettop(L) >= 3 ? CheckType(L, 3) : nullptr;
    return type ? type : &LuaCmp::StaticType();
}

LuaCmp& AsLuaCmp(Component& c) {
    // A script may pass a type unrelated to LuaCmp at argument 3; the first component found
    // through it then ends in this cast error.
    auto* lc = dynamic_cast<LuaCmp*>(&c);
    if (!lc) throw corelib::InvalidCastException();
    return *lc;
}

// Fills the shared list with the components of `type` on `go`, then pushes the bound table of
// each and asks the class filter; `onMatch` sees each matching table on the stack top and
// returns true to stop there, the table left on the stack. The list is empty afterwards.
template <class OnMatch>
bool WalkLuaTables(lua_State* L, SceneObject& go, const corelib::Type* type, int hook, OnMatch onMatch) {
    auto& list = LuaCmpExtend::List();
    list.Clear();
    list.Fill(go, type);
    // Taken after the fill, so that the fill's own change does not count. If it reads 7 and the
    // filter hook calls GetCmps, the list is cleared and the version moves to 8 or beyond, which
    // ends this walk with an error.
    const uint64_t version = list.Version();
    for (size_t i = 0;; ++i) {
        // Checked before the size, as a list cleared by a nested call would otherwise look like a
        // normal end of the walk.
        if (list.Version() != version) ListChanged();
        if (i >= list.Items().size()) break;
        Component* c = list.Items()[i].Get();
        if (!c) continue;
        // Nothing is left on the stack for a component without a table, so skipping it needs no
        // pop.
        if (!AsLuaCmp(*c).PushTable(L)) continue;
        bool match = true;
        if (hook) {
            try {
                match = Matches(L, hook, lua_gettop(L));
            } catch (...) {
                // The entries are dropped only while they are still this walk's own; after a
                // nested refill the list belongs to someone else.
                if (list.Version() == version) list.Clear();
                throw;
            }
        }
        if (!match) {
            lua_pop(L, 1);
            continue;
        }
        if (onMatch()) {
            // The hook may have reused the list during the last filter call, and leaving the loop
            // here would miss the check at its top. Clearing would then wipe another caller's
            // entries.
            if (list.Version() != version) ListChanged();
            list.Clear();
            return true;
        }
    }
    list.Clear();
    return false;
}

VASK_LUA_FN(GetCmpLua) {
    if (lua_gettop(L) < 1) TooFew(L, kGetCmpLua, 2);
    SceneObject* go = ToSceneObject(L, 1);
    if (!go) luart::RaiseMessage(L, std::string(kGetCmpLua) + " arg 1 must be SceneObject/Component");
    const int hook = FilterHook(L, kGetCmpLua);
    // A Lua-bound component passed as argument 1 is preferred over its siblings, and the type at
    // argument 3 is not consulted for it.
    if (auto* self = luart::ToObjectAs<LuaCmp>(L, 1); self && self->PushTable(L)) {
        if (!hook || Matches(L, hook, lua_gettop(L))) return 1;
        // The rejected table must go before LuaCmpTypeArg counts the arguments: with two of them
        // it would sit at index 3 and be checked as a type.
        lua_pop(L, 1);
    }
    if (WalkLuaTables(L, *go, LuaCmpTypeArg(L), hook, [] { return true; })) return 1;
    lua_pushnil(L);
    return 1;
}

VASK_LUA_FN(GetCmpLuas) {
    if (lua_gettop(L) < 1) TooFew(L, kGetCmpLuas, 2);
    SceneObject* go = ToSceneObject(L, 1);
    if (!go) luart::RaiseMessage(L, std::string(kGetCmpLua) + " arg 1 must be SceneObject/Component");
    const int hook = FilterHook(L, kGetCmpLuas);
    const corelib::Type* type = LuaCmpTypeArg(L);  // before the result table lands above the arguments
    lua_newtable(L);
    // An absolute index, since tables are pushed above the result during the walk. Each match is
    // popped as it is stored, so the stack is level again for the next component, and returning
    // false keeps the walk going.
    const int result = lua_gettop(L);
    int stored = 0;
    WalkLuaTables(L, *go, type, hook, [&] {
        lua_rawseti(L, result, ++stored);
        return false;
    });
    // The empty table is swapped for nil, so a script can test the result directly.
    if (stored == 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return 1;
}

constexpr const char* kGetIdleLuaCmp = "GetIdleLuaCmp(SceneObject/Component obj, Type type = null, bool autoCreate = false)";
VASK_LUA_FN(GetIdleLuaCmp) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kGetIdleLuaCmp, 2);
    SceneObject* go = ToSceneObject(L, 1);
    if (!go) luart::RaiseMessage(L, std::string(kGetIdleLuaCmp) + " arg 1 must be SceneObject/Component and alive");
    const corelib::Type* type = n >= 2 ? CheckType(L, 2) : nullptr;
    // Idle means that no Lua table is bound yet. The component passed in is taken first if it is
    // idle and, when a type is given, of exactly that type; this happens before the type is
    // checked below.
    if (auto* self = luart::ToObjectAs<LuaCmp>(L, 1); self && self->NoTable() && (!type || self->GetType() == type)) {
        lua_pushvalue(L, 1);
        return 1;
    }
    const corelib::Type& base = LuaCmp::StaticType();
    // Nil stands for LuaCmp itself. Naming LuaCmp explicitly is refused here just like an
    // unrelated class, so a given type must be a true subclass.
    if (!type) type = &base;
    else if (type == &base || !type->IsSubclassOf(base))
        luart::RaiseMessage(L, std::string(kGetIdleLuaCmp) + " arg type must Inherited from LuaCmp or null");
    auto& list = LuaCmpExtend::List();
    list.Clear();
    list.Fill(*go, type);
    Component* idle = nullptr;
    for (const auto& c : list.Items()) {
        Component* live = c.Get();
        // Fill also lets subclasses through, so the exact type is compared again. With no type
        // given, an idle component of a derived class is therefore not picked.
        if (live && live->GetType() == type && AsLuaCmp(*live).NoTable()) {
            idle = live;
            break;
        }
    }
    list.Clear();
    if (idle) {
        PushComponent(L, idle);
        return 1;
    }
    // Creation needs a real boolean true; any other value is ignored without an error. The second
    // result, true, tells the script that the component is new, while a reused one comes back
    // alone.
    if (n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3)) {
        PushComponent(L, go->AddComponent(*type).Get());
        lua_pushboolean(L, 1);
        return 2;
    }
    lua_pushnil(L);
    return 1;
}

}  // namespace

// Functions added with Raw are called as methods, while those added with RawVar are read as
// fields, such as obj.luaCmp, and are given no setter.
void LuaCmpExtend::Register(luart::LuaState& state) {
    // Creates the shared list at registration, with its reserved space, instead of in the middle
    // of the first script call.
    List();
    // Into the class that is open (scene object or component); its opener closes it.
    luart::ClassBinder<"LuaCmpExtend", void>(state)
        .Raw("GetCmp", &GetCmp)
        .Raw("GetCmps", &GetCmps)
        .Raw("AddCmp", &AddCmp)
        .Raw("DesCmp", &DesCmp)
        .Raw("DesCmps", &DesCmps)
        .Raw("GetCmpInChilds", &GetCmpInChilds)
        .Raw("GetCmpsInChilds", &GetCmpsInChilds)
        .Raw("GetParentCmp", &GetParentCmp)
        .Raw("GetParentCmps", &GetParentCmps)
        .Raw("GetCmpInParent", &GetCmpInParent)
        .Raw("GetCmpsInParent", &GetCmpsInParent)
        .Raw("GetLuaSrf", &GetLuaSrf)
        .Raw("GetCmpLuas", &GetCmpLuas)
        .Raw("GetCmpLua", &GetCmpLua)
        .Raw("GetIdleLuaCmp", &GetIdleLuaCmp)
        .Raw("Destruct", &Destruct)
        .RawVar("widget", &GetWidget, nullptr)
        .RawVar("anima", &GetAnima, nullptr)
        .RawVar("luaSrf", &LuaSrfVar, nullptr)
        .RawVar("cmpLua", &GetCmpLua, nullptr)
        .RawVar("luaCmp", &GetLuaCmp, nullptr)
        .RawVar("luaC", &GetLuaC, nullptr)
        .RawVar("luaBtn", &GetLuaBtn, nullptr);
    // Adds the hierarchy members to the same class, so it too has to run while that class is still
    // open.
    RegisterHierarchy(state);
}

// These two functions need a component to act on: one decides the fate of its object, the other
// spares it and clears away its siblings. They are therefore kept out of Register, which also
// serves scene objects.
void LuaCmpExtend::RegisterCmp(luart::LuaState& state) {
    luart::ClassBinder<"Component", void>(state)
        .Raw("DestructIfOnly", &DestructIfOnly)
        .Raw("DestroyOther", &DestroyOther);
    RegisterCmpHierarchy(state);
}

}  // namespace vask
