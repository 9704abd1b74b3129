/*
 * Tests a lenient JSON reader whose constructor turns text into a tree of nodes with a type, an
 * optional name, an optional value and children. Scalars keep their source text, and quoted text
 * has just its escaped quotes resolved. ToString prints the tree without blanks and in double
 * quotes, so compact input comes back unchanged. Malformed text is mostly tolerated; a lone quote
 * and too deep nesting throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/corelib/Exceptions.h"
#include "util/JsonObject.h"

using vask::json::JsonObject;
using Type = JsonObject::Type;

namespace {

TEST(JsonObject, ParsesObjectAndPrintsItBack) {
    const std::string text = R"({"a":1,"b":[true,"x"]})";
    const JsonObject o(text);
    EXPECT_EQ(o.type(), Type::Object);
    ASSERT_EQ(o.childCount(), 2);
    const JsonObject* a = o[0];
    EXPECT_EQ(a->name(), "a");
    EXPECT_EQ(a->type(), Type::Value);
    EXPECT_EQ(a->value(), "1");
    const JsonObject* b = o.GetChild(1);
    EXPECT_EQ(b->name(), "b");
    EXPECT_EQ(b->type(), Type::Array);
    ASSERT_EQ(b->childCount(), 2);
    EXPECT_EQ(b->GetChild(0)->type(), Type::Value);
    EXPECT_EQ(b->GetChild(0)->value(), "true");
    EXPECT_EQ(b->GetChild(1)->type(), Type::String);
    EXPECT_EQ(b->GetChild(1)->value(), "x");
    // A container has no text of its own, which is told apart from an empty string.
    EXPECT_EQ(b->value(), std::nullopt);
    EXPECT_EQ(o.ToString(), text);
    // An index outside the range gives null instead of throwing, on both sides.
    EXPECT_EQ(o.GetChild(2), nullptr);
    EXPECT_EQ(o.GetChild(-1), nullptr);
}

// Brackets, commas and the other quote kind inside quoted text are text, at every depth.
TEST(JsonObject, QuotedTextIsNotStructure) {
    // The last row holds two backslashes before the closing quote. They form a pair, so the quote
    // does end the text, and both stay in the value because only an escaped quote is resolved.
    // Printing adds no further backslash, which is why the text survives the round trip. In the
    // row before it, a single backslash makes the quote part of the text.
    const struct {
        const char* text;
        int children;
        const char* firstValue;
        const char* printed;
    } cases[] = {
        {R"(["a]b",1])", 2, "a]b", R"(["a]b",1])"},
        {R"(["a[b", 1])", 2, "a[b", R"(["a[b",1])"},
        {R"(["x,y","z"])", 2, "x,y", R"(["x,y","z"])"},
        {R"(["it's", 2])", 2, "it's", R"(["it's",2])"},
        {R"(['say "hi"', 3])", 2, "say \"hi\"", R"(["say \"hi\"",3])"},
        {R"(["a\"]b", 4])", 2, "a\"]b", R"(["a\"]b",4])"},
        {R"(["back\\", 5])", 2, "back\\\\", R"(["back\\",5])"},
    };
    for (const auto& c : cases) {
        const JsonObject o(c.text);
        // ASSERT, because the lines below dereference the first child.
        ASSERT_EQ(o.type(), Type::Array) << c.text;
        ASSERT_EQ(o.childCount(), c.children) << c.text;
        EXPECT_EQ(o[0]->type(), Type::String) << c.text;
        EXPECT_EQ(o[0]->value(), c.firstValue) << c.text;
        EXPECT_EQ(o.ToString(), c.printed) << c.text;
    }
    const JsonObject nested(R"({"k":{"s":"}{][","n":[1,"]"]},"z":0})");
    ASSERT_EQ(nested.childCount(), 2);
    const JsonObject* k = nested[0];
    ASSERT_EQ(k->childCount(), 2);
    EXPECT_EQ(k->GetChild(0)->value(), "}{][");
    ASSERT_EQ(k->GetChild(1)->childCount(), 2);
    EXPECT_EQ(k->GetChild(1)->GetChild(1)->value(), "]");
    EXPECT_EQ(nested[1]->name(), "z");
}

TEST(JsonObject, ScalarsAndEmptyContainers) {
    const JsonObject blank("   ");
    EXPECT_EQ(blank.type(), Type::UnKnown);
    // Blank text yields an empty name and value that are present, whereas a plain scalar such as 7
    // below has no name at all.
    EXPECT_EQ(blank.name(), "");
    EXPECT_EQ(blank.value(), "");
    EXPECT_FALSE(blank.hasChild());

    for (const char* text : {"[]", "[ ]", " [\t] "}) {
        const JsonObject empty(text);
        EXPECT_EQ(empty.type(), Type::Array) << text;
        // Tells that the node is a container, not that it holds something: the count is 0 here.
        EXPECT_TRUE(empty.hasChild());
        EXPECT_EQ(empty.childCount(), 0);
        EXPECT_EQ(empty.ToString(), "[]");
    }
    const JsonObject braces("{}");
    EXPECT_EQ(braces.type(), Type::Object);
    EXPECT_EQ(braces.ToString(), "{}");

    const JsonObject seven("7");
    EXPECT_EQ(seven.type(), Type::Value);
    EXPECT_EQ(seven.value(), "7");
    EXPECT_FALSE(seven.hasChild());
    EXPECT_EQ(seven.childCount(), 0);
    EXPECT_EQ(seven.name(), std::nullopt);

    const JsonObject trailing("[1,]");
    // The closing bracket ends an element even if nothing stands before it, so the trailing comma
    // leaves a second node like the one from blank text.
    ASSERT_EQ(trailing.childCount(), 2);
    EXPECT_EQ(trailing[0]->value(), "1");
    EXPECT_EQ(trailing[1]->type(), Type::UnKnown);

    const JsonObject unclosed("[1,2");
    // An element is stored when a comma or the closing bracket is met; the 2 meets neither and is
    // lost without an error.
    ASSERT_EQ(unclosed.childCount(), 1);
    EXPECT_EQ(unclosed[0]->value(), "1");
}

TEST(JsonObject, QuotedValueUnescapesQuotes) {
    const JsonObject s(R"("a\"b")");
    EXPECT_EQ(s.type(), Type::String);
    EXPECT_EQ(s.value(), "a\"b");
    EXPECT_EQ(s.ToString(), R"("a\"b")");
    const JsonObject open(R"("abc)");
    // The end of the text closes an open quote, but a quote with nothing after it is refused
    // below.
    EXPECT_EQ(open.value(), "abc");
    EXPECT_THROW(JsonObject("\""), corelib::FormatException);
}

TEST(JsonObject, MemberNames) {
    const JsonObject named(R"("key" :  "v")");
    EXPECT_EQ(named.name(), "key");
    EXPECT_EQ(named.type(), Type::String);
    EXPECT_EQ(named.value(), "v");
    EXPECT_EQ(named.ToString(), R"("key":"v")");

    // With false the parser does not look for a name, which is how array elements behave as well.
    const JsonObject unnamed(R"("key":"v")", false);
    EXPECT_EQ(unnamed.name(), std::nullopt);
    EXPECT_EQ(unnamed.type(), Type::String);

    // Array elements never take names; object members do.
    const JsonObject arr(R"(["a":1])");
    EXPECT_EQ(arr[0]->name(), std::nullopt);
    const JsonObject obj(R"({'a':1})");
    EXPECT_EQ(obj[0]->name(), "a");
    EXPECT_EQ(obj.ToString(), R"({"a":1})");

    // An escaped quote inside a member name is part of the name, and printed back escaped.
    const JsonObject escaped(R"({"a\"b":1,"c\\":2})");
    ASSERT_EQ(escaped.childCount(), 2);
    EXPECT_EQ(escaped[0]->name(), "a\"b");
    EXPECT_EQ(escaped[0]->type(), Type::Value);
    EXPECT_EQ(escaped[0]->value(), "1");
    EXPECT_EQ(escaped[1]->name(), "c\\\\");
    EXPECT_EQ(escaped[1]->value(), "2");
    EXPECT_EQ(escaped.ToString(), R"({"a\"b":1,"c\\":2})");

    const JsonObject colonOnly(R"("a":)");
    EXPECT_EQ(colonOnly.name(), "a");
    // With nothing after the colon the node still counts as a string.
    EXPECT_EQ(colonOnly.type(), Type::String);
}

TEST(JsonObject, DepthLimit) {
    // Builds n + 1 nested arrays. The outermost is at depth 0, so n = 1000 reaches exactly the
    // permitted depth and 1001 goes one past it.
    const auto nested = [](int n) { return "[" + std::string(static_cast<size_t>(n), '[') + std::string(static_cast<size_t>(n), ']') + "]"; };
    EXPECT_NO_THROW(JsonObject(nested(1000)));
    try {
        JsonObject bad(nested(1001));
        ADD_FAILURE() << "no error";
    } catch (const corelib::FormatException& e) {
        EXPECT_STREQ(e.what(), "jsonobject just allow 1000 depth!");
    }
    // Brackets inside quoted text do not count.
    EXPECT_NO_THROW(JsonObject("[\"" + std::string(2000, '[') + "\"]"));
    const JsonObject deep(nested(1000));
    const JsonObject* n = &deep;
    int levels = 0;
    // The innermost array is empty and ends the walk, so 1001 arrays take 1000 steps.
    while (n->childCount() == 1) {
        n = n->GetChild(0);
        ++levels;
    }
    EXPECT_EQ(levels, 1000);
}

}  // namespace
