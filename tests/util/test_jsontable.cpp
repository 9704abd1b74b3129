#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "util/JsonTable.h"
#include "util/StringUtil.h"

namespace {

using vask::json::JsonNode;
using vask::json::JsonNodePtr;
using vask::json::JsonTable;
using vask::util::StringUtil;

std::string Print(std::string_view json) { return JsonTable(json).ToJson(); }

const JsonTable& Table(const JsonNodePtr& n) {
    const JsonTable* t = n ? n->AsTable() : nullptr;
    if (!t) throw std::runtime_error("not a table");
    return *t;
}

bool IsStr(const JsonNodePtr& n) {
    auto* v = dynamic_cast<const JsonTable::Value*>(n.get());
    return v && v->isStr();
}

TEST(JsonTable, ParseAndPrintTable) {
    struct Case {
        const char* json;
        const char* printed;
    } cases[] = {
        {"", ""},
        {"[1, \"a\", true]", "[1,\"a\",true]"},
        {"{\"a\":1, 'b' : \"x\\ny\"}", "{\"a\":1,\"b\":\"x\\ny\"}"},
        {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
        {"{\"a\":}", "{\"a\":}"},
        {"[1,]", "[1]"},
        {"[1, ]", "[1,]"},
        {"[[1],2]", "[[1],2]"},
        {"[1,[2,3],4]", "[1,[2,3],4]"},
        {"{a:[1,2]}", "{\"a\":[1,2]}"},
        {"{a:{}}", "{\"a\":}"},
        {"[{},1]", "[,1]"},
        {"{1,2,\"a\":3}", "{1,2,\"a\":3}"},
        // Lenient input: text after a closing quote or bracket is dropped, bare names allowed.
        {"[\"a\"junk,2]", "[\"a\",2]"},
        {"[[1]x,2]", "[[1],2]"},
        {"{ key word : value with blanks }", "{\"key word\":value with blanks}"},
        {"a:1,b:2", "{\"a\":1}"},
        // A bracket after the top level closed reopens the same table; only a comma makes
        // it expect a value again.
        {"[1][2]", "[1]"},
        {"[1],[2]", "[1,2]"},
        {"[1,2", "[1]"},
        {"{\"a\":[1,{\"b\":\"c\"}],\"d\":'e'}", "{\"a\":[1,{\"b\":\"c\"}],\"d\":\"e\"}"},
        // Mismatched brackets are not checked against each other.
        {"[1,2}", "[1,2]"},
        {"{\"u\":\"\\u00e9\\u4e2d\"}", "{\"u\":\"\xC3\xA9\xE4\xB8\xAD\"}"},
        {"[\"\\/\"]", "[\"\\\\/\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(Print(c.json), c.printed) << c.json;
}

TEST(JsonTable, ScalarsStayTextAndKeepTheirQuoting) {
    JsonTable t("[1, \"a\", true, null, -2.5e3]");
    ASSERT_EQ(t.ArrayCount(), 5);
    EXPECT_FALSE(IsStr(t[0]));
    EXPECT_TRUE(IsStr(t[1]));
    EXPECT_EQ(*t[2]->value(), "true");
    EXPECT_EQ(*t[3]->value(), "null");
    EXPECT_EQ(*t[4]->value(), "-2.5e3");
    EXPECT_EQ(t[5], nullptr);
    EXPECT_EQ(t[-1], nullptr);

    JsonTable m("{\"a\":1, 'b' : \"x\\ny\", \"n\":, \"i\":\" 42 \", \"big\":99999999999}");
    EXPECT_EQ(m.GetString("b"), "x\ny");
    EXPECT_EQ(m.GetInt("a"), 1);
    EXPECT_EQ(m.GetInt("i"), 42);
    EXPECT_EQ(m.GetInt("big"), 0);
    EXPECT_EQ(m.GetInt("b"), 0);
    EXPECT_EQ(m.GetInt("missing"), 0);
    EXPECT_EQ(m.GetString("missing"), std::nullopt);
    ASSERT_NE(m.FindValue("n"), nullptr);
    EXPECT_EQ(m.FindValue("n")->value(), std::nullopt);
    EXPECT_EQ(JsonNode::ToText(m.FindValue("missing").get()), std::nullopt);
    EXPECT_EQ(JsonNode::ToInt(nullptr), 0);
}

TEST(JsonTable, NestedStructure) {
    JsonTable t("{a:[1,2], 'o': {\"k\": \"v\"}}");
    const JsonTable& a = Table(t.FindValue("a"));
    EXPECT_EQ(a.ArrayCount(), 2);
    EXPECT_EQ(*a[1]->value(), "2");
    EXPECT_EQ(Table(t.FindValue("o")).GetString("k"), "v");
    EXPECT_EQ(t.GetString("a"), std::nullopt);  // a nested table has no text
}

TEST(JsonTable, UnicodeEscapeLeavesCutSequenceAlone) {
    JsonTable t("[\"\\u0041\\u00\"]");
    EXPECT_EQ(*t[0]->value(), "A\\u00");
}

TEST(JsonTable, ParseFailures) {
    EXPECT_THROW(JsonTable("[1],2]"), corelib::InvalidOperationException);
    EXPECT_THROW(JsonTable("[\"\\uZZZZ\"]"), corelib::FormatException);
    EXPECT_NO_THROW(JsonTable("[1],]"));
    EXPECT_NO_THROW(JsonTable("]]]}}"));
}

TEST(JsonTable, DeepNestingParsesPrintsAndFrees) {
    const std::string deep = std::string(200000, '[') + "1" + std::string(200000, ']');
    JsonTable t(deep);
    EXPECT_EQ(t.ToJson(), deep);
}

TEST(JsonTable, InsertGrowsThroughPrimesAndKeepsSlotOrder) {
    JsonTable t;
    std::string expected = "{";
    for (int i = 0; i < 500; ++i) {
        const std::string name = "k" + std::to_string(i);
        t.Insert(name, std::make_shared<JsonTable::Value>(false, std::to_string(i)), true);
        expected += (i ? ",\"" : "\"") + name + "\":" + std::to_string(i);
    }
    expected += "}";
    EXPECT_EQ(t.TableCount(), 500);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(t.GetInt("k" + std::to_string(i)), i);
    EXPECT_EQ(t.ToJson(), expected);
    // Replacing keeps the slot.
    t.Insert("k0", std::make_shared<JsonTable::Value>(true, "z"), false);
    EXPECT_EQ(t.ToJson().substr(0, 10), "{\"k0\":\"z\",");
    try {
        t.Insert("k1", std::make_shared<JsonTable::Value>(false, "1"), true);
        FAIL();
    } catch (const corelib::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Argument_AddingDuplicate");
    }
}

TEST(JsonTable, NamesAreCaseSensitiveAndEscapedWhenPrinted) {
    JsonTable t("{\"A\":1,\"a\":2,\"q\\\"t\":3}");
    EXPECT_EQ(t.GetInt("A"), 1);
    EXPECT_EQ(t.GetInt("a"), 2);
    EXPECT_EQ(t.GetInt("q\"t"), 3);
    EXPECT_EQ(t.ToJson(), "{\"A\":1,\"a\":2,\"q\\\"t\":3}");
}

TEST(JsonTable, AddBoxedValuesAsUnquotedText) {
    JsonTable t(0, 10);
    t.Add(corelib::Value(std::string("x y")));
    t.Add(corelib::Value(int32_t{7}));
    t.Add(corelib::Value());
    t.Add(JsonNodePtr{});
    t.Add(std::make_shared<JsonTable>("[1]"));
    EXPECT_EQ(t.ToJson(), "[x y,7,[1]]");
}

TEST(JsonTable, MemberWithoutNodeCannotPrint) {
    JsonTable t;
    t.Insert("a", nullptr, true);
    EXPECT_THROW(t.ToJson(), corelib::NullReferenceException);
}

TEST(JsonTable, Enumerations) {
    JsonTable t("{1,2,\"a\":3,\"b\":4}");
    std::vector<std::string> names;
    for (auto [name, node] : t.GetEnumerator()) names.push_back(name + "=" + *node->value());
    EXPECT_EQ(names, (std::vector<std::string>{"a=3", "b=4"}));
    std::string all;
    for (const auto& n : t.Nodes()) all += *n->value();
    EXPECT_EQ(all, "1234");
    std::string pairs;
    for (const auto& p : t.Pairs()) pairs += (p.name ? *p.name : std::to_string(p.position)) + ";";
    EXPECT_EQ(pairs, "0;1;a;b;");
}

TEST(StringUtil, EscapeAndUnescape) {
    struct Case {
        std::string plain, escaped;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb\"c", "a\\tb\\\"c"},
        {std::string("\\\"'\n\r\t\v\a\b\f"), "\\\\\\\"\\'\\n\\r\\t\\v\\a\\b\\f"},
        {"\xE4\xB8\xAD\n", "\xE4\xB8\xAD\\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::Escape(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(StringUtil::Unescape(c.escaped), c.plain) << c.escaped;
    }
    EXPECT_EQ(StringUtil::Unescape("a\\/b"), "a\\/b");
    EXPECT_EQ(StringUtil::Unescape("end\\"), "end\\");
    EXPECT_EQ(StringUtil::Unescape("\\x\\n"), "\\x\n");
    EXPECT_EQ(StringUtil::Unescape("\\u0041\\n"), "A\n");
}

TEST(StringUtil, ParseUnicode) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"no escapes", "no escapes"},
        {"\\u0041\\u00", "A\\u00"},
        {"\\u4e2D!", "\xE4\xB8\xAD!"},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
        {"\\ud83d", "\xEF\xBF\xBD"},  // a lone surrogate leaves UTF-16 as U+FFFD
        {"\\x", "\\x"},
        {"\\\\u0041", "\\A"},
        {"\\u00\\u0042", "\\u00B"},
        {"\\u", "\\u"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::ParseUnicode(c.in), c.out) << c.in;
    EXPECT_THROW(StringUtil::ParseUnicode("\\u00G1"), corelib::FormatException);
}

}  // namespace
