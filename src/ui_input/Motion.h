#pragma once
// Small motion components: a spin after a delay (Whirling), a number that springs toward a
// target (SpringValue) and a damped-spring jolt around a rest pose (ActiveAnima). Each runs in
// its own Update; SpringValue and ActiveAnima run exactly while enabled.

#include <functional>

#include "platform/engine/ScriptComponent.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Vec.h"

namespace vask {

class Whirling : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The object's Whirling (added when missing) with these settings, playing from the start.
    static torvex::Ref<Whirling> Begin(torvex::SceneObject* go, torvex::Vec3 axis, float angularVelocity, float time,
                                       float delay);
    void Set(torvex::Vec3 axis, float angularVelocity, float time, float delay);
    void Reset() override { playTime = 0.0f; }
    void Play(float time, float delay);
    void Play();

    void Awake() override;
    void Update() override;

    torvex::Vec3 axis{};
    float angularVelocity = 0.0f;
    float time = 0.0f;  // 0 or less: without end
    float delay = 0.0f;
    bool playOnAwake = true;
    bool ignoreTimeScale = true;
    torvex::Transform* mTrans = nullptr;
    bool play = false;
    float playTime = 0.0f;
};

class SpringValue : public torvex::ScriptComponent {
public:
    using Handler = std::function<void(SpringValue&)>;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    static torvex::Ref<SpringValue> Begin(torvex::SceneObject* go, float from, float to, float strength,
                                          Handler onUpdate, Handler onFinished);
    float Value() const noexcept { return value; }

    void Start() override;
    void Update() override;

    Handler onUpdate;
    Handler onFinished;
    float from = 0.0f;
    float to = 0.0f;
    float strength = 10.0f;
    bool ignoreTimeScale = false;
    float value = 0.0f;
    float mThreshold = 0.0f;
};

class ActiveAnima : public torvex::ScriptComponent {
public:
    enum class Style : int32_t { Rotate = 0, Move = 1, Scale = 2 };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    static torvex::Ref<ActiveAnima> Begin(torvex::SceneObject* target, torvex::Vec3 initVelocity, Style style,
                                          float loop = 0.0f, float springFactor = 128.0f, float dampFactor = 0.99f);
    // Ends the jolt, puts the rest pose back and destroys the component; nothing without one.
    static void Remove(torvex::SceneObject* target);
    static bool IsPlaying(torvex::SceneObject* target);

    torvex::Transform* Trans();
    void Restore();
    void SetInitValue();
    void SetInitValue(torvex::Vec3 eulerAngles, torvex::Vec3 position, torvex::Vec3 scale);
    torvex::Vec3 InitEulerAngles() const { return oAngle; }
    void SetInitEulerAngles(torvex::Vec3 v) { oAngle = v; }
    torvex::Vec3 InitPosition() const { return oPosition; }
    void SetInitPosition(torvex::Vec3 v) { oPosition = v; }
    torvex::Vec3 InitScale() const { return oScale; }
    void SetInitScale(torvex::Vec3 v) { oScale = v; }

    void Start() override;
    void Update() override;

    Style style = Style::Move;
    torvex::Vec3 initVelocity{};
    bool playOnAwake = true;
    torvex::Vec3 velocity{};
    torvex::Vec3 acceleration{};
    torvex::Vec3 angles{};
    torvex::Transform* mTrans = nullptr;
    torvex::Vec3 oAngle{};
    torvex::Vec3 oPosition{};
    torvex::Vec3 oScale{};
    float springFactor = 128.0f;
    float dampFactor = 0.99f;
    float loop = 0.0f;
    float loopTime = 0.0f;
};

}  // namespace vask
