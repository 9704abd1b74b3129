// Typed values, the typed object and the codec, against byte vectors written out by hand so
// that a fault shared by encoder and decoder cannot hide.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Codec.h"
#include "platform/netclient/TypedValue.h"

namespace netclient {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps only hex digits, so spaces in a vector are free layout, then turns each pair into one
// byte: "12 0000" becomes 0x12, 0x00, 0x00. The loop needs two digits per step, so a lone digit at
// the end is dropped without an error.
Bytes Hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Every scalar code, CLASS and TEXT.
std::shared_ptr<TypedObject> Scalars() {
    auto o = TypedObject::Create();
    o->PutNull("n");
    o->PutBool("b", true);
    o->PutByte("y", 0xFE);
    o->PutShort("s", -2);
    o->PutInt("i", 0x01020304);
    o->PutLong("l", 0x0102030405060708);
    o->PutFloat("f", 1.5f);
    o->PutDouble("d", -2.0);
    o->PutUtfString("u", "h\xC3\xA9");
    o->PutText("t", "xy");
    o->PutClass("c", ClassPayload{{0xAA, 0xBB}});
    return o;
}
// An object is its type code, a 4-byte big-endian entry count (0x0B is 11), then the entries. Each
// entry is a 4-byte key length, the key bytes, a type code and the payload. String lengths count
// bytes, not characters: "h\xC3\xA9" has length 3 for two characters. NULL has no payload.
const char* const kScalars =
    "12 0000000B"
    " 00000001 6E 00"
    " 00000001 62 01 01"
    " 00000001 79 02 FE"
    " 00000001 73 03 FFFE"
    " 00000001 69 04 01020304"
    " 00000001 6C 05 0102030405060708"
    " 00000001 66 06 3FC00000"
    " 00000001 64 07 C000000000000000"
    " 00000001 75 08 00000003 68C3A9"
    " 00000001 74 14 00000002 7879"
    " 00000001 63 13 00000002 AABB";

// Every element-array code.
std::shared_ptr<TypedObject> Arrays() {
    auto o = TypedObject::Create();
    o->PutBoolArray("ba", {true, false});
    o->PutByteArray("by", {1, 2, 3});
    o->PutShortArray("sa", {1, -1});
    o->PutIntArray("ia", {-2});
    o->PutLongArray("la", {1});
    o->PutFloatArray("fa", {2.0f});
    o->PutDoubleArray("da", {1.0});
    o->PutUtfStringArray("us", {"a", ""});
    return o;
}
// Elements follow a 4-byte count without type codes of their own, since the array's code fixes
// their type. Strings in an array still carry their own length, so the empty one takes four zero
// bytes.
const char* const kArrays =
    "12 00000008"
    " 00000002 6261 09 00000002 01 00"
    " 00000002 6279 0A 00000003 010203"
    " 00000002 7361 0B 00000002 0001 FFFF"
    " 00000002 6961 0C 00000001 FFFFFFFE"
    " 00000002 6C61 0D 00000001 0000000000000001"
    " 00000002 6661 0E 00000001 40000000"
    " 00000002 6461 0F 00000001 3FF0000000000000"
    " 00000002 7573 10 00000002 00000001 61 00000000";

// Nesting, empty containers, insertion order and a replaced key that keeps its place.
std::shared_ptr<TypedObject> Nested() {
    auto o = TypedObject::Create();
    o->PutInt("z", 1);
    auto a = TypedArray::Create();
    a->Add(TypedValue::Object(TypedObject::Create()));
    a->Add(TypedValue::Array(TypedArray::Create()));
    auto inner = TypedArray::Create();
    inner->Add(TypedValue::Int(7));
    a->Add(TypedValue::Array(inner));
    o->PutArray("a", a);
    auto e = TypedObject::Create();
    e->PutNull("k");
    o->PutObject("e", e);
    // Replaces the INT stored first with a BYTE. The vector therefore starts with 7A 02 09, still
    // ahead of "a" and "e", and the count stays 3.
    o->PutByte("z", 9);
    return o;
}
// Unlike the typed arrays above, elements of an ARRAY (0x11) each start with their own type code,
// which lets one array mix an object and other arrays. An empty container is just its code and a
// zero count.
const char* const kNested =
    "12 00000003"
    " 00000001 7A 02 09"
    " 00000001 61 11 00000003 12 00000000 11 00000000 11 00000001 04 00000007"
    " 00000001 65 12 00000001 00000001 6B 00";

struct Golden {
    const char* name;
    // A function rather than a stored object, so each call builds a fresh object and no test can
    // see another's changes.
    std::shared_ptr<TypedObject> (*make)();
    const char* hex;
};
const Golden kGoldens[] = {{"scalars", Scalars, kScalars}, {"arrays", Arrays, kArrays}, {"nested", Nested, kNested}};

// Returns the message of the refusal, or an empty string when decoding succeeds; the decoded
// object is dropped. Only InvalidDataException is caught, so an exception of another type escapes
// and fails the calling test.
std::string DecodeError(const Bytes& b, const DecodeLimits& limits = {}) {
    try {
        DecodeObject(b, limits);
    } catch (const corelib::InvalidDataException& e) {
        return e.what();
    }
    return "";
}

TEST(NetclientCodec, EncodesTheGoldenVectors) {
    for (const auto& g : kGoldens) EXPECT_EQ(EncodeObject(*g.make()), Hex(g.hex)) << g.name;
}

TEST(NetclientCodec, DecodesTheGoldenVectors) {
    for (const auto& g : kGoldens) {
        auto decoded = DecodeObject(Hex(g.hex));
        ASSERT_TRUE(decoded) << g.name;
        EXPECT_EQ(*decoded, *g.make()) << g.name;
        // The keys are compared on their own so that entry order is pinned down whatever the
        // object comparison looks at.
        EXPECT_EQ(decoded->Keys(), g.make()->Keys()) << g.name;
    }
}

TEST(NetclientCodec, EveryCutOfTheGoldenVectorsIsRefusedAsTruncated) {
    for (const auto& g : kGoldens) {
        const Bytes full = Hex(g.hex);
        // Starts at 0, the empty input, and stops one byte short of the full vector. Counts and
        // lengths come before their data, so a shortened input has to end inside something already
        // announced.
        for (size_t n = 0; n < full.size(); ++n) {
            const std::string err = DecodeError(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
            EXPECT_NE(err.find("truncated"), std::string::npos) << g.name << " cut at " << n << ": " << err;
        }
    }
}

TEST(NetclientCodec, CorruptedBytesAreRefusedWithTheirErrors) {
    struct Case {
        const char* hex;
        const char* error;
    };
    // Offsets count from the top type code: 0 is the code, 1 to 4 the count, 5 to 8 the first key
    // length, 9 a one-letter key, 10 its type code and 11 the payload. A duplicate key is reported
    // where its entry starts: the first entry fills bytes 5 to 10, so the second is at 11. The
    // count 0x40000000 matters because four bytes per INT makes 2^32, which would wrap to 0 in
    // 32-bit arithmetic.
    const Case cases[] = {
        {"12 00000001 00000001 6E 15", "unknown type code 21 at offset 10"},
        {"12 00000001 00000001 6E FF", "unknown type code 255 at offset 10"},
        {"12 00000001 00000001 62 01 02", "bad boolean byte 2 at offset 11"},
        {"12 00000001 00000001 62 09 00000001 07", "bad boolean byte 7 at offset 15"},
        {"12 00000000 00", "1 bytes after the value at offset 5"},
        {"12 FFFFFFFF", "truncated: count 4294967295 exceeds the bytes left at offset 1"},
        {"12 00000001 7FFFFFFF 6E 00", "truncated: 2147483647 bytes needed, 2 left at offset 9"},
        {"12 00000002 00000001 61 00 00000001 61 00", "duplicate key \"a\" at offset 11"},
        {"12 00000001 00000001 61 0C 40000000", "truncated: count 1073741824 exceeds the bytes left at offset 11"},
        {"04 00000001", "top value is INT, not OBJECT at offset 0"},
        {"15", "top value is UNKNOWN, not OBJECT at offset 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeError(Hex(c.hex)), std::string("typed data: ") + c.error) << c.hex;
}

// `levels` nested one-element ARRAYs under the top object's key "a".
Bytes NestedArrays(int levels) {
    auto top = TypedObject::Create();
    auto cur = TypedArray::Create();
    top->PutArray("a", cur);
    // Starts at 1 because the array already put under "a" is the first level. The last array added
    // stays empty.
    for (int i = 1; i < levels; ++i) {
        auto next = TypedArray::Create();
        cur->Add(TypedValue::Array(next));
        cur = next;
    }
    // Encoding must succeed even for 32 levels, so that the refusal in the test comes from the
    // decoder.
    return EncodeObject(*top, 1000);
}

TEST(NetclientCodec, DepthLimit) {
    DecodeLimits limits;
    limits.maxDepth = 3;  // the top object and two levels below it
    EXPECT_EQ(DecodeError(NestedArrays(2), limits), "");
    // Three arrays below the object make four containers. The array codes sit at offsets 10, 15
    // and 20, each one a code and a 4-byte count after the last, so the error points at the code
    // of the container that is one too deep.
    EXPECT_NE(DecodeError(NestedArrays(3), limits).find("nesting deeper than 3 at offset 20"), std::string::npos)
        << DecodeError(NestedArrays(3), limits);
    // The default limit holds a top object and 31 levels.
    EXPECT_EQ(DecodeError(NestedArrays(31)), "");
    EXPECT_NE(DecodeError(NestedArrays(32)).find("nesting deeper than 32"), std::string::npos);
}

TEST(NetclientCodec, ElementLimit) {
    DecodeLimits limits;
    limits.maxElements = 8;  // the object, one array value and six elements
    auto o = TypedObject::Create();
    o->PutIntArray("a", {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(DecodeError(EncodeObject(*o), limits), "");
    o->PutIntArray("a", {1, 2, 3, 4, 5, 6, 7});
    // One object, one array value and seven integers make 9. Offset 11 is the array's count, so
    // the refusal comes before any element is read.
    EXPECT_EQ(DecodeError(EncodeObject(*o), limits), "typed data: more than 8 elements at offset 11");
    // Entries count as they are read, and a declared count past the limit is refused at once.
    auto many = TypedObject::Create();
    for (int i = 0; i < 8; ++i) many->PutNull(std::string(1, static_cast<char>('a' + i)));
    // Eight entries plus the object itself make 9, and offset 1 is the object's count.
    EXPECT_EQ(DecodeError(EncodeObject(*many), limits), "typed data: more than 8 elements at offset 1");
}

TEST(NetclientCodec, TotalSizeLimit) {
    DecodeLimits limits;
    limits.maxTotalBytes = 10;
    auto o = TypedObject::Create();
    // The size is 1 for the code, 4 for the count, 4 for the key length, 1 for the key and 1 for
    // the NULL code. The limit is inclusive: 11 bytes pass a limit of 11.
    o->PutNull("a");  // 11 bytes
    EXPECT_EQ(DecodeError(EncodeObject(*o), limits), "typed data: typed data of 11 bytes exceeds the limit of 10 at offset 0");
    limits.maxTotalBytes = 11;
    EXPECT_EQ(DecodeError(EncodeObject(*o), limits), "");
}

TEST(NetclientCodec, RoundTripsLongTextsAndSpecialFloats) {
    auto o = TypedObject::Create();
    o->PutText("json", std::string(70000, 'j'));  // beyond 16-bit lengths
    o->PutFloat("nan", std::numeric_limits<float>::quiet_NaN());
    o->PutDouble("inf", -std::numeric_limits<double>::infinity());
    o->PutLong("min", std::numeric_limits<int64_t>::min());
    o->PutObject("self", Scalars());
    auto back = DecodeObject(EncodeObject(*o));
    // A NaN is unequal to itself under plain ==, so this holds only while value equality treats
    // the two NaNs as equal. Changing that comparison to a bare float == breaks this test.
    EXPECT_EQ(*back, *o);
    EXPECT_EQ(back->GetText("json")->size(), 70000u);
}

// A value can have a type code and yet no content. The code survives in memory, but the wire form
// is a bare NULL (00), so the declared type does not reach the other side. A null object pointer
// is written the same way.
TEST(NetclientCodec, ValueWithoutContentIsWrittenAsNull) {
    auto o = TypedObject::Create();
    o->Put("s", TypedValue::None(TypeCode::UTF_STRING));
    o->PutObject("o", nullptr);
    EXPECT_EQ(o->Get("s")->code(), TypeCode::UTF_STRING);
    EXPECT_FALSE(o->Get("s")->HasContent());
    EXPECT_EQ(EncodeObject(*o), Hex("12 00000002 00000001 73 00 00000001 6F 00"));
}

TEST(NetclientCodec, ContainerHoldingItselfIsRefusedByTheEncoder) {
    auto o = TypedObject::Create();
    o->PutObject("me", o);
    EXPECT_THROW(EncodeObject(*o), corelib::InvalidOperationException);
    EXPECT_NE(o->Dump().find("{...}"), std::string::npos);
    // The object holds a shared pointer to itself, so without this its reference count would never
    // reach zero and it would leak.
    o->PutNull("me");  // break the cycle
}

// Integer types convert when the value fits 32 bits, and BYTE reads as unsigned, so 200 stays 200
// and does not become -56. The result is 0 for everything else: 2147483648 is one too large and is
// not truncated, 3.0 is not converted and "4" is not parsed. A caller that must tell a stored 0
// from a missing key has to look at the entry itself.
TEST(NetclientTypedObject, GetIntRules) {
    auto o = TypedObject::Create();
    o->PutByte("byte", 200);
    o->PutShort("short", -300);
    o->PutInt("int", -5);
    o->PutLong("long", -2147483648LL);
    o->PutLong("big", 2147483648LL);
    o->PutDouble("double", 3.0);
    o->PutUtfString("text", "4");
    o->Put("none", TypedValue::None(TypeCode::INT));
    struct Case {
        const char* key;
        int32_t want;
    };
    for (const Case& c : {Case{"byte", 200}, Case{"short", -300}, Case{"int", -5}, Case{"long", INT32_MIN},
                          Case{"big", 0}, Case{"double", 0}, Case{"text", 0}, Case{"none", 0}, Case{"absent", 0}})
        EXPECT_EQ(o->GetInt(c.key), c.want) << c.key;
}

TEST(NetclientTypedObject, ReplaceKeepsPositionAndGetsAreTyped) {
    auto o = TypedObject::Create();
    o->PutInt("b", 1);
    o->PutInt("a", 2);
    // The new value has another type than the old one, which must not move the key behind "a".
    o->PutUtfString("b", "x");
    EXPECT_EQ(o->Keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(o->Size(), 2u);
    EXPECT_TRUE(o->Contains("a"));
    EXPECT_FALSE(o->Contains("c"));
    EXPECT_EQ(o->Get("c"), nullptr);
    EXPECT_EQ(*o->GetText("b"), "x");
    // Asking for the wrong type gives an empty result, not an exception or a conversion: null for
    // the pointer getters and nullopt for the bool. An array index past the end gives null as
    // well.
    EXPECT_EQ(o->GetText("a"), nullptr);
    EXPECT_EQ(o->GetBool("a"), std::nullopt);
    EXPECT_EQ(o->GetObject("a"), nullptr);
    auto arr = TypedArray::Create();
    arr->Add(TypedValue::Int(1));
    EXPECT_EQ(arr->Size(), 1u);
    EXPECT_EQ(*arr->Get(0), TypedValue::Int(1));
    EXPECT_EQ(arr->Get(1), nullptr);
}

TEST(NetclientTypedObject, DumpIsDeterministic) {
    EXPECT_EQ(Nested()->Dump(),
              "{\"z\": BYTE 9, \"a\": ARRAY [OBJECT {}, ARRAY [], ARRAY [INT 7]], \"e\": OBJECT {\"k\": NULL}}");
    // Covers the printing rules. 0.1f shows nine significant digits, enough to identify a float
    // exactly; quotes and control characters are escaped; a byte array shows only its length; a
    // value without content keeps its type name.
    auto o = TypedObject::Create();
    o->PutFloat("f", 0.1f);
    o->PutUtfStringArray("s", {"q\"", "\n"});
    o->PutByteArray("by", {1, 2});
    o->Put("none", TypedValue::None(TypeCode::LONG));
    EXPECT_EQ(o->Dump(),
              "{\"f\": FLOAT 0.100000001, \"s\": UTF_STRING_ARRAY [\"q\\\"\", \"\\u000a\"], \"by\": BYTE_ARRAY <2 bytes>, "
              "\"none\": LONG none}");
}

}  // namespace
}  // namespace netclient
