// The text and input helpers: input validation by bytes, width, ideographs and white space;
// number tails kept whole across a line break, with both ways a tail cannot be moved ending;
// the alignment of one and more lines; the fitter's height; the gradient's colours; the
// background that follows its text; their Lua classes.

#include <string>
#include <vector>

#include "chat_fixture.h"
#include "platform/corelib/Text.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/InputField.h"
#include "ui_widgets/ChecktextWH.h"
#include "ui_widgets/FitText.h"
#include "ui_widgets/ImageText.h"
#include "ui_widgets/RebuildText.h"
#include "ui_widgets/TextFitter.h"
#include "ui_widgets/TextVerticalGradientTwoColor.h"
#include "ui_widgets/UIInputLogic.h"

namespace vask::test {
namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;

// The UTF-8 form of U+00A0: two bytes here, but one unit in UTF-16. It keeps a line from wrapping
// between a word and the number after it, so the wrap falls inside the number, which is the case
// the fitting tests need.
const std::string kNbsp = "\xC2\xA0";

class TextHelpersTest : public ChatTest {
protected:
    // An input field with a logic component, started.
    Ref<UIInputLogic> Logic(torvex::InputContentType type = torvex::InputContentType::Standard) {
        // The field goes on the object, with its content type set, before the logic is added, and
        // the frame lets the logic start and find the field beside it. A test that skipped the
        // frame would ask a logic that has not started.
        auto o = Box("Input", {200, 30});
        auto field = o->AddComponent<torvex::InputField>();
        field->SetContentType(type);
        auto logic = o->AddComponent<UIInputLogic>();
        Frame();
        return logic;
    }
    // Takes the base class, so it reads back a FitText as well. The tests need this because
    // fitting writes line feeds into the text itself, and the result can differ from the string
    // that was set.
    static std::string Text(torvex::Text& t) { return t.text(); }
};

TEST_F(TextHelpersTest, ValidateRefusesByBytesWidthIdeographsAndWhiteSpace) {
    // One row is one keystroke: text is what the field already holds and ch the character typed
    // after it. A refused character comes back as u'\0', an accepted one as itself.
    struct Case {
        const char* what;
        int byteLimit, widthLimit;
        bool cn, space;
        std::u16string text;
        char16_t ch;
        bool accepted;
    };
    // Bytes are counted as UTF-8 after the new character is added. "ab" and one ideograph make 2 +
    // 3 = 5 and pass a limit of 6, while a second makes 8 and fails. For width an ideograph counts
    // 2 and a letter 1, so "ab" with one is exactly 4. A lone surrogate counts three bytes. The
    // ideograph range ends at U+9FA5 inclusive, and a limit of zero or less means no limit.
    const Case cases[] = {
        {"six bytes", 6, 0, false, false, u"abcde", u'f', true},
        {"seven bytes", 6, 0, false, false, u"abcdef", u'g', false},
        {"an ideograph to five bytes", 6, 0, false, false, u"ab", u'\u4E00', true},
        {"a second to eight", 6, 0, false, false, u"ab\u4E00", u'\u4E00', false},
        {"width 4", 0, 4, false, false, u"ab", u'\u4E00', true},
        {"width 6", 0, 4, false, false, u"ab\u4E00", u'\u4E00', false},
        {"width 4 in letters", 0, 4, false, false, u"abc", u'd', true},
        {"width 5 in letters", 0, 4, false, false, u"abcd", u'e', false},
        {"U+4E2D", 0, 0, true, false, u"", u'\u4E2D', false},
        {"U+9FA5", 0, 0, true, false, u"x", u'\u9FA5', false},
        {"U+9FA6", 0, 0, true, false, u"x", u'\u9FA6', true},
        {"U+3042", 0, 0, true, false, u"", u'\u3042', true},
        {"an ideograph allowed", 0, 0, false, false, u"", u'\u4E2D', true},
        {"a blank first", 0, 0, false, true, u"", u' ', false},
        {"a blank inside", 0, 0, false, true, u"ab", u' ', false},
        {"an ideographic space", 0, 0, false, true, u"ab", u'\u3000', false},
        {"a tab", 0, 0, false, true, u"ab", u'\t', false},
        {"a letter", 0, 0, false, true, u"ab", u'c', true},
        {"a lone surrogate to five bytes", 5, 0, false, false, u"ab", u'\xD83D', true},
        {"a lone surrogate to six", 5, 0, false, false, u"abc", u'\xD83D', false},
        {"no limits", 0, -3, false, false, u"abcdefghijklmnop", u'q', true},
    };
    auto logic = Logic();
    for (const Case& c : cases) {
        // All four rules are written for every row because the rows share one logic. A rule left
        // over from the row before would decide the next one.
        logic->byteLimit = c.byteLimit;
        logic->widthLimit = c.widthLimit;
        logic->disableCN = c.cn;
        logic->trimSpace = c.space;
        EXPECT_EQ(logic->Validate(c.text, static_cast<int>(c.text.size()), c.ch), c.accepted ? c.ch : u'\0') << c.what;
    }
}

TEST_F(TextHelpersTest, TheFieldsOwnValidationComesLastAndStaysWhenTheLogicGoes) {
    auto logic = Logic(torvex::InputContentType::IntegerNumber);
    logic->byteLimit = 3;
    torvex::InputField* field = logic->input();
    ASSERT_NE(field, nullptr);
    field->ActivateInputField();
    // Append passes the characters one by one, so a refused one does not stop those after it. 1 is
    // kept, a is refused, 2 and 3 fill the three bytes, and 4, 5 and 6 no longer fit.
    field->Append(std::string("1a23456"));
    EXPECT_EQ(field->text(), "123") << "letters refused by the field, the fourth byte by the limit";
    // The logic is destroyed at once, with no frame in between, so the field must already have let
    // go of it when the next characters arrive. The 4 then passes, as the limit of three bytes
    // went with the logic, and b is still refused as no digit.
    torvex::DestroyImmediate(logic.Get());
    field->Append(std::string("4b"));
    EXPECT_EQ(field->text(), "1234") << "the built-in validation answers alone";
}

TEST_F(TextHelpersTest, ALogicWithoutAFieldDoesNothing) {
    auto o = Box("NoField", {10, 10});
    auto logic = o->AddComponent<UIInputLogic>();
    Frame();
    EXPECT_EQ(logic->input(), nullptr);
    logic->byteLimit = 1;
    // Validate judges the text it is given and needs no field: one byte is there, the limit is 1,
    // and b would be the second.
    EXPECT_EQ(logic->Validate(u"a", 1, u'b'), u'\0');
}

// A fitting text of the test font, 100 wide (ten letters a line), in a tall box.
class FitTextTest : public TextHelpersTest {
protected:
    // A letter is 10 wide, so the width sets the letters in a line: 100 gives ten and 400 gives
    // forty. The box is 400 high, which leaves room for twenty lines of 20.
    Ref<FitText> Fit(const std::string& text, float width = 100) {
        auto o = Box("Fit", {width, 400});
        auto t = TextOn<FitText>(o);
        t->SetText(text);
        return t;
    }
    // Cuts the text at the start index of each laid out line. The indices count UTF-16 units, so
    // the text is converted before cutting and each piece is converted back; cutting the UTF-8
    // string would go wrong after the first no-break space.
    static std::vector<std::string> Lines(FitText& t) {
        const auto& lines = t.cachedTextGenerator().lines();
        const std::u16string u = corelib::ToUtf16(t.text());
        std::vector<std::string> out;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::size_t a = static_cast<std::size_t>(lines[k].startCharIdx);
            // A line ends where the next one starts, so a line feed belongs to the line it closes.
            // The last line has no successor and runs to the end of the text.
            const std::size_t b = k + 1 < lines.size() ? static_cast<std::size_t>(lines[k + 1].startCharIdx) : u.size();
            out.push_back(corelib::ToUtf8(u.substr(a, b - a)));
        }
        return out;
    }
};

TEST_F(FitTextTest, ANumberTailMovesDownToItsRest) {
    // "abcdef", a no-break space, then 123.50%: the first line ends in 12.
    auto t = Fit("abcdef" + kNbsp + "123.50%");
    Frame();
    // The number is brought together by a line feed written in front of its first digit. One pass
    // is enough, because in the new layout 123.50% stands whole on the second line and no line
    // ends inside a number.
    EXPECT_EQ(Text(*t), "abcdef" + kNbsp + "\n123.50%");
    EXPECT_EQ(Lines(*t), (std::vector<std::string>{"abcdef" + kNbsp + "\n", "123.50%"}));
    EXPECT_EQ(t->fitPasses(), 1);
}

TEST_F(FitTextTest, AColourTagMovesWithItsNumber) {
    // Eight letters, the no-break space and the 5 fill the ten places, which would leave the
    // percent sign alone on the next line. The line feed has to go before the opening tag: between
    // tag and digit it would part the tag from the number it colours.
    auto t = Fit("abcdefgh" + kNbsp + "<color=#ff0000>5%</color>");
    Frame();
    EXPECT_EQ(Text(*t), "abcdefgh" + kNbsp + "\n<color=#ff0000>5%</color>");
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 2);
}

TEST_F(FitTextTest, ATextWithoutMatchingBreaksStaysAsItIs) {
    // Three ways to need no pass: the wrap falls between words without digits; the ordinary space
    // lets the wrap put 12 on the second line whole; and 12.5% fits on one line. The text must
    // come back unchanged each time.
    for (const std::string text : {"abcdefghij klm", "abcdefgh 12", "12.5%"}) {
        auto t = Fit(text);
        Frame();
        EXPECT_EQ(Text(*t), text);
        EXPECT_EQ(t->fitPasses(), 0) << text;
    }
}

TEST_F(FitTextTest, ARunOfDigitsWiderThanTheBoxEnds) {
    // Twenty-five digits at ten a line give lines of 10, 10 and 5. Every line is digits from its
    // start, so a line feed before the tail would leave the same tail on the next line, and the
    // passes would never come to an end.
    const std::string digits = "1234567890123456789012345";
    auto t = Fit(digits);
    Frame();
    EXPECT_EQ(Text(*t), digits) << "a break where the line starts moves nothing";
    EXPECT_EQ(t->fitPasses(), 0);
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 3);
}

TEST_F(FitTextTest, AHardLineFeedAfterAMatchingTailEndsWithinTheLineCount) {
    // The tail 12 ends the first line before its line feed; the second line begins with 3.
    auto t = Fit("ab 12\n3.5%", 400);
    Frame();
    EXPECT_LE(t->fitPasses(), 2);
    const std::string left = Text(*t);
    EXPECT_NE(left, "ab 12\n3.5%");
    // Marking again with the text as the last pass left it makes no pass more.
    t->SetVerticesDirty();
    Frame();
    EXPECT_EQ(Text(*t), left);
    EXPECT_LE(t->fitPasses(), 2);
}

TEST_F(FitTextTest, IsCheckAlignmentCentresOneLineAndLeftAlignsMore) {
    auto t = Fit("abc");
    // The alignment follows the number of laid out lines, not the line feeds in the text: sixteen
    // characters wrap to two lines at this width. Going back to one line must centre again, so
    // both directions are tried.
    t->isCheckAlignment = true;
    t->SetVerticesDirty();
    Frame();
    EXPECT_EQ(t->alignment(), torvex::TextAnchor::UpperCenter);
    t->SetText("abcdefghij klmno");
    Frame();
    EXPECT_EQ(t->alignment(), torvex::TextAnchor::UpperLeft);
    t->SetText("x");
    Frame();
    EXPECT_EQ(t->alignment(), torvex::TextAnchor::UpperCenter);
    // Switched off while the text is centred. The next text has two lines and would be set to
    // UpperLeft if the check still ran, so UpperCenter staying shows that it did not.
    t->isCheckAlignment = false;
    t->SetText("abcdefghij klmno");
    Frame();
    EXPECT_EQ(t->alignment(), torvex::TextAnchor::UpperCenter) << "left alone when off";
}

TEST_F(TextHelpersTest, TheFitterGivesLinesTimesTheFontSize) {
    // The height is 3 lines times 28, which is 84 for each spacing, so the spacing changes the
    // drawing and not the measure. The three values are exact in binary, which is why they can be
    // compared with EXPECT_EQ.
    for (float spacing : {0.75f, 1.0f, 2.5f}) {
        auto o = Box("Fitted", {200, 10});
        auto text = TextOn<torvex::Text>(o, 28);
        auto fitter = o->AddComponent<TextFitter>();
        EXPECT_EQ(text->lineSpacing(), 0.75f) << "set when the fitter is made";
        fitter->SetLineSpacing(spacing);
        EXPECT_EQ(text->lineSpacing(), spacing);
        fitter->SetVerticalFit(torvex::ContentSizeFitter::FitMode::PreferredSize);
        text->SetText("one\ntwo\nthree");
        Frame();
        EXPECT_EQ(RT(o)->sizeDelta(), Vec2(200, 84)) << spacing;
        EXPECT_EQ(fitter->rect(), Vec2(200, 84));
        torvex::DestroyImmediate(o.Get());
    }
}

TEST_F(TextHelpersTest, TheFitterSetsTheBubbleBorderOnASizeChange) {
    // The bubble starts at a height of 5, so the border can be told from the old size. Two lines
    // of 20 make the text 40 high, and its parent gets that height plus 18.
    auto bubble = Box("Bubble", {300, 5});
    auto o = Box("Fitted", {200, 10}, bubble->transform());
    auto text = TextOn<torvex::Text>(o, 20);
    o->AddComponent<ChecktextWH>();
    auto fitter = o->AddComponent<TextFitter>();
    fitter->SetVerticalFit(torvex::ContentSizeFitter::FitMode::PreferredSize);
    text->SetText("a\nb");
    Frames(2);
    EXPECT_EQ(RT(o)->sizeDelta().y, 40.0f);
    EXPECT_EQ(RT(bubble)->sizeDelta().y, 40.0f + 18.0f);

    // Without a ChecktextWH the size changes and nothing else happens.
    auto plain = Box("Plain", {100, 10}, bubble->transform());
    TextOn<torvex::Text>(plain)->SetText("x");
    plain->AddComponent<TextFitter>()->SetVerticalFit(torvex::ContentSizeFitter::FitMode::PreferredSize);
    Frames(2);
    EXPECT_EQ(RT(plain)->sizeDelta().y, 20.0f);
}

TEST_F(TextHelpersTest, TheGradientColoursEveryGlyphTopAndBottom) {
    auto o = Box("Title", {300, 40});
    auto text = TextOn<torvex::Text>(o);
    // A colour that is neither red nor green shows that the gradient replaces the colour of the
    // text and does not mix with it.
    text->SetColor({0.2f, 0.3f, 0.9f, 1.0f});
    auto g = o->AddComponent<TextVerticalGradientTwoColor>();
    text->SetText("Abc");
    Frame();
    const auto& colors = text->canvasRenderer()->colors();
    // The gradient works on loose triangles, six vertices for each glyph. They run round the quad
    // as corners 0, 1, 2 and 2, 3, 0, with 0 and 1 at the top, so the top vertices are the first,
    // second and sixth.
    ASSERT_EQ(colors.size(), 3u * 6u);
    const torvex::Rgba8 red(255, 0, 0, 255), green(0, 255, 0, 255);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const std::size_t k = i % 6;
        EXPECT_EQ(colors[i], (k == 0 || k == 1 || k == 5) ? red : green) << "vertex " << i;
    }
    // The new top colour is set before the modifier goes off. The disabled build has four vertices
    // for each glyph, 12 in all, in the colour of the text; the build after enabling again picks
    // up the yellow.
    g->colorTop = {1, 1, 0, 1};
    g->SetEnabled(false);
    Frame();
    EXPECT_EQ(text->canvasRenderer()->colors().size(), 12u) << "a disabled modifier leaves the quads";
    EXPECT_EQ(text->canvasRenderer()->colors()[0], torvex::Rgba8(text->color()));
    g->SetEnabled(true);
    Frame();
    EXPECT_EQ(text->canvasRenderer()->colors()[0], torvex::Rgba8(255, 255, 0, 255));
}

TEST_F(TextHelpersTest, TheBackgroundFollowsItsTextOneFrameAfterEnabling) {
    auto bg = Box("Bg", {500, 500});
    auto o = Box("Label", {100, 10}, bg->transform());
    auto text = TextOn<torvex::Text>(o);
    text->SetText("abcdefghijklmno");  // two lines at 100
    // The object is inactive while the component is added, so SetActive(true) is the moment of
    // enabling. The parent keeps its size until the next frame, when the text can be measured: 100
    // by 40, plus 24 each way.
    o->SetActive(false);
    auto r = o->AddComponent<RebuildText>();
    o->SetActive(true);
    EXPECT_EQ(RT(bg)->sizeDelta(), Vec2(500, 500));
    Frame();
    const Vec2 once(100 + 24, 40 + 24);
    EXPECT_EQ(RT(bg)->sizeDelta(), once);
    for (int i = 0; i < 3; ++i) {
        r->SetEnabled(false);
        r->SetEnabled(true);
        Frames(2);
        EXPECT_EQ(RT(bg)->sizeDelta(), once) << "enabling again does not widen the parent";
    }
}

TEST_F(TextHelpersTest, TheLuaClasses) {
    auto input = Box("Input", {200, 30});
    input->AddComponent<torvex::InputField>();
    input->AddComponent<UIInputLogic>();
    auto fit = Box("Fit", {100, 100});
    TextOn<FitText>(fit);
    auto title = Box("Title", {100, 100});
    TextOn<torvex::Text>(title);
    title->AddComponent<TextVerticalGradientTwoColor>();
    title->AddComponent<TextFitter>();
    Frame();
    // The string is raw, so the three-digit escapes reach Lua, which reads them as decimal bytes;
    // an ordinary C++ literal would take them as octal. The last argument of find turns patterns
    // off. The Lua variables outlive the objects they stand for, and reading a property after
    // DestroyImmediate must raise an error that pcall can catch.
    Run(R"(
        local logic = SceneObject.Find("Input"):GetComponent("UIInputLogic")
        assert(logic.byteLimit == 0 and logic.widthLimit == 0 and logic.disableCN == false and logic.trimSpace == false)
        logic.byteLimit = 12
        logic.disableCN = true
        assert(not pcall(function() logic.trimSpace = "yes" end))
        local fit = SceneObject.Find("Fit"):GetComponent("FitText")
        assert(fit.isCheckAlignment == false)
        fit.isCheckAlignment = true
        assert(fit.isCheckAlignment == true)
        local ok, err = pcall(function() fit.isCheckAlignment = 1 end)
        assert(not ok, "a number is no boolean")
        fit.text = "abc"
        local title = SceneObject.Find("Title")
        local g = title:GetComponent("TextVerticalGradientTwoColor")
        assert(g.colorTop.r == 1 and g.colorTop.g == 0 and g.colorBottom.g == 1)
        g.colorBottom = Color.New(0, 0, 1, 1)
        assert(g.colorBottom.b == 1)
        local ok, err = pcall(function() g.colorTop = 5 end)
        assert(not ok and tostring(err):find("set_color\230\156\137\233\148\153", 1, true), tostring(err))
        ok, err = pcall(function() return TextVerticalGradientTwoColor.colorTop end)
        local getter = pcall(function() local x = fit.colorTop end)
        local f = title:GetComponent("TextFitter")
        assert(math.abs(f.lineSpacing - 0.75) < 1e-6)
        f.lineSpacing = 1.5
        assert(title:GetComponent("Text").lineSpacing == 1.5)
        assert(f.linkText == title:GetComponent("Text"))
        f:SetLayoutVertical()
        EngineObject.DestroyImmediate(SceneObject.Find("Fit"))
        ok, err = pcall(function() return fit.isCheckAlignment end)
        assert(not ok and tostring(err):find("attempt to index isCheckAlignment on a nil value", 1, true), tostring(err))
        EngineObject.DestroyImmediate(title)
        ok, err = pcall(function() return g.colorTop end)
        assert(not ok and tostring(err):find("get_color\230\156\137\233\148\153", 1, true), tostring(err))
    )");
    // Read again from C++, so the values written in Lua are shown to have reached the component
    // itself.
    EXPECT_EQ(input->GetComponent<UIInputLogic>()->byteLimit, 12);
    EXPECT_TRUE(input->GetComponent<UIInputLogic>()->disableCN);
}

}  // namespace
}  // namespace vask::test
