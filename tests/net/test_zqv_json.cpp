/*
 * Checks the conversion between JSON text and typed objects in both directions, and the typed
 * number chosen for a Lua double. Tables pair each input with the exact text or value expected.
 * Objects read from JSON are compared through a dump that includes type names, so a right number
 * under a wrong type still fails. Text written by the other direction is matched exactly in most
 * tables and also parsed by RapidJSON, so that a mistake shared by the project's own reader and
 * writer cannot hide.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "net/LuaServer.h"
#include "net/ZqvUtil.h"

namespace vask::test {
namespace {

using netclient::TypeCode;
using netclient::TypedArray;
using netclient::TypedObject;
using netclient::TypedValue;

// Strict parse by an independent reader: the text must be one complete JSON value in UTF-8.
void ExpectValidJson(const std::string& text) {
    rapidjson::Document d;
    // RapidJSON does not check UTF-8 by default, so the encoding flag is what makes this reject
    // ill-formed text.
    d.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError()) << text << ": " << rapidjson::GetParseError_En(d.GetParseError()) << " at "
                                    << d.GetErrorOffset();
}

struct JsonCase {
    const char* json;
    // The typed result written back as JSON with type names: the dump, or "none".
    const char* dump;
};

std::string DumpOrNone(const std::shared_ptr<TypedObject>& o) { return o ? o->Dump() : "none"; }

class JsonToZqvTest : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonToZqvTest, ConvertsAsTyped) {
    const JsonCase& c = GetParam();
    EXPECT_EQ(DumpOrNone(ZqvUtil::JsonToZqvObject(c.json)), c.dump) << c.json;
}

// A root that is not an object is stored under "dat", and an empty root gives nothing. An array
// keeps a single element type where its items allow: 1 and 2.5 meet as floats, 1 and true as
// strings, while "a" followed by 1 stays a mixed ARRAY. 3000000000 is above the int limit of
// 2147483647 and becomes a float; 1e39 is above the float limit of about 3.4e38 and stays text,
// which turns its whole array into strings. For a repeated key the last value wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonToZqvTest,
    testing::Values(
        JsonCase{"", "none"}, JsonCase{"{}", "none"}, JsonCase{"[]", "none"},
        JsonCase{"[1,2,3]", R"({"dat": INT_ARRAY [1, 2, 3]})"},
        JsonCase{"[1,2.5]", R"({"dat": FLOAT_ARRAY [1, 2.5]})"},
        JsonCase{"[1,true]", R"({"dat": UTF_STRING_ARRAY ["1", "true"]})"},
        JsonCase{"[true,false]", R"({"dat": BOOL_ARRAY [true, false]})"},
        JsonCase{R"(["a",1])", R"({"dat": ARRAY [UTF_STRING "a", INT 1]})"},
        JsonCase{R"(["a","b"])", R"({"dat": UTF_STRING_ARRAY ["a", "b"]})"},
        JsonCase{"5", R"({"dat": INT 5})"}, JsonCase{"true", R"({"dat": BOOL true})"},
        JsonCase{R"({"a":{}})", R"({"a": NULL})"},
        JsonCase{R"({"a":null})", R"({"a": UTF_STRING "null"})"},
        JsonCase{"[null,null]", R"({"dat": UTF_STRING_ARRAY ["null", "null"]})"},
        JsonCase{R"({"a":3000000000})", R"({"a": FLOAT 3e+09})"},
        JsonCase{"[1,3000000000]", R"({"dat": FLOAT_ARRAY [1, 3e+09]})"},
        JsonCase{R"({"a":1.23456789})", R"({"a": FLOAT 1.23456788})"},
        // Beyond every number kind: the text itself.
        JsonCase{R"({"a":123456789012345678901234567890123456789012})",
                 R"({"a": UTF_STRING "123456789012345678901234567890123456789012"})"},
        JsonCase{"[1e39,2]", R"({"dat": UTF_STRING_ARRAY ["1e39", "2"]})"},
        JsonCase{R"({"a":1,"a":2,"b":[]})", R"({"a": INT 2, "b": NULL})"},
        JsonCase{R"({"a":[[1],{"b":"x"}]})", R"({"a": ARRAY [INT_ARRAY [1], OBJECT {"b": UTF_STRING "x"}]})"},
        JsonCase{R"({"s":"q\"b"})", R"({"s": UTF_STRING "q\"b"})"}));

TEST(JsonToZqvTest, PinnedTypeChoices) {
    auto o = ZqvUtil::JsonToZqvObject(R"({"n":null,"big":3000000000,"f":1.23456789,"l":[1,3000000000]})");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Get("n")->code(), TypeCode::UTF_STRING);
    EXPECT_EQ(*o->GetText("n"), "null");
    EXPECT_EQ(o->Get("big")->code(), TypeCode::FLOAT);
    // 3e9 is 5,859,375 × 512, and that first factor fits in a float's 24 bits, so exact equality
    // holds.
    EXPECT_EQ(*o->Get("big")->If<float>(), 3e9f);
    EXPECT_EQ(o->Get("f")->code(), TypeCode::FLOAT);
    EXPECT_EQ(o->Get("l")->code(), TypeCode::FLOAT_ARRAY);
    // Floats are written with seven significant digits, so 1.23456789 comes out as 1.234568, and
    // the null that was read as text is written back in quotes.
    EXPECT_EQ(*ZqvUtil::ZqvObjectToJson(o.get()), R"({"n":"null","big":3E+09,"f":1.234568,"l":[1,3E+09]})");
}

struct JsonOut {
    TypedValue value;
    const char* json;
};

TEST(ZqvToJsonTest, EveryTypeCodeWritesValidJson) {
    auto inner = TypedObject::Create();
    inner->PutInt("i", 1);
    inner->PutUtfString("s", "x");
    auto arr = TypedArray::Create();
    arr->Add(TypedValue::Int(1));
    arr->Add(TypedValue());
    arr->Add(TypedValue::Object(inner));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // JSON has no infinities or NaN, so those become null, alone or inside an array. Doubles are
    // written to 15 significant digits, as 1/3 shows. Exponents use a capital E, a sign and at
    // least two digits: 1e-5 gives 1E-05, while 0.0001 is still written plain.
    const JsonOut cases[] = {
        {TypedValue(), "null"},
        {TypedValue::None(TypeCode::INT), "null"},
        {TypedValue::Bool(true), "true"},
        {TypedValue::Byte(255), "255"},
        {TypedValue::Short(-32768), "-32768"},
        {TypedValue::Int(-2147483647 - 1), "-2147483648"},
        {TypedValue::Long(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {TypedValue::Float(1.5f), "1.5"},
        {TypedValue::Float(1e20f), "1E+20"},
        {TypedValue::Float(1e-5f), "1E-05"},
        {TypedValue::Float(0.0001f), "0.0001"},
        {TypedValue::Float(static_cast<float>(nan)), "null"},
        {TypedValue::Double(0.1), "0.1"},
        {TypedValue::Double(1.0 / 3.0), "0.333333333333333"},
        {TypedValue::Double(1e300), "1E+300"},
        {TypedValue::Double(-2.5e-300), "-2.5E-300"},
        {TypedValue::Double(inf), "null"},
        {TypedValue::Double(-inf), "null"},
        {TypedValue::Double(nan), "null"},
        {TypedValue::UtfString("a\"b\\c\n\x01"), R"("a\"b\\c\u000a\u0001")"},
        // Ill-formed UTF-8 (a lead byte without its continuation, twice) as U+FFFD each.
        {TypedValue::UtfString("\xc3\xa9\xc6\xd6x"), "\"\xc3\xa9\xef\xbf\xbd\xef\xbf\xbdx\""},
        {TypedValue::UtfStringArray({"\xff"}), "[\"\xef\xbf\xbd\"]"},
        {TypedValue::BoolArray({true, false}), "[true,false]"},
        {TypedValue::ByteArray({1, 2, 3}), "[]"},
        {TypedValue::ShortArray({1, -2}), "[1,-2]"},
        {TypedValue::IntArray({}), "[]"},
        {TypedValue::LongArray({1, 3000000000LL}), "[1,3000000000]"},
        {TypedValue::FloatArray({0.5f, static_cast<float>(inf)}), "[0.5,null]"},
        {TypedValue::DoubleArray({nan, 2.0}), "[null,2]"},
        {TypedValue::UtfStringArray({"a", "\""}), R"(["a","\""])"},
        {TypedValue::Array(arr), R"([1,null,{"i":1,"s":"x"}])"},
        {TypedValue::Object(TypedObject::Create()), "{}"},
        {TypedValue::Text("long"), R"("long")"},
    };
    for (const JsonOut& c : cases) {
        std::string out;
        ZqvUtil::ZqvDataToJson(out, c.value);
        EXPECT_EQ(out, c.json) << netclient::TypeCodeName(c.value.code());
        ExpectValidJson(out);
    }
    std::string cls;
    ZqvUtil::ZqvDataToJson(cls, TypedValue::Class({{1, 2}}));
    // The exact text of a class value is left open here; it need only be a valid, quoted JSON
    // string.
    EXPECT_EQ(cls.front(), '"');
    ExpectValidJson(cls);
}

TEST(ZqvToJsonTest, ObjectKeepsKeyOrderAndEscapes) {
    EXPECT_FALSE(ZqvUtil::ZqvObjectToJson(nullptr));
    TypedObject o;
    o.PutBool("z", true);
    o.PutUtfString("a", "say \"hi\"");
    o.PutNull("k\"");
    // A lone continuation byte is not valid UTF-8, and keys get the same replacement as string
    // values.
    o.PutInt("\x80", 1);
    const std::string out = *ZqvUtil::ZqvObjectToJson(&o);
    EXPECT_EQ(out, R"({"z":true,"a":"say \"hi\"","k\"":null,")" "\xef\xbf\xbd" R"(":1})");
    ExpectValidJson(out);
}

TEST(ZqvToJsonTest, RoundTripKeepsTypes) {
    // The values are ones whose types survive the trip: 1.5 is exact as a float, and there is no
    // null, which would come back as the text "null".
    const char* text = R"({"i":[1,2],"f":1.5,"s":["a","b\"c"],"b":true,"o":{"x":-3,"y":"t\"u"}})";
    auto o = ZqvUtil::JsonToZqvObject(text);
    ASSERT_TRUE(o);
    const std::string out = *ZqvUtil::ZqvObjectToJson(o.get());
    ExpectValidJson(out);
    auto back = ZqvUtil::JsonToZqvObject(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *o) << out;
}

struct NumberCase {
    double n;
    TypedValue expected;
};

TEST(LuaNumberTest, TypesAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    // 2^63 is exact as a double but one more than the largest int64_t, so the positive case
    // saturates, while -2^63 is exactly the smallest int64_t and converts unchanged.
    const double two63 = 9223372036854775808.0;
    // Whole numbers take the narrower type that fits: 2147483647 is an Int and 2147483648 a Long.
    // 1e300 is whole too but stays a Double, and -0.0 loses its sign as Int 0.
    const NumberCase cases[] = {
        {3, TypedValue::Int(3)},
        {3.5, TypedValue::Double(3.5)},
        {1099511627776.0, TypedValue::Long(1099511627776LL)},
        {1e300, TypedValue::Double(1e300)},
        {2147483648.0, TypedValue::Long(2147483648LL)},
        {-2147483648.0, TypedValue::Int(-2147483647 - 1)},
        {2147483647.0, TypedValue::Int(2147483647)},
        {0.1, TypedValue::Double(0.1)},
        {inf, TypedValue::Double(inf)},
        {-inf, TypedValue::Double(-inf)},
        {two63, TypedValue::Long(std::numeric_limits<int64_t>::max())},
        {-two63, TypedValue::Long(std::numeric_limits<int64_t>::min())},
        {-0.0, TypedValue::Int(0)},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(LuaServer::LuaNumber(c.n), c.expected) << c.n;
    // NaN does not equal itself, so it is checked by type and isnan outside the table.
    const TypedValue nan = LuaServer::LuaNumber(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.code(), TypeCode::DOUBLE);
    EXPECT_TRUE(std::isnan(*nan.If<double>()));
}

}  // namespace
}  // namespace vask::test
