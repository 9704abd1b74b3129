#pragma once
// Screen resize, screen rotation and device rotation events, detected by a hidden poller that
// exists while there are listeners. Resize also updates the safe-area edges. Main thread only.

#include "platform/corelib/Delegate.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Vec.h"

namespace vask {

class ScreenEvent : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    using ResizeListener = corelib::Delegate<void()>;
    // Receives the new orientation code.
    using RotationListener = corelib::Delegate<void(int)>;

    // Adding the first listener of an event records the current value as its baseline; the
    // same listener added twice is registered twice. Removing takes out the latest equal one.
    static void AddOnResize(ResizeListener listener);
    static void RemoveOnResize(const ResizeListener& listener);
    static void AddOnRotation(RotationListener listener);
    static void RemoveOnRotation(const RotationListener& listener);
    static void AddOnDeviceRotation(RotationListener listener);
    static void RemoveOnDeviceRotation(const RotationListener& listener);

    // Safe-area insets as fractions: x left / width, y bottom / height, z right / width,
    // w top / height; zero until the first size change seen with a resize listener.
    static torvex::Vec4 safeEdge();
    static int lastScreenOrientation();
    static int lastDeviceOrientation();

    // Makes the poller (on the root's object, else on a new object "ScreenEvent") while any
    // event has listeners.
    static void CheckInstance();
    static torvex::Ref<ScreenEvent> Instance();

    // The poll step: resize, then rotation, then device rotation.
    void Update() override;

    // Test support: no listeners, no poller, zero state.
    static void ResetForTest();
};

}  // namespace vask
