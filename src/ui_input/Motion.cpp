/*
 * Animates objects and numbers by a small step in each frame's Update. From code, a run starts in
 * a static Begin, which reuses the component on the object or adds one, loads the settings and
 * sets it going; a dead object yields an empty Ref. A spin stays enabled after its time window has
 * passed, while the spring and the jolt disable themselves at the end and are enabled again by
 * Begin. The jolt needs its rest pose recorded before it moves anything, because both its pull and
 * its final snap refer to that pose.
 */
#include "ui_input/Motion.h"

#include <cmath>

#include "platform/engine/Time.h"
#include "ui_widgets/UIMath.h"

namespace vask {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec3;

namespace {
// Exact comparison is enough here, because Restore sets velocity and acceleration to true zeros
// when a jolt ends.
bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Whirling

const corelib::Type& Whirling::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Whirling>("Whirling", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("angularVelocity", &Whirling::angularVelocity)
                                        .Field("time", &Whirling::time)
                                        .Field("delay", &Whirling::delay)
                                        .Field("playOnAwake", &Whirling::playOnAwake)
                                        .Field("ignoreTimeScale", &Whirling::ignoreTimeScale)
                                        .Done();
    return t;
}

// ignoreTimeScale and playOnAwake are not arguments, so a reused component keeps the values it
// had.
Ref<Whirling> Whirling::Begin(SceneObject* go, Vec3 axis, float angularVelocity, float time, float delay) {
    if (!torvex::Alive(go)) return {};
    Ref<Whirling> w = go->GetComponent<Whirling>();
    if (!w) w = go->AddComponent<Whirling>();
    w->Set(axis, angularVelocity, time, delay);
    w->Play();
    return w;
}

void Whirling::Set(Vec3 a, float velocity, float t, float d) {
    axis = a;
    angularVelocity = velocity;
    time = t;
    delay = d;
}

void Whirling::Play(float t, float d) {
    time = t;
    delay = d;
    Play();
}

void Whirling::Play() {
    playTime = 0.0f;
    play = true;
}

void Whirling::Awake() {
    mTrans = transform();
    playTime = 0.0f;
    play = playOnAwake;
}

void Whirling::Update() {
    if (!play) return;
    const float dt = ignoreTimeScale ? torvex::Time::unscaledDeltaTime() : torvex::Time::deltaTime();
    // playTime counts from Play and includes the delay. With delay 1 and time 2 the object turns
    // while playTime is from 1 up to, but not including, 3. Scaling by dt makes angularVelocity a
    // rate per second, whatever the frame rate.
    if (playTime >= delay && (time <= 0.0f || playTime - delay < time)) mTrans->Rotate(axis, dt * angularVelocity, torvex::Space::Self);
    playTime += dt;
}

// ---------------------------------------------------------------------------------------------
// SpringValue

const corelib::Type& SpringValue::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<SpringValue>("SpringValue", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("from", &SpringValue::from)
                                        .Field("to", &SpringValue::to)
                                        .Field("strength", &SpringValue::strength)
                                        .Field("ignoreTimeScale", &SpringValue::ignoreTimeScale)
                                        .Done();
    return t;
}

Ref<SpringValue> SpringValue::Begin(SceneObject* go, float from, float to, float strength, Handler onUpdate,
                                    Handler onFinished) {
    if (!torvex::Alive(go)) return {};
    Ref<SpringValue> s = go->GetComponent<SpringValue>();
    // Being enabled is the sign of a run in progress, since Update disables the component when the
    // target is reached.
    if (s && s->enabled()) {
        // A run is going on: it goes on from `from` toward the new target, keeping its threshold.
        s->value = from;
    } else {
        if (!s) s = go->AddComponent<SpringValue>();
        s->from = from;
        s->value = from;
    }
    s->to = to;
    s->strength = strength;
    s->onUpdate = std::move(onUpdate);
    s->onFinished = std::move(onFinished);
    if (!s->enabled()) {
        // Zero marks the threshold as not yet computed, so the next Update derives it from the new
        // distance instead of using the finished run's.
        s->mThreshold = 0.0f;
        s->SetEnabled(true);
    }
    return s;
}

void SpringValue::Start() { value = from; }

void SpringValue::Update() {
    const float dt = ignoreTimeScale ? torvex::Time::unscaledDeltaTime() : torvex::Time::deltaTime();
    // The run counts as finished within a thousandth of the distance left at its first step. Going
    // from 0 to 100 gives 0.1, so it ends once value is within 0.1 of 100.
    if (mThreshold == 0.0f) mThreshold = std::fabs(to - value) * 0.001f;
    value = UIMath::SpringLerp(value, to, strength, dt);
    if (onUpdate) onUpdate(*this);
    if (mThreshold >= std::fabs(to - value)) {
        // The snap comes before onFinished so that this handler reads exactly the target; the last
        // onUpdate has already seen the value as the spring left it.
        value = to;
        if (onFinished) onFinished(*this);
        SetEnabled(false);
    }
}

// ---------------------------------------------------------------------------------------------
// ActiveAnima

const corelib::Type& ActiveAnima::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ActiveAnima>("ActiveAnima", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("playOnAwake", &ActiveAnima::playOnAwake)
                                        .Field("springFactor", &ActiveAnima::springFactor)
                                        .Field("dampFactor", &ActiveAnima::dampFactor)
                                        .Field("loop", &ActiveAnima::loop)
                                        .Done();
    return t;
}

torvex::Transform* ActiveAnima::Trans() {
    if (!mTrans) mTrans = transform();
    return mTrans;
}

// Must run while the object is at rest: whatever pose it has now becomes the one the spring pulls
// back to.
void ActiveAnima::SetInitValue() {
    torvex::Transform* tr = Trans();
    oPosition = tr->localPosition();
    oAngle = tr->localEulerAngles();
    oScale = tr->localScale();
}

void ActiveAnima::SetInitValue(Vec3 eulerAngles, Vec3 position, Vec3 scale) {
    oAngle = eulerAngles;
    oPosition = position;
    oScale = scale;
}

// Only the channel that the current style drives is written back, so position, angles or scale
// changed by other code survive. The component stays enabled; the next Update finds zero motion
// and then either waits for the loop or disables itself.
void ActiveAnima::Restore() {
    loopTime = 0.0f;
    velocity = Vec3{};
    acceleration = Vec3{};
    angles = oAngle;
    torvex::Transform* tr = Trans();
    switch (style) {
        case Style::Rotate: tr->SetLocalEulerAngles(oAngle); break;
        case Style::Move: tr->SetLocalPosition(oPosition); break;
        case Style::Scale: tr->SetLocalScale(oScale); break;
    }
}

Ref<ActiveAnima> ActiveAnima::Begin(SceneObject* target, Vec3 initVelocity, Style style, float loop,
                                    float springFactor, float dampFactor) {
    if (!torvex::Alive(target)) return {};
    Ref<ActiveAnima> a = target->GetComponent<ActiveAnima>();
    if (a) {
        // A jolt may be in mid-swing, so the object returns to its old rest pose rather than
        // having the displaced one recorded. This must precede the style change below, because
        // Restore picks the channel by the old style.
        a->Restore();
    } else {
        a = target->AddComponent<ActiveAnima>();
        a->SetInitValue();
        a->angles = a->oAngle;
    }
    a->style = style;
    a->velocity = initVelocity;
    a->initVelocity = initVelocity;
    a->dampFactor = dampFactor;
    a->loop = loop;
    a->springFactor = springFactor;
    a->SetEnabled(true);
    return a;
}

void ActiveAnima::Remove(SceneObject* target) {
    if (!torvex::Alive(target)) return;
    Ref<ActiveAnima> a = target->GetComponent<ActiveAnima>();
    if (!a) return;
    a->Restore();
    torvex::Destroy(a.Get());
}

bool ActiveAnima::IsPlaying(SceneObject* target) {
    if (!torvex::Alive(target)) return false;
    Ref<ActiveAnima> a = target->GetComponent<ActiveAnima>();
    // A looping jolt counts as playing even during the pause between two jolts. The limit of 3
    // matches the one that ends a jolt in Update.
    return a && a->enabled() &&
           (a->loop > 0.0f || a->velocity.Magnitude() >= 3.0f || a->acceleration.Magnitude() >= 3.0f);
}

void ActiveAnima::Start() {
    if (playOnAwake) SetInitValue();
    else SetEnabled(false);
}

void ActiveAnima::Update() {
    const float frame = torvex::Time::deltaTime();
    // Zero motion means the jolt is over. Without a loop the component switches off; with one,
    // loopTime gathers frame time until it exceeds loop, then initVelocity is loaded again and
    // movement resumes in the next Update.
    if (IsZero(velocity) && IsZero(acceleration)) {
        if (loop <= 0.0f) {
            SetEnabled(false);
            return;
        }
        if (loopTime > loop) {
            loopTime = 0.0f;
            velocity = initVelocity;
        } else {
            loopTime += frame;
        }
        return;
    }
    // Caps the step so that a long frame cannot fling the object. One unit from rest, at zero
    // velocity and springFactor 128, a 0.2 second step would move it 5.12 units, far past the rest
    // pose, while 0.04 moves it about 0.2.
    const float dt = frame < 0.0f ? 0.0f : (frame > 0.04f ? 0.04f : frame);
    torvex::Transform* tr = Trans();
    switch (style) {
        case Style::Rotate:
            // The offset comes from the running sum in angles, not from the transform, because
            // Euler angles read back may be wrapped: 359 instead of -1 would look like a huge
            // displacement. Both therefore receive the same step below.
            acceleration = -(angles - oAngle) * springFactor;
            velocity = velocity + acceleration * dt;
            tr->SetLocalEulerAngles(tr->localEulerAngles() + velocity * dt);
            angles = angles + velocity * dt;
            break;
        case Style::Move:
            acceleration = -(tr->localPosition() - oPosition) * springFactor;
            // Velocity is updated before position, so the move already uses this step's pull; the
            // other styles keep the same order.
            velocity = velocity + acceleration * dt;
            tr->SetLocalPosition(tr->localPosition() + velocity * dt);
            break;
        case Style::Scale:
            acceleration = -(tr->localScale() - oScale) * springFactor;
            velocity = velocity + acceleration * dt;
            tr->SetLocalScale(tr->localScale() + velocity * dt);
            break;
        // A value outside the enumerators moves nothing; clearing the motion sends the next Update
        // into the resting branch.
        default: Restore(); return;
    }
    // The exponent makes damping depend on elapsed time, not on the number of frames. A 0.005
    // second step applies dampFactor once and a 0.04 step eight times, so 0.99 leaves about 92
    // percent of the velocity.
    velocity = velocity * std::pow(dampFactor, 200.0f * dt);
    // Both must be small, since velocity vanishes at the far end of a swing and acceleration
    // vanishes while passing the rest pose. With springFactor 128, an acceleration of 3 is an
    // offset of about 0.023.
    if (velocity.Magnitude() < 3.0f && acceleration.Magnitude() < 3.0f) Restore();
}

}  // namespace vask
