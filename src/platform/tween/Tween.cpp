/*
 * Runs tweens from start to end. `Start` puts a component on the target, fills in its settings and
 * enters it in a shared running list, which `StepAll` walks once per frame. `Step` counts down the
 * wait, lets `Begin` fix the start, end and duration, then writes values through `Apply` until
 * `Finish` sets the final ones. A tween's slot must match its place in the list, and callbacks may
 * stop or start tweens in the middle of a walk, so removal and compaction are kept apart.
 */
#include "platform/tween/Tween.h"

#include <cmath>

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/Log.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/lua/LuaFunction.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenPath.h"

namespace tween {

using torvex::Ref;
using torvex::SceneObject;

namespace {

// The active and enabled started tweens. A tween leaves by disabling (destruction disables
// first), which leaves a hole; holes close after each step.
struct RunningList {
    std::vector<Tween*> items;
    size_t holes = 0;
    // Set while `StepAll` walks the list, so that a callback calling it again cannot step tweens
    // twice or move entries under the loop.
    bool stepping = false;
};
RunningList& Running() {
    static RunningList list;
    return list;
}

bool IsShake(Operation op) { return op == Operation::ShakePosition || op == Operation::ShakeScale; }
bool IsFrom(Operation op) {
    return op == Operation::MoveFrom || op == Operation::ScaleFrom || op == Operation::RotateFrom ||
           op == Operation::ColorFrom;
}
bool IsColour(Operation op) { return op == Operation::ColorTo || op == Operation::ColorFrom; }
bool IsRotation(Operation op) { return op == Operation::RotateTo || op == Operation::RotateFrom; }
int Width(Operation op) { return IsColour(op) ? 4 : 3; }

void Copy4(float* to, const float* from) {
    for (int i = 0; i < 4; ++i) to[i] = from[i];
}

}  // namespace

std::string_view OperationName(Operation op) noexcept {
    switch (op) {
        case Operation::MoveTo: return "MoveTo";
        case Operation::MoveFrom: return "MoveFrom";
        case Operation::ScaleTo: return "ScaleTo";
        case Operation::ScaleFrom: return "ScaleFrom";
        case Operation::RotateTo: return "RotateTo";
        case Operation::RotateFrom: return "RotateFrom";
        case Operation::ColorTo: return "ColorTo";
        case Operation::ColorFrom: return "ColorFrom";
        case Operation::ShakePosition: return "ShakePosition";
        case Operation::ShakeScale: return "ShakeScale";
    }
    return "";
}

// Leaves `out` untouched when it returns false. `WriteColor` looks for the graphic and the
// renderer in the same order, so a tween writes to the component it read.
bool ReadColor(const SceneObject& o, float out[4]) {
    torvex::Color c;
    if (auto g = o.GetComponent<torvex::Graphic>()) c = g->color();
    else if (auto r = o.GetComponent<torvex::Renderer>()) c = r->color();
    else return false;
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
    return true;
}

bool WriteColor(SceneObject& o, const float in[4]) {
    const torvex::Color c(in[0], in[1], in[2], in[3]);
    if (auto g = o.GetComponent<torvex::Graphic>()) g->SetColor(c);
    else if (auto r = o.GetComponent<torvex::Renderer>()) r->SetColor(c);
    else return false;
    return true;
}

const corelib::Type& Tween::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<Tween>("Tween.Tween", "Tween").Base<torvex::Behaviour>().Done();
    return t;
}

void Tween::OnEnable() { Join(); }
void Tween::OnDisable() { Leave(); }

void Tween::Join() {
    // Before `armed_` is set, an enable does nothing, because the settings and the transform are
    // not in place yet. The slot test keeps a tween from being listed twice when both `OnEnable`
    // and `Start` call this.
    if (!armed_ || slot_ >= 0 || !isActiveAndEnabled()) return;
    auto& list = Running();
    slot_ = static_cast<int32_t>(list.items.size());
    list.items.push_back(this);
}

// Clears the entry instead of erasing it, so the other slots and a running `StepAll` loop stay
// valid. Elapsed time is kept, so a tween enabled again goes on from where it was.
void Tween::Leave() {
    if (slot_ < 0) return;
    auto& list = Running();
    list.items[static_cast<size_t>(slot_)] = nullptr;
    ++list.holes;
    slot_ = -1;
}

void Tween::Read(float out[4]) const {
    out[3] = 0.0f;
    torvex::Transform* tr = tr_;
    torvex::Vec3 v;
    switch (s_.op) {
        case Operation::MoveTo:
        case Operation::MoveFrom:
        case Operation::ShakePosition: v = s_.local ? tr->localPosition() : tr->position(); break;
        case Operation::ScaleTo:
        case Operation::ScaleFrom:
        case Operation::ShakeScale: v = tr->localScale(); break;
        case Operation::RotateTo:
        case Operation::RotateFrom: v = s_.local ? tr->localEulerAngles() : tr->eulerAngles(); break;
        case Operation::ColorTo:
        case Operation::ColorFrom:
            // White stands in if the object has lost its graphic and renderer since the tween
            // started.
            if (!ReadColor(*sceneObject(), out)) out[0] = out[1] = out[2] = out[3] = 1.0f;
            return;
    }
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Sets the whole vector or colour, so callers first fill the components outside the mask with
// current values.
void Tween::Write(const float in[4]) {
    torvex::Transform* tr = tr_;
    const torvex::Vec3 v(in[0], in[1], in[2]);
    switch (s_.op) {
        case Operation::MoveTo:
        case Operation::MoveFrom:
        case Operation::ShakePosition:
            if (s_.local) tr->SetLocalPosition(v);
            else tr->SetPosition(v);
            return;
        case Operation::ScaleTo:
        case Operation::ScaleFrom:
        case Operation::ShakeScale: tr->SetLocalScale(v); return;
        case Operation::RotateTo:
        case Operation::RotateFrom:
            if (s_.local) tr->SetLocalEulerAngles(v);
            else tr->SetEulerAngles(v);
            return;
        case Operation::ColorTo:
        case Operation::ColorFrom: WriteColor(*sceneObject(), in); return;
    }
}

// Returns whether the tween may go on. A missing function counts as success, and an exception
// derived from `std::exception` is logged without ending the tween. Callers with more work to do
// must check the result.
bool Tween::Fire(const Callback& cb, const char* which) {
    if (!cb.fn) return true;
    if (cb.fn->IsAlive()) {
        try {
            if (cb.hasArg) cb.fn->Invoke(cb.arg);
            else cb.fn->Invoke();
        } catch (const std::exception& e) {
            torvex::Log::Error("tween " + std::string(OperationName(s_.op)) + ": the " + which +
                                   " callback failed: " + e.what(),
                               this);
        }
    }
    // The callback may have stopped this tween or destroyed its object.
    return !IsDestroyed() && !IsDestroyPending() && sceneObject() && !sceneObject()->IsDestroyPending();
}

// Runs when the wait is over, so a To tween or a shake starts from the value the object has then.
// From tweens already got both ends in `Start`.
bool Tween::Begin() {
    begun_ = true;
    if (!IsFrom(s_.op)) {
        Read(start_);
        if (IsShake(s_.op)) {
            Copy4(end_, start_);
        } else {
            Copy4(end_, start_);
            for (int i = 0; i < 4; ++i)
                if (s_.mask & (1u << i)) end_[i] = s_.value[i];
        }
    }
    if (IsRotation(s_.op)) {
        // The shorter way round on every axis.
        for (int i = 0; i < 3; ++i) end_[i] = start_[i] + std::remainder(end_[i] - start_[i], 360.0f);
    }
    duration_ = s_.seconds;
    // Needs the final ends, so it follows the rotation step. A move from (0, 0, 0) to (3, 4, 0)
    // covers 5 units and takes 2.5 seconds at pace 2. Components outside the mask have equal ends
    // and add nothing.
    if (s_.pace > 0.0f && !IsShake(s_.op)) {
        double d2 = 0;
        for (int i = 0; i < Width(s_.op); ++i) d2 += static_cast<double>(end_[i] - start_[i]) * (end_[i] - start_[i]);
        duration_ = static_cast<float>(std::sqrt(d2)) / s_.pace;
    }
    return Fire(s_.onStart, "start");
}

// A tween keeps the current value of components outside its mask, so other code can move them
// meanwhile. A shake instead holds all three at their start. Its reach shrinks with progress: an
// amount of 2 at progress 0.75 gives offsets within 0.5.
void Tween::Apply(float progress) {
    float now[4];
    Read(now);
    if (IsShake(s_.op)) {
        const float left = 1.0f - progress;
        auto& random = torvex::Random::Global();
        for (int i = 0; i < 3; ++i)
            now[i] = start_[i] + ((s_.mask & (1u << i)) ? s_.value[i] * left * random.Range(-1.0f, 1.0f) : 0.0f);
    } else {
        for (int i = 0; i < 4; ++i)
            if (s_.mask & (1u << i)) now[i] = Sample(s_.curve, start_[i], end_[i], progress);
    }
    Write(now);
}

// Writes the stored end itself instead of sampling the curve at 1, so no rounding remains. Shakes
// and the punch curve return to the start value.
void Tween::Finish() {
    float now[4];
    Read(now);
    const bool backToStart = IsShake(s_.op) || s_.curve == static_cast<int>(EaseType::punch);
    for (int i = 0; i < 4; ++i)
        if (IsShake(s_.op) || (s_.mask & (1u << i))) now[i] = backToStart ? start_[i] : end_[i];
    Write(now);
}

void Tween::Step(float dt) {
    if (finished_) return;
    if (!begun_) {
        waitLeft_ -= dt;
        if (waitLeft_ > 0.0f) return;
        // Time beyond the wait counts towards the first run: with 0.01 left and a step of 0.03,
        // the tween begins 0.02 seconds in.
        dt = -waitLeft_;
        if (!Begin()) return;
    }
    elapsed_ += dt;
    // Zero durations must be handled here, because the repeating branch below divides by the
    // duration.
    if (s_.loop == LoopMode::None || duration_ <= 0.0f) {
        if (elapsed_ < duration_) {
            Apply(elapsed_ / duration_);
            Fire(s_.onStep, "step");
            return;
        }
        if (s_.loop != LoopMode::None) {
            // A repeating tween of no length stays at its end.
            elapsed_ = 0.0f;
            Finish();
            Fire(s_.onStep, "step");
            return;
        }
        // Set before the callbacks, so a further `Step` call cannot finish the tween a second
        // time.
        finished_ = true;
        Finish();
        if (!Fire(s_.onStep, "step")) return;
        if (!Fire(s_.onDone, "done")) return;
        torvex::Destroy(this);
        return;
    }
    if (elapsed_ >= duration_) {
        // A long frame can cover several runs. With a duration of 1 and 3.25 elapsed, three runs
        // are removed and 0.25 remains; three is odd, so a ping-pong turns round and shows
        // progress 0.75.
        const float runs = std::floor(elapsed_ / duration_);
        elapsed_ -= runs * duration_;
        if (s_.loop == LoopMode::PingPong && std::fmod(runs, 2.0f) == 1.0f) forward_ = !forward_;
    }
    const float p = elapsed_ / duration_;
    Apply(forward_ ? p : 1.0f - p);
    Fire(s_.onStep, "step");
}

Ref<Tween> Start(SceneObject* target, Settings settings) {
    if (!torvex::Alive(target) || target->IsDestroyPending()) return {};
    if (IsColour(settings.op)) {
        float probe[4];
        // Probed before the component is added, so a target without a colour is not left with an
        // idle tween.
        if (!ReadColor(*target, probe)) {
            torvex::Log::Warning("tween " + std::string(OperationName(settings.op)) + ": " + target->name() +
                                     " has neither a canvas graphic nor a renderer",
                                 target);
            return {};
        }
    }
    Ref<Tween> t = target->AddComponent<Tween>();
    if (!t) return {};
    t->tr_ = target->transform();
    t->s_ = std::move(settings);
    t->waitLeft_ = t->s_.wait;
    t->duration_ = t->s_.seconds;
    if (IsFrom(t->s_.op)) {
        // Set the value now; the tween goes back to the value it had at this call.
        t->Read(t->end_);
        Copy4(t->start_, t->end_);
        for (int i = 0; i < 4; ++i)
            if (t->s_.mask & (1u << i)) t->start_[i] = t->s_.value[i];
        t->Write(t->start_);
    }
    // Comes last, since `Join` may enter the tween in the list from here on. On an inactive object
    // it does not, and `OnEnable` does it later.
    t->armed_ = true;
    t->Join();
    return t;
}

Ref<Tween> Run(Operation op, SceneObject* target, const NamedArgs& args) {
    if (!torvex::Alive(target)) return {};
    return Start(target, ParseNamedArgs(op, args, target));
}

Ref<Tween> MoveLocalY(SceneObject* target, float y, float seconds, int ease) {
    Settings s;
    s.op = Operation::MoveTo;
    s.value[1] = y;
    s.mask = 0x2;
    // These settings skip the parser, so a negative length is raised to 0 here.
    s.seconds = seconds < 0.0f ? 0.0f : seconds;
    s.curve = ease;
    s.local = true;
    return Start(target, std::move(s));
}

// Objects stay at the value last written. Tweens already waiting for destruction are not counted
// again.
int StopAll(SceneObject* target) {
    if (!torvex::Alive(target)) return 0;
    int n = 0;
    for (const Ref<Tween>& t : target->GetComponents<Tween>()) {
        if (!t || t->IsDestroyPending()) continue;
        torvex::Destroy(t.Get());
        ++n;
    }
    return n;
}

void StepAll() {
    auto& list = Running();
    if (list.stepping) return;
    list.stepping = true;
    const float scaled = torvex::Time::deltaTime();
    const float real = torvex::Time::unscaledDeltaTime();
    // Tweens started by a callback of this step wait for the next frame.
    const size_t count = list.items.size();
    // Uses an index because a callback may add tweens and make the vector reallocate.
    for (size_t i = 0; i < count; ++i) {
        Tween* t = list.items[i];
        if (!t || t->IsDestroyPending() || t->sceneObject()->IsDestroyPending()) continue;
        t->Step(t->s_.realtime ? real : scaled);
    }
    list.stepping = false;
    if (list.holes == 0) return;
    // Closes the gaps in place and keeps the order: [A, null, C] becomes [A, C], and C's slot
    // changes from 2 to 1. Without the new slot, `Leave` would clear the wrong entry.
    size_t w = 0;
    for (Tween* t : list.items) {
        if (!t) continue;
        t->slot_ = static_cast<int32_t>(w);
        list.items[w++] = t;
    }
    list.items.resize(w);
    list.holes = 0;
}

void Register() {
    torvex::ComponentClasses::Register<Tween>();
    torvex::ComponentClasses::Register<TweenPath>();
    torvex::ComponentClasses::Register<torvex::Renderer>();
    // The static runs its initialiser once, so repeated calls do not add a second service that
    // would step tweens twice per frame.
    static const bool added = [] {
        torvex::FrameServices::Add(torvex::FramePhase::Update, "tween stepping", 0, [] { StepAll(); });
        return true;
    }();
    (void)added;
}

}  // namespace tween
