/*
 * Moves or turns objects late in the frame from values held in the components. Each component
 * first stores its own transform, in Awake or Start, and the later steps write to it. The position
 * followers send OnEnable and LateUpdate through the virtual Follow, so BindLocalPosition replaces
 * only that step and inherits setup and field copying.
 */
#include "util/FollowComponents.h"

namespace vask::util {

void BindPosition::Awake() {
    mTrans = transform();
    // Decided once, here; Follow checks the target again on each call because it may die later.
    SetEnabled(torvex::Alive(target));
}

void BindPosition::Follow() {
    torvex::Transform* t = target.Get();
    if (!t || !mTrans) return;
    mTrans->SetPosition(t->position() + dev);
}

void BindPosition::CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) {
    ScriptComponent::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const BindPosition&>(source);
    // The reference goes through the clone map, while dev is a plain value. mTrans is left out, as
    // Awake sets it from the component's own object.
    target = map.Remap(s.target);
    dev = s.dev;
}

void BindLocalPosition::Follow() {
    torvex::Transform* t = target.Get();
    if (!t || !mTrans) return;
    // The local position is taken over without conversion, so under different parents the two
    // objects can be at different places in the world.
    mTrans->SetLocalPosition(t->localPosition() + dev);
}

void LockEulerAngles::Start() { mTrans = transform(); }

void LockEulerAngles::LateUpdate() {
    // Null until Start has run.
    if (mTrans) mTrans->SetEulerAngles(eulerAngles);
}

void LockEulerAngles::CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) {
    ScriptComponent::CopyFieldsFrom(source, map);
    eulerAngles = static_cast<const LockEulerAngles&>(source).eulerAngles;
}

const corelib::Type& BindPosition::StaticType() {
    // The static local makes registration happen once, on the first call.
    static const corelib::Type& t = corelib::Type::Register<BindPosition>("Vask.Util.BindPosition", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("target", &BindPosition::target)
                                        .Field("dev", &BindPosition::dev)
                                        .Done();
    return t;
}

const corelib::Type& BindLocalPosition::StaticType() {
    // The fields target and dev are registered with the base and not repeated here.
    static const corelib::Type& t = corelib::Type::Register<BindLocalPosition>("Vask.Util.BindLocalPosition", "Vask")
                                        .Base<BindPosition>()
                                        .Done();
    return t;
}

const corelib::Type& LockEulerAngles::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LockEulerAngles>("Vask.Util.LockEulerAngles", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("eulerAngles", &LockEulerAngles::eulerAngles)
                                        .Done();
    return t;
}

}  // namespace vask::util
