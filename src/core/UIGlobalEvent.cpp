#include "core/UIGlobalEvent.h"

#include "platform/engine/Time.h"

namespace vask {

namespace {

struct GlobalState {
    corelib::Event<void(corelib::Object*)> listeners;
    UIGlobalEvent::PointerDataTest isPointerData;
    int64_t lastFrame = 0;
};

GlobalState& S() {
    static GlobalState s;
    return s;
}

}  // namespace

corelib::Event<void(corelib::Object*)>& UIGlobalEvent::onGlobalPointerDown() { return S().listeners; }

void UIGlobalEvent::OnGlobalPointerDown(torvex::Component* /*handler*/, corelib::Object* eventData) {
    GlobalState& s = S();
    const int64_t frame = torvex::Time::frameCount();
    if (frame == s.lastFrame || s.listeners.Empty()) return;
    s.lastFrame = frame;
    corelib::Object* pointer = eventData && (!s.isPointerData || s.isPointerData(*eventData)) ? eventData : nullptr;
    s.listeners.Raise(pointer);
}

void UIGlobalEvent::SetPointerDataTest(PointerDataTest test) { S().isPointerData = std::move(test); }
int64_t UIGlobalEvent::lastPointerDownFrame() { return S().lastFrame; }

void UIGlobalEvent::ResetForTest() {
    GlobalState& s = S();
    s.listeners.Clear();
    s.isPointerData = nullptr;
    s.lastFrame = 0;
}

}  // namespace vask
