// Transform and RectTransform, the Space and RectAxis enums and RectTransformUtility.

#include "lua_host/LuaTransformExtend.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Transform.h"
#include "platform/lua/EnumValue.h"

namespace vask::bind {

namespace {

using torvex::Quat;
using torvex::RectTransform;
using torvex::Space;
using torvex::Transform;
using torvex::Vec2;
using torvex::Vec3;

// An enumeration value of Space (numbers are taken as angles, not spaces).
bool IsSpace(lua_State* L, int pos) {
    // The chain stops at the first missing piece, so a value that does not convert to an
    // EnumValue, or one without type info, simply counts as not a Space. Comparing the type also
    // turns away values of other enums such as RectAxis.
    auto* e = luart::ToObjectAs<luart::EnumValue>(L, pos);
    return e && e->Info() && e->Info()->type == typeid(Space);
}

// ---- Transform ------------------------------------------------------------------------------

void SetParentVar(Transform& t, Transform* parent) { t.SetParent(parent); }
// Same call as SetParentVar, kept as the two-argument overload of the SetParent method while
// SetParentVar serves the parent property. Neither passes a stays flag, so Transform::SetParent
// applies its own choice; SetParentStays is the form that lets the script decide.
void SetParentKeep(Transform& t, Transform* parent) { t.SetParent(parent); }
void SetParentStays(Transform& t, Transform* parent, bool stays) { t.SetParent(parent, stays); }
Transform* FindPath(Transform& t, luart::NonNullString<"name"> path) { return t.Find(path.value); }

// The point functions: (self, Vec3) or (self, x, y, z).
template <Vec3 (Transform::*Fn)(const Vec3&) const>
Vec3 Point(Transform& t, Vec3 p) {
    // Fn is a template argument, so each instantiation is an ordinary function whose address can
    // be handed to Methods. One body serves the six point, direction and vector conversions.
    return (t.*Fn)(p);
}
template <Vec3 (Transform::*Fn)(const Vec3&) const>
Vec3 PointXyz(Transform& t, float x, float y, float z) {
    // The three numbers are packed into one Vec3, so TransformPoint(1, 2, 3) gives the same result
    // as TransformPoint with the vector (1, 2, 3).
    return (t.*Fn)(Vec3(x, y, z));
}

// Translate(v) / (v, space) / (x, y, z) / (x, y, z, space)
VASK_LUA_FN(TrTranslate) {
    // The count includes self, so t:Translate(1, 2, 3) arrives with n == 4. The count is tested
    // before the types, which leaves one candidate form for each count.
    const int n = lua_gettop(L);
    Vec3 v;
    // Stays in force for the two forms without a space argument (n == 2 and n == 4).
    Space space = Space::Self;
    // MatchArgs starts at stack index 1, so its first type covers self and the later ones the
    // arguments. A trailing Space is not in its list and is tested by IsSpace.
    if (n == 2 && luart::MatchArgs<Transform, Vec3>(L, 1)) {
        v = luart::CheckValue<Vec3>(L, 2);
    } else if (n == 3 && luart::MatchArgs<Transform, Vec3>(L, 1) && IsSpace(L, 3)) {
        v = luart::CheckValue<Vec3>(L, 2);
        space = luart::CheckEnum<Space>(L, 3);
    } else if (n == 4 && luart::MatchArgs<Transform, float, float, float>(L, 1)) {
        v = Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4));
    } else if (n == 5 && luart::MatchArgs<Transform, float, float, float>(L, 1) && IsSpace(L, 5)) {
        v = Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4));
        space = luart::CheckEnum<Space>(L, 5);
    } else {
        // The code after the chain counts on this call not returning; otherwise a rejected call
        // would go on to translate by a vector that no branch had set.
        luart::ThrowArgError(L, "Transform.Translate");
    }
    // The vector and number forms meet here in a single engine call, made only after a form has
    // been accepted. Nothing is returned to Lua.
    Self<Transform>(L, "Translate").Translate(v, space);
    return 0;
}

// Rotate(euler) / (euler, space) / (axis, angle) / (axis, angle, space) / (x, y, z) /
// (x, y, z, space). A Space value is told from an angle by its type.
VASK_LUA_FN(TrRotate) {
    const int n = lua_gettop(L);
    // Fetched before the form is chosen, because each branch calls a different Rotate overload on
    // it.
    Transform& self = Self<Transform>(L, "Rotate");
    if (n == 2 && luart::MatchArgs<Transform, Vec3>(L, 1)) {
        // The vector holds Euler angles here. No space is passed, so the engine's overload applies
        // its own default.
        self.Rotate(luart::CheckValue<Vec3>(L, 2));
    } else if (n == 3 && luart::MatchArgs<Transform, Vec3>(L, 1) && IsSpace(L, 3)) {
        self.Rotate(luart::CheckValue<Vec3>(L, 2), luart::CheckEnum<Space>(L, 3));
    } else if (n == 3 && luart::MatchArgs<Transform, Vec3, float>(L, 1)) {
        // This form has the same count as (euler, space). The enum case was taken by the branch
        // above, so a Vec3 followed by 90 arrives here and 90 is the angle around that axis.
        self.Rotate(luart::CheckValue<Vec3>(L, 2), luart::CheckFloat(L, 3));
    } else if (n == 4 && luart::MatchArgs<Transform, Vec3, float>(L, 1) && IsSpace(L, 4)) {
        // Also n == 4, like (x, y, z) below; the Vec3 at index 2 tells the two apart.
        self.Rotate(luart::CheckValue<Vec3>(L, 2), luart::CheckFloat(L, 3), luart::CheckEnum<Space>(L, 4));
    } else if (n == 4 && luart::MatchArgs<Transform, float, float, float>(L, 1)) {
        // Rotate(0, 90, 0) has n == 4 with self and a number at index 2, so it ends up here as the
        // Euler vector (0, 90, 0).
        self.Rotate(Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4)));
    } else if (n == 5 && luart::MatchArgs<Transform, float, float, float>(L, 1) && IsSpace(L, 5)) {
        self.Rotate(Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4)),
                    luart::CheckEnum<Space>(L, 5));
    } else {
        luart::ThrowArgError(L, "Transform.Rotate");
    }
    return 0;
}
// LookAt(point | target [, worldUp]); a Vec3 is tested before a transform.
VASK_LUA_FN(TrLookAt) {
    const int n = lua_gettop(L);
    Transform& self = Self<Transform>(L, "LookAt");
    // Used when the script gives no worldUp; both branches replace it only when n == 3.
    Vec3 up = Vec3::Up();
    if ((n == 2 || n == 3) && luart::IsValueType<Vec3>(L, 2)) {
        // The type of worldUp plays no part in choosing the form. A wrong third argument is
        // therefore reported by CheckValue and not by the ThrowArgError at the end.
        if (n == 3) up = luart::CheckValue<Vec3>(L, 3);
        self.LookAt(luart::CheckValue<Vec3>(L, 2), up);
    } else if ((n == 2 || n == 3) && lua_type(L, 2) == LUA_TUSERDATA && luart::MatchArgs<Transform>(L, 2)) {
        if (n == 3) up = luart::CheckValue<Vec3>(L, 3);
        Transform* target = luart::CheckObject<Transform>(L, 2);
        // A userdata can match Transform and still yield a null pointer, so this test has to come
        // before target->position(). The error names the member that was about to be read.
        if (!target) ThrowNilMember("position");
        // Only the target's position at this moment is used, so the transform does not go on
        // following the target after the call.
        self.LookAt(target->position(), up);
    } else {
        luart::ThrowArgError(L, "Transform.LookAt");
    }
    return 0;
}
// ---- RectTransform --------------------------------------------------------------------------

// GetLocalCorners(self) -> a table of 4 Vec3; GetLocalCorners(self, corners) fills a Lua
// table (1..4) or a native array (0..3) in place.
template <std::array<Vec3, 4> (RectTransform::*Fn)() const>
int CornersBody(lua_State* L, const char* name) {
    const int n = lua_gettop(L);
    if (n != 1 && n != 2) luart::ThrowArgError(L, std::string("RectTransform.") + name);
    // The corners are computed before the second argument is looked at, so all three output forms
    // below share the same values. Fn selects local or world corners.
    const std::array<Vec3, 4> corners = (Self<RectTransform>(L, name).*Fn)();
    if (n == 1) {
        // With self alone there is nothing to fill, so the corners go back as a list result.
        luart::PushList(L, corners);
        return 1;
    }
    if (lua_istable(L, 2)) {
        for (int i = 0; i < 4; ++i) {
            luart::Push(L, corners[i]);
            // lua_rawseti pops the pushed corner, so the stack is level again after each pass and
            // index 2 still means the caller's table. Corner 0 goes to key 1 and corner 3 to key
            // 4; other keys are left as they were, and metamethods are not run.
            lua_rawseti(L, 2, i + 1);
        }
        return 0;
    }
    auto* array = luart::ToObjectAs<luart::NativeArray>(L, 2);
    if (!array) luart::ThrowArgError(L, std::string("RectTransform.") + name);
    // Checked before the loop so that a short array is refused whole: one of length 3 throws
    // without its first three items being overwritten.
    if (array->Length() < 4)
        throw corelib::ArgumentException("Calling " + std::string(name) + " with an array that is null or has less than 4 elements.");
    for (int i = 0; i < 4; ++i) {
        luart::Push(L, corners[i]);
        // SetItem takes the value by stack position, and the corner just pushed is on top. Unlike
        // lua_rawseti above it is followed by an explicit pop, which keeps the stack from growing
        // by one each pass.
        array->SetItem(L, i, lua_gettop(L));
        lua_pop(L, 1);
    }
    return 0;
}
// The name passed in is used for the self lookup and the error texts, so it must match the name
// registered in BindTransform.
VASK_LUA_FN(RtGetLocalCorners) { return CornersBody<&RectTransform::GetLocalCorners>(L, "GetLocalCorners"); }
VASK_LUA_FN(RtGetWorldCorners) { return CornersBody<&RectTransform::GetWorldCorners>(L, "GetWorldCorners"); }

// ---- RectTransformUtility -------------------------------------------------------------------

// (rect, screenPoint, camera) -> hit, point   (the point is an out parameter of `convert`)
template <typename Point, typename Convert>
int ScreenPointBody(lua_State* L, Convert convert) {
    // Exactly three arguments: the camera slot has to be filled here, whereas
    // RectangleContainsScreenPoint accepts a call without it.
    luart::CheckArgsCount(L, 3);
    RectTransform* rect = luart::CheckObject<RectTransform>(L, 1);
    // CheckObject can give null, and convert takes the rectangle by reference, so null has to be
    // stopped before the dereference.
    if (!rect) throw corelib::ArgumentNullException("rect");
    Point point;
    // The camera is handed on without a null test, unlike the rectangle. It is read as a plain
    // Component because that is the type the engine functions take.
    const bool hit = convert(*rect, luart::CheckValue<Vec2>(L, 2), luart::CheckObject<torvex::Component>(L, 3), point);
    // The push order is the result order: hit first, then the point. The point is pushed even when
    // hit is false, so a script should test hit before using it.
    luart::Push(L, hit);
    luart::Push(L, point);
    return 2;
}
VASK_LUA_FN(RtuScreenPointToLocalPointInRectangle) {
    // Vec2 is spelled out because the Point type cannot be deduced from the function pointer. It
    // must agree with the out parameter: Vec2 for local points, Vec3 for world points.
    return ScreenPointBody<Vec2>(L, &torvex::ScreenPointToLocalPointInRectangle);
}
VASK_LUA_FN(RtuScreenPointToWorldPointInRectangle) {
    return ScreenPointBody<Vec3>(L, &torvex::ScreenPointToWorldPointInRectangle);
}
// (rect, screenPoint) / (rect, screenPoint, camera)
VASK_LUA_FN(RtuRectangleContainsScreenPoint) {
    const int n = lua_gettop(L);
    // MatchArgs looks only at the rectangle and the point. A third argument is left to CheckObject
    // further down.
    if ((n != 2 && n != 3) || !luart::MatchArgs<RectTransform, Vec2>(L, 1))
        luart::ThrowArgError(L, "RectTransformUtility.RectangleContainsScreenPoint");
    RectTransform* rect = luart::CheckObject<RectTransform>(L, 1);
    if (!rect) throw corelib::ArgumentNullException("rect");
    // Leaving the camera out is the same as passing a null one to the engine.
    const torvex::Component* camera = n == 3 ? luart::CheckObject<torvex::Component>(L, 3) : nullptr;
    luart::Push(L, torvex::RectangleContainsScreenPoint(*rect, luart::CheckValue<Vec2>(L, 2), camera));
    return 1;
}

}  // namespace

// The raw functions sit in the unnamed namespace and cannot be named outside this source; these
// two forwarders give the same code external linkage.
int RectTransformGetLocalCorners(lua_State* L) { return RtGetLocalCorners(L); }
int RectTransformGetWorldCorners(lua_State* L) { return RtGetWorldCorners(L); }

// Order matters here: Transform is bound before RectTransform, which names it as its base. Both
// binders are kept in locals so that more members can be added before End.
void BindTransform(luart::LuaState& state) {
    luart::Enum<Space>(state, "Space").Value("World", Space::World).Value("Self", Space::Self).End();

    auto tr = BindClass<"Transform", Transform, torvex::Component>(state);
    // Var pairs a getter with a setter, and ReadOnly takes just a getter. The parent setter goes
    // through SetParentVar, a plain function with one value parameter. Raw is used where the form
    // depends on argument types that the functions above sort out by hand.
    tr.Var<"position", &Transform::position, &Transform::SetPosition>()
        .Var<"localPosition", &Transform::localPosition, &Transform::SetLocalPosition>()
        .Var<"rotation", &Transform::rotation, &Transform::SetRotation>()
        .Var<"localRotation", &Transform::localRotation, &Transform::SetLocalRotation>()
        .Var<"localScale", &Transform::localScale, &Transform::SetLocalScale>()
        .Var<"eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles>()
        .Var<"localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles>()
        .ReadOnly<"lossyScale", &Transform::lossyScale>()
        .ReadOnly<"right", &Transform::right>()
        .ReadOnly<"up", &Transform::up>()
        .ReadOnly<"forward", &Transform::forward>()
        .Var<"parent", &Transform::parent, &SetParentVar>()
        .ReadOnly<"root", &Transform::root>()
        .ReadOnly<"childCount", &Transform::childCount>()
        .Var<"hasChanged", &Transform::hasChanged, &Transform::SetHasChanged>()
        .Methods<"SetParent", &SetParentKeep, &SetParentStays>()
        .Method<"GetChild", &Transform::GetChild>()
        .Method<"Find", &FindPath>()
        .Method<"GetSiblingIndex", &Transform::GetSiblingIndex>()
        .Method<"SetSiblingIndex", &Transform::SetSiblingIndex>()
        .Method<"SetAsFirstSibling", &Transform::SetAsFirstSibling>()
        .Method<"SetAsLastSibling", &Transform::SetAsLastSibling>()
        .Method<"IsChildOf", &Transform::IsChildOf>()
        .Method<"DetachChildren", &Transform::DetachChildren>()
        .Methods<"TransformPoint", &Point<&Transform::TransformPoint>,
                 &PointXyz<&Transform::TransformPoint>>()
        .Methods<"InverseTransformPoint", &Point<&Transform::InverseTransformPoint>,
                 &PointXyz<&Transform::InverseTransformPoint>>()
        .Methods<"TransformDirection", &Point<&Transform::TransformDirection>,
                 &PointXyz<&Transform::TransformDirection>>()
        .Methods<"InverseTransformDirection", &Point<&Transform::InverseTransformDirection>,
                 &PointXyz<&Transform::InverseTransformDirection>>()
        .Methods<"TransformVector", &Point<&Transform::TransformVector>,
                 &PointXyz<&Transform::TransformVector>>()
        .Methods<"InverseTransformVector", &Point<&Transform::InverseTransformVector>,
                 &PointXyz<&Transform::InverseTransformVector>>()
        .Raw("Translate", TrTranslate)
        .Raw("Rotate", TrRotate)
        .Method<"RotateAround", &Transform::RotateAround>()
        .Raw("LookAt", TrLookAt)
        .Method<"SetPositionAndRotation", &Transform::SetPositionAndRotation>()
        .Method<"SetLocalPositionAndRotation", &Transform::SetLocalPositionAndRotation>();
    // Has to run while the Transform class is still open, so it stands between the last member and
    // tr.End().
    LuaTransformExtend::Register(state);
    tr.End();

    luart::Enum<torvex::RectAxis>(state, "RectAxis")
        .Value("Horizontal", torvex::RectAxis::Horizontal)
        .Value("Vertical", torvex::RectAxis::Vertical)
        .End();

    // With Transform as the base, members such as position and SetParent are inherited and not
    // listed again.
    auto rt = BindClass<"RectTransform", RectTransform, Transform>(state);
    rt.Var<"anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin>()
        .Var<"anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax>()
        .Var<"pivot", &RectTransform::pivot, &RectTransform::SetPivot>()
        .Var<"sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta>()
        .Var<"anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>()
        .Var<"anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D>()
        .Var<"offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin>()
        .Var<"offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax>()
        .ReadOnly<"rect", &RectTransform::rect>()
        .Method<"SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors>()
        .Raw("GetLocalCorners", RtGetLocalCorners)
        .Raw("GetWorldCorners", RtGetWorldCorners);
    // The hook is found by name and runs before rt.End(), so that it can add to the class while it
    // is open.
    RunHook(state, "RectTransformExtend.Register");
    rt.End();

    // These functions have no self: index 1 is the rectangle itself, which is why they check it by
    // hand instead of calling Self.
    luart::StaticLib<"RectTransformUtility">(state)
        .Raw("ScreenPointToLocalPointInRectangle", RtuScreenPointToLocalPointInRectangle)
        .Raw("ScreenPointToWorldPointInRectangle", RtuScreenPointToWorldPointInRectangle)
        .Raw("RectangleContainsScreenPoint", RtuRectangleContainsScreenPoint)
        .End();
}

}  // namespace vask::bind
