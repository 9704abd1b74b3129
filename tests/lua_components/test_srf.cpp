// The serialized-field holder: blobs written by the project's encoder, decoded from Lua and
// from C++; cut, oversized and deeply nested blobs taking the failure path.

#include <cmath>
#include <string>
#include <vector>

#include "SrfWriter.h"
#include "lua_components/LuaComponentsTestUtil.h"
#include "lua_components/LuaSrf.h"
#include "platform/engine/Log.h"

namespace vask::test {
namespace {

using srfenc::Writer;

class SrfTest : public LuaComponentsTest {
protected:
    // The entry script gives Game an empty exception handler and defines dump, which turns a table
    // into sorted key=value texts joined by a space, so comparisons do not depend on the order of
    // pairs(). An empty table gives "".
    void SetUp() override {
        LuaComponentsTest::SetUp();
        StartHost("Game = { OnCatchLuaException = function() end }\n"
                  "function dump(t) local k = {} for key, v in pairs(t) do k[#k + 1] = tostring(key) .. '=' .. "
                  "tostring(v) end table.sort(k) return table.concat(k, ' ') end");
        srf = Make<LuaSrf>("srf", "fields");
    }
    void Blob(const Writer& w) {
        srf->mSrlzData = w.bytes();
        srf->mVer = w.ver();
    }
    // Raw bytes get version 0 unless told otherwise. The previous blob is replaced, so one holder
    // serves many cases in a test.
    void Blob(std::vector<uint8_t> bytes, uint8_t ver = 0) {
        srf->mSrlzData = std::move(bytes);
        srf->mVer = ver;
    }
    // Decodes from C++ on a stack of `args` arguments (the holder, then a table when 2);
    // returns the results and checks the stack height.
    int DecodeAt(int args, int& height) {
        lua_State* L = S().L();
        const int base = lua_gettop(L);
        luart::PushObject(L, srf);
        if (args >= 2) lua_newtable(L);
        const int n = srf->Decode(L);
        // Measured before the stack is restored, so it counts the arguments as well as the
        // results: one argument and one result give 2, a holder without a result gives 1.
        height = lua_gettop(L) - base;
        lua_settop(L, base);
        return n;
    }
    // The count adds up over a test, so repeated decodes compare with an earlier count or expect
    // the sum.
    size_t Exceptions() { return log->Messages(torvex::LogType::Exception).size(); }

    LuaSrf* srf = nullptr;
};

// In a map each value comes before its key, hence the Number(...).Key(...) order, and the count
// given to Map must match the 15 entries that follow.
TEST_F(SrfTest, EveryTagDecodes) {
    auto go = torvex::SceneObject::Create("target");
    // The blob stores objects as indexes into this list: 0 is the target, 1 an empty reference and
    // 9 lies past the end. The last two both decode to nil.
    srf->mObjs = {torvex::Ref<torvex::Object>(go.Get()), {}};
    Writer w;
    w.Map(15)
        .Number(2.5f).Key("n")
        .Text("héllo").Key("s")
        .Text("").Key("empty")
        .Object(0).Key("obj")
        .Object(1).Key("nullObj")
        .Object(9).Key("pastEnd")
        .Vec2(1, 2).Key("v2")
        .Vec3(1, 2, 3).Key("v3")
        .Vec4(1, 2, 3, 4).Key("v4")
        .Rect(1, 2, 30, 40).Key("rect")
        .Bounds(1, 2, 3, 4, 6, 8).Key("bounds")
        .Color(255, 0, 51, 255).Key("color")
        .Unknown(77).Key("unknown")
        .Gradient(1, {{0.0f, 255}}, {{0.0f, 255, 0, 0}, {1.0f, 0, 0, 255}}).Key("grad")
        .Curve(2, 4, {{0, 0, 1, 1}, {1, 10, 1, 1}}).Key("curve");
    Blob(w);
    Run("d = srf:Decode()");
    // Some expected values follow from the numbers above: the colour byte 51 is 51 / 255 = 0.2,
    // and the curve gives 10 at time 1 because its second key sits there.
    struct Row {
        const char* expr;
        const char* expected;
    } rows[] = {
        {"d.n", "2.5"},
        {"d.s", "héllo"},
        {"'[' .. d.empty .. ']'", "[]"},
        {"d.obj.name", "target"},
        {"tostring(d.nullObj) .. tostring(d.pastEnd) .. tostring(d.unknown)", "nilnilnil"},
        {"d.v2.x + d.v2.y", "3"},
        {"d.v3.z", "3"},
        {"d.v4.w", "4"},
        {"(function() local x, y, w, h = Rect.Get(d.rect) return x .. ' ' .. y .. ' ' .. w .. ' ' .. h end)()", "1 2 30 40"},
        {"d.bounds.center.z .. ' ' .. d.bounds.size.y", "3 6"},
        {"string.format('%.1f %.1f %.1f %.1f', d.color.r, d.color.g, d.color.b, d.color.a)", "1.0 0.0 0.2 1.0"},
        {"d.grad.mode .. ' ' .. d.grad.alphaKeyCount .. ' ' .. d.grad.colorKeyCount", "1 1 2"},
        {"d.curve.length .. ' ' .. d.curve.preWrapMode .. ' ' .. d.curve.postWrapMode .. ' ' .. d.curve:Evaluate(1)", "2 2 4 10"},
    };
    for (const Row& r : rows) EXPECT_EQ(Eval(r.expr), r.expected) << r.expr;
    // Null objects, an index past the end and an unknown tag are ordinary input: they leave a nil
    // and log nothing, unlike a blob that ends early.
    EXPECT_EQ(Exceptions(), 0u);
}

// The format's edge cases, each a blob and what it decodes to.
TEST_F(SrfTest, FormatCases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t ver;
        const char* expr;
        const char* expected;
    };
    // Where a 9 follows a gradient or curve, it proves the payload was consumed to its exact
    // length; otherwise the next element would not read as 9. Objects past the end and unknown
    // tags still take up a list position, so later values keep their index. The key 1.0 becomes
    // the Lua number 1, separate from the text '1'.
    const Case cases[] = {
        {"empty map", {1, 0}, 0, "dump(srf:Decode())", ""},
        {"root number ignores a table", Writer().Number(7).bytes(), 0, "srf:Decode({})", "7"},
        {"one text entry", {1, 1, 4, 'h', 'i', 0, 2, 'a'}, 0, "dump(srf:Decode())", "a=hi"},
        {"nested map key after its count",
         Writer().Map(2).Map(1).Key("in").Number(1).Key("x").Number(2).Key("y").bytes(), 0,
         "(function() local d = srf:Decode() return d['in'].x .. ' ' .. d.y end)()", "1 2"},
        {"typed list of numbers", Writer().ListOf(3, 3).Number(1, false).Number(2, false).Number(3, false).bytes(), 0,
         "table.concat(srf:Decode(), ',')", "1,2,3"},
        {"list of maps", Writer().ListOf(1, 2).Map(1, false).Number(5).Key("a").Map(0, false).bytes(), 0,
         "(function() local d = srf:Decode() return #d .. ' ' .. d[1].a .. ' ' .. dump(d[2]) end)()", "2 5 "},
        {"object past the end: a hole in a list", Writer().List(3).Number(1).Object(4).Number(3).bytes(), 0,
         "(function() local d = srf:Decode() return tostring(d[1]) .. tostring(d[2]) .. tostring(d[3]) end)()", "1nil3"},
        {"numeric and text keys", Writer().Map(2).Text("n").Key(1.0f).Text("t").Key("1").bytes(), 0,
         "(function() local d = srf:Decode() return d[1] .. d['1'] end)()", "nt"},
        {"unknown tag consumes nothing", Writer().List(2).Unknown(99).Number(4).bytes(), 0,
         "(function() local d = srf:Decode() return tostring(d[1]) .. ' ' .. d[2] end)()", "nil 4"},
        {"gradient of 8 colour keys",
         Writer().List(2).Gradient(0, {{0, 1}}, std::vector<srfenc::ColorKey>(8, {0.5f, 1, 2, 3})).Number(9).bytes(), 0,
         "(function() local d = srf:Decode() return d[1].colorKeyCount .. ' ' .. d[2] end)()", "8 9"},
        {"curve keys of version 0", Writer(0).List(2).Curve(1, 1, {{0, 0, 0, 0}, {1, 1, 0, 0}}).Number(9).bytes(), 0,
         "(function() local d = srf:Decode() return d[1].length .. ' ' .. d[2] end)()", "2 9"},
        {"curve keys of version 1", Writer(1).List(2).Curve(1, 1, {{0, 0, 0, 0}, {1, 1, 0, 0}}).Number(9).bytes(), 1,
         "(function() local d = srf:Decode() return d[1].length .. ' ' .. d[2] end)()", "2 9"},
        {"curve keys of version 2 as version 0", Writer(0).List(2).Curve(1, 1, {{0, 0, 0, 0}, {1, 1, 0, 0}}).Number(9).bytes(), 2,
         "(function() local d = srf:Decode() return d[1].length .. ' ' .. d[2] end)()", "2 9"},
        {"curve without keys", Writer().Curve(0, 0, {}).bytes(), 0, "srf:Decode().length", "0"},
    };
    for (const Case& c : cases) {
        Blob(c.bytes, c.ver);
        EXPECT_EQ(Eval(c.expr), c.expected) << c.name;
    }
    // Sizes of the curve payloads: 2 header bytes and 17 or 26 per key.
    EXPECT_EQ(Writer(0).Curve(0, 0, {{0, 0, 0, 0}, {1, 1, 0, 0}}).bytes().size(), 1u + 2 + 34);
    // The leading 1 is the tag byte. Two keys make 1 + 2 + 2 * 26 = 55 bytes here against 1 + 2 +
    // 2 * 17 = 37 in version 0, so decoding under the wrong version would lose its place within
    // the keys.
    EXPECT_EQ(Writer(1).Curve(0, 0, {{0, 0, 0, 0}, {1, 1, 0, 0}}).bytes().size(), 1u + 2 + 52);
    EXPECT_EQ(Exceptions(), 0u);
}

// A table passed to Decode is filled in place and returned itself, as rawequal shows, and its
// other entries stay.
TEST_F(SrfTest, ACallersTableTakesTheEntries) {
    Blob(Writer().Map(1).Number(3).Key("k").bytes());
    EXPECT_EQ(Eval("(function() local t = { old = 1 } local d = srf:Decode(t) return tostring(rawequal(d, t)) .. ' ' .. dump(t) end)()"),
              "true k=3 old=1");
    Blob({1, 0});
    EXPECT_EQ(Eval("(function() local t = {} return tostring(rawequal(srf:Decode(t), t)) end)()"), "true");
}

// A blob cut at any byte logs the failure and returns what was decoded; the stack is h + 1.
TEST_F(SrfTest, ACutBlobGivesAPartialTable) {
    Writer w;
    w.Map(4)
        .Number(1).Key("a")
        .List(2).Key("list").Text("x").Vec3(1, 2, 3)
        .Gradient(0, {{0, 255}}, {{0, 1, 2, 3}}).Key("g")
        .Text("tail").Key("t");
    const std::vector<uint8_t> full = w.bytes();
    // Cut 0 is left out because an empty blob counts as no blob and gives no result; the full
    // length is left out because it decodes without a failure.
    for (size_t cut = 1; cut < full.size(); ++cut) {
        Blob(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(cut)));
        const size_t before = Exceptions();
        int height = 0;
        EXPECT_EQ(DecodeAt(1, height), 1) << cut;
        EXPECT_EQ(height, 2) << cut;  // the holder and the result
        EXPECT_EQ(Exceptions(), before + 1) << "cut at " << cut;
    }
    // A nested list's key follows its count and comes before its elements, so with the key
    // incomplete the list has no place to go and only a is left.
    Blob(std::vector<uint8_t>(full.begin(), full.begin() + 12));  // inside "list"'s key
    EXPECT_EQ(Eval("dump(srf:Decode())"), "a=1");
    // The three bytes dropped are the closing 0 of "tail" and the two of the key t. The list was
    // stored under its key before the cut, so it stays reachable.
    Blob(std::vector<uint8_t>(full.begin(), full.end() - 3));  // inside the last text
    EXPECT_EQ(Eval("(function() local d = srf:Decode() return d.a .. ' ' .. d.list[1] .. ' ' .. tostring(d.t) end)()"),
              "1 x nil");
    // tostring() raises when called without an argument, so the text "nil" shows that a failed
    // root still returns one value.
    Blob({4, 'a', 'b'});  // a text root without its 0 byte
    EXPECT_EQ(Eval("tostring(srf:Decode())"), "nil");
}

// A NaN map key cannot index a Lua table: the decode fails there instead of raising.
TEST_F(SrfTest, ANanKeyFailsTheDecode) {
    Blob(Writer().Map(2).Number(1).Key("a").Number(2).Key(std::nanf("")).bytes());
    int height = 0;
    EXPECT_EQ(DecodeAt(1, height), 1);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(Eval("dump(srf:Decode())"), "a=1");
    // One for DecodeAt and one for the decode inside Eval.
    EXPECT_EQ(Exceptions(), 2u);
}

TEST_F(SrfTest, TextsHoldAtMost255Bytes) {
    Blob(Writer().List(1).Text(std::string(255, 'x')).bytes());
    EXPECT_EQ(Eval("#srf:Decode()[1]"), "255");
    EXPECT_EQ(Exceptions(), 0u);
    // One byte over the limit: the decode fails at the second element, but the first is already
    // stored, so #d is 1 and d[2] is nil.
    Blob(Writer().List(2).Number(1).Text(std::string(256, 'x')).bytes());
    EXPECT_EQ(Eval("(function() local d = srf:Decode() return #d .. tostring(d[2]) end)()"), "1nil");
    EXPECT_EQ(Exceptions(), 1u);
}

TEST_F(SrfTest, DeepNestingFailsWithoutRaising) {
    Writer w;
    // Each list's first element is the next list, so the blob opens 10000 levels without reaching
    // a leaf. This must end as one logged exception for the whole decode, not one per level.
    for (int i = 0; i < 10000; ++i) w.List(2);
    Blob(w);
    int height = 0;
    EXPECT_EQ(DecodeAt(2, height), 1);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(Exceptions(), 1u);
    EXPECT_EQ(Eval("type(srf:Decode())"), "table");
}

TEST_F(SrfTest, NoBlobNoHolderAndBadArguments) {
    int height = 0;
    // Without a blob Decode returns no values, which differs from returning nil: just the holder
    // is on the stack.
    EXPECT_EQ(DecodeAt(1, height), 0);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(Eval("select('#', srf:Decode())"), "0");
    Run("function err(f) local ok, e = pcall(f) return ok and 'no error' or (tostring(e):match('^[^\\n]*')) end");
    EXPECT_EQ(Eval("err(function() return LuaSrf.Decode() end)"), "invalid arguments to method: LuaSrf.Decode");
    EXPECT_EQ(Eval("err(function() return LuaSrf.Decode({}) end)"), "invalid arguments to method: LuaSrf.Decode");
    // On an object without a holder the luaSrf property reads as nil, while GetLuaSrf() returns no
    // values.
    Run("plain = SceneObject.New('plain')");
    EXPECT_EQ(Eval("tostring(plain.luaSrf) .. select('#', plain:GetLuaSrf())"), "nil0");
}

TEST_F(SrfTest, BoundComponentsAndGraftedAccess) {
    Blob(Writer().Map(1).Text("v").Key("k").bytes());
    auto* owner = srf->sceneObject();
    // The component shares the holder's scene object, which is how its srf, GetSrf() and luaSrf
    // reach the decoded table.
    owner->AddComponent<LuaCmp>();
    Run("cmp = srf.sceneObject:GetComponent('LuaCmp')");
    EXPECT_EQ(Eval("srf.sceneObject.luaSrf.k .. cmp.srf.k .. cmp:GetSrf().k .. cmp.luaSrf.k"), "vvvv");
    EXPECT_EQ(Eval("(function() local t = {} cmp:GetSrf(t) return t.k end)()"), "v");
    EXPECT_EQ(Eval("(function() local t = {} srf.sceneObject:GetLuaSrf(t) return t.k end)()"), "v");
    Make<LuaCmp>("lone", "lone");
    EXPECT_EQ(Eval("tostring(lone.srf)"), "nil");
}

TEST_F(SrfTest, ADestroyedHolderForgetsItsObjects) {
    auto go = torvex::SceneObject::Create("target");
    srf->mObjs = {torvex::Ref<torvex::Object>(go.Get())};
    Blob(Writer().List(1).Object(0).bytes());
    // Holds the native object past its destruction, so that mObjs can still be read through srf
    // after the frame.
    const std::shared_ptr<corelib::Object> keep = srf->shared_from_this();
    torvex::Destroy(srf);
    Frame();
    EXPECT_TRUE(srf->mObjs.empty());
}

}  // namespace
}  // namespace vask::test
