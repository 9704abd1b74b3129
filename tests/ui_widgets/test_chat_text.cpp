// The chat text widget: tags, the displayed text, hidden glyphs and recorded centres, pooled
// emoji and word objects, the line-split retry, the bubble size, the word function's failures,
// the underline and the emoji image; a picture of a bubble.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "platform/corelib/Text.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/ChecktextWH.h"
#include "ui_widgets/EmojiImage.h"
#include "ui_widgets/ImageText.h"
#include "ui_widgets/UISprite.h"
#include "ui_widgets/UnderLine.h"

namespace vask::test {
namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;
using torvex::Vec3;

// Two bytes in UTF-8 but one character to the layout, so byte counts and glyph indices differ for
// a text that contains it.
const std::string kNbsp = "\xC2\xA0";
const std::string kOne = ImageText::kPlaceholder;

std::string Nbsp(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kNbsp;
    return s;
}

class ChatTextTest : public ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        emojiTemplate_ = SceneObject::CreateTemplate("Emoji");
        emojiTemplate_->AddComponent<torvex::RectTransform>();
        emojiTemplate_->AddComponent<UISprite>();
        wordTemplate_ = SceneObject::CreateTemplate("Word");
        wordTemplate_->AddComponent<torvex::RectTransform>();
        TextOn<torvex::Text>(wordTemplate_);
        auto line = SceneObject::CreateTemplate("Line");
        // The line is the word template's first child, and tests find it in each word object as
        // GetChild(0).
        line->AddComponent<torvex::RectTransform>()->SetParent(wordTemplate_->transform(), false);
        TextOn<torvex::Text>(line);
    }

    // A chat text of `width` x 200 in a bubble, with both templates and the word function.
    Ref<ImageText> Chat(const std::string& text, float width = 600.0f, bool bubble = false) {
        // bubble_ is overwritten by each call. The chat text is a child of the bubble, so a test
        // that loops destroys bubble_ before the next call and both are gone.
        bubble_ = Box("Bubble", {10, 10});
        auto o = Box("Chat", {width, 200}, bubble_->transform());
        RT(o)->SetPivot({0, 1});
        auto t = TextOn<ImageText>(o);
        t->mGo = emojiTemplate_;
        t->mWord = wordTemplate_;
        t->mWordFunc = "Words.Get";
        if (bubble) o->AddComponent<ChecktextWH>();
        t->SetText(text);
        return t;
    }
    static std::string Raw(ImageText& t) { return t.text(); }
    static const std::vector<Vec2>& Uv(ImageText& t) { return t.canvasRenderer()->uv0(); }
    static Vec3 Centre(ImageText& t, int quad) {
        const auto& p = t.canvasRenderer()->positions();
        Vec3 s{};
        for (int k = 0; k < 4; ++k) s = s + p[static_cast<std::size_t>(quad * 4 + k)];
        return s / 4.0f;
    }
    // A hidden glyph keeps its quad with its position and has all four uvs at zero. One vertex
    // with another uv is enough to count as visible.
    static bool Hidden(ImageText& t, int quad) {
        for (int k = 0; k < 4; ++k) {
            const Vec2 uv = Uv(t)[static_cast<std::size_t>(quad * 4 + k)];
            if (uv.x != 0.0f || uv.y != 0.0f) return false;
        }
        return true;
    }
    std::vector<std::string> EmojiNames(ImageText& t) {
        std::vector<std::string> out;
        for (const auto& e : t.emojiInfos()) out.push_back(e.name);
        return out;
    }
    std::vector<std::string> WordNames(ImageText& t) {
        std::vector<std::string> out;
        for (const auto& w : t.wordInfos()) out.push_back(w.citySn + "=" + w.name);
        return out;
    }

    Ref<SceneObject> emojiTemplate_;
    Ref<SceneObject> wordTemplate_;
    Ref<SceneObject> bubble_;
};

TEST_F(ChatTextTest, TagsBecomePlaceholdersAndWordTexts) {
    struct Case {
        const char* text;
        std::string shown;
        std::vector<std::string> emoji;
        std::vector<std::string> words;
    };
    // One or two digits in angle brackets are an emoji and one to three in square brackets a word;
    // anything else stays as typed. Leading zeros are kept in the name. In "<<3>>" only the inner
    // "<3>" is a tag, so a bracket is left on each side. "w7" is what Words.Get answers for a
    // number that WORDS does not list.
    const Case cases[] = {
        {"a<5>b", "a" + kOne + "b", {"5"}, {}},
        {"<05><12>", kOne + kOne, {"05", "12"}, {}},
        {"<123>", "<123>", {}, {}},
        {"<>x<a>", "<>x<a>", {}, {}},
        {"[7]", "w7", {}, {"7=w7"}},
        {"[12]-[123]", "w12-w123", {}, {"12=w12", "123=w123"}},
        {"[1234]", "[1234]", {}, {}},
        {"[]", "[]", {}, {}},
        {"<1>[2]<<3>>", kOne + "w2<" + kOne + ">", {"1", "3"}, {"2=w2"}},
    };
    for (const Case& c : cases) {
        auto t = Chat(c.text);
        Frame();
        EXPECT_EQ(t->realText, c.shown) << c.text;
        EXPECT_EQ(EmojiNames(*t), c.emoji) << c.text;
        EXPECT_EQ(WordNames(*t), c.words) << c.text;
        EXPECT_EQ(Raw(*t), c.text) << "the widget keeps its tags: " << c.text;
        torvex::DestroyImmediate(bubble_.Get());
    }
}

TEST_F(ChatTextTest, AMessageWithoutTagsGetsNoBreakSpacesAndSizesTheBubbleInTheNextFrame) {
    auto t = Chat("hi there", 600, true);
    Frame();
    // Without tags too, blanks in the widget's own text are replaced, so text() no longer returns
    // what was set.
    EXPECT_EQ(Raw(*t), "hi" + kNbsp + "there");
    EXPECT_EQ(t->realText, "hi" + kNbsp + "there");
    EXPECT_EQ(RT(bubble_)->sizeDelta().x, 10.0f) << "not before the next frame";
    Frame();
    // h, i: 10 each; the no-break space 20; "there" 50.
    EXPECT_EQ(RT(bubble_)->sizeDelta().x, 90.0f + 42.0f);
    EXPECT_EQ(RT(bubble_)->sizeDelta().y, 20.0f + 1.0f + 18.0f);
    EXPECT_EQ(t->sceneObject()->transform()->childCount(), 0) << "no objects without tags";
    EXPECT_EQ(LogCount("SetTextSize str=hi" + kNbsp + "there curLen=90 MaxLen=800"), 1u);
}

TEST_F(ChatTextTest, PlaceholdersAndWordGlyphsAreHiddenAndTheirCentresRecorded) {
    Run("WORDS['1'] = 'XY'");
    auto t = Chat("ab<3>c[1]d");
    Frame();
    ASSERT_EQ(t->realText, "ab" + kOne + "cXYd");
    ASSERT_EQ(Uv(*t).size(), 7u * 4u);
    // The quads are a, b, placeholder, c, X, Y, d. The word's letters are hidden like the
    // placeholder because a separate object shows the word in their place.
    for (int q = 0; q < 7; ++q) EXPECT_EQ(Hidden(*t, q), q == 2 || q == 4 || q == 5) << "quad " << q;
    ASSERT_EQ(t->emojiInfos().size(), 1u);
    EXPECT_EQ(t->emojiInfos()[0].position, Centre(*t, 2));
    EXPECT_EQ(t->emojiInfos()[0].size, Vec2(20, 20));
    ASSERT_EQ(t->wordInfos().size(), 1u);
    // The word's ends: the left edge of X and the right edge of Y, at mid height.
    EXPECT_EQ(t->wordInfos()[0].position, (Centre(*t, 4) + Centre(*t, 5)) / 2.0f);
    EXPECT_EQ(t->wordInfos()[0].size, Vec2(0, 0));
}

TEST_F(ChatTextTest, AnEmojiAfterAWordLongerThanItsTagLandsOnItsOwnPlaceholder) {
    // The first word is longer than its three-character tag and the second is empty. Counted by
    // the tags, the first emoji would be looked for at 3, inside the word, while its placeholder
    // is at 6, right after the six letters of LONGER. The second follows at 7, since the empty
    // word takes no room.
    Run("WORDS['1'] = 'LONGER'; WORDS['2'] = ''");
    auto t = Chat("[1]<4>[2]<5>z");
    Frame();
    ASSERT_EQ(t->realText, "LONGER" + kOne + kOne + "z");
    ASSERT_EQ(t->emojiInfos().size(), 2u);
    EXPECT_EQ(t->emojiInfos()[0].position, Centre(*t, 6));
    EXPECT_EQ(t->emojiInfos()[1].position, Centre(*t, 7));
    EXPECT_TRUE(Hidden(*t, 6));
    EXPECT_TRUE(Hidden(*t, 7));
    EXPECT_FALSE(Hidden(*t, 8)) << "the letter after them shows";
}

TEST_F(ChatTextTest, EmojiAndWordObjectsArePooledNamedAndDeactivated) {
    Run("WORDS['1'] = 'a'; WORDS['22'] = 'abcd'");
    auto t = Chat("<1><05><33>[1][22]");
    Frame();
    // The checks on pooled objects wait for a second frame after a new text, while realText and
    // the records are ready after one.
    Frame();
    ASSERT_EQ(t->emojiImages().size(), 3u);
    ASSERT_EQ(t->wordImages().size(), 2u);
    const char* names[] = {"emoji_1", "emoji_05", "emoji_33"};
    for (std::size_t i = 0; i < 3; ++i) {
        torvex::Transform* e = t->emojiImages()[i].Get();
        EXPECT_EQ(e->sceneObject()->name(), names[i]);
        EXPECT_EQ(e->parent(), t->transform());
        EXPECT_TRUE(e->sceneObject()->activeSelf());
        EXPECT_EQ(e->sceneObject()->GetComponent<UISprite>()->spriteName(), names[i]);
        EXPECT_EQ(static_cast<torvex::RectTransform*>(e)->sizeDelta(), Vec2(20, 20));
        EXPECT_EQ(e->localPosition(), t->emojiInfos()[i].position);
    }
    const char* sns[] = {"1", "22"};
    const char* texts[] = {"a", "abcd"};
    const char* lines[] = {"__", "________"};
    for (std::size_t i = 0; i < 2; ++i) {
        torvex::Transform* w = t->wordImages()[i].Get();
        EXPECT_EQ(w->sceneObject()->name(), sns[i]);
        EXPECT_EQ(w->sceneObject()->GetComponent<torvex::Text>()->text(), texts[i]);
        EXPECT_EQ(w->GetChild(0)->sceneObject()->GetComponent<torvex::Text>()->text(), lines[i]);
        EXPECT_EQ(w->localPosition(), t->wordInfos()[i].position);
    }

    t->SetText("<7>");
    // One emoji now uses slot 0, and the objects beyond the need of this text are switched off but
    // kept in their slots for later texts.
    Frames(2);
    ASSERT_EQ(t->emojiImages().size(), 3u) << "objects are kept";
    EXPECT_TRUE(t->emojiImages()[0]->sceneObject()->activeSelf());
    EXPECT_EQ(t->emojiImages()[0]->sceneObject()->name(), "emoji_7");
    EXPECT_FALSE(t->emojiImages()[1]->sceneObject()->activeSelf());
    EXPECT_FALSE(t->emojiImages()[2]->sceneObject()->activeSelf());
    EXPECT_FALSE(t->wordImages()[0]->sceneObject()->activeSelf());
    EXPECT_FALSE(t->wordImages()[1]->sceneObject()->activeSelf());

    // A pooled object destroyed from outside is made again in its place.
    torvex::Transform* first = t->emojiImages()[0].Get();
    // The destroyed object leaves a gap at slot 1, which the next text needs. Slots 0 and 1 are
    // filled from <8> and <9>, slot 2 stays off, and word slot 0 is switched on again.
    torvex::DestroyImmediate(t->emojiImages()[1]->sceneObject());
    t->SetText("<8><9>[1]");
    Frames(2);
    ASSERT_EQ(t->emojiImages().size(), 3u);
    EXPECT_EQ(t->emojiImages()[0].Get(), first) << "reused by index";
    EXPECT_EQ(t->emojiImages()[1]->sceneObject()->name(), "emoji_9");
    EXPECT_FALSE(t->emojiImages()[2]->sceneObject()->activeSelf());
    EXPECT_TRUE(t->wordImages()[0]->sceneObject()->activeSelf());
    EXPECT_FALSE(t->wordImages()[1]->sceneObject()->activeSelf());
}

TEST_F(ChatTextTest, AWrappedWordIsRetriedWithPaddingAtMostFiveTimesInTheWidgetsLife) {
    // 100 wide: ten letters a line. "abcdefg" then the word HIJKLM: HIJ ends the first line.
    Run("WORDS['1'] = 'HIJKLM'; WORDS['2'] = 'ABCDEFGHIJKLMNO'");
    // The three word letters left on the first line give the number of no-break spaces put before
    // the tag.
    auto t = Chat("abcdefg[1]", 100);
    Frame();
    EXPECT_EQ(t->loopCount(), 1);
    EXPECT_EQ(Raw(*t), "abcdefg" + Nbsp(3) + "[1]") << "three no-break spaces before the word's tag";
    EXPECT_EQ(t->realText, "abcdefg" + Nbsp(3) + "HIJKLM");
    ASSERT_EQ(t->wordInfos().size(), 1u);
    const auto& lines = t->cachedTextGenerator().lines();
    ASSERT_EQ(lines.size(), 2u);
    // A no-break space is 20 wide here. After 70 for the seven letters one fits, up to 90, and the
    // other two go down, so the second line starts at character 8. There 2 * 20 + 6 * 10 = 100
    // just fits the width.
    EXPECT_EQ(lines[1].startCharIdx, 8) << "two of the paddings move down with the word";
    EXPECT_EQ(t->wordInfos()[0].position, (Centre(*t, 10) + Centre(*t, 15)) / 2.0f);

    // A word wider than a line never fits: four more retries, then it stays split.
    t->SetText("ab[2]");
    // Fifteen letters need 150 of the 100 available, so padding cannot help. The counter belongs
    // to the widget and not to the message: one retry is spent above and four here, which makes
    // five.
    Frame();
    EXPECT_EQ(t->loopCount(), 5);
    ASSERT_EQ(t->wordInfos().size(), 1u);
    const std::string shown = t->realText;
    // How much padding was inserted is not known here, so the word is found from the end, as its
    // last 15 characters. The length is taken in UTF-16 units because a no-break space has two
    // bytes but makes one glyph.
    const int first = static_cast<int>(corelib::Utf16Length(shown)) - 15;
    const auto& p = t->canvasRenderer()->positions();
    const auto at = [&](int q, int k) { return p[static_cast<std::size_t>(q * 4 + k)]; };
    // Vertices 0 and 3 are the left edge of the first letter, and 1 and 2 the right edge of the
    // last.
    const Vec3 ends = (at(first, 0) + at(first, 3) + at(first + 14, 1) + at(first + 14, 2)) / 4.0f;
    EXPECT_EQ(t->wordInfos()[0].position, ends) << "the average of the two line ends";
    EXPECT_GT(std::fabs(at(first, 0).y - at(first + 14, 0).y), 15.0f) << "still split";

    t->SetText("abcdefg[1]");
    Frame();
    EXPECT_EQ(t->loopCount(), 5) << "no retries left";
    EXPECT_EQ(Raw(*t), "abcdefg[1]");
}

TEST_F(ChatTextTest, ABlankInsideAWordOnOneLineIsNoLineSplit) {
    // The blank's empty quad sits on the baseline, 16 below the top of the "H" beside it.
    Run("WORDS['12'] = 'Harbour Town'");
    auto t = Chat("Meet me at [12]", 560);
    t->SetFont(torvex::FontGlyphs::Builtin());
    t->SetFontSize(22);
    Frame();
    EXPECT_EQ(t->loopCount(), 0);
    EXPECT_EQ(Raw(*t), "Meet" + kNbsp + "me" + kNbsp + "at" + kNbsp + "[12]");
    ASSERT_EQ(t->cachedTextGenerator().lineCount(), 1);
}

TEST_F(ChatTextTest, TheRetryPaddingGoesBeforeTheTagWhenTheWordsAreLongerThanTheirTags) {
    // In the displayed text the second word starts at 8, past the end of "[1][2]".
    Run("WORDS['1'] = 'AAAAAAAA'; WORDS['2'] = 'BBBBBBB'");
    // Ten letters fit, so the eight A are followed by BB and the rest of the second word wraps:
    // two spaces of padding. They belong at 3 in "[1][2]", before the second tag, although the
    // word starts at 8 in the displayed text.
    auto t = Chat("[1][2]", 100);
    Frame();
    EXPECT_EQ(Raw(*t), "[1]" + Nbsp(2) + "[2]");
    EXPECT_EQ(t->loopCount(), 1);
    ASSERT_EQ(t->wordInfos().size(), 2u);
    // The placeholder is 20 wide and the word 80, so the line is just full and no retry is used.
    // That is why the counter only reaches 2 with the next text.
    t->SetText("<3>[1]");
    Frame();
    EXPECT_EQ(t->realText, kOne + "AAAAAAAA") << "later builds go on";
    // An emoji before the word: its tag is three units in the widget's text, one in D.
    Run("WORDS['1'] = 'CCCCCC'");
    // (the line breaks after the placeholder; the word splits on the second line).
    t->SetText("<3>xxxxxx[1]");
    Frame();
    // On the second line six x leave room for four C, hence four spaces.
    EXPECT_EQ(Raw(*t), "<3>xxxxxx" + Nbsp(4) + "[1]");
    EXPECT_EQ(t->loopCount(), 2);
}

TEST_F(ChatTextTest, TheBubbleFollowsTheAdvancesUpToMaxLen) {
    // The number of lines is the text's advance divided by maxLen, rounded up, and not what the
    // layout did: the rect is 2000 wide and 100 letters lie on one line there. 100 letters are
    // 1000 wide, so 2 lines; 80 are exactly 800, so 1; 161 are 1610, so 3. A maxLen of 0 or less
    // means no limit.
    struct Case {
        float maxLen;
        int letters;
        Vec2 bubble;
    };
    // Letters of 10 units at size 20; line spacing 1.
    const Case cases[] = {
        {800, 100, {842, 2 * (20 + 1) + 18}},
        {800, 80, {842, 21 + 18}},
        {800, 161, {842, 3 * 21 + 18}},
        {0, 100, {1042, 21 + 18}},
        {-5, 100, {1042, 21 + 18}},
    };
    for (const Case& c : cases) {
        auto t = Chat(std::string(static_cast<std::size_t>(c.letters), 'a'), 2000, true);
        t->sceneObject()->GetComponent<ChecktextWH>()->maxLen = c.maxLen;
        Frames(2);
        EXPECT_EQ(RT(bubble_)->sizeDelta(), c.bubble) << c.maxLen << " " << c.letters;
        torvex::DestroyImmediate(bubble_.Get());
    }
}

TEST_F(ChatTextTest, SetBorderKeepsTheWidthAndTakesTheOwnHeight) {
    auto t = Chat("x", 300, true);
    RT(bubble_)->SetSizeDelta({77, 5});
    // The height is the chat text's own 200 plus the border's 18; the bubble's old height of 5
    // plays no part. No frame is run, so the call acts at once.
    t->sceneObject()->GetComponent<ChecktextWH>()->SetBorder();
    EXPECT_EQ(RT(bubble_)->sizeDelta(), Vec2(77, 218));
}

TEST_F(ChatTextTest, AnEmptyOrUnknownWordFunctionGivesEmptyWords) {
    for (const char* name : {"", "Nope.Missing"}) {
        auto t = Chat("a[12]b");
        t->mWordFunc = name;
        Frames(2);
        EXPECT_EQ(t->realText, "ab") << name;
        ASSERT_EQ(t->wordInfos().size(), 1u) << name;
        // With no glyphs there is nothing to average, so the position is the origin.
        EXPECT_EQ(t->wordInfos()[0].position, Vec3(0, 0, 0));
        // An empty word still takes an object from the pool, named by its number, with two
        // underscores below it.
        torvex::Transform* w = t->wordImages().at(0).Get();
        EXPECT_EQ(w->sceneObject()->name(), "12");
        EXPECT_EQ(w->sceneObject()->GetComponent<torvex::Text>()->text(), "");
        EXPECT_EQ(w->GetChild(0)->sceneObject()->GetComponent<torvex::Text>()->text(), "__");
        torvex::DestroyImmediate(bubble_.Get());
    }
    EXPECT_GE(LogCount("Nope.Missing"), 1u) << "the missing name is logged";
}

TEST_F(ChatTextTest, AFailingWordFunctionRaisesOutOfTheBuildAndKeepsTheRecords) {
    // Two ways to fail: one function raises an error and the other returns a table where a string
    // is expected.
    Run("function Words.Bad(sn) error('no word ' .. sn) end function Words.Table(sn) return {} end");
    auto t = Chat("<1>[5]");
    auto other = TextOn<torvex::Text>(Box("Other", {300, 50}));
    // A good build comes first, so there are records and a mesh that the failing builds have to
    // leave as they are.
    Frame();
    ASSERT_EQ(t->realText, kOne + "w5");
    const auto emoji = t->emojiInfos();
    const auto words = t->wordInfos();
    const int version = t->canvasRenderer()->meshVersion();
    for (const char* fn : {"Words.Bad", "Words.Table"}) {
        t->mWordFunc = fn;
        t->SetText("<2> [6]");
        // This text changes each round, so that it has to rebuild in the same frame in which the
        // chat text fails.
        other->SetText(std::string("changed ") + fn);
        Frame();
        EXPECT_EQ(Raw(*t), "<2>" + kNbsp + "[6]") << "the blank was rewritten before the call";
        EXPECT_EQ(t->realText, kOne + "w5") << fn;
        ASSERT_EQ(t->emojiInfos().size(), emoji.size());
        EXPECT_EQ(t->emojiInfos()[0].name, "1") << fn;
        EXPECT_EQ(t->wordInfos()[0].name, words[0].name) << fn;
        EXPECT_FALSE(t->emojiDirty());
        EXPECT_EQ(t->canvasRenderer()->meshVersion(), version) << "no mesh handed over";
        EXPECT_GT(other->canvasRenderer()->uv0().size(), 0u);
        EXPECT_EQ(other->cachedTextGenerator().characterCount(),
                  static_cast<int>(corelib::Utf16Length(std::string("changed ") + fn)))
            << "the other graphics still rebuild";
    }
    EXPECT_GE(LogCount("no word 6"), 1u);
    EXPECT_GE(LogCount("string"), 1u) << "a result that is no string";
}

TEST_F(ChatTextTest, UnderscoreCounts) {
    struct Case {
        float parent, link;
        int count;
    };
    const float inf = INFINITY;
    // The result is at least 1 in each case. 95 / 10 = 9.5 becomes 10 and 5 / 10 becomes 1. Widths
    // that are zero, negative, infinite or not a number need their own answer, because turning an
    // infinite or NaN quotient into an int is undefined in C++.
    const Case cases[] = {
        {100, 10, 10}, {95, 10, 10}, {5, 10, 1}, {0, 10, 1}, {100, 0, 1},
        {100, -2, 1},  {inf, 10, 1}, {NAN, 10, 1}, {100, NAN, 1}, {-50, 10, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(UnderLine::UnderscoreCount(c.parent, c.link), c.count) << c.parent << "/" << c.link;
}

TEST_F(ChatTextTest, TheUnderlineSpansItsParentText) {
    auto word = Box("Word", {200, 30});
    TextOn<torvex::Text>(word)->SetText("abcd");  // 40 wide
    auto link = Box("Link", {10, 10}, word->transform());
    TextOn<torvex::Text>(link);
    auto u = link->AddComponent<UnderLine>();
    u->L = 4;
    Frames(2);
    EXPECT_EQ(link->name(), "Underline");
    EXPECT_EQ(link->GetComponent<torvex::Text>()->text(), "____");  // 40 / 10
    // Anchors at opposite corners stretch the link over its parent, so it follows the word when
    // the word is resized.
    EXPECT_EQ(RT(link)->anchorMin(), Vec2(0, 0));
    EXPECT_EQ(RT(link)->anchorMax(), Vec2(1, 1));
    EXPECT_EQ(RT(link)->anchoredPosition(), Vec2(0, 4));
    u->L = 7;
    Frame();
    EXPECT_EQ(RT(link)->anchoredPosition(), Vec2(0, 7));

    // A link text without a font measures 0: one underscore, no division.
    auto other = Box("Other", {10, 10}, word->transform());
    TextOn<torvex::Text>(other)->SetFont(torvex::Ref<torvex::Font>());
    other->AddComponent<UnderLine>();
    Frames(2);
    EXPECT_EQ(other->GetComponent<torvex::Text>()->text(), "_");
}

TEST_F(ChatTextTest, TheEmojiImageKeepsItsCanvasAcrossAParentChange) {
    auto second = SceneObject::Create("Second");
    second->AddComponent<torvex::RectTransform>();
    second->AddComponent<torvex::Canvas>();
    auto e = Box("Emoji", {20, 20});
    auto img = e->AddComponent<EmojiImage>();
    // A plain raw image goes through the same move, to show that the parent change by itself gives
    // another canvas.
    auto plain = Box("Plain", {20, 20})->AddComponent<torvex::RawImage>();
    Frame();
    torvex::Canvas* first = img->canvas();
    // Checked first, as two null canvases would also compare equal below.
    ASSERT_NE(first, nullptr);
    e->transform()->SetParent(second->transform(), false);
    plain->transform()->SetParent(second->transform(), false);
    EXPECT_EQ(img->canvas(), first);
    EXPECT_NE(plain->canvas(), first) << "a plain raw image follows its parent";
}

TEST_F(ChatTextTest, TheLuaClasses) {
    auto t = Chat("a<1>[2]", 600, true);
    Frames(2);
    // maxLen and MaxLen are two names for one value, so a write through one is read back through
    // the other. The two pcall lines expect an error for a missing argument and for a value of the
    // wrong type. The script writes as well as reads, and the checks after it look at the same
    // fields from C++.
    Run(R"(
        local go = SceneObject.Find("Chat")
        local t = go:GetComponent("ImageText")
        local c = go:GetComponent("ChecktextWH")
        assert(t.realText == "a\228\184\128w2", t.realText)
        assert(t.wordFunc == "Words.Get" and t.go.name == "Emoji" and t.word.name == "Word" and t.bg == nil)
        t.emojiSize = Vec2.New(30, 31)
        t.wordLen = 7
        assert(t.emojiSize.y == 31 and t.wordLen == 7)
        assert(c.maxLen == 800 and c.MaxLen == 800 and c.bord.x == 42 and c.bord.y == 18)
        c.MaxLen = 5
        assert(c.maxLen == 5)
        c.realText = "kept"
        c:SetTextSize("abc")
        t:UpdateAtlasSprite()
        assert(not pcall(function() c:SetTextSize() end))
        assert(not pcall(function() t.emojiSize = "big" end))
        local img = go:AddComponent("EmojiImage")
        assert(tostring(img):find("Chat"), tostring(img))
        assert(img == go:GetComponent("EmojiImage"))
    )");
    EXPECT_EQ(t->emojiSize, Vec2(30, 31));
    EXPECT_EQ(t->sceneObject()->GetComponent<ChecktextWH>()->realText, "kept");
    // "abc": 30 wide, over 5 a line: six lines of 21.
    EXPECT_EQ(RT(bubble_)->sizeDelta(), Vec2(5 + 42, 6 * 21 + 18));
}

TEST_F(ChatTextTest, APictureOfABubble) {
    Run("WORDS['3'] = 'Riverside'");
    const auto builtin = torvex::FontGlyphs::Builtin();
    const torvex::Color ink{0.1f, 0.1f, 0.15f, 1.0f};
    const torvex::Color link{0.1f, 0.3f, 0.9f, 1.0f};
    Box("Screen", {800, 600})->AddComponent<torvex::RawImage>()->SetColor({0.85f, 0.87f, 0.9f, 1.0f});
    // The word and its line get the same look. The templates are changed before the first frame,
    // because objects cloned earlier would not pick it up.
    for (auto* o : {wordTemplate_.Get(), wordTemplate_->transform()->GetChild(0)->sceneObject()}) {
        auto w = o->GetComponent<torvex::Text>();
        w->SetFont(builtin);
        w->SetColor(link);
        w->SetAlignment(torvex::TextAnchor::MiddleCenter);
        w->SetHorizontalOverflow(torvex::HorizontalWrapMode::Overflow);
    }
    static_cast<torvex::RectTransform*>(wordTemplate_->transform())->SetSizeDelta({120, 24});
    emojiTemplate_->GetComponent<UISprite>()->SetColor({1.0f, 0.75f, 0.1f, 1.0f});
    auto bg = Box("BubbleBg", {10, 10});
    bg->AddComponent<torvex::RawImage>()->SetColor({1, 1, 1, 1});
    auto o = Box("Chat", {400, 60}, bg->transform());
    auto t = TextOn<ImageText>(o, 20);
    t->SetFont(builtin);
    t->SetColor(ink);
    t->mGo = emojiTemplate_;
    t->mWord = wordTemplate_;
    t->mWordFunc = "Words.Get";
    t->SetAlignment(torvex::TextAnchor::MiddleCenter);
    o->AddComponent<ChecktextWH>()->maxLen = 400;
    t->SetText("hi <1> meet me at [3] <2>");
    Frames(3);
    EXPECT_GT(RT(bg)->sizeDelta().x, 42.0f);
    ASSERT_EQ(t->emojiImages().size(), 2u);
    ASSERT_EQ(t->wordImages().size(), 1u);
    const torvex::PixelBuffer pixels = torvex::CanvasRasterizer::RenderScreen();
    const std::filesystem::path dir = std::filesystem::path(VASK_BINARY_DIR) / "tests" / "ui_widgets" / "pictures";
    // Creating folders that already exist is no error, so the test can run again in the same build
    // tree.
    std::filesystem::create_directories(dir);
    torvex::ScreenCapture::WritePng(pixels, (dir / "chat-bubble.png").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "chat-bubble.png"));
}

}  // namespace
}  // namespace vask::test
