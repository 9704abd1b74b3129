/*
 * Tests a second lenient JSON parser, whose tables can hold positional elements and named members
 * at once, and the string escaping it builds on. Nodes are shared pointers: a table drops its
 * share when a member is replaced or the table dies, and a node taken out lives on with its text.
 * Scalars stay text plus a flag for quoting, and are converted to int on request. Printing puts
 * positional elements first and then the names in slot order. Very deep and very large inputs
 * check that parsing, printing and freeing cope with size.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// Turns a null pointer and a scalar into an exception, so a wrong shape fails the test instead of
// crashing it. The reference does not own the table; it lasts as long as the pointer or a tree
// holds the node.
const JsonTable& Table(const JsonNodePtr& n) {
    const JsonTable* t = n ? n->AsTable() : nullptr;
    if (!t) throw std::runtime_error("not a table");
    return *t;
}

bool IsStr(const JsonNodePtr& n) {
    // The cast gives null for a table and for a null pointer, so both answer false.
    auto* v = dynamic_cast<const JsonTable::Value*>(n.get());
    return v && v->isStr();
}

// An element is stored at a comma or a closing bracket, so the tail of "[1,2" and of "a:1,b:2" is
// dropped. "[1,]" has nothing to store after the comma, but the blank in "[1, ]" makes an empty
// element. A repeated name takes the new value in its old slot. An empty table prints as nothing,
// since neither elements nor names tell which brackets to use.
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
    // Names decide the brackets: one named member gives braces even with positional elements
    // beside it, as in {1,2,"a":3}.
    for (const auto& c : cases) EXPECT_EQ(Print(c.json), c.printed) << c.json;
}

TEST(JsonTable, ScalarsStayTextAndKeepTheirQuoting) {
    JsonTable t("[1, \"a\", true, null, -2.5e3]");
    ASSERT_EQ(t.ArrayCount(), 5);
    // The flag is what separates 1 from "1", as both are held as text.
    EXPECT_FALSE(IsStr(t[0]));
    EXPECT_TRUE(IsStr(t[1]));
    EXPECT_EQ(*t[2]->value(), "true");
    EXPECT_EQ(*t[3]->value(), "null");
    EXPECT_EQ(*t[4]->value(), "-2.5e3");
    // Past the end and below zero both give null.
    EXPECT_EQ(t[5], nullptr);
    EXPECT_EQ(t[-1], nullptr);

    // The int conversion ignores blanks around the digits. A number beyond int32, text that is no
    // number and a missing member all give 0, so 0 alone does not prove that a member exists.
    JsonTable m("{\"a\":1, 'b' : \"x\\ny\", \"n\":, \"i\":\" 42 \", \"big\":99999999999}");
    EXPECT_EQ(m.GetString("b"), "x\ny");
    EXPECT_EQ(m.GetInt("a"), 1);
    EXPECT_EQ(m.GetInt("i"), 42);
    EXPECT_EQ(m.GetInt("big"), 0);
    EXPECT_EQ(m.GetInt("b"), 0);
    EXPECT_EQ(m.GetInt("missing"), 0);
    EXPECT_EQ(m.GetString("missing"), std::nullopt);
    // A name with nothing after its colon is a member without text, whereas an unknown name has no
    // node.
    ASSERT_NE(m.FindValue("n"), nullptr);
    EXPECT_EQ(m.FindValue("n")->value(), std::nullopt);
    // The static helpers accept a null node, so a lookup can be passed on without a check.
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
    // The quote ends the second escape after two digits, so it is kept as written.
    EXPECT_EQ(*t[0]->value(), "A\\u00");
}

TEST(JsonTable, ParseFailures) {
    // After the top level has closed, the comma makes the parser expect a value, and the 2 has no
    // open table to go into. Further down, the same comma followed by a bare bracket stores
    // nothing and passes, as do stray closing brackets.
    EXPECT_THROW(JsonTable("[1],2]"), corelib::InvalidOperationException);
    EXPECT_THROW(JsonTable("[\"\\uZZZZ\"]"), corelib::FormatException);
    EXPECT_NO_THROW(JsonTable("[1],]"));
    EXPECT_NO_THROW(JsonTable("]]]}}"));
}

TEST(JsonTable, DeepNestingParsesPrintsAndFrees) {
    // At 200000 levels a function calling itself once per level would be likely to exhaust the
    // stack. The table is freed at the end of the scope, so that is covered as well.
    const std::string deep = std::string(200000, '[') + "1" + std::string(200000, ']');
    JsonTable t(deep);
    EXPECT_EQ(t.ToJson(), deep);
}

TEST(JsonTable, InsertGrowsThroughPrimesAndKeepsSlotOrder) {
    JsonTable t;
    std::string expected = "{";
    for (int i = 0; i < 500; ++i) {
        const std::string name = "k" + std::to_string(i);
        // True means add, and a name already present throws; false means replace or add.
        t.Insert(name, std::make_shared<JsonTable::Value>(false, std::to_string(i)), true);
        expected += (i ? ",\"" : "\"") + name + "\":" + std::to_string(i);
    }
    expected += "}";
    EXPECT_EQ(t.TableCount(), 500);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(t.GetInt("k" + std::to_string(i)), i);
    // The print order is the order of insertion, so growing the table must not reorder the slots.
    EXPECT_EQ(t.ToJson(), expected);
    // Replacing keeps the slot.
    t.Insert("k0", std::make_shared<JsonTable::Value>(true, "z"), false);
    // The first ten characters are enough to show that k0 is still in front with its new value.
    EXPECT_EQ(t.ToJson().substr(0, 10), "{\"k0\":\"z\",");
    try {
        t.Insert("k1", std::make_shared<JsonTable::Value>(false, "1"), true);
        FAIL();
    } catch (const corelib::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Argument_AddingDuplicate");
    }
}

TEST(JsonTable, ATableReleasesTheNodesItNoLongerHolds) {
    std::weak_ptr<JsonNode> replaced, refused, kept;
    {
        JsonTable t("{\"a\":1}");
        auto first = std::make_shared<JsonTable::Value>(false, "1");
        // A weak pointer watches the node without holding it. The strong one is moved into the
        // table, so the table's share alone keeps the node alive.
        replaced = first;
        t.Insert("b", std::move(first), true);
        t.Insert("b", std::make_shared<JsonTable::Value>(false, "2"), false);
        EXPECT_TRUE(replaced.expired());
        auto dup = std::make_shared<JsonTable::Value>(false, "3");
        refused = dup;
        EXPECT_THROW(t.Insert("a", std::move(dup), true), corelib::ArgumentException);
        // The refused node was moved into the call, and nothing holds it once the exception has
        // left.
        EXPECT_TRUE(refused.expired());
        auto last = std::make_shared<JsonTable::Value>(false, "4");
        kept = last;
        t.Add(std::move(last));
        EXPECT_FALSE(kept.expired());
        // The element added last is positional and therefore prints ahead of the names.
        EXPECT_EQ(t.ToJson(), "{4,\"a\":1,\"b\":2}");
    }
    EXPECT_TRUE(kept.expired());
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
    // A boxed string is stored without the quoting flag and prints bare. The empty value and the
    // null node further down are skipped and take up no position.
    t.Add(corelib::Value(std::string("x y")));
    t.Add(corelib::Value(int32_t{7}));
    t.Add(corelib::Value());
    t.Add(JsonNodePtr{});
    t.Add(std::make_shared<JsonTable>("[1]"));
    EXPECT_EQ(t.ToJson(), "[x y,7,[1]]");
}

TEST(JsonTable, MemberWithoutNodeCannotPrint) {
    JsonTable t;
    // Insert accepts a null node, unlike Add, which skips it; the missing node comes to light when
    // the table is printed.
    t.Insert("a", nullptr, true);
    EXPECT_THROW(t.ToJson(), corelib::NullReferenceException);
}

TEST(JsonTable, Enumerations) {
    JsonTable t("{1,2,\"a\":3,\"b\":4}");
    std::vector<std::string> names;
    // This enumeration covers named members alone, so the elements 1 and 2 do not appear.
    for (auto [name, node] : t.GetEnumerator()) names.push_back(std::string(name) + "=" + std::string(*node->value()));
    EXPECT_EQ(names, (std::vector<std::string>{"a=3", "b=4"}));
    std::string all;
    for (const auto& n : t.Nodes()) all += *n->value();
    EXPECT_EQ(all, "1234");
    std::string pairs;
    // A position of 0 or more marks a positional element; a negative one means that the name
    // applies.
    for (const auto& p : t.Pairs()) pairs += (p.position < 0 ? std::string(p.name) : std::to_string(p.position)) + ";";
    EXPECT_EQ(pairs, "0;1;a;b;");
}

TEST(JsonTable, NodesTakenOutOutliveTheirTree) {
    // Long enough not to fit inside a string object, so text that was not kept alive would have
    // its storage freed.
    const std::string longText(300, 'x');
    JsonNodePtr list, record, scalar;
    // The names are views, not copies. They stay readable because record still holds the table
    // they belong to.
    std::vector<std::pair<std::string_view, JsonNodePtr>> members;
    {
        JsonTable t("{\"list\":[1,{\"k\":\"" + longText + "\",\"n\":7}],\"s\":\"v\"}");
        list = t.FindValue("list");
        record = Table(list)[1];
        scalar = t.FindValue("s");
        for (auto entry : Table(record).GetEnumerator()) members.push_back(entry);
    }
    // The tree is gone; what was taken out keeps the nodes, their names and their text.
    EXPECT_EQ(list->ToJson(), "[1,{\"k\":\"" + longText + "\",\"n\":7}]");
    EXPECT_EQ(Table(record).GetString("k"), longText);
    EXPECT_EQ(*scalar->value(), "v");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].first, "k");
    EXPECT_EQ(*members[0].second->value(), longText);
    EXPECT_EQ(members[1].first, "n");
    EXPECT_EQ(members[1].second->intValue(), 7);
    // A copy of a scalar's text is the caller's own.
    std::optional<std::string> copy;
    {
        JsonTable t("{\"a\":\"" + longText + "\"}");
        // The text is copied out before the tree dies at the end of this block.
        copy = t.GetString("a");
    }
    EXPECT_EQ(copy, longText);
}

TEST(JsonTable, NodesHeldByOtherTablesAndReplacedMembers) {
    JsonTable built;
    JsonNodePtr replaced;
    {
        // Held by a pointer of its own so that the whole tree is freed at the end of the block
        // while built still shares some of its nodes.
        auto parsed = std::make_unique<JsonTable>("{\"o\":{\"k\":\"v\"},\"a\":[1,2],\"s\":\"text\"}");
        built.Add(parsed->FindValue("a"));
        built.Insert("o", parsed->FindValue("o"), true);
        // The move empties the pointer in the pair, not the one in the table: looking up "s" below
        // still finds the old text.
        for (const auto& p : parsed->Pairs())
            if (p.name == "s") built.Insert("moved", std::move(const_cast<JsonNodePtr&>(p.node)), true);
        // A member of the same tree held again by its root, and a member replaced while held.
        parsed->Insert("again", parsed->FindValue("o"), true);
        replaced = parsed->FindValue("s");
        parsed->Insert("s", std::make_shared<JsonTable::Value>(true, "new"), false);
        // The same node is reached through two names and printed twice.
        EXPECT_EQ(parsed->ToJson(), "{\"o\":{\"k\":\"v\"},\"a\":[1,2],\"s\":\"new\",\"again\":{\"k\":\"v\"}}");
    }
    EXPECT_EQ(built.ToJson(), "{[1,2],\"o\":{\"k\":\"v\"},\"moved\":\"text\"}");
    EXPECT_EQ(*replaced->value(), "text");
    EXPECT_TRUE(IsStr(replaced));
    // Values made apart own their text.
    auto made = std::make_shared<JsonTable::Value>(false, std::string(100, 'y'));
    built.Insert("made", made, true);
    built.Add(corelib::Value(std::string("boxed")));
    EXPECT_EQ(*built.FindValue("made")->value(), std::string(100, 'y'));
    // The lookup returns the very node that was inserted, not a copy.
    EXPECT_EQ(built.FindValue("made"), made);
    // Position 1, because the list taken from the parsed tree came first.
    EXPECT_EQ(*built[1]->value(), "boxed");
}

TEST(JsonTable, DeepNestingBuiltByHandIsFreed) {
    constexpr int kDepth = 200000;
    auto root = std::make_shared<JsonTable>();
    JsonTable* at = root.get();
    for (int i = 0; i < kDepth; ++i) {
        auto child = std::make_shared<JsonTable>();
        JsonTable* next = child.get();
        // The parent now owns the child, so the plain pointer used to go one level down stays
        // valid after the local one is gone.
        at->Add(child);
        at = next;
    }
    at->Add(corelib::Value(int32_t{1}));
    // The root and 200000 tables below it give kDepth + 1 brackets on each side.
    EXPECT_EQ(root->ToJson(), std::string(kDepth + 1, '[') + "1" + std::string(kDepth + 1, ']'));
    // Frees the whole chain here, where one nested destructor call per level could overflow the
    // stack.
    root.reset();

    // The innermost table of a deep parsed tree, held after the tree is gone.
    JsonNodePtr inner;
    {
        JsonTable t(std::string(kDepth, '[') + "\"in\"" + std::string(kDepth, ']'));
        inner = t[0];
        // t is level 1 and t[0] level 2, so kDepth - 2 further steps reach the innermost table.
        for (int i = 2; i < kDepth; ++i) inner = (*inner)[0];
    }
    EXPECT_EQ(inner->ToJson(), "[\"in\"]");
}

TEST(JsonTable, LargeInput) {
    // Many records, a member count past several growth steps, and texts larger than a block.
    std::string json = "{\"records\":[";
    constexpr int kRecords = 20000;
    for (int i = 0; i < kRecords; ++i) {
        // Written without blanks and in the printer's own order, so the output can be compared
        // with the input directly at the end.
        if (i) json += ',';
        json += "{\"name\":\"asset/" + std::to_string(i) + "\",\"size\":" + std::to_string(i * 3) + "}";
    }
    json += "],\"wide\":{";
    constexpr int kMembers = 5000;
    for (int i = 0; i < kMembers; ++i) json += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    // 3 << 20 is 3145728 characters, used once quoted and once bare because the two kinds of text
    // end differently.
    const std::string big(3 << 20, 'b');
    json += "},\"big\":\"" + big + "\",\"bare\":" + big + "}";

    JsonTable t(json);
    const JsonTable& records = Table(t.FindValue("records"));
    ASSERT_EQ(records.ArrayCount(), kRecords);
    for (int i : {0, 1, kRecords / 2, kRecords - 1}) {
        EXPECT_EQ(Table(records[i]).GetString("name"), "asset/" + std::to_string(i));
        EXPECT_EQ(Table(records[i]).GetInt("size"), i * 3);
    }
    const JsonTable& wide = Table(t.FindValue("wide"));
    EXPECT_EQ(wide.TableCount(), kMembers);
    for (int i = 0; i < kMembers; ++i) ASSERT_EQ(wide.GetInt("m" + std::to_string(i)), i) << i;
    EXPECT_EQ(t.GetString("big"), big);
    EXPECT_EQ(t.GetString("bare"), big);
    EXPECT_EQ(t.ToJson(), json);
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
        // These pairs hold in both directions; the checks after the loop are for Unescape alone.
        EXPECT_EQ(StringUtil::Escape(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(StringUtil::Unescape(c.escaped), c.plain) << c.escaped;
    }
    // An escape it does not know keeps its backslash, and so does a backslash at the very end. The
    // next escape is still read, as in "\\x\\n".
    EXPECT_EQ(StringUtil::Unescape("a\\/b"), "a\\/b");
    EXPECT_EQ(StringUtil::Unescape("end\\"), "end\\");
    EXPECT_EQ(StringUtil::Unescape("\\x\\n"), "\\x\n");
    // Unicode escapes are decoded by Unescape as well.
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
