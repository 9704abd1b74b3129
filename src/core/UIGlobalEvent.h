#pragma once
// The global pointer-down event: raised at most once per frame, with the data of the first
// pointer-down that the user-interface event system delivered to a receiver in that frame.
//
// The event system calls OnGlobalPointerDown after each pointer-down it delivers to a receiver.
// Which event data counts as pointer data is told by SetPointerDataTest (by default the event
// system's PointerEventData); data of another kind reaches the listeners as null. The first use
// of the listener list installs the event system's pointer-down hook.

#include <cstdint>
#include <functional>

#include "platform/corelib/Delegate.h"
#include "platform/corelib/Object.h"
#include "platform/engine/Component.h"

namespace vask {

class UIGlobalEvent {
public:
    // A listener taking the pointer event data (null when the data is of another kind).
    using GlobalPointerDown = corelib::Delegate<void(corelib::Object*)>;
    using PointerDataTest = std::function<bool(const corelib::Object&)>;

    // The listener list; callers add and remove themselves directly, on the main thread.
    static corelib::Event<void(corelib::Object*)>& onGlobalPointerDown();

    // The hook the event system runs after delivering a pointer-down to `handler`.
    static void OnGlobalPointerDown(torvex::Component* handler, corelib::Object* eventData);

    // nullptr: any data counts as pointer data.
    static void SetPointerDataTest(PointerDataTest test);
    // Frame number of the last raise (0 at start).
    static int64_t lastPointerDownFrame();
    static void ResetForTest();
};

}  // namespace vask
