// CS utilities from Lua: time stamps, bits, Base64 tables, MD5, the scramble and the container
// over byte sources, enumeration conversions, destruction and liveness.

#include <gtest/gtest.h>

#include "lua_host/LuaNativeObjects.h"
#include "platform/corelib/Clock.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/Stack.h"
#include "test_cs_fixture.h"
#include "util/Encryption.h"

namespace vask::test {

enum class Fruit : int32_t { Apple = 1, Pear = 2 };
const corelib::Type& StaticTypeOf(const Fruit*) {
    static const corelib::Type& t = corelib::Type::Register<Fruit>("Vask.Tests.Fruit", "Vask")
                                        .EnumValue("Apple", Fruit::Apple)
                                        .EnumValue("Pear", Fruit::Pear)
                                        .Done();
    return t;
}

namespace {

class ClockScope {
public:
    // Members initialise in declaration order, so clock has taken over the pointer before
    // Install(clock) runs. Declaring previous_ ahead of clock would install an empty pointer.
    explicit ClockScope(std::shared_ptr<corelib::FakeClock> c) : clock(std::move(c)), previous_(corelib::Clock::Install(clock)) {}
    // Puts the earlier clock back on any exit from the test, including an early return from a
    // failed ASSERT, so a fake time does not leak into later tests.
    ~ClockScope() { corelib::Clock::Install(previous_); }
    std::shared_ptr<corelib::FakeClock> clock;

private:
    std::shared_ptr<corelib::Clock> previous_;
};

// Serves a fixed string one byte at a time. Dispose just sets a flag, so a test can still ask the
// object whether its reader disposed of it.
class MemoryStream : public ByteStream {
public:
    MemoryStream(std::string bytes, bool readable = true) : bytes_(std::move(bytes)), readable_(readable) {}
    bool CanRead() const override { return readable_; }
    // The cast to unsigned char keeps byte values in 0..255, apart from the -1 that marks the end.
    // With a signed char, a 0xFF byte would come out as -1 and cut packed data short.
    int ReadByte() override { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
    void Dispose() override { disposed = true; }
    bool disposed = false;

private:
    std::string bytes_;
    size_t pos_ = 0;
    bool readable_;
};

using CsUtil = ModuleTest;

TEST_F(CsUtil, TimestampNowKeepsTheFraction) {
    ClockScope scope(std::make_shared<corelib::FakeClock>(1'700'000'000'123, 0));
    // The clock holds milliseconds: 1'700'000'000'123 must become 1700000000.123 seconds.
    // Whole-number division would lose the .123.
    Run("now = CS.Timestamp()");
    EXPECT_DOUBLE_EQ(Number("now"), 1700000000.123);
}

TEST_F(CsUtil, TimestampReadsTextAsLocalTimeWithTheEpochOffset) {
    // Local wall-clock time minus the local epoch of 1970 (its offset fixed at first use).
    const double epochOffset =
        static_cast<double>(LuaUtil::DT_O_LOCAL().ticks - corelib::kUnixEpochTicks) / corelib::kTicksPerSecond;
    const double wall = 1719837015;  // 2024-07-01 12:30:15 as if UTC
    struct Case {
        const char* text;
        double expected;
    };
    // The fraction adds 0.5 s, and 12 PM stays hour 12. The date without a time means midnight, so
    // it takes off 12 * 3600 + 30 * 60 + 15 = 45015 s, and its surrounding blanks are ignored.
    const Case cases[] = {
        {"2024-07-01 12:30:15", wall},
        {"2024/07/01 12:30:15", wall},
        {"07/01/2024 12:30:15 PM", wall},
        {"2024-07-01T12:30:15.5", wall + 0.5},
        {"  2024-07-01  ", wall - (12 * 3600 + 30 * 60 + 15)},
        {"1970-01-01 00:00:00", 0},
    };
    for (const Case& c : cases) {
        Run(std::string("v = CS.Timestamp('") + c.text + "')");
        EXPECT_DOUBLE_EQ(Number("v"), c.expected - epochOffset) << c.text;
    }
    // The whole text has to be a real date: month 13, 29 February of the non-leap year 2023, hour
    // 25 and a trailing letter each give nil and raise no error.
    for (const char* bad : {"", "yesterday", "2024-13-01", "2023-02-29", "2024-07-01 25:00", "2024-07-01x"}) {
        EXPECT_EQ(Eval(std::string("CS.Timestamp('") + bad + "')"), "nil") << bad;
    }
    EXPECT_EQ(Eval("CS.Timestamp(nil)"), "nil");
    // Lua would readily turn 12 into the text '12', but a number is not accepted as date text
    // here.
    EXPECT_EQ(Eval("CS.Timestamp(12)"), "nil");
    EXPECT_EQ(Eval("CS.Timestamp({})"), "nil");
}

TEST_F(CsUtil, TimestampOffsetStaysFixedWhenTheZoneOffsetChanges) {
    // Read before the fake clock goes in, so that the offset is already fixed when the clock
    // reports a different one. Swapping these two lines would empty the test of meaning.
    const corelib::DateTimeValue before = LuaUtil::DT_O_LOCAL();
    ClockScope scope(std::make_shared<corelib::FakeClock>(1'700'000'000'000, 120));
    EXPECT_EQ(LuaUtil::DT_O_LOCAL().ticks, before.ticks);
    EXPECT_EQ(LuaUtil::DT_O_UTC().ticks, corelib::kUnixEpochTicks);
}

TEST_F(CsUtil, TimestampOfANativeDateTime) {
    // Built 90 seconds after the local epoch, so the zone offset cancels out and the result is 90
    // on every machine.
    corelib::DateTimeValue date{LuaUtil::DT_O_LOCAL().ticks + 90 * corelib::kTicksPerSecond, corelib::DateTimeKind::Local};
    luart::PushObject(L, std::make_shared<DateTimeObject>(date));
    lua_setglobal(L, "d");
    EXPECT_EQ(Eval("CS.Timestamp(d)"), "90");
}

TEST_F(CsUtil, GetBit) {
    struct Case {
        const char* args;
        const char* expected;
    };
    // 5 is binary 101, so bits 0 and 2 are set; index 34 wraps to 34 - 32 = 2. Fractions are cut
    // off: 4.9 and 2.7 ask for bit 2 of 4. Numeric strings convert, a wrong argument count gives
    // false, and NaN shows bit 0 as clear.
    const Case cases[] = {
        {"5, 2", "true"},   {"5, 34", "true"}, {"5, 1", "false"},  {"0, 0", "false"},
        {"0, 31", "false"}, {"-1, 31", "true"}, {"4.9, 2.7", "true"}, {"5", "false"},
        {"5, 2, 1", "false"}, {"'5', '0'", "true"}, {"1e20, 30", "true"}, {"0/0, 0", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(std::string("CS.GetBit(") + c.args + ")"), c.expected) << c.args;
    // A wrong count gives false, but an argument that cannot become a number raises an error.
    EXPECT_NE(ErrorOf("CS.GetBit({}, 1)").find("bad argument #1"), std::string::npos);
}

TEST_F(CsUtil, Base64ToTable) {
    // 'oA==' is the single byte 0xA0, binary 10100000. Bits count from 1 at the high end, so the
    // keys are 1 and 3. Clear bits have no entry, which is why pairs does the counting: # is
    // unreliable on a table with gaps.
    Run("bits = CS.Base64ToTable('oA==')  n = 0 for k, v in pairs(bits) do n = n + 1 end");
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(Eval("bits[1], bits[3]"), "true|true");
    // With true the table holds byte values in place of bits: one entry, 0xA0 = 160.
    EXPECT_EQ(Eval("#CS.Base64ToTable('oA==', true), CS.Base64ToTable('oA==', true)[1]"), "1|160");
    // 'gAE=' is the bytes 0x80 0x01. The keys are sorted because pairs promises no order.
    Run("bits = CS.Base64ToTable('gAE=') keys = {} for k in pairs(bits) do keys[#keys + 1] = k end table.sort(keys)");
    EXPECT_EQ(Eval("unpack(keys)"), "1|16");  // MSB of byte 0, LSB of byte 1
    EXPECT_EQ(Eval("CS.Base64ToTable('gAE=', false)[16]"), "true");
    EXPECT_EQ(Count("CS.Base64ToTable('')"), 0);
    EXPECT_EQ(Count("CS.Base64ToTable(nil)"), 0);
    EXPECT_EQ(Count("CS.Base64ToTable()"), 0);
    // A surplus argument gives an empty table, while a second argument of the wrong type or
    // malformed Base64 raises an error.
    EXPECT_EQ(Count("CS.Base64ToTable('oA==', true, 1)"), 0);
    EXPECT_NE(ErrorOf("CS.Base64ToTable('oA==', 1)").find("boolean expected"), std::string::npos);
    EXPECT_NE(ErrorOf("CS.Base64ToTable('o!A=')").find("is not a valid Base-64 string"), std::string::npos);
}

TEST_F(CsUtil, MD5KnownVectors) {
    EXPECT_EQ(Eval("CS.MD5('')"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Eval("CS.MD5('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval("CS.MD5('The quick brown fox jumps over the lazy dog')"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Eval("CS.MD5('message digest')"), "f96b697d7cb7938d525a2f31aaf161d0");
    luart::PushNativeString(L, "abc");
    lua_setglobal(L, "ns");
    // A native string must give the same digest as the Lua string with the same bytes.
    EXPECT_EQ(Eval("CS.MD5(ns)"), "900150983cd24fb0d6963f7d28e17f72");
    // The number 12 is not hashed as the text '12', and the call takes exactly one argument.
    EXPECT_EQ(Eval("CS.MD5(12), CS.MD5(), CS.MD5('a', 'b')"), "nil|nil|nil");
}

TEST_F(CsUtil, ScrambleOfStringsAndArrays) {
    EXPECT_EQ(Eval("CS.DecryptText(CS.Encrypt('hello, world'))"), "hello, world");
    EXPECT_EQ(Eval("CS.Encrypt(), CS.Decrypt(), CS.Encrypt(5), CS.Encrypt({})"), "nil|nil|nil|nil");
    // DecryptText answers a missing argument with an empty string, where Decrypt gives nil;
    // callers can tell the two apart.
    EXPECT_EQ(Eval("CS.DecryptText()"), "");
    EXPECT_EQ(Eval("CS.DecryptText('')"), "");
    // A byte array is scrambled in place and returned itself.
    Run("a = STR.UTF8ToByte('abcdef') b = CS.Encrypt(a) first = a[0]");
    EXPECT_EQ(Eval("rawequal(a, b)"), "true");
    util::Bytes expect = {'a', 'b', 'c', 'd', 'e', 'f'};
    // The expected bytes come from the C++ routine itself, so this checks that Lua and C++ agree,
    // which a round trip through Lua alone would not show.
    util::Encryption::Encrypt(std::span<uint8_t>(expect));
    EXPECT_EQ(Number("first"), expect[0]);
    // Relies on a still being scrambled by the Run above. Decrypt changes it back, which is why
    // first was saved beforehand.
    EXPECT_EQ(Eval("STR.ByteToUTF8(CS.Decrypt(a))"), "abcdef");
    // Base64 text when argument 2 is true.
    Run("enc = STR.ToBase64(CS.Encrypt('secret'))");
    EXPECT_EQ(Eval("CS.DecryptText(enc, true)"), "secret");
    // With false the Base64 characters themselves are unscrambled. The comparison is made in Lua
    // because the outcome need not be printable text.
    EXPECT_EQ(Eval("CS.DecryptText(enc, false) == 'secret'"), "false");
}

TEST_F(CsUtil, ContainerRoundTripsWithAndWithoutStride) {
    // The stride is not passed on by the caller's data here: packing and unpacking are both given
    // 16. Leaving it out on both sides means plain gzip.
    EXPECT_EQ(Eval("CS.UnCompressText(CS.Compress('hello hello hello', 16), 16)"), "hello hello hello");
    EXPECT_EQ(Eval("CS.UnCompressText(CS.Compress('plain gzip'))"), "plain gzip");
    EXPECT_EQ(Eval("STR.ByteToUTF8(CS.UnCompress(CS.Compress('x', 3), 3))"), "x");
    // Argument 3 true: the Lua string is Base64.
    Run("packed = STR.ToBase64(CS.Compress('b64 source', 16))");
    EXPECT_EQ(Eval("CS.UnCompressText(packed, 16, true)"), "b64 source");
    // Bytes that do not unpack give nil and no error, with or without a stride.
    EXPECT_EQ(Eval("CS.UnCompressText('not a container'), CS.UnCompress('junk', 16)"), "nil|nil");
    EXPECT_EQ(Eval("CS.Compress(), CS.Compress(nil, 16), CS.UnCompressText(nil)"), "nil|nil|nil");
    // Unpacking with a stride unscrambles the caller's array in place.
    Run("arr = CS.Compress('in place', 16) before = arr[0] text = CS.UnCompressText(arr, 16) after = arr[0]");
    EXPECT_EQ(Global("text"), "in place");
    EXPECT_EQ(Number("after"), 0x1f);  // the gzip magic after unscrambling
    // Shows that the first byte really was scrambled; otherwise the check for 0x1f would also pass
    // on an array that had been left alone.
    EXPECT_NE(Number("before"), Number("after"));
    EXPECT_NE(ErrorOf("CS.Compress('x', 'wide')").find("number expected"), std::string::npos);
}

TEST_F(CsUtil, ContainerOfNativeStringsTextAssetsAndStreams) {
    luart::PushNativeString(L, "native text");
    lua_setglobal(L, "ns");
    EXPECT_EQ(Eval("CS.UnCompressText(CS.Compress(ns, 16), 16)"), "native text");
    EXPECT_EQ(Eval("CS.UnCompressText(CS.Compress(ns))"), "native text");
    // Unpacking a native string always reads Base64.
    Run("b64 = STR.ToBase64(CS.Compress('via native', 16))");
    lua_getglobal(L, "b64");
    std::string b64 = lua_tostring(L, -1);
    lua_pop(L, 1);
    luart::PushNativeString(L, b64);
    lua_setglobal(L, "nb");
    EXPECT_EQ(Eval("CS.UnCompressText(nb, 16)"), "via native");

    // Packed once in C++ and used for both the asset and the stream, so the two sources must
    // unpack to the same text.
    util::Bytes packed = *util::Encryption::Compress(std::string_view("from asset"), 16, 1);
    auto asset = torvex::TextAsset::Create("data", packed);
    luart::PushObject(L, asset.Get());
    lua_setglobal(L, "asset");
    EXPECT_EQ(Eval("CS.UnCompressText(asset, 16)"), "from asset");

    // The iterator range keeps zero bytes, which packed data may contain; building from a C string
    // would stop at the first one.
    auto stream = std::make_shared<MemoryStream>(std::string(packed.begin(), packed.end()));
    luart::PushObject(L, std::static_pointer_cast<corelib::Object>(stream));
    lua_setglobal(L, "stream");
    EXPECT_EQ(Eval("CS.UnCompressText(stream, 16)"), "from asset");
    // The test kept its own pointer to the stream, so it can see that unpacking also disposed of
    // it.
    EXPECT_TRUE(stream->disposed);

    auto cipher = std::make_shared<MemoryStream>("abcdef");
    luart::PushObject(L, std::static_pointer_cast<corelib::Object>(cipher));
    lua_setglobal(L, "cipher");
    // For a stream, argument 2 limits how much is read: 4 of the 6 bytes.
    EXPECT_EQ(Eval("CS.Decrypt(cipher, 4).length"), "4");  // count from argument 2
    EXPECT_TRUE(cipher->disposed);
}

TEST_F(CsUtil, GetLuaByteLimitsAndUnreadableStreams) {
    MemoryStream s("abcdef");
    auto bytes = LuaUtil::GetLuaByte(s, 3);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
    EXPECT_TRUE(s.disposed);
    MemoryStream all("abcdef");
    // A limit of -1 reads to the end of the stream.
    EXPECT_EQ(LuaUtil::GetLuaByte(all, -1)->size(), 6u);
    MemoryStream empty("");
    // No bytes read means no result, not an empty array, so callers need to test the optional
    // before using it.
    EXPECT_FALSE(LuaUtil::GetLuaByte(empty, -1));
    MemoryStream closed("abc", false);
    EXPECT_FALSE(LuaUtil::GetLuaByte(closed, -1));
    // Disposal happens even when the stream refuses to be read.
    EXPECT_TRUE(closed.disposed);
    // ASSERT stops the test before index 0 is used on an empty list. A count of one also shows
    // that the empty stream above gave no warning.
    ASSERT_EQ(engineWarnings.size(), 1u);
    EXPECT_EQ(engineWarnings[0], "Stream can not be read");
}

TEST_F(CsUtil, EnumConversions) {
    // Makes sure the type is registered before Lua looks it up by name.
    corelib::Type::Of<Fruit>();
    EXPECT_EQ(Eval("CS.E2I(CS.ToEnum('Pear', 'Vask.Tests.Fruit'))"), "2");
    EXPECT_EQ(Eval("tostring(CS.ToEnum(1, 'Vask.Tests.Fruit'))"), "Apple");
    // The fraction is cut off, so 1.9 becomes 1, Apple. Rounding would have given Pear.
    EXPECT_EQ(Eval("CS.ToEnum(1.9, 'Vask.Tests.Fruit')"), "Apple");
    // A number without a member gives nil, whereas an unknown name, checked below, raises an
    // error.
    EXPECT_EQ(Eval("CS.ToEnum(5, 'Vask.Tests.Fruit')"), "nil");
    EXPECT_EQ(Eval("CS.ToEnum({}, 'Vask.Tests.Fruit'), CS.ToEnum('Pear')"), "nil|nil");
    EXPECT_EQ(Eval("CS.ToEnum(1, 'System.Int32')"), "nil");  // not an enumeration
    EXPECT_NE(ErrorOf("CS.ToEnum('Plum', 'Vask.Tests.Fruit')").find("Plum"), std::string::npos);
    EXPECT_NE(ErrorOf("CS.ToEnum('pear', 'Vask.Tests.Fruit')"), "");  // case-sensitive
    EXPECT_NE(ErrorOf("CS.ToEnum(1, 'No.Such.Type')").find("TypeUtil.GetType can not find type by name : No.Such.Type"),
              std::string::npos);
    EXPECT_NE(ErrorOf("CS.ToEnum(1, {})").find("Type expected"), std::string::npos);
    // A 64-bit value is of another width than the enumeration's.
    luart::PushInt64(L, 2);
    lua_setglobal(L, "wide");
    // The value 2 would be Pear, so it is the width alone that makes this fail.
    EXPECT_NE(ErrorOf("CS.ToEnum(wide, 'Vask.Tests.Fruit')"), "");
    // A type object works as well.
    luart::PushObject(L, std::make_shared<TypeObject>(corelib::Type::Of<Fruit>()));
    lua_setglobal(L, "FruitType");
    EXPECT_EQ(Eval("CS.E2I(CS.ToEnum('Apple', FruitType))"), "1");
    // E2I accepts enumeration values alone; a plain number is not passed through.
    EXPECT_EQ(Eval("CS.E2I(2), CS.E2I(), CS.E2I(FruitType)"), "nil|nil|nil");
}

TEST_F(CsUtil, ToEnumGivesTheLuaEnumValueWhenOneIsRegistered) {
    corelib::Type::Of<Fruit>();
    // Registration calls nest: the enumeration opens and closes inside the module, and its values
    // go in between.
    state->BeginModule(nullptr);
    state->BeginEnum<Fruit>("Vask.Tests.Fruit");
    state->RegEnumValue("Apple", 1);
    state->RegEnumValue("Pear", 2);
    state->EndEnum();
    state->EndModule();
    luart::PushEnum(L, Fruit::Pear);
    lua_setglobal(L, "pear");
    // rawequal shows that ToEnum returns the very value PushEnum gave, so Lua code can compare the
    // two with ==.
    EXPECT_EQ(Eval("rawequal(CS.ToEnum('Pear', 'Vask.Tests.Fruit'), pear), CS.E2I(pear)"), "true|2");
    EXPECT_EQ(Eval("CS.E2I(CS.ToEnum(pear, 'Vask.Tests.Fruit'))"), "2");
}

TEST_F(CsUtil, DestroyAndLivenessOfSceneObjects) {
    auto a = torvex::SceneObject::Create("a");
    auto b = torvex::SceneObject::Create("b");
    auto c = torvex::SceneObject::Create("c");
    luart::PushObject(L, a.Get());
    lua_setglobal(L, "a");
    luart::PushObject(L, a->transform());
    lua_setglobal(L, "at");
    luart::PushObject(L, b.Get());
    lua_setglobal(L, "b");
    luart::PushObject(L, c->transform());
    lua_setglobal(L, "ct");
    // IsGo wants exactly one argument, and it must be the scene object itself: its transform does
    // not count.
    EXPECT_EQ(Eval("CS.IsGo(a), CS.IsGo(at), CS.IsGo(), CS.IsGo(a, a), CS.IsGo(1)"), "true|false|false|false|false");
    // Only nil and a missing argument count as null here; 0, '' and an empty table are values.
    EXPECT_EQ(Eval("CS.NotNull(a), CS.NotNull(nil), CS.NotNull(0), CS.NotNull(''), CS.NotNull({}), CS.NotNull()"),
              "true|false|true|true|true|false");
    EXPECT_NE(ErrorOf("CS.DesGo()").find("invalid arguments to method: CS.DesGo"), std::string::npos);
    // A number as the sole argument is an error, although the same number among several arguments
    // is skipped, as shown further down.
    EXPECT_NE(ErrorOf("CS.DesGo(5)"), "");
    // A component takes its whole scene object; destruction waits for the end of the frame.
    Run("CS.DesGo(at)");
    EXPECT_TRUE(a);
    EXPECT_EQ(Eval("CS.IsGo(a)"), "true");
    // Running a frame carries out the pending destruction; until then a is alive for both C++ and
    // Lua.
    player->Frame(0.02f);
    EXPECT_FALSE(a);
    // The Lua globals still hold their references, but the objects behind them are gone, so
    // NotNull reports false for the component as well.
    EXPECT_EQ(Eval("CS.NotNull(at), CS.NotNull(a)"), "false|false");
    EXPECT_EQ(ErrorOf("CS.DesGo(a) CS.DesGo(nil)"), "");  // destroyed and nil are ignored
    // Several arguments: non-engine values are skipped.
    Run("CS.DesGo(b, 1, nil, 'x', ct)");
    player->Frame(0.02f);
    EXPECT_FALSE(b);
    // c was reachable from Lua through its transform alone, and it came after a nil, so the
    // argument list is not cut off at the first nil.
    EXPECT_FALSE(c);
}

}  // namespace
}  // namespace vask::test
