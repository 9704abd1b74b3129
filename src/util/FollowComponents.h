#pragma once
// Components that follow a target after every frame's regular updates: BindPosition keeps its
// object at the target's world position plus an offset, BindLocalPosition does the same with
// local positions, LockEulerAngles keeps its object's world rotation fixed. While the target is
// not alive the follow step does nothing.

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Vec.h"

namespace vask::util {

class BindPosition : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    // The followed object and the offset added to its position (set up before creation).
    torvex::Ref<torvex::Transform> target;
    torvex::Vec3 dev;

    void Awake() override;
    void OnEnable() override { Follow(); }
    void LateUpdate() override { Follow(); }
    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override;

protected:
    virtual void Follow();
    torvex::Transform* mTrans = nullptr;
};

class BindLocalPosition : public BindPosition {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    void LateUpdate() override { Follow(); }

protected:
    void Follow() override;
};

class LockEulerAngles : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    // World rotation angles in degrees about x, y and z.
    torvex::Vec3 eulerAngles;

    void Start() override;
    void LateUpdate() override;
    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override;

private:
    torvex::Transform* mTrans = nullptr;
};

}  // namespace vask::util
