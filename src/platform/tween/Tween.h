#pragma once
// Tweens: one component per running tween, on the object it moves, scales, rotates, colours or
// shakes. Every tween is started by one of the ten operations with a named-argument list (the
// vocabulary is in docs/tween.md) and stepped once per frame by the frame service
// "tween stepping" (update phase). Destroying the component stops it at once: no later write,
// no callback. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Value.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"

namespace luart {
class LuaFunction;
}

namespace tween {

// k1, v1, k2, v2, ...: text keys, each followed by its value.
using NamedArgs = std::vector<corelib::Value>;

enum class Operation : uint8_t {
    MoveTo,
    MoveFrom,
    ScaleTo,
    ScaleFrom,
    RotateTo,
    RotateFrom,
    ColorTo,
    ColorFrom,
    ShakePosition,
    ShakeScale,
};
inline constexpr int kOperationCount = 10;

// "MoveTo", ...
std::string_view OperationName(Operation op) noexcept;

enum class LoopMode : uint8_t { None, Loop, PingPong };

// A callback of a tween: a Lua function, with the value it is called with when one was given.
struct Callback {
    std::shared_ptr<luart::LuaFunction> fn;
    corelib::Value arg;
    bool hasArg = false;
};

// A tween's settings, as the named arguments give them.
struct Settings {
    Operation op = Operation::MoveTo;
    float value[4] = {0, 0, 0, 0};  // the target (to), the start (from) or the shake amount
    uint8_t mask = 0;               // the components `value` sets (bit i: component i)
    float seconds = 1.0f;
    float pace = 0.0f;  // units per second; more than 0: the duration follows from the distance
    float wait = 0.0f;
    int curve = 21;  // linear
    LoopMode loop = LoopMode::None;
    bool local = false;
    bool realtime = false;
    Callback onStart, onStep, onDone;
};

// Reads the named arguments of `op`. A key the operation does not take, a value of the wrong
// kind, a key that is not a text and a last key without a value are each ignored with a
// warning that names the operation and the key.
Settings ParseNamedArgs(Operation op, const NamedArgs& args, const torvex::Object* context = nullptr);
// The keys `op` takes.
std::vector<std::string_view> NamedArgKeys(Operation op);

class Tween : public torvex::Behaviour {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    const Settings& settings() const noexcept { return s_; }
    Operation operation() const noexcept { return s_.op; }
    // Seconds of one run (known once the tween began when it follows a pace).
    float duration() const noexcept { return duration_; }
    // True once the wait is over.
    bool begun() const noexcept { return begun_; }
    // Seconds into the current run.
    float elapsed() const noexcept { return elapsed_; }

    // One step of `dt` seconds (the service passes scaled or real time as the tween asks).
    void Step(float dt);

    // Running means being stepped: a started tween joins while active and enabled.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void StepAll();
    void Join();
    void Leave();
    friend torvex::Ref<Tween> Start(torvex::SceneObject*, Settings);
    bool Begin();
    bool Fire(const Callback& cb, const char* which);
    void Apply(float progress);
    void Finish();
    void Read(float out[4]) const;
    void Write(const float in[4]);

    Settings s_;
    float start_[4] = {0, 0, 0, 0};
    float end_[4] = {0, 0, 0, 0};
    float duration_ = 0.0f;
    float waitLeft_ = 0.0f;
    float elapsed_ = 0.0f;
    bool begun_ = false;
    bool forward_ = true;
    bool finished_ = false;
    bool armed_ = false;      // started by an operation
    int32_t slot_ = -1;       // in the running list
    torvex::Transform* tr_ = nullptr;
};

// Starts a tween on `target` with parsed settings (the From operations set their value now);
// none for a missing or destroyed target, and for a colour on an object without a canvas
// graphic or a renderer (with a warning).
torvex::Ref<Tween> Start(torvex::SceneObject* target, Settings settings);
// Parses the arguments, then Start.
torvex::Ref<Tween> Run(Operation op, torvex::SceneObject* target, const NamedArgs& args);

inline torvex::Ref<Tween> MoveTo(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::MoveTo, o, a); }
inline torvex::Ref<Tween> MoveFrom(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::MoveFrom, o, a); }
inline torvex::Ref<Tween> ScaleTo(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::ScaleTo, o, a); }
inline torvex::Ref<Tween> ScaleFrom(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::ScaleFrom, o, a); }
inline torvex::Ref<Tween> RotateTo(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::RotateTo, o, a); }
inline torvex::Ref<Tween> RotateFrom(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::RotateFrom, o, a); }
inline torvex::Ref<Tween> ColorTo(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::ColorTo, o, a); }
inline torvex::Ref<Tween> ColorFrom(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::ColorFrom, o, a); }
inline torvex::Ref<Tween> ShakePosition(torvex::SceneObject* o, const NamedArgs& a) {
    return Run(Operation::ShakePosition, o, a);
}
inline torvex::Ref<Tween> ShakeScale(torvex::SceneObject* o, const NamedArgs& a) { return Run(Operation::ShakeScale, o, a); }

// Moves the local y of `target` to `y` over `seconds` with curve `ease`; x and z are not
// written.
torvex::Ref<Tween> MoveLocalY(torvex::SceneObject* target, float y, float seconds, int ease);

// Destroys every tween on `target` (none is fine); the number destroyed.
int StopAll(torvex::SceneObject* target);

// "The object's colour": its canvas graphic's colour when it has one, else its renderer's
// material colour; children are not included. False when it has neither.
bool ReadColor(const torvex::SceneObject& o, float out[4]);
bool WriteColor(torvex::SceneObject& o, const float in[4]);

// The frame service's work: steps every active and enabled tween once.
void StepAll();
// Makes the component classes known and adds the frame service (once per process).
void Register();

}  // namespace tween
