/*
 * Checks how a corelib::Value reports its kind and type, converts, prints, compares, hashes and
 * hands its content back. The small types in the unnamed namespace come with StaticTypeOf
 * overloads that register them with the run-time type system, so that structs and enums can be
 * boxed beside numbers, text and objects. Most tests are tables: a row pairs a boxed value with
 * the expected outcome, and a loop runs the rows with the value's DebugString in the failure text.
 * The conversion table goes through Convert, which turns results and exceptions alike into
 * strings. Tests pass nothing to each other; only the type registrations outlive them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_set>

#include "platform/corelib/Format.h"
#include "platform/corelib/Type.h"
#include "platform/corelib/Value.h"

using namespace corelib;

namespace {

// The defaulted comparison goes float by float, so 0.0f and -0.0f are equal although their bytes
// differ. EqualityAndHash expects the boxed form to agree and to hash alike.
struct Vec2f {
    float x = 0, y = 0;
    bool operator==(const Vec2f&) const = default;
};
// The pointer only selects the overload and is never read. The function-local static makes the
// registration run once, on the first call, and later calls return the same Type. The Text
// function supplies what ToStringValue prints: {1.5f, 2} gives "(1.5, 2)".
const Type& StaticTypeOf(const Vec2f*) {
    static const Type& t = Type::Register<Vec2f>("Fx.Vec2f", "FxValues")
                               .Field("x", &Vec2f::x)
                               .Field("y", &Vec2f::y)
                               .Text(+[](const Vec2f& v) { return "(" + ToString(v.x) + ", " + ToString(v.y) + ")"; })
                               .Done();
    return t;
}
// Has the same two floats as Vec2f but is a different type, so StructBoxes can show that a box is
// checked by type and not by size or layout.
struct Other {
    float x = 0, y = 0;
};
// Registered without a Text function, which is why TextForms expects the bare full name
// "Fx.Other".
const Type& StaticTypeOf(const Other*) {
    static const Type& t = Type::Register<Other>("Fx.Other", "FxValues").Done();
    return t;
}

// The fixed underlying type lets the enum carry integers that have no enumerator, such as the 9
// used in TextForms.
enum class Mode : int32_t { Off = 0, On = 1 };
// The registered names are what a boxed Mode prints. A number without a name prints as digits.
const Type& StaticTypeOf(const Mode*) {
    static const Type& t =
        Type::Register<Mode>("Fx.Mode", "FxValues").EnumValue("Off", Mode::Off).EnumValue("On", Mode::On).Done();
    return t;
}

// Leaves IsEngineObject at its default, so a Value holds it strongly as ValueKind::Object. It
// registers no type of its own, and the tests expect "System.Object" for it.
class Plain : public Object {
public:
    std::string ToString() const override { return "plain"; }
};

// Answering true to IsEngineObject makes a Value box it weakly as ValueKind::EngineObject. A test
// clears the alive flag to play an object that is destroyed while its memory still exists.
class EngineThing : public Object {
public:
    bool IsEngineObject() const noexcept override { return true; }
    bool IsAlive() const noexcept override { return alive; }
    std::string ToString() const override { return "thing"; }
    bool alive = true;
};

// The order matters only for reading failures: the trace prints the position, so "to #6" means
// Int32.
enum class To { Bool, Char, SByte, Byte, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double };

// The result of one conversion as text, or the exception kind and message.
std::string Convert(const Value& v, To to) {
    // Only corelib exceptions become text. Anything else leaves Convert and fails the test that
    // called it.
    try {
        switch (to) {
            case To::Bool: return v.ToBool() ? "true" : "false";
            // A char is written as its code number, so u'A' gives "65" and a None value gives "0".
            case To::Char: return std::to_string(static_cast<int>(v.ToChar()));
            case To::SByte: return std::to_string(v.ToSByte());
            case To::Byte: return std::to_string(v.ToByte());
            case To::Int16: return std::to_string(v.ToInt16());
            case To::UInt16: return std::to_string(v.ToUInt16());
            case To::Int32: return std::to_string(v.ToInt32());
            case To::UInt32: return std::to_string(v.ToUInt32());
            case To::Int64: return std::to_string(v.ToInt64());
            case To::UInt64: return std::to_string(v.ToUInt64());
            // Reals go through corelib's ToString because std::to_string writes six fixed
            // decimals: 1 would come out as "1.000000", not the "1" the table expects.
            case To::Float: return ToString(v.ToFloat());
            case To::Double: return ToString(v.ToDouble());
        }
    } catch (const Exception& e) {
        // Joining kind and message lets a single string comparison check both.
        return std::string(e.KindName()) + ": " + e.what();
    }
    // Reached only if a value of To has no case above. Without a default label, compilers can warn
    // when a new enumerator is left out.
    return "?";
}

}  // namespace

TEST(Value, KeepsExactWidths) {
    struct Case {
        Value v;
        ValueKind kind;
        const char* type;
    };
    // The C++ type of each literal decides the kind, so the small widths are spelled out: a bare 1
    // is an int and would box as Int32. Both 1LL and int64_t{1} must give Int64, whichever
    // built-in type int64_t names on the platform.
    const Case cases[] = {
        {Value(), ValueKind::None, nullptr},
        {Value(true), ValueKind::Bool, "System.Boolean"},
        {Value(u'a'), ValueKind::Char, "System.Char"},
        {Value(int8_t{-1}), ValueKind::SByte, "System.SByte"},
        {Value(uint8_t{1}), ValueKind::Byte, "System.Byte"},
        {Value(int16_t{1}), ValueKind::Int16, "System.Int16"},
        {Value(uint16_t{1}), ValueKind::UInt16, "System.UInt16"},
        {Value(1), ValueKind::Int32, "System.Int32"},
        {Value(1u), ValueKind::UInt32, "System.UInt32"},
        {Value(1LL), ValueKind::Int64, "System.Int64"},
        {Value(int64_t{1}), ValueKind::Int64, "System.Int64"},
        {Value(1ULL), ValueKind::UInt64, "System.UInt64"},
        {Value(1.0f), ValueKind::Float, "System.Single"},
        {Value(1.0), ValueKind::Double, "System.Double"},
        {Value("a"), ValueKind::String, "System.String"},
        {Value(DateTimeValue{}), ValueKind::DateTime, "System.DateTime"},
        {Value::FromEnum(Mode::On), ValueKind::Enum, "Fx.Mode"},
        {Value::FromType(Type::Of<int32_t>()), ValueKind::Type, "System.Type"},
        {Value::FromStruct(Type::Of<Vec2f>(), Vec2f{1, 2}), ValueKind::Struct, "Fx.Vec2f"},
        {Value::MakeArray(Type::Of<int32_t>(), {Value(1)}), ValueKind::Array, "System.Int32[]"},
        {Value::FromObject(std::make_shared<Plain>()), ValueKind::Object, "System.Object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.DebugString());
        EXPECT_EQ(c.v.Kind(), c.kind);
        // A null type in the row means that GetType must return null, so the pointer is followed
        // only for the other rows.
        if (c.type) EXPECT_EQ(c.v.GetType()->FullName(), c.type);
        else EXPECT_EQ(c.v.GetType(), nullptr);
    }
    // A missing string becomes None, while an empty one stays a String. The two must not merge,
    // since None and "" also compare unequal.
    EXPECT_EQ(Value::FromString(std::nullopt).Kind(), ValueKind::None);
    EXPECT_EQ(Value::FromString(std::string()).Kind(), ValueKind::String);
    // Caps the size of the box: a member that pushes a Value past 40 bytes fails here.
    EXPECT_LE(sizeof(Value), 40u);
}

TEST(Value, CheckedConversions) {
    // Beyond the largest int64_t, which is about 9.22e18, yet an ordinary double.
    const double big = 1e20;
    struct Case {
        Value v;
        To to;
        // Either the plain result or "Kind: message", in the form Convert builds.
        std::string expected;
    };
    // Range is judged after rounding half to even. 2147483647.4 rounds to 2147483647 and fits;
    // 2147483647.5 rounds to the even 2147483648 and overflows; -2147483648.5 rounds to
    // -2147483648 and fits; -0.4 becomes 0 and is fine even for UInt32. Overflow messages name the
    // requested type, also for text too long for 64 bits. Narrowing a double to float does not
    // overflow but gives Infinity. Chars convert to and from integers, but not to or from reals or
    // booleans.
    const Case cases[] = {
        // none and booleans
        {Value(), To::Int32, "0"},
        {Value(), To::Bool, "false"},
        {Value(), To::Char, "0"},
        {Value(true), To::Int32, "1"},
        {Value(true), To::Double, "1"},
        {Value(true), To::Char, "InvalidCastException: Invalid cast from 'System.Boolean' to 'System.Char'."},
        // double -> integer rounds half to even
        {Value(2.5), To::Int32, "2"},
        {Value(3.5), To::Int32, "4"},
        {Value(-2.5), To::Int32, "-2"},
        {Value(-3.5), To::Int32, "-4"},
        {Value(2.49), To::Int32, "2"},
        {Value(2.5f), To::Int64, "2"},
        {Value(0.5), To::Byte, "0"},
        {Value(2147483647.4), To::Int32, "2147483647"},
        {Value(2147483647.5), To::Int32, "OverflowException: Value was either too large or too small for an Int32."},
        {Value(-2147483648.5), To::Int32, "-2147483648"},
        {Value(std::nan("")), To::Int32, "OverflowException: Value was either too large or too small for an Int32."},
        {Value(big), To::Int64, "OverflowException: Value was either too large or too small for an Int64."},
        {Value(-0.4), To::UInt32, "0"},
        {Value(-1.0), To::UInt64, "OverflowException: Value was either too large or too small for a UInt64."},
        // integer narrowing
        {Value(300), To::Byte, "OverflowException: Value was either too large or too small for an unsigned byte."},
        {Value(-129), To::SByte, "OverflowException: Value was either too large or too small for a signed byte."},
        {Value(-1), To::UInt32, "OverflowException: Value was either too large or too small for a UInt32."},
        {Value(uint64_t{1} << 63), To::Int64, "OverflowException: Value was either too large or too small for an Int64."},
        {Value(int64_t{-1}), To::UInt64, "OverflowException: Value was either too large or too small for a UInt64."},
        {Value(int64_t{32767}), To::Int16, "32767"},
        {Value(int64_t{32768}), To::Int16, "OverflowException: Value was either too large or too small for an Int16."},
        {Value(70000), To::UInt16, "OverflowException: Value was either too large or too small for a UInt16."},
        {Value(uint32_t{4294967295u}), To::Int64, "4294967295"},
        {Value(7), To::Bool, "true"},
        {Value(0.0), To::Bool, "false"},
        // chars
        {Value(u'A'), To::Int32, "65"},
        {Value(65), To::Char, "65"},
        {Value(-1), To::Char, "OverflowException: Value was either too large or too small for a character."},
        {Value(u'A'), To::Double, "InvalidCastException: Invalid cast from 'System.Char' to 'System.Double'."},
        {Value(u'A'), To::Float, "InvalidCastException: Invalid cast from 'System.Char' to 'System.Single'."},
        {Value(u'A'), To::Bool, "InvalidCastException: Invalid cast from 'System.Char' to 'System.Boolean'."},
        {Value(1.0), To::Char, "InvalidCastException: Invalid cast from 'System.Double' to 'System.Char'."},
        // text
        {Value(" -42 "), To::Int32, "-42"},
        {Value("4x"), To::Int32, "FormatException: Input string was not in a correct format."},
        {Value("99999999999"), To::Int32, "OverflowException: Value was either too large or too small for an Int32."},
        {Value("300"), To::Byte, "OverflowException: Value was either too large or too small for an unsigned byte."},
        {Value("99999999999999999999"), To::Int16,
         "OverflowException: Value was either too large or too small for an Int16."},
        {Value("1,234.5e1"), To::Double, "12345"},
        {Value("true"), To::Bool, "true"},
        {Value("yes"), To::Bool, "FormatException: String was not recognized as a valid Boolean."},
        {Value("A"), To::Char, "65"},
        {Value("AB"), To::Char, "FormatException: String must be exactly one character long."},
        // enums convert as their underlying integer
        {Value::FromEnum(Mode::On), To::Int32, "1"},
        {Value::FromEnum(Mode::On), To::Double, "1"},
        // everything else is an invalid cast
        {Value(DateTimeValue{}), To::Int32, "InvalidCastException: Invalid cast from 'System.DateTime' to 'System.Int32'."},
        {Value::FromObject(std::make_shared<Plain>()), To::Int32,
         "InvalidCastException: Unable to cast object of type 'System.Object' to type 'System.IConvertible'."},
        {Value::FromStruct(Type::Of<Vec2f>(), Vec2f{}), To::Double,
         "InvalidCastException: Unable to cast object of type 'Fx.Vec2f' to type 'System.IConvertible'."},
        // widening of reals
        {Value(0.1f), To::Double, ToString(static_cast<double>(0.1f))},
        {Value(1e300), To::Float, "Infinity"},
        {Value(uint64_t{18446744073709551615ull}), To::Double, "1.84467440737096E+19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.DebugString() + " to #" + std::to_string(static_cast<int>(c.to)));
        EXPECT_EQ(Convert(c.v, c.to), c.expected);
    }
}

TEST(Value, TextForms) {
    struct Case {
        Value v;
        const char* text;
    };
    // Kept in a local because the box holds engine objects only weakly. Made inside its row, the
    // object would be gone before the loop and print as empty text.
    auto thing = std::make_shared<EngineThing>();
    // 0xD800 is half of a surrogate pair and has no UTF-8 form of its own, so U+FFFD, the bytes EF
    // BF BD, is expected. The date counts ticks of 100 ns: 86,400 s is one day and 3,723 s is 1 h
    // 2 min 3 s, which added to the Unix epoch gives 01/02/1970 01:02:03.
    const Case cases[] = {
        {Value(), ""},
        {Value(true), "True"},
        {Value(false), "False"},
        {Value(0.5), "0.5"},
        {Value(0.1f), "0.1"},
        {Value(-7), "-7"},
        {Value(uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {Value(u'Z'), "Z"},
        {Value(char16_t{0xD800}), "\xEF\xBF\xBD"},
        {Value("text"), "text"},
        {Value::FromEnum(Mode::On), "On"},
        {Value::FromEnum(Type::Of<Mode>(), 9), "9"},
        {Value::FromType(Type::Of<int32_t>()), "System.Int32"},
        {Value::FromStruct(Type::Of<Vec2f>(), Vec2f{1.5f, 2}), "(1.5, 2)"},
        {Value::FromStruct(Type::Of<Other>(), Other{}), "Fx.Other"},
        {Value::MakeArray(Type::Of<int32_t>(), {}), "System.Int32[]"},
        {Value::FromObject(thing), "thing"},
        {Value(DateTimeValue{kUnixEpochTicks + 86'400'000'0000LL + 3'723'000'0000LL, DateTimeKind::Utc}),
         "01/02/1970 01:02:03"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.ToStringValue(), c.text) << c.v.DebugString();
    // DebugString adds the kind, and quotes for text, so that Value(1) and Value("1") can be told
    // apart in failure output.
    EXPECT_EQ(Value(5).DebugString(), "Int32(5)");
    EXPECT_EQ(Value("a").DebugString(), "String(\"a\")");
    EXPECT_EQ(Value::FromEnum(Mode::Off).DebugString(), "Enum(Fx.Mode.Off)");
}

TEST(Value, EqualityAndHash) {
    auto plain = std::make_shared<Plain>();
    // Some pairs differ from plain C++ or in their bits: NaN equals NaN, 0.0 equals -0.0 also
    // inside a struct, and dates with the same ticks are equal whether Utc or Local.
    const Value same[][2] = {
        {Value(), Value()},
        {Value(1), Value(1)},
        {Value(std::nan("")), Value(std::nan(""))},
        {Value(0.0), Value(-0.0)},
        {Value("ab"), Value(std::string("ab"))},
        {Value::FromEnum(Mode::On), Value::FromEnum(Mode::On)},
        {Value::FromObject(plain), Value::FromObject(plain)},
        {Value::FromStruct(Type::Of<Vec2f>(), Vec2f{1, 2}), Value::FromStruct(Type::Of<Vec2f>(), Vec2f{1, 2})},
        {Value::FromStruct(Type::Of<Vec2f>(), Vec2f{0.0f, 1}), Value::FromStruct(Type::Of<Vec2f>(), Vec2f{-0.0f, 1})},
        {Value(DateTimeValue{5, DateTimeKind::Utc}), Value(DateTimeValue{5, DateTimeKind::Local})},
    };
    for (const auto& p : same) {
        SCOPED_TRACE(p[0].DebugString());
        EXPECT_TRUE(p[0] == p[1]);
        // Hash containers need this: equal keys with different hashes could land in different
        // buckets, and a lookup would miss them.
        EXPECT_EQ(p[0].Hash(), p[1].Hash());
    }
    // The kind is part of equality, so an Int32 1 differs from an Int64 1, a double 1 and an enum
    // whose number is 1. Two objects of one class differ, and so do two separately made empty
    // arrays, whereas structs compare by content.
    const Value different[][2] = {
        {Value(1), Value(int64_t{1})},
        {Value(1), Value(1.0)},
        {Value(1), Value(2)},
        {Value("a"), Value("b")},
        {Value(), Value("")},
        {Value::FromEnum(Mode::On), Value(1)},
        {Value::FromObject(plain), Value::FromObject(std::make_shared<Plain>())},
        {Value::FromStruct(Type::Of<Vec2f>(), Vec2f{1, 2}), Value::FromStruct(Type::Of<Vec2f>(), Vec2f{2, 1})},
        {Value::MakeArray(Type::Of<int32_t>(), {}), Value::MakeArray(Type::Of<int32_t>(), {})},
    };
    // Hashes are not compared here, because unequal values may collide.
    for (const auto& p : different) EXPECT_FALSE(p[0] == p[1]) << p[0].DebugString() << " vs " << p[1].DebugString();

    // Four values go in and three stay: the second Int32 1 is a duplicate, while Int64 1 and the
    // text "1" are keys of their own.
    std::unordered_set<Value, ValueHash> set{Value(1), Value(int64_t{1}), Value("1"), Value(1)};
    EXPECT_EQ(set.size(), 3u);
}

// Takes one object through three states in order: alive, marked dead but still in memory, and
// freed. Each step builds on the one before.
TEST(Value, EngineObjectsAreWeakAndReadAsNoneWhenDead) {
    auto thing = std::make_shared<EngineThing>();
    Value v = Value::FromObject(thing);
    // Copied while the object lives, to compare the two boxes once it is gone.
    Value copy = v;
    EXPECT_EQ(v.Kind(), ValueKind::EngineObject);
    EXPECT_FALSE(v.IsNone());
    EXPECT_EQ(v.AsObject(), thing);
    EXPECT_EQ(thing.use_count(), 1);  // held weakly

    thing->alive = false;  // destroyed, still in memory
    EXPECT_TRUE(v.IsNone());
    EXPECT_EQ(v.AsObject(), nullptr);
    // RawObject skips the alive check that makes AsObject return null, so it still reaches a dead
    // object until the memory goes.
    EXPECT_EQ(v.RawObject(), thing);

    // Drops the only strong reference; the two boxes cannot keep the object.
    thing.reset();  // gone
    EXPECT_TRUE(v.IsNone());
    EXPECT_EQ(v.RawObject(), nullptr);
    EXPECT_EQ(v.GetType(), nullptr);
    // The kind does not change when the object dies, so code looking for an empty value must ask
    // IsNone instead of comparing Kind with None.
    EXPECT_EQ(v.Kind(), ValueKind::EngineObject);
    EXPECT_EQ(v.DebugString(), "EngineObject(gone)");
    // Both boxes still agree in equality and hash with no object left to look at.
    EXPECT_TRUE(v == copy);
    EXPECT_EQ(v.Hash(), copy.Hash());
    EXPECT_EQ(v.ToStringValue(), "");

    auto plain = std::make_shared<Plain>();
    Value p = Value::FromObject(plain);
    EXPECT_EQ(p.Kind(), ValueKind::Object);
    // One count for the local pointer and one for the box.
    EXPECT_EQ(plain.use_count(), 2);  // held strongly
    EXPECT_EQ(Value::FromObject(nullptr).Kind(), ValueKind::None);
}

TEST(Value, StructBoxes) {
    Value v = Value::FromStruct(Type::Of<Vec2f>(), Vec2f{3, 4});
    EXPECT_EQ(v.AsStruct<Vec2f>(Type::Of<Vec2f>()).y, 4.0f);
    EXPECT_EQ(v.As<Vec2f>(), (Vec2f{3, 4}));
    // Both structs are two floats, so the refusal can come only from the type.
    EXPECT_THROW(v.AsStruct<Other>(Type::Of<Other>()), InvalidCastException);
    EXPECT_THROW(Value(1).AsStruct<Vec2f>(Type::Of<Vec2f>()), InvalidCastException);
    // A try block instead of EXPECT_THROW, because the message is checked as well.
    try {
        (void)v.As<Other>();
        FAIL();
    } catch (const InvalidCastException& e) {
        EXPECT_STREQ(e.what(), "Specified cast is not valid.");
    }
    // One byte is offered where a Vec2f needs its two floats, so the length must be refused before
    // anything is read as a struct.
    EXPECT_THROW(Value::FromStructBytes(Type::Of<Vec2f>(), "x", 1), ArgumentException);
}

TEST(Value, AsConvertsToCppTypes) {
    auto plain = std::make_shared<Plain>();
    // As follows the checked conversions, so 2.5 rounds to the even 2.
    EXPECT_EQ(Value(2.5).As<int>(), 2);
    EXPECT_EQ(Value(7).As<std::string>(), "7");
    EXPECT_EQ(Value().As<std::optional<std::string>>(), std::nullopt);
    EXPECT_EQ(Value::FromEnum(Mode::On).As<Mode>(), Mode::On);
    EXPECT_EQ(Value(1).As<Mode>(), Mode::On);
    EXPECT_EQ(Value::FromObject(plain).As<std::shared_ptr<Plain>>(), plain);
    // None becomes a null pointer, as it becomes nullopt above, but an object of another class or
    // a string throws.
    EXPECT_EQ(Value().As<std::shared_ptr<Plain>>(), nullptr);
    EXPECT_THROW(Value::FromObject(std::make_shared<EngineThing>()).As<std::shared_ptr<Plain>>(), InvalidCastException);
    EXPECT_THROW(Value("x").As<std::shared_ptr<Plain>>(), InvalidCastException);
}

TEST(Value, FormatsThroughCompositeFormatting) {
    std::vector<Value> args{Value(5), Value(uint8_t{255}), Value(), Value(int16_t{-1}), Value::FromEnum(Mode::On),
                            Value(0.5)};
    // Hex digits follow the boxed width: the int16_t -1 prints as FFFF, where an Int32 would need
    // eight digits. None fills its place with nothing, hence the empty brackets.
    EXPECT_EQ(Format("{0} {1:x2} [{2}] {3:X} {4} {5:F2}", args), "5 ff [] FFFF On 0.50");
    // The six arguments have indexes 0 to 5, so 6 is the first one out of range.
    EXPECT_THROW(Format("{6}", args), FormatException);
}
