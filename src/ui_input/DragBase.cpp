/*
 * Moves a panel with the pointer and keeps its position within limits worked out from two rects.
 * OnBeginDrag stores where the panel and the pointer started, OnDrag adds the pointer's offset
 * since then and hands the result to Limit, and OnEndDrag lowers the flag that lets OnDrag act.
 * The limits come from Clamp, which relies on the sizes left by the last Measure. The Lua
 * functions at the end check their arguments and forward to the same methods.
 */
#include "ui_input/DragBase.h"

#include <cmath>

#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Value.h"
#include "platform/engine/Log.h"
#include "platform/engine/ui/Camera.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Overload.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"

namespace vask {

using torvex::Vec2;
using torvex::Vec3;

const corelib::Type& DragBase::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<DragBase>("DragBase", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mTargetObject", &DragBase::mTargetObject)
                                        .Field("mParentRectTransform", &DragBase::mParentRectTransform)
                                        .Done();
    return t;
}

namespace {

Vec2 CornerSize(const torvex::RectTransform& rt) {
    // Opposite corners give the width and the left edge gives the height. Corners at (-50,-20),
    // (-50,20) and (50,20) make 100 by 40.
    const auto c = rt.GetLocalCorners();  // bottom-left, top-left, top-right, bottom-right
    return Vec2{std::fabs(c[0].x - c[2].x), std::fabs(c[0].y - c[1].y)};
}

std::string Number(float v) { return corelib::Value(v).ToStringValue(); }

}  // namespace

// A missing rect keeps the size measured before, which is zero until a first measure succeeds.
void DragBase::Measure() {
    if (torvex::Alive(mTargetObject)) mTargetSize = CornerSize(*mTargetObject);
    if (torvex::Alive(mParentRectTransform)) mParentSize = CornerSize(*mParentRectTransform);
    torvex::Log::Info(std::string(32, '-') + Number(mTargetSize.x) + "," + Number(mTargetSize.y) + " | " +
                          Number(mParentSize.x) + "," + Number(mParentSize.y),
                      this);
}

Vec3 DragBase::Clamp(Vec3 p) const {
    if (!torvex::Alive(mTargetObject)) return p;
    const float scale = mTargetObject->localScale().x;
    const float w = mTargetSize.x * scale;
    const float h = mTargetSize.y * scale;
    const Vec2 pivot = mTargetObject->pivot();
    const float px = w * pivot.x;
    const float py = h * pivot.y;
    const float pw = mParentSize.x;
    const float ph = mParentSize.y;
    // At pivot 0.5, a panel 200 wide with scale 2 has w = 400 and px = 200. In a parent 200 wide,
    // minX is 200 + 100 - 400 = -100 and maxX is 400 - 200 - 100 = 100, so x = 130 becomes 100.
    const float minX = px + pw / 2 - w, maxX = w - px - pw / 2;
    if (p.x < minX) p.x = minX;
    else if (p.x > maxX) p.x = maxX;
    const float minY = py + ph / 2 - h, maxY = h - py - ph / 2;
    if (p.y < minY) p.y = minY;
    else if (p.y > maxY) p.y = maxY;
    return p;
}

// Only computes: the panel itself is not moved.
Vec3 DragBase::LimitPos(Vec3 position) {
    Measure();
    return Clamp(position);
}

void DragBase::Limit(Vec3 position) {
    // Does not measure, so a drag that comes through here on each move neither reads corners nor
    // writes to the log.
    if (torvex::Alive(mTargetObject)) mTargetObject->SetLocalPosition(Clamp(position));
}

void DragBase::Limit() {
    // Must come first, as the Limit call below clamps with the stored sizes.
    Measure();
    if (torvex::Alive(mTargetObject)) Limit(mTargetObject->localPosition());
}

void DragBase::OnBeginDrag(torvex::PointerEventData& data) {
    // Both starting points have to be taken together, since OnDrag works from the difference
    // between them.
    if (torvex::Alive(mTargetObject)) mPanelLocalPosition = mTargetObject->localPosition();
    if (torvex::Alive(mParentRectTransform)) {
        Vec2 local{};
        torvex::ScreenPointToLocalPointInRectangle(*mParentRectTransform, data.position, data.pressEventCamera(), local);
        mLocalPointerPosition = local;
    }
    isClicked = true;
}

void DragBase::OnDrag(torvex::PointerEventData& data) {
    if (!isClicked || !torvex::Alive(mParentRectTransform)) return;
    Vec2 local{};
    // When the pointer cannot be mapped into the parent, the panel stays where it is.
    if (!torvex::ScreenPointToLocalPointInRectangle(*mParentRectTransform, data.position, data.pressEventCamera(), local))
        return;
    // The offset counts from the start of the drag, not from the last event. A panel that began at
    // x = 10 with the pointer at 50 is wanted at 30 once the pointer reaches 70. Clamping
    // therefore adds up no error: the panel follows again when the pointer comes back within the
    // limits.
    const Vec3 wanted{mPanelLocalPosition.x + (local.x - mLocalPointerPosition.x),
                      mPanelLocalPosition.y + (local.y - mLocalPointerPosition.y), mPanelLocalPosition.z};
    Limit(wanted);
}

void DragBase::OnEndDrag(torvex::PointerEventData&) { isClicked = false; }

namespace {

// drag:LimitPos(): clamps the panel; drag:LimitPos(v): the clamped position of v.
int DragLimitPos(lua_State* L) {
    const int n = lua_gettop(L);
    auto* drag = n >= 1 ? luart::ToObjectAs<DragBase>(L, 1) : nullptr;
    if (!drag || !torvex::Alive(drag)) luart::ThrowArgError(L, "DragBase.LimitPos");
    // The object itself is argument 1, so a count of 1 means a call without a position. That form
    // returns nothing to Lua; the other returns one value.
    if (n == 1) {
        drag->Limit();
        return 0;
    }
    if (n != 2 || !luart::MatchArgs<Vec3>(L, 2)) luart::ThrowArgError(L, "DragBase.LimitPos");
    luart::Push(L, drag->LimitPos(luart::CheckValue<Vec3>(L, 2)));
    return 1;
}

// The handlers take the event as scripts pass it; none is an argument error.
torvex::PointerEventData& EventOf(torvex::PointerEventData* e) {
    // Thrown before the dereference, so the handlers below get a real event.
    if (!e) throw corelib::ArgumentNullException("eventData");
    return *e;
}
void DragBegin(DragBase& d, torvex::PointerEventData* e) { d.OnBeginDrag(EventOf(e)); }
void DragMove(DragBase& d, torvex::PointerEventData* e) { d.OnDrag(EventOf(e)); }
void DragEnd(DragBase& d, torvex::PointerEventData* e) { d.OnEndDrag(EventOf(e)); }

}  // namespace

void DragBase::Register(luart::LuaState& state) {
    bind::BindClass<"DragBase", DragBase, torvex::ScriptComponent>(state)
        .Raw("LimitPos", &luart::Protect<&DragLimitPos>)
        .Method<"OnBeginDrag", &DragBegin>()
        .Method<"OnDrag", &DragMove>()
        .Method<"OnEndDrag", &DragEnd>()
        .Field<"mTargetObject", &DragBase::mTargetObject>()
        .Field<"mParentRectTransform", &DragBase::mParentRectTransform>()
        .End();
}

}  // namespace vask
