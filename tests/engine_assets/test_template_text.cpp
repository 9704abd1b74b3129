// The object-template text format: parsing, writing back, and the errors it reports.

#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/TemplateText.h"

using namespace torvex;

namespace {

// Checks the text form of object templates in both directions, from text to document and back, and
// the messages for malformed text. This one sample serves the parsing test and the round trip, so
// a change to it also changes the indexes and values asserted below. The error tests instead build
// small texts with a single fault each and search the exception message for a fragment.
const char* kText = R"(vask-template 1
// comment
object 1 "Root"
  active false
  layer 3
  tag "T"
  position (1, -2, 0.5)
  euler (0, 90, 0)
  component 2 "A.B"
    f = -1.5e2
    s = "q\"\\\n\u00e9"
    t = (1, 2.5, -3)
    r = #3
    a = @"tex"
    list = [1, [true, none], "x"]
  end
  object 3 "Child"
  end
end
)";

// Gives the message of the FormatException, or an empty string if the text parses. No expected
// fragment can be found in an empty string, so a text that is wrongly accepted fails the test that
// calls this. Other exception types pass through.
std::string ParseError(const std::string& text) {
    try {
        TemplateText::Parse(text);
    } catch (const corelib::FormatException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(TemplateText, ParsesObjectsComponentsAndEveryValueKind) {
    TemplateDocument d = TemplateText::Parse(kText);
    const TemplateObject& r = d.root;
    EXPECT_EQ(r.name, "Root");
    EXPECT_FALSE(r.active);
    EXPECT_EQ(r.layer, 3);
    EXPECT_EQ(r.tag, "T");
    EXPECT_EQ(r.position[1], -2);
    EXPECT_EQ(r.euler[1], 90);
    // The sample sets no scale, so this is the default.
    EXPECT_EQ(r.scale[0], 1);
    ASSERT_EQ(r.components.size(), 1u);
    // Fields keep the order of the text: f, s, t, r, a, list are indexes 0 to 5.
    const auto& f = r.components[0].fields;
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0].value.kind, TemplateValue::Kind::Number);
    // A number keeps its written form and is not turned into -150, so it can be written back as it
    // was.
    EXPECT_EQ(f[0].value.text, "-1.5e2");
    EXPECT_EQ(f[1].value.text, "q\"\\\n\xC3\xA9");
    EXPECT_EQ(f[2].value.numbers, (std::vector<double>{1, 2.5, -3}));
    EXPECT_EQ(f[3].value.kind, TemplateValue::Kind::LocalRef);
    // The child with id 3 is declared after this component, so a reference may name something
    // further down in the text.
    EXPECT_EQ(f[3].value.ref, 3);
    EXPECT_EQ(f[4].value.kind, TemplateValue::Kind::AssetRef);
    EXPECT_EQ(f[4].value.text, "tex");
    ASSERT_EQ(f[5].value.elements.size(), 3u);
    EXPECT_EQ(f[5].value.elements[1].elements[0].kind, TemplateValue::Kind::Bool);
    EXPECT_EQ(f[5].value.elements[1].elements[1].kind, TemplateValue::Kind::None);
    ASSERT_EQ(r.children.size(), 1u);
    EXPECT_EQ(r.children[0].name, "Child");
}

TEST(TemplateText, WriteThenParseGivesTheSameText) {
    std::string once = TemplateText::Write(TemplateText::Parse(kText));
    // Compares the second writing with the first and not with kText, whose comment and layout need
    // not come back unchanged.
    EXPECT_EQ(TemplateText::Write(TemplateText::Parse(once)), once);
}

TEST(TemplateText, ErrorsNameTheLineAndTheProblem) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"", "line 1: empty template"},
        {"vask-template 3\nobject 1 \"a\"\nend\n", "line 1: template version 3 is not supported"},
        {"hello\n", "line 1: the first line must be"},
        {"vask-template 1\n", "has no object"},
        {"vask-template 1\nobject 1 \"a\"\n", "line 2: object \"a\" has no 'end'"},
        {"vask-template 1\nobject 1 \"a\"\nend\nobject 2 \"b\"\nend\n", "line 4: only one root object"},
        {"vask-template 1\nobject 1 \"a\"\nobject 1 \"b\"\nend\nend\n", "line 3: id 1 is used twice"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = #9\nend\nend\n", "line 4: reference #9 names no"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = 1\nx = 2\nend\nend\n", "line 5: field 'x' is set twice"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = \"open\nend\nend\n", "line 4: unterminated string"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = (1, \"a\")\nend\nend\n", "line 4: a tuple holds numbers only"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = 1 2\nend\nend\n", "line 4: unexpected text after the value"},
        {"vask-template 1\nobject 1 \"a\"\nlayer 40\nend\n", "line 3: a layer is an integer 0..31"},
        {"vask-template 1\nobject 0 \"a\"\nend\n", "line 2: an id must be a positive integer"},
        {"vask-template 1\nobject 1 \"a\"\nposition (1, 2)\nend\n", "line 3: 'position' takes a tuple of 3 numbers"},
        {"vask-template 1\nobject 1 \"a\"\nbogus\nend\n", "line 3: expected 'active'"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = [[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]\nend\nend\n", "values nest too deeply"},
    };
    for (const Case& c : cases) EXPECT_NE(ParseError(c.text).find(c.expect), std::string::npos) << c.text << " -> " << ParseError(c.text);
}

TEST(TemplateText, DeepObjectNestingIsRefusedNotOverflowed) {
    std::string t = "vask-template 1\n";
    // All 100 objects are opened before the first is closed, so they nest 100 deep. The ids are
    // unique and the ends match, which leaves the depth as the only reason to refuse the text.
    for (int i = 1; i <= 100; ++i) t += "object " + std::to_string(i) + " \"o\"\n";
    for (int i = 1; i <= 100; ++i) t += "end\n";
    EXPECT_NE(ParseError(t).find("objects nest too deeply"), std::string::npos);
}

TEST(TemplateText, FieldLinesRefuseLocalReferences) {
    auto f = TemplateText::ParseFields("a = 1\n\n// c\nb = @\"x\"\n");
    ASSERT_EQ(f.size(), 2u);
    // Bare field lines declare no objects, so there is no id that "#1" could name.
    EXPECT_THROW(TemplateText::ParseFields("a = #1\n"), corelib::FormatException);
}
