/*
 * Turns the event system's pointer-down calls into one global event per frame. Asking for the
 * listener list installs the hook; each hook call then checks the frame and the listeners, filters
 * the data and raises the event.
 */
#include "core/UIGlobalEvent.h"

#include "platform/engine/Time.h"
#include "platform/engine/ui/EventSystem.h"

namespace vask {

namespace {

bool IsEventPointerData(const corelib::Object& o) { return dynamic_cast<const torvex::PointerEventData*>(&o); }

struct GlobalState {
    corelib::Event<void(corelib::Object*)> listeners;
    UIGlobalEvent::PointerDataTest isPointerData = &IsEventPointerData;
    int64_t lastFrame = 0;
};

GlobalState& S() {
    static GlobalState s;
    return s;
}

// The event system runs the hook from the first use of the listener list on.
void InstallHook() {
    // The initializer of a function-local static runs once, so repeated calls set the hook a
    // single time.
    static const bool installed =
        (torvex::ExecuteEvents::SetPointerDownHook(&UIGlobalEvent::OnGlobalPointerDown), true);
    (void)installed;
}

}  // namespace

corelib::Event<void(corelib::Object*)>& UIGlobalEvent::onGlobalPointerDown() {
    InstallHook();
    return S().listeners;
}

void UIGlobalEvent::OnGlobalPointerDown(torvex::Component* /*handler*/, corelib::Object* eventData) {
    GlobalState& s = S();
    const int64_t frame = torvex::Time::frameCount();
    // Without listeners the frame is not recorded, so one added later in the same frame can still
    // get its next pointer-down.
    if (frame == s.lastFrame || s.listeners.Empty()) return;
    // Set before the raise, so a pointer-down caused by a listener does not raise the event again.
    s.lastFrame = frame;
    corelib::Object* pointer = eventData && (!s.isPointerData || s.isPointerData(*eventData)) ? eventData : nullptr;
    s.listeners.Raise(pointer);
}

void UIGlobalEvent::SetPointerDataTest(PointerDataTest test) { S().isPointerData = std::move(test); }
int64_t UIGlobalEvent::lastPointerDownFrame() { return S().lastFrame; }

void UIGlobalEvent::ResetForTest() {
    GlobalState& s = S();
    s.listeners.Clear();
    s.isPointerData = &IsEventPointerData;
    s.lastFrame = 0;
}

}  // namespace vask
