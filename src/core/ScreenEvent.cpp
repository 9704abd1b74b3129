/*
 * Polls the screen size and the two orientations once per frame and raises an event when one
 * differs from its last stored value. Listeners and last values live in one static state, not in
 * the component, so they outlast it. Adding a listener creates the polling component on demand.
 * Removing one leaves the component alone, and Update gives it up once it finds no listeners.
 */
#include "core/ScreenEvent.h"

#include <algorithm>

#include "core/Main.h"
#include "platform/corelib/Delegate.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "util/TorvexExtend.h"

namespace vask {

namespace {

struct ScreenState {
    torvex::Ref<ScreenEvent> instance;
    corelib::Event<void()> onResize;
    corelib::Event<void(int)> onRotation;
    corelib::Event<void(int)> onDeviceRotation;
    int width = 0, height = 0;
    int lastScreenOrientation = 0, lastDeviceOrientation = 0;
    torvex::Vec4 safeEdge{};
};

ScreenState& S() {
    static ScreenState s;
    return s;
}

}  // namespace

void ScreenEvent::AddOnResize(ResizeListener listener) {
    // The first listener sets the baseline, so that it hears later changes only. Without this the
    // first Update would compare against zero or a stale size and raise at once.
    if (listener && S().onResize.Empty()) {
        S().width = torvex::Screen::width();
        S().height = torvex::Screen::height();
    }
    S().onResize.Add(std::move(listener));
    CheckInstance();
}
void ScreenEvent::RemoveOnResize(const ResizeListener& listener) { S().onResize.Remove(listener); }

void ScreenEvent::AddOnRotation(RotationListener listener) {
    if (listener && S().onRotation.Empty()) S().lastScreenOrientation = torvex::Screen::orientation();
    S().onRotation.Add(std::move(listener));
    CheckInstance();
}
void ScreenEvent::RemoveOnRotation(const RotationListener& listener) { S().onRotation.Remove(listener); }

void ScreenEvent::AddOnDeviceRotation(RotationListener listener) {
    if (listener && S().onDeviceRotation.Empty()) S().lastDeviceOrientation = torvex::Screen::deviceOrientation();
    S().onDeviceRotation.Add(std::move(listener));
    CheckInstance();
}
void ScreenEvent::RemoveOnDeviceRotation(const RotationListener& listener) { S().onDeviceRotation.Remove(listener); }

torvex::Vec4 ScreenEvent::safeEdge() { return S().safeEdge; }
int ScreenEvent::lastScreenOrientation() { return S().lastScreenOrientation; }
int ScreenEvent::lastDeviceOrientation() { return S().lastDeviceOrientation; }
torvex::Ref<ScreenEvent> ScreenEvent::Instance() { return S().instance; }

// Must run after the listener is added, because with all three events empty it creates nothing.
void ScreenEvent::CheckInstance() {
    ScreenState& s = S();
    if (torvex::Alive(s.instance)) return;
    if (s.onResize.Empty() && s.onRotation.Empty() && s.onDeviceRotation.Empty()) return;
    auto root = Main::Instance();
    // Without a root the component gets an object of its own, so events also work in scenes that
    // have no Main.
    torvex::SceneObject* host = root ? root->sceneObject() : torvex::SceneObject::Create("ScreenEvent").Get();
    s.instance = host->AddComponent<ScreenEvent>();
}

void ScreenEvent::Update() {
    ScreenState& s = S();
    // A component that is not the stored instance would raise the events a second time, so it
    // withdraws.
    if (s.instance.Get() != this) {
        util::TorvexExtend::DestructIfOnly(this);
        return;
    }
    // Both flags are taken before any event is raised. If the last listener removes itself in its
    // callback, the component therefore stays until the next Update.
    const bool resize = !s.onResize.Empty();
    const bool rotation = !s.onRotation.Empty();
    if (resize) {
        const int w = torvex::Screen::width(), h = torvex::Screen::height();
        if (w != s.width || h != s.height) {
            // Size and edges are stored before the event, so listeners read the new values.
            s.width = w;
            s.height = h;
            const torvex::Rect a = torvex::Screen::safeArea();
            const float W = static_cast<float>(w), H = static_cast<float>(h);
            // Edges are fractions of the screen size. On a 1000 x 2000 screen with a safe area at
            // (0, 60) of 1000 x 1840, they are 0, 0.03, 0 and (2000 - 60 - 1840) / 2000 = 0.05.
            // The clamp keeps an area reaching past the screen from giving a negative far edge.
            s.safeEdge = torvex::Vec4{a.x / W, a.y / H, std::max(W - a.x - a.width, 0.0f) / W,
                                      std::max(H - a.y - a.height, 0.0f) / H};
            s.onResize.Raise();
        }
    }
    if (rotation && torvex::Screen::orientation() != s.lastScreenOrientation) {
        s.lastScreenOrientation = torvex::Screen::orientation();
        s.onRotation.Raise(s.lastScreenOrientation);
    }
    if (!s.onDeviceRotation.Empty()) {
        if (torvex::Screen::deviceOrientation() != s.lastDeviceOrientation) {
            s.lastDeviceOrientation = torvex::Screen::deviceOrientation();
            s.onDeviceRotation.Raise(s.lastDeviceOrientation);
        }
        // Device rotation listeners alone keep the component, so the removal below is skipped.
        return;
    }
    if (!resize && !rotation) util::TorvexExtend::DestructIfOnly(this);
}

void ScreenEvent::ResetForTest() {
    ScreenState& s = S();
    // Comes before the state is replaced, since that drops the reference to the component along
    // with all listeners.
    if (auto* p = s.instance.Get()) util::TorvexExtend::DestructIfOnly(p);
    s = ScreenState{};
}

const corelib::Type& ScreenEvent::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ScreenEvent>("ScreenEvent", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

}  // namespace vask
