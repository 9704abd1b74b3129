// The named-argument vocabulary of the ten operations.

#include <array>
#include <cmath>
#include <optional>

#include "platform/engine/Log.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"
#include "platform/lua/LuaFunction.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace tween {

namespace {

// Groups the operations by the value they accept. Both shakes share one kind, so a rule that
// differs between them has to look at the operation itself, as `Takes` does for `localspace`.
enum class Kind : uint8_t { Position, Scale, Rotation, Colour, Shake };

Kind KindOf(Operation op) {
    switch (op) {
        case Operation::MoveTo:
        case Operation::MoveFrom: return Kind::Position;
        case Operation::ScaleTo:
        case Operation::ScaleFrom: return Kind::Scale;
        case Operation::RotateTo:
        case Operation::RotateFrom: return Kind::Rotation;
        case Operation::ColorTo:
        case Operation::ColorFrom: return Kind::Colour;
        case Operation::ShakePosition:
        case Operation::ShakeScale: return Kind::Shake;
    }
    // Reached just for a number outside the enumerators, since the switch names all ten
    // operations.
    return Kind::Position;
}

// What a key sets.
enum class Key : uint8_t {
    Value, X, Y, Z, R, G, B, A, Seconds, Pace, Wait, Curve, Repeat, LocalSpace, RealTime,
    WhenStart, StartArg, WhenStep, StepArg, WhenDone, DoneArg,
};

struct KeyName {
    std::string_view name;
    Key key;
};

// The array size must match the rows: a larger one would leave entries with an empty name that map
// to `Key::Value`, the first enumerator. `NamedArgKeys` returns names in this order.
constexpr std::array<KeyName, 21> kKeys = {{
    {"value", Key::Value},         {"vx", Key::X},
    {"vy", Key::Y},                {"vz", Key::Z},
    {"vr", Key::R},                {"vg", Key::G},
    {"vb", Key::B},                {"va", Key::A},
    {"seconds", Key::Seconds},     {"pace", Key::Pace},
    {"wait", Key::Wait},           {"curve", Key::Curve},
    {"repeat", Key::Repeat},       {"localspace", Key::LocalSpace},
    {"realtime", Key::RealTime},   {"whenstart", Key::WhenStart},
    {"startarg", Key::StartArg},   {"whenstep", Key::WhenStep},
    {"steparg", Key::StepArg},     {"whendone", Key::WhenDone},
    {"donearg", Key::DoneArg},
}};

// Decides per operation which keys count. A shake takes no `pace` or `curve` because its length
// comes from `seconds` and its strength fades in a straight line. Scale operations refuse
// `localspace`, as scale is read and written as local scale in either case. A new key falls to the
// default and is accepted everywhere until it gets a case.
bool Takes(Operation op, Key k) {
    const Kind kind = KindOf(op);
    switch (k) {
        case Key::X:
        case Key::Y:
        case Key::Z: return kind != Kind::Colour;
        case Key::R:
        case Key::G:
        case Key::B:
        case Key::A: return kind == Kind::Colour;
        case Key::Pace:
        case Key::Curve: return kind != Kind::Shake;
        case Key::LocalSpace:
            return kind == Kind::Position || kind == Kind::Rotation || op == Operation::ShakePosition;
        default: return true;
    }
}

std::optional<float> AsNumber(const corelib::Value& v) {
    if (!v.IsNumber()) return std::nullopt;
    const double d = v.ToDouble();
    // NaN would slip through later range tests such as `< 0`, so it is refused here together with
    // the infinities.
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<float>(d);
}

// Matches the boxed type exactly, by the address of its type object, so a Vec2 is not taken for a
// Vec3. The pointer leads to the value held by `v` and must not outlive it.
template <class T>
const T* AsStruct(const corelib::Value& v) {
    const corelib::StructBox* box = v.AsStructBox();
    if (!box || &box->BoxType() != &corelib::Type::Of<T>()) return nullptr;
    return &v.AsStruct<T>(corelib::Type::Of<T>());
}

std::string KindText(const corelib::Value& v) {
    if (const corelib::StructBox* box = v.AsStructBox()) return box->BoxType().Name();
    return corelib::ValueKindName(v.Kind());
}

// Collects one call's arguments into `s_`, which starts with the defaults. A refused argument logs
// a warning and leaves its setting as it was, so a bad key never stops the rest.
class Parser {
public:
    Parser(Operation op, const torvex::Object* context) : op_(op), context_(context) { s_.op = op; }

    void Warn(std::string_view key, std::string_view why) const {
        torvex::Log::Warning("tween " + std::string(OperationName(op_)) + ": ignored the argument \"" +
                                 std::string(key) + "\": " + std::string(why),
                             context_);
    }
    void Wrong(std::string_view key, std::string_view expected, const corelib::Value& v) const {
        Warn(key, std::string(expected) + " expected, got " + KindText(v));
    }

    // Zero passes the `nonNegative` test and is a usable length or wait. With `seconds` given as
    // -2, the default of 1 stays.
    void Number(std::string_view key, const corelib::Value& v, float& out, bool nonNegative) {
        auto n = AsNumber(v);
        if (!n) return Wrong(key, "a number", v);
        if (nonNegative && *n < 0.0f) return Warn(key, "a negative number");
        out = *n;
    }
    void Bool(std::string_view key, const corelib::Value& v, bool& out) {
        const bool* b = v.TryGet<bool>();
        if (!b) return Wrong(key, "a boolean", v);
        out = *b;
    }
    void Component(std::string_view key, const corelib::Value& v, int i) {
        auto n = AsNumber(v);
        if (!n) return Wrong(key, "a number", v);
        s_.value[i] = *n;
        // Adds its bit to those already set, so `vx` and `vz` together give mask 0x5 and y stays
        // outside the tween.
        s_.mask |= static_cast<uint8_t>(1u << i);
    }
    // The mask follows the type given: a Vec3 sets x, y and z (0x7), a Vec2 leaves z alone (0x3),
    // a Color sets four components (0xF). For scales and shakes a plain number counts for three
    // axes, so 2 becomes (2, 2, 2); for positions and rotations it is refused.
    void WholeValue(std::string_view key, const corelib::Value& v) {
        const Kind kind = KindOf(op_);
        if (kind == Kind::Colour) {
            const torvex::Color* c = AsStruct<torvex::Color>(v);
            if (!c) return Wrong(key, "a Color", v);
            Set4(c->r, c->g, c->b, c->a, 0xF);
            return;
        }
        if (const torvex::Vec3* p = AsStruct<torvex::Vec3>(v)) return Set4(p->x, p->y, p->z, 0, 0x7);
        if (const torvex::Vec2* p = AsStruct<torvex::Vec2>(v)) return Set4(p->x, p->y, 0, 0, 0x3);
        const bool uniform = kind == Kind::Scale || kind == Kind::Shake;
        if (uniform) {
            if (auto n = AsNumber(v)) return Set4(*n, *n, *n, 0, 0x7);
        }
        Wrong(key, uniform ? "a Vec3, a Vec2 or a number" : "a Vec3 or a Vec2", v);
    }
    // Replaces the mask instead of adding to it, so a call after `Component` would wipe out the
    // single components. `Take` orders its passes to prevent that.
    void Set4(float a, float b, float c, float d, uint8_t mask) {
        s_.value[0] = a;
        s_.value[1] = b;
        s_.value[2] = c;
        s_.value[3] = d;
        s_.mask = mask;
    }
    void Curve(std::string_view key, const corelib::Value& v) {
        if (const std::string* text = v.StringPtr()) {
            if (auto n = EaseTypeFromName(*text)) {
                s_.curve = *n;
                return;
            }
            return Warn(key, "no curve is named \"" + *text + "\"");
        }
        auto n = AsNumber(v);
        if (!n) return Wrong(key, "a curve number or name", v);
        // The number must be whole and lie from 0 to `kEaseTypeCount` - 1, so 2.5 and -1 are
        // refused. The test comes before the cast, which would silently turn 2.5 into 2.
        if (*n != std::floor(*n) || *n < 0.0f || *n >= static_cast<float>(kEaseTypeCount))
            return Warn(key, "no curve has the number " + std::to_string(*n));
        s_.curve = static_cast<int>(*n);
    }
    // Names must match exactly, including case, and numbers are compared without rounding, so 1.5
    // is warned about and the mode stays unchanged.
    void Repeat(std::string_view key, const corelib::Value& v) {
        if (const std::string* text = v.StringPtr()) {
            if (*text == "none") s_.loop = LoopMode::None;
            else if (*text == "loop") s_.loop = LoopMode::Loop;
            else if (*text == "pingpong") s_.loop = LoopMode::PingPong;
            else Warn(key, "no repeat mode is named \"" + *text + "\"");
            return;
        }
        auto n = AsNumber(v);
        if (!n) return Wrong(key, "\"none\", \"loop\", \"pingpong\" or 0, 1, 2", v);
        if (*n == 0.0f) s_.loop = LoopMode::None;
        else if (*n == 1.0f) s_.loop = LoopMode::Loop;
        else if (*n == 2.0f) s_.loop = LoopMode::PingPong;
        else Warn(key, "no repeat mode has the number " + std::to_string(*n));
    }
    // Touches just `fn`, while `Arg` touches just the argument, so `whenstart` and `startarg` may
    // come in either order.
    void Function(std::string_view key, const corelib::Value& v, Callback& cb) {
        auto fn = v.Kind() == corelib::ValueKind::LuaFunction
                      ? std::dynamic_pointer_cast<luart::LuaFunction>(v.AsObject())
                      : nullptr;
        if (!fn) return Wrong(key, "a function", v);
        cb.fn = std::move(fn);
    }
    // Takes a value of any kind without a check. `hasArg` records that one was given, which lets
    // `Fire` tell a call with an empty value from a call with no argument.
    static void Arg(const corelib::Value& v, Callback& cb) {
        cb.arg = v;
        cb.hasArg = true;
    }

    void Pair(std::string_view key, const corelib::Value& v) {
        const KeyName* found = nullptr;
        for (const KeyName& k : kKeys)
            if (k.name == key) found = &k;
        // A key that exists but does not fit the operation gets the same warning as a misspelt
        // one. This filter also lets x and r share component 0 below, since no operation takes
        // both.
        if (!found || !Takes(op_, found->key)) return Warn(key, "unknown key");
        switch (found->key) {
            case Key::Value: return WholeValue(key, v);
            case Key::X:
            case Key::R: return Component(key, v, 0);
            case Key::Y:
            case Key::G: return Component(key, v, 1);
            case Key::Z:
            case Key::B: return Component(key, v, 2);
            case Key::A: return Component(key, v, 3);
            case Key::Seconds: return Number(key, v, s_.seconds, true);
            case Key::Pace: return Number(key, v, s_.pace, true);
            case Key::Wait: return Number(key, v, s_.wait, true);
            case Key::Curve: return Curve(key, v);
            case Key::Repeat: return Repeat(key, v);
            case Key::LocalSpace: return Bool(key, v, s_.local);
            case Key::RealTime: return Bool(key, v, s_.realtime);
            case Key::WhenStart: return Function(key, v, s_.onStart);
            case Key::StartArg: return Arg(v, s_.onStart);
            case Key::WhenStep: return Function(key, v, s_.onStep);
            case Key::StepArg: return Arg(v, s_.onStep);
            case Key::WhenDone: return Function(key, v, s_.onDone);
            case Key::DoneArg: return Arg(v, s_.onDone);
        }
    }

    // For `vx`, 5, `value`, Vec3(1, 2, 3), the first pass stores (1, 2, 3) and the second puts 5
    // into x, giving (5, 2, 3). When a key is repeated, the last usable value wins.
    Settings Take(const NamedArgs& args) {
        // The whole value first, so per-component keys refine it wherever they stand.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < args.size(); i += 2) {
                const std::string* key = args[i].StringPtr();
                const bool whole = key && *key == "value";
                // A key that is not a text counts as not whole, so it is handled in the second
                // pass and warned about once.
                if ((pass == 0) != whole) continue;
                if (!key) {
                    // Keys are counted from 1 over the entire list, values included, so the second
                    // key is "#3". Its value is skipped with it.
                    Warn("#" + std::to_string(i + 1), "the key is not a text");
                    continue;
                }
                if (i + 1 >= args.size()) {
                    Warn(*key, "no value follows it");
                    continue;
                }
                Pair(*key, args[i + 1]);
            }
        }
        // Empties the parser's settings, so a parser serves for one call.
        return std::move(s_);
    }

private:
    Operation op_;
    const torvex::Object* context_;
    Settings s_;
};

}  // namespace

Settings ParseNamedArgs(Operation op, const NamedArgs& args, const torvex::Object* context) {
    return Parser(op, context).Take(args);
}

// The views point into string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> NamedArgKeys(Operation op) {
    std::vector<std::string_view> out;
    for (const KeyName& k : kKeys)
        if (Takes(op, k.key)) out.push_back(k.name);
    return out;
}

}  // namespace tween
