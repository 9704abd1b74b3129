// The hierarchy, layer, activity and local-transform members of LuaCmpExtend.

#include <string>
#include <vector>

#include "assets/EngineObjectHelpers.h"
#include "lua_components/LuaCmpExtend.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "util/TorvexExtend.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/Overload.h"

namespace vask {

using torvex::Camera;
using torvex::Component;
using torvex::SceneObject;
using torvex::Transform;
using torvex::Vec3;

namespace {

// The wrapped object's runtime type wins over the class its metatable was registered with, so an
// error names the concrete type. A value with neither is reported as "null".
std::string ClassNameAt(lua_State* L, int pos) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    if (corelib::Object* o = ctx ? ctx->Translator().GetRaw(L, pos) : nullptr)
        if (const corelib::Type* t = o->GetType()) return t->Name();
    if (const luart::ClassInfo* cls = luart::ObjectTranslator::ClassAt(L, pos)) return cls->name;
    return "null";
}

// A signature text: its name and parameter list.
std::string Sig(const char* name, const char* params) {
    // The comma is added only for a non-empty parameter list: Sig("get_localPositionSpecify", "")
    // gives "get_localPositionSpecify(SceneObject/Component obj)".
    return std::string(name) + "(SceneObject/Component obj" + (*params ? ", " : "") + params + ")";
}

// Marked noreturn because callers carry on without a return after it; the same holds for BadFirst,
// whose callers then dereference the pointer they tested.
[[noreturn]] void TooFew(lua_State* L, const std::string& sig, int count) {
    luart::RaiseMessage(L, sig + " requires at least " + std::to_string(count) + " params");
}
[[noreturn]] void BadFirst(lua_State* L, const std::string& sig) {
    luart::RaiseMessage(L, sig + " the first param[" + ClassNameAt(L, 1) + "] must be SceneObject or Component and alive");
}

// A live transform, component or scene object as a transform; nullptr otherwise.
Transform* TransformAt(lua_State* L, int pos) {
    // A value that does not convert leaves o null, every cast then fails and the result is
    // nullptr, so callers need a single null test for all bad inputs.
    corelib::Object* o = luart::ToObject(L, pos);
    if (auto* t = dynamic_cast<Transform*>(o)) return t;
    if (auto* c = dynamic_cast<Component*>(o)) return c->transform();
    if (auto* go = dynamic_cast<SceneObject*>(o)) return go->transform();
    return nullptr;
}

// The count is tested before the object, so a call with too few arguments reports the count even
// when the first one is also wrong. The result is a reference because both failures raise and
// never come back here.
Transform& TransformArg(lua_State* L, const std::string& sig, int count) {
    if (lua_gettop(L) < count) TooFew(L, sig, count);
    Transform* t = TransformAt(L, 1);
    if (!t) BadFirst(L, sig);
    return *t;
}

// A child by path (a Lua or native string) or by 0-based index (a Lua number, refused outside
// the range); nullptr for a path that finds nothing and for any other value.
Transform* ChildAt(lua_State* L, Transform& t, int pos) {
    // The type tag decides, not convertibility: the number 2 is an index, while the string "2" is
    // looked up as a path.
    if (lua_type(L, pos) == LUA_TNUMBER) return t.GetChild(luart::CheckInt32(L, pos));
    if (lua_type(L, pos) == LUA_TSTRING || lua_type(L, pos) == LUA_TUSERDATA) {
        // Userdata reaches this point without being known to be text; if it does not convert, path
        // is empty and the result is nullptr.
        std::optional<std::string> path = luart::ToStringValue(L, pos);
        return path ? t.Find(*path) : nullptr;
    }
    return nullptr;
}
// Callers test this before ChildAt to tell an argument of the wrong kind from a path that simply
// finds nothing, since ChildAt answers nullptr for both.
bool IsPathOrIndex(lua_State* L, int pos) {
    const int type = lua_type(L, pos);
    return type == LUA_TNUMBER || type == LUA_TSTRING ||
           (type == LUA_TUSERDATA && luart::ToStringValue(L, pos).has_value());
}

// A 3D vector; a 2D vector gives z = 0.
Vec3 CheckVec3(lua_State* L, int pos) {
    // Vec3 is tried first, so the 2D branch is taken only by a value that is not accepted as 3D:
    // (3, 4) becomes (3, 4, 0). Everything else goes to the Vec3 check below.
    if (!luart::IsArg<Vec3>(L, pos) && luart::IsArg<torvex::Vec2>(L, pos)) {
        const torvex::Vec2 v = luart::CheckValue<torvex::Vec2>(L, pos);
        return Vec3{v.x, v.y, 0.0f};
    }
    return luart::CheckValue<Vec3>(L, pos);
}

void PushTransform(lua_State* L, Transform* t) { luart::Push(L, t); }

// Our userdata whose engine object is destroyed (or already freed).
bool IsGone(lua_State* L, int pos) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    // Values that hold no engine object answer false, so the caller goes on to its usual argument
    // error instead of treating them as destroyed.
    if (!ctx || !ctx->Translator().HoldsEngineObject(L, pos)) return false;
    auto* o = dynamic_cast<torvex::Object*>(ctx->Translator().GetRaw(L, pos));
    return !o || o->IsDestroyed();
}

// A Lua string or a native string object.
bool IsText(lua_State* L, int pos) {
    const int type = lua_type(L, pos);
    return type == LUA_TSTRING || (type == LUA_TUSERDATA && luart::ToStringValue(L, pos).has_value());
}

// ---- re-parenting and layers ----------------------------------------------------------------

const std::string kSetParent = Sig("SetParent", "Transform/Component/SceneObject parent, bool keepWorld = true");
VASK_LUA_FN(SetParent) {
    const int n = lua_gettop(L);
    Transform& t = TransformArg(L, kSetParent, 2);
    Transform* parent = nullptr;
    // An explicit nil is a valid parent and leaves `parent` null, which moves the object to the
    // root. Any other value must resolve to a transform or the call raises.
    if (!lua_isnil(L, 2)) {
        // ClassAt is asked first, so a value without a registered class is refused before any
        // conversion to an object is tried.
        parent = luart::ObjectTranslator::ClassAt(L, 2) ? TransformAt(L, 2) : nullptr;
        if (!parent)
            luart::RaiseMessage(L, kSetParent + " the second param must be string or SceneObject/Component/null");
    }
    // A third argument that is missing or not a boolean counts as true; only an explicit false
    // drops the world placement.
    const bool keepWorld = n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN ? lua_toboolean(L, 3) != 0 : true;
    t.SetParent(parent, keepWorld);
    return 0;
}

// tparent: the parent transform, nil at the root.
VASK_LUA_FN(GetTParent) {
    // A function-local static, so the text is built once, on the first call.
    static const std::string sig = Sig("GetParentCmp", "string/Type type = null");
    Transform& t = TransformArg(L, sig, 1);
    Transform* parent = t.parent();
    // A parent that is already destroyed is reported like no parent at all.
    PushTransform(L, parent && !parent->IsDestroyed() ? parent : nullptr);
    return 1;
}

// Walks all levels below `t` depth first. It does not touch `t` itself, so the caller has to set
// that layer separately.
void SetChildLayer(Transform& t, int layer) {
    for (Transform* child : t.children()) {
        if (!child) continue;
        child->sceneObject()->SetLayer(layer);
        SetChildLayer(*child, layer);
    }
}

const std::string kSetLayer = Sig("SetLayer", "SceneObject/Component/string/int layer");
VASK_LUA_FN(SetLayer) {
    // The layer comes from a name, a number or another object, and is fully resolved before
    // anything is changed; a bad second argument therefore leaves the whole subtree as it was.
    Transform& t = TransformArg(L, kSetLayer, 2);
    int layer = 0;
    switch (lua_type(L, 2)) {
        case LUA_TSTRING: layer = torvex::Layers::NameToLayer(lua_tostring(L, 2)); break;
        case LUA_TNUMBER: layer = luart::CheckInt32(L, 2); break;
        default: {
            // Given another object, its current layer is copied. Nil also lands here and, matching
            // neither cast, raises.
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

// ---- adding and destroying children ---------------------------------------------------------

const std::string kAddChild = Sig("AddChild", "SceneObject/Component/Type/string what = null, string name = null, bool init = false");
// The type of argument 2 picks the form, and with it where the name and init flag are read: for
// text or a number, argument 2 is the name and 3 is init; for a template or a type, 3 is the name
// and 4 is init.
VASK_LUA_FN(AddChild) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kAddChild, 1);
    SceneObject* parentObj = nullptr;
    if (corelib::Object* o = luart::ToObject(L, 1)) {
        if (auto* go = dynamic_cast<SceneObject*>(o)) parentObj = go;
        else if (auto* c = dynamic_cast<Component*>(o)) parentObj = c->sceneObject();
    }
    if (!parentObj) BadFirst(L, kAddChild);
    const torvex::Ref<SceneObject> parent(parentObj);
    // Tested before argument 2 is looked at, because absent and nil differ: the object alone
    // creates an unnamed child, while an explicit nil falls through to the kind test and creates
    // nothing.
    if (n == 1) {
        luart::Push(L, util::TorvexExtend::AddChild(parent, "", false).Get());
        return 1;
    }
    // A new empty child named by argument 2, init from argument 3.
    auto emptyNamed = [&](const std::string& name) {
        const bool init = n >= 3 && luart::CheckBoolean(L, 3);
        luart::Push(L, util::TorvexExtend::AddChild(parent, name, init).Get());
        return 1;
    };
    const int kind = lua_type(L, 2);
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING) return emptyNamed(luart::ToStringValue(L, 2).value_or(""));
    // Nil, booleans, tables and functions give no result and create no child.
    if (kind != LUA_TUSERDATA) return 0;
    // The template and type forms: name from argument 3, init from argument 4.
    auto nameArg = [&] { return n >= 3 ? luart::CheckString(L, 3).value_or("") : std::string(); };
    auto initArg = [&] { return n >= 4 && luart::CheckBoolean(L, 4); };
    auto instance = [&](SceneObject* templ) {
        // Name and init are read before the child is created, so a bad argument raises without
        // leaving a half-configured child under the parent.
        const std::string name = nameArg();
        const bool init = initArg();
        luart::Push(L, util::TorvexExtend::AddChild(parent, torvex::Ref<SceneObject>(templ), name, init).Get());
        return 1;
    };
    luart::StateContext* ctx = luart::StateContext::Of(L);
    corelib::Object* raw = ctx ? ctx->Translator().GetRaw(L, 2) : nullptr;
    if (auto* templ = dynamic_cast<SceneObject*>(raw)) return instance(templ);
    // A component stands for the object it sits on. A dead one has no object to copy, so the call
    // returns nothing.
    if (auto* c = dynamic_cast<Component*>(raw)) return torvex::Alive(c) ? instance(c->sceneObject()) : 0;
    // Tested after the engine objects and before the type form, so a native string object names an
    // empty child just as a Lua string does.
    if (std::optional<std::string> text = luart::ToStringValue(L, 2)) return emptyNamed(*text);
    if (bind::IsTypeObject(L, 2)) {
        const corelib::Type* type = bind::TypeArg(L, 2);
        const std::string name = nameArg();
        const bool init = initArg();
        torvex::Ref<SceneObject> child = util::TorvexExtend::AddChild(parent, name, init);
        // The component goes on once the child exists. When the type resolves to null the plain
        // child is still returned.
        if (child && type) child->AddComponent(*type);
        luart::Push(L, child.Get());
        return 1;
    }
    return 0;
}

const std::string kDesChild = Sig("DestroyChild", "params string[] paths");
// Returns the number of children destroyed, or no value at all when there were none, so Lua sees
// nil and not 0.
VASK_LUA_FN(DesChild) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kDesChild, 1);
    // Calling this on an object that is already gone is a quiet no-op, so the test has to come
    // before TransformAt, whose nullptr would raise.
    if (n == 1 || IsGone(L, 1)) return 0;
    Transform* t = TransformAt(L, 1);
    if (!t) BadFirst(L, Sig("DesChild", "params string[] paths"));
    int count = 0;
    for (int i = 2; i <= n; ++i) {
        if (IsText(L, i)) {
            // The dereference relies on IsText: it has just established that the argument converts
            // to a string. A path that finds nothing is skipped and not counted.
            Transform* child = t->Find(*luart::ToStringValue(L, i));
            if (torvex::Alive(child)) {
                torvex::Destroy(child->sceneObject());
                ++count;
            }
        } else if (lua_type(L, i) == LUA_TUSERDATA) {
            // Only userdata that is not text stops the call; numbers, nil and booleans are passed
            // over. Children named by earlier arguments have already been destroyed by the time
            // this throws.
            throw corelib::InvalidCastException();
        }
    }
    if (count == 0) return 0;
    lua_pushinteger(L, count);
    return 1;
}

const std::string kDesAllChild = Sig("DestroyChilds", "SceneObject temp = null, string name = null");
// Shares the conventions of DesChild: a destroyed object is a quiet no-op, and the count is
// returned only when it is above zero.
VASK_LUA_FN(DesAllChild) {
    const int n = lua_gettop(L);
    if (n < 1) TooFew(L, kDesAllChild, 1);
    if (IsGone(L, 1)) return 0;
    Transform* t = TransformAt(L, 1);
    if (!t) BadFirst(L, Sig("DesAllChild", "SceneObject temp = null, string name = null"));
    Transform* park = EngineObjectHelpers::garbageDump();
    // The name filter is argument 3; argument 2 is not read. An absent or empty filter selects
    // every child.
    const std::string filter = n >= 3 ? luart::CheckString(L, 3).value_or("") : std::string();
    int count = 0;
    // Runs backwards because re-parenting takes the child out of this list. With children A, B, C,
    // going forwards would remove A at 0, shift B into its place and then step to 1, skipping B.
    for (int i = t->childCount() - 1; i >= 0; --i) {
        Transform* child = t->GetChild(i);
        if (!torvex::Alive(child)) continue;
        SceneObject* go = child->sceneObject();
        if (!filter.empty() && go->name() != filter) continue;
        // Moved out before being destroyed, so the child leaves the parent's child list at once,
        // whenever the destruction itself takes effect.
        child->SetParent(park, true);
        torvex::Destroy(go);
        ++count;
    }
    if (count == 0) return 0;
    lua_pushinteger(L, count);
    return 1;
}

const std::string kGetAllChild = Sig("GetAllChild", "Type type = null");
VASK_LUA_FN(GetAllChild) {
    const int n = lua_gettop(L);
    Transform& t = TransformArg(L, kGetAllChild, 1);
    const corelib::Type* type = nullptr;
    // An explicit nil means the same as no type; any other value that is not a type object raises
    // before the table is created.
    if (n >= 2 && !lua_isnil(L, 2)) {
        if (!bind::IsTypeObject(L, 2)) luart::ThrowTypeError(L, 2, "Type");
        type = bind::TypeArg(L, 2);
    }
    // childCount only presizes the table; fewer entries may be stored when a type filter skips
    // children.
    lua_createtable(L, t.childCount(), 0);
    // Advances only when an entry is stored, which keeps the result free of holes: if the middle
    // one of three children lacks the component, the other two land at 1 and 2.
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
        // Pops the value just pushed and stores it in the table beneath, so the stack is back to
        // the table alone before the next child.
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

const std::string kChild = Sig("GetChild", "string/int path, string/Type type = null");
VASK_LUA_FN(Child) {
    const int n = lua_gettop(L);
    if (n < 2) TooFew(L, kChild, 2);
    Transform* t = TransformAt(L, 1);
    static const std::string first = Sig("Child", "string/int path, string/Type type = null");
    // A bad first argument is reported under the name Child, the other errors under GetChild.
    if (!t) BadFirst(L, first);
    if (!IsPathOrIndex(L, 2) && !lua_isnil(L, 2)) luart::RaiseMessage(L, kChild + " the second param must be string or int");
    // A nil path is accepted and behaves like a path that finds nothing, so the result is nil and
    // not an error.
    Transform* child = lua_isnil(L, 2) ? nullptr : ChildAt(L, *t, 2);
    // Argument 3 is examined only once a child was found; it can be a type object or a component
    // name, and either one may give nil when the child has no such component.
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

// A child's first component of `type` (nil for no child, no type or none on it).
int ChildComponent(lua_State* L, const std::string& sig, const corelib::Type* type) {
    if (lua_gettop(L) < 2) TooFew(L, sig, 2);
    Transform* t = TransformAt(L, 1);
    if (!t) BadFirst(L, sig);
    if (!IsPathOrIndex(L, 2) && !lua_isnil(L, 2)) luart::RaiseMessage(L, sig + " the second param must be string or int");
    Transform* child = lua_isnil(L, 2) ? nullptr : ChildAt(L, *t, 2);
    // A null `type` is allowed and gives nil, so a caller can pass a type pointer without testing
    // it first.
    luart::Push(L, child && type ? child->sceneObject()->GetComponent(*type).Get() : nullptr);
    return 1;
}
const std::string kChildWidget = Sig("GetChildWidget", "string/int path");
const std::string kChildBtn = Sig("GetChildBtn", "string/int path");
// This and ChildBtn are Child with the component type fixed in advance, so they take no third
// argument.
VASK_LUA_FN(ChildWidget) { return ChildComponent(L, kChildWidget, &torvex::Graphic::StaticType()); }
VASK_LUA_FN(ChildBtn) { return ChildComponent(L, kChildBtn, LuaCmpExtend::LuaButtonType()); }

const std::string kChildActSelf = Sig("ChildActSelf", "string/int path");
VASK_LUA_FN(ChildIsActSelf) {
    Transform& t = TransformArg(L, kChildActSelf, 2);
    // An argument of the wrong kind is treated like a missing child: the answer is false, not an
    // error.
    Transform* child = IsPathOrIndex(L, 2) ? ChildAt(L, t, 2) : nullptr;
    lua_pushboolean(L, child && child->sceneObject()->activeSelf());
    return 1;
}

const std::string kActChild = Sig("ActChild", "bool active, params string/int[] paths");
VASK_LUA_FN(ActChild) {
    const int n = lua_gettop(L);
    Transform& t = TransformArg(L, kActChild, 3);
    // With a single path the flag is read only after the child was found, so a second argument
    // that is not a boolean goes unnoticed when there is nothing to switch. The list form below
    // reads it up front, before any child changes.
    if (n == 3) {
        Transform* child = IsPathOrIndex(L, 3) ? ChildAt(L, t, 3) : nullptr;
        if (child && !child->IsDestroyed()) child->sceneObject()->SetActive(luart::CheckBoolean(L, 2));
        return 0;
    }
    const bool active = luart::CheckBoolean(L, 2);
    for (int i = 3; i <= n; ++i) {
        // Each argument is resolved when its turn comes, after the earlier children were switched.
        // One that finds nothing is skipped and the rest still apply.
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

// ---- the screen and the pointer in local space ----------------------------------------------

// The camera of GetScreen and GetMousePos: the main camera for the object alone, else argument
// 2 when its class is exactly the camera class; nullptr for none.
Camera* CameraArg(lua_State* L) {
    // An explicit second argument, even nil, never falls back to the main camera; only leaving it
    // out does.
    if (lua_gettop(L) < 2) return Camera::main();
    Camera* cam = luart::CheckObject<Camera>(L, 2);
    return cam && cam->GetType() == &Camera::StaticType() ? cam : nullptr;
}

// A screen point at the object's depth from the camera, in the object's local space.
Vec3 ScreenToLocal(const Transform& t, const Camera& cam, float x, float y) {
    // Depth is the difference along world z, not the distance to the camera: a camera at z = -10
    // and an object at z = 5 give 15.
    const float d = t.position().z - cam.transform()->position().z;
    // The depth travels in the z of the screen point. The world point that comes back is then
    // taken into the object's own space.
    return t.worldToLocalMatrix().MultiplyPoint3x4(cam.ScreenToWorldPoint(Vec3{x, y, d}));
}

const std::string kGetScreen = Sig("GetScreenArea", "Camera camera = null");
// Returns two values, the points for screen corners (0, 0) and (width, height). Without a live
// camera they are plain pixels, such as (0, 0, 0) and (1920, 1080, 0), and not local coordinates.
VASK_LUA_FN(GetScreen) {
    Transform& t = TransformArg(L, kGetScreen, 1);
    const Camera* cam = CameraArg(L);
    const auto w = static_cast<float>(torvex::Screen::width());
    const auto h = static_cast<float>(torvex::Screen::height());
    if (torvex::Alive(cam)) {
        luart::Push(L, ScreenToLocal(t, *cam, 0.0f, 0.0f));
        luart::Push(L, ScreenToLocal(t, *cam, w, h));
    } else {
        luart::Push(L, Vec3{0.0f, 0.0f, 0.0f});
        luart::Push(L, Vec3{w, h, 0.0f});
    }
    return 2;
}

const std::string kGetMousePos = Sig("get_mousePos", "Camera camera = null");
VASK_LUA_FN(GetMousePos) {
    Transform& t = TransformArg(L, kGetMousePos, 1);
    const Camera* cam = CameraArg(L);
    const Vec3 mouse = torvex::Input::mousePosition();
    // Without a live camera the raw pointer position is returned unchanged, so the caller gets
    // screen pixels in that case.
    luart::Push(L, torvex::Alive(cam) ? ScreenToLocal(t, *cam, mouse.x, mouse.y) : mouse);
    return 1;
}

// ---- local transform values -----------------------------------------------------------------

template <auto Get, const char* Name>
int VecGet(lua_State* L) {
    // Each instantiation has its own static, so the text carries the property name given as the
    // template argument.
    static const std::string sig = Sig((std::string("get_") + Name).c_str(), "");
    Transform& t = TransformArg(L, sig, 1);
    luart::Push(L, (t.*Get)());
    return 1;
}
template <auto Set, const char* Name>
int VecSet(lua_State* L) {
    // The value goes through CheckVec3, so a 2D vector is accepted and zeroes z: assigning (2, 3)
    // to localScale gives (2, 3, 0).
    static const std::string sig = Sig((std::string("set_") + Name).c_str(), "Vector3 value");
    Transform& t = TransformArg(L, sig, 2);
    (t.*Set)(CheckVec3(L, 2));
    return 0;
}

template <int Axis>
int AxisGet(lua_State* L) {
    static const std::string sig = Sig("get_localPositionSpecify", "");
    Transform& t = TransformArg(L, sig, 1);
    const Vec3 p = t.localPosition();
    // Axis 0 is x, 1 is y and any other value is z; AxisSet uses the same mapping.
    lua_pushnumber(L, Axis == 0 ? p.x : Axis == 1 ? p.y : p.z);
    return 1;
}
template <int Axis>
int AxisSet(lua_State* L) {
    static const std::string sig = Sig("set_localPositionSpecify", "float value");
    Transform& t = TransformArg(L, sig, 2);
    // The whole vector is read, changed in one place and written back, which keeps the other two
    // axes: setting localY to 5 on (1, 2, 3) gives (1, 5, 3).
    Vec3 p = t.localPosition();
    (Axis == 0 ? p.x : Axis == 1 ? p.y : p.z) = luart::CheckFloat(L, 2);
    t.SetLocalPosition(p);
    return 0;
}

// Named arrays because a string literal cannot be a template argument, while the address of an
// array with static storage can.
constexpr char kLocalPosition[] = "localPosition";
constexpr char kLocalScale[] = "localScale";
constexpr char kLocalEuler[] = "localEulerAngles";

// ---- the component class --------------------------------------------------------------------

VASK_LUA_FN(SetActive) {
    luart::CheckArgsCount(L, 2);
    // Unlike the functions above, this one takes a component only; a scene object is not accepted
    // as the first argument.
    Component* c = luart::CheckObject<Component>(L, 1);
    if (!c) throw corelib::NullReferenceException();
    c->sceneObject()->SetActive(luart::CheckBoolean(L, 2));
    return 0;
}

// Turns a null component into an exception, so the two getters below can use the result directly.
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

// Handlers made from templates are wrapped in luart::Protect here, while those declared with
// VASK_LUA_FN are passed as they are. SetParent is bound twice, as a method and as the setter of
// tparent, so assigning nil to tparent moves the object to the root.
void LuaCmpExtend::RegisterHierarchy(luart::LuaState& state) {
    luart::ClassBinder<"LuaCmpExtend", void>(state)
        .Raw("SetParent", &SetParent)
        .Raw("SetLayer", &SetLayer)
        .Raw("AddChild", &AddChild)
        .Raw("DesChild", &DesChild)
        .Raw("DesAllChild", &DesAllChild)
        .Raw("GetAllChild", &GetAllChild)
        .Raw("Child", &Child)
        .Raw("ChildWidget", &ChildWidget)
        .Raw("ChildBtn", &ChildBtn)
        .Raw("ActChild", &ActChild)
        .Raw("ActAllChild", &ActAllChild)
        .Raw("ChildIsActSelf", &ChildIsActSelf)
        .Raw("GetScreen", &GetScreen)
        .Raw("GetMousePos", &GetMousePos)
        .RawVar("mousePos", &GetMousePos, nullptr)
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

// Binds onto Component instead of LuaCmpExtend. The two activity flags get a null setter; changes
// go through SetActive.
void LuaCmpExtend::RegisterCmpHierarchy(luart::LuaState& state) {
    luart::ClassBinder<"Component", void>(state)
        .Raw("SetActive", &SetActive)
        .RawVar("activeSelf", &ActiveSelf, nullptr)
        .RawVar("activeInHierarchy", &ActiveInHierarchy, nullptr);
}

}  // namespace vask
