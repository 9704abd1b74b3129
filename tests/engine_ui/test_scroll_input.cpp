/*
 * Drives a scroll view and a text field through simulated pointer, wheel and keyboard input, the
 * way a user would. The fixtures add a ray caster and an event system to the canvas, since pointer
 * input reaches a component only through them. Scroll tests advance in fixed steps of a sixtieth
 * of a second and compare the content's position with numbers from the motion model. Input field
 * tests type text or press keys and then check the text, the label and the recorded events. The
 * order of characters and validators matters there, because each unit passes through the
 * validators before it is stored.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine_ui/ui_fixture.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"

namespace torvex::test {
namespace {

// A fixed step makes speeds and distances repeatable: 60 frames are one second on any machine.
constexpr float kStep = 1.0f / 60.0f;

// The canvas with a ray caster and an event system.
class EventsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root_->AddComponent<GraphicRaycaster>();
        es_ = SceneObject::Create("EventSystem");
        es_->AddComponent<EventSystem>();
    }
    Ref<SceneObject> es_;
};

// Puts content of 600 x 600 into a view of 200 x 200. That leaves 400 units to scroll on each
// axis, or 200 to either side of the centred start.
class ScrollTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        auto* view = AddGraphic<Image>("view", {200, 200});
        scroll_ = view->sceneObject()->AddComponent<ScrollRect>().Get();
        auto* content = AddGraphic<Image>("content", {600, 600}, view->transform());
        // The content lies over the view. With its ray-cast target off, the pointer hits the view,
        // which is the object that carries the scroll component.
        content->SetRaycastTarget(false);
        content_ = content->rectTransform();
        scroll_->SetContent(content_);
        Frame(kStep);
    }
    // The content's edges in the view's space (the content is centred on the view at rest).
    float Left() const { return content_->anchoredPosition().x - 300; }
    float Right() const { return content_->anchoredPosition().x + 300; }

    ScrollRect* scroll_ = nullptr;
    RectTransform* content_ = nullptr;
};

TEST_F(ScrollTest, AFlingTravelsWhatTheInertiaModelPredictsAndStops) {
    // Without bounds no edge can cut the fling short, so the distance depends on the inertia
    // alone.
    scroll_->SetMovementType(ScrollMovementType::Unrestricted);
    scroll_->SetVelocity({1000, 0});
    const float start = content_->anchoredPosition().x;
    int frames = 0;
    // The frame limit keeps the test from hanging if the velocity never reaches exactly zero.
    while (scroll_->velocity().x != 0 && frames < 10000) {
        Frame(kStep);
        ++frames;
    }
    const float travel = content_->anchoredPosition().x - start;
    // A speed that falls to 0.135 of itself each second covers v / |ln 0.135| in total, here 1000
    // / 2.0025, about 499 units. The 3 percent allow for whole frame steps and for the cut-off at
    // low speed.
    const float predicted = 1000.0f / std::fabs(std::log(0.135f));
    EXPECT_NEAR(travel, predicted, predicted * 0.03f) << frames << " frames";
    // Stopped at the first step below 1 unit per second.
    const float rest = content_->anchoredPosition().x;
    Frame(kStep);
    EXPECT_EQ(content_->anchoredPosition().x, rest);
    EXPECT_EQ(scroll_->velocity().x, 0.0f);
}

TEST_F(ScrollTest, ClampedNeverLeavesTheBoundsAndElasticSpringsBackAndSettles) {
    scroll_->SetMovementType(ScrollMovementType::Clamped);
    // At this speed the content would run about 1500 units, far more than the 200 it has, so it is
    // sure to meet the edge.
    scroll_->SetVelocity({3000, -3000});
    for (int i = 0; i < 120; ++i) {
        Frame(kStep);
        // The view reaches from -100 to 100. The content covers it as long as its left edge is not
        // right of -100 and its right edge is not left of 100.
        ASSERT_LE(Left(), -100.0f + 0.01f) << "frame " << i;
        ASSERT_GE(Right(), 100.0f - 0.01f) << "frame " << i;
    }
    EXPECT_NEAR(Left(), -100.0f, 0.01f) << "pressed against the left edge";

    scroll_->SetMovementType(ScrollMovementType::Elastic);
    content_->SetAnchoredPosition({350, 0});  // 150 past the edge
    for (int i = 0; i < 120; ++i) Frame(kStep);
    EXPECT_NEAR(Left(), -100.0f, 0.5f) << "back inside";
    // The spring has to end at exactly zero. A small leftover speed would keep moving the content
    // and break the comparison after the next frame.
    EXPECT_EQ(scroll_->velocity(), (Vec2{0, 0}));
    const Vec2 settled = content_->anchoredPosition();
    Frame(kStep);
    EXPECT_EQ(content_->anchoredPosition(), settled) << "settled";
}

TEST_F(ScrollTest, ADragMovesTheContentWithThePointerAndLeavesItsVelocity) {
    scroll_->SetMovementType(ScrollMovementType::Unrestricted);
    MoveTo({400, 300});
    Button(0, true);
    // Past the drag threshold the content follows the pointer from where the drag began.
    MoveTo({380, 300});
    ASSERT_TRUE(scroll_->dragging());
    const float began = content_->anchoredPosition().x;
    for (int i = 1; i <= 10; ++i) MoveTo({380.0f - 5.0f * i, 300});
    EXPECT_NEAR(content_->anchoredPosition().x - began, -50.0f, 0.01f);
    Button(0, false);
    EXPECT_FALSE(scroll_->dragging());
    // 5 units a frame at 60 frames a second: the velocity has approached -300.
    EXPECT_LT(scroll_->velocity().x, -200.0f);
    EXPECT_GT(scroll_->velocity().x, -310.0f);
    const float released = content_->anchoredPosition().x;
    Frame(kStep);
    EXPECT_LT(content_->anchoredPosition().x, released) << "the fling goes on";

    // The right button drags nothing.
    scroll_->StopMovement();
    const Vec2 before = content_->anchoredPosition();
    MoveTo({400, 300});
    Button(1, true);
    MoveTo({300, 300});
    Button(1, false);
    EXPECT_EQ(content_->anchoredPosition(), before);
}

TEST_F(ScrollTest, NormalizedPositionRoundTripsAndEachMovingFrameRaisesOneEvent) {
    scroll_->SetNormalizedPosition({0.25f, 0.75f});
    EXPECT_NEAR(scroll_->normalizedPosition().x, 0.25f, 1e-4f);
    EXPECT_NEAR(scroll_->normalizedPosition().y, 0.75f, 1e-4f);
    // A value of 0.25 moves the content by a quarter of the 400 units it can scroll, so its left
    // edge goes from -100 to -200.
    EXPECT_NEAR(Left(), -100.0f - 0.25f * 400.0f, 0.01f);
    scroll_->SetHorizontalNormalizedPosition(0);
    EXPECT_NEAR(Left(), -100.0f, 0.01f);
    scroll_->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 1.0f, 1e-4f);

    // This frame reports the position changes made above before the listener is added, so they do
    // not enter its count.
    Frame(kStep);  // the moves above are one change
    int events = 0;
    Vec2 last{-1, -1};
    scroll_->onValueChanged().AddListener([&](const corelib::Value& v) {
        ++events;
        last = v.As<Vec2>();
    });
    scroll_->SetMovementType(ScrollMovementType::Unrestricted);
    // The fling covers about 60 units and falls below 1 unit per second after roughly 145 frames.
    // The 200 frames therefore include still ones, which must raise no event.
    scroll_->SetVelocity({-120, 0});
    int moving = 0;
    for (int i = 0; i < 200; ++i) {
        const float x = content_->anchoredPosition().x;
        Frame(kStep);
        if (content_->anchoredPosition().x != x) ++moving;
    }
    EXPECT_GT(moving, 10);
    EXPECT_EQ(events, moving);
    EXPECT_NEAR(last.x, scroll_->normalizedPosition().x, 1e-5f);
}

TEST_F(ScrollTest, TheWheelScrollsVertically) {
    scroll_->SetMovementType(ScrollMovementType::Clamped);
    scroll_->SetScrollSensitivity(20);
    // The wheel goes to what is under the pointer, so the pointer is first placed over the middle
    // of the view.
    MoveTo({400, 300});
    const float y = content_->anchoredPosition().y;
    Input::SetMouseScrollDelta({0, 1});
    Frame(kStep);
    // One wheel step times the sensitivity of 20 moves the content down by 20 units, well inside
    // the 200 it has, so the clamping does not interfere.
    EXPECT_NEAR(content_->anchoredPosition().y, y - 20.0f, 0.01f);
}

// ---- input field

class InputFieldTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        auto* back = AddGraphic<Image>("field", {200, 40});
        field_ = back->sceneObject()->AddComponent<InputField>().Get();
        field_->SetTargetGraphic(back);
        label_ = AddGraphic<Text>("label", {200, 40}, back->transform());
        // The label covers the whole background. It must not take the click, because the field
        // sits on the background's object.
        label_->SetRaycastTarget(false);
        field_->SetTextComponent(label_);
        // A value that holds no string is recorded as a question mark, so it shows up in a
        // comparison instead of passing for empty text.
        field_->onEndEdit().AddListener([this](const corelib::Value& v) { ended_.push_back(v.AsString().value_or("?")); });
        field_->onValueChanged().AddListener([this](const corelib::Value& v) { changed_.push_back(v.AsString().value_or("?")); });
        Frame();
    }
    void Focus() {
        MoveTo({400, 300});
        Button(0, true);
        Button(0, false);
        ASSERT_TRUE(field_->isFocused());
    }
    void Type(const std::string& utf8) {
        Input::TypeText(utf8);
        Frame();
    }
    // The key is down for one frame and released afterwards, so the same key can be pressed again
    // as a new press.
    void Key(KeyCode k) {
        Input::PressKey(k);
        Frame();
        Input::ReleaseKey(k);
    }

    InputField* field_ = nullptr;
    Text* label_ = nullptr;
    std::vector<std::string> ended_, changed_;
};

TEST_F(InputFieldTest, EachContentTypeAcceptsAndRefusesItsCharacters) {
    using T = InputContentType;
    // Each case inserts one UTF-16 unit at a position in existing text. A wanted value of 0 means
    // refused, and a value other than the unit means it was changed, as when a comma becomes a
    // point or a small j at the start of a name becomes J.
    struct Case {
        T type;
        std::u16string text;
        int pos;
        char16_t ch;
        char16_t want;
    } cases[] = {
        {T::Standard, u"", 0, u'#', u'#'},
        {T::IntegerNumber, u"", 0, u'7', u'7'},
        {T::IntegerNumber, u"", 0, u'-', u'-'},
        {T::IntegerNumber, u"12", 2, u'-', 0},
        {T::IntegerNumber, u"-1", 0, u'5', 0},  // before the sign
        {T::IntegerNumber, u"1", 1, u'.', 0},
        {T::DecimalNumber, u"1", 1, u'.', u'.'},
        {T::DecimalNumber, u"1", 1, u',', u'.'},
        {T::DecimalNumber, u"1.5", 3, u'.', 0},
        {T::DecimalNumber, u"", 0, u'x', 0},
        {T::Alphanumeric, u"", 0, u'a', u'a'},
        {T::Alphanumeric, u"", 0, u'Z', u'Z'},
        {T::Alphanumeric, u"", 0, u'5', u'5'},
        {T::Alphanumeric, u"", 0, u'_', 0},
        {T::Alphanumeric, u"", 0, u' ', 0},
        {T::Alphanumeric, u"", 0, u'\u00e9', 0},
        {T::Name, u"", 0, u'j', u'J'},
        {T::Name, u"J", 1, u'O', u'o'},
        {T::Name, u"Jo", 2, u' ', u' '},
        {T::Name, u"Jo ", 3, u' ', 0},
        {T::Name, u"", 0, u'1', 0},
        {T::EmailAddress, u"a", 1, u'@', u'@'},
        {T::EmailAddress, u"a@b", 3, u'@', 0},
        {T::EmailAddress, u"", 0, u'@', 0},
        {T::EmailAddress, u"a.", 2, u'.', 0},
        {T::EmailAddress, u"a", 1, u'+', u'+'},
        {T::EmailAddress, u"a", 1, u' ', 0},
        {T::Password, u"", 0, u'!', u'!'},
        {T::Pin, u"", 0, u'4', u'4'},
        {T::Pin, u"", 0, u'a', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(InputField::Validate(c.type, c.text, c.pos, c.ch)), static_cast<int>(c.want))
            << "type " << static_cast<int>(c.type) << " char " << static_cast<int>(c.ch) << " at " << c.pos;
}

TEST_F(InputFieldTest, TypingGoesThroughTheContentTypeAndTheLimit) {
    field_->SetContentType(InputContentType::Alphanumeric);
    field_->SetCharacterLimit(6);
    Focus();
    // The hyphen, the space and the exclamation mark are dropped one by one while the rest goes
    // in, so refused characters do not end the typing.
    Type("ab-c d!e");
    EXPECT_EQ(field_->text(), "abcde");
    // Five characters are in and the limit is 6, so only the f still fits.
    Type("fgh");
    EXPECT_EQ(field_->text(), "abcdef") << "the limit";
    EXPECT_EQ(label_->text(), "abcdef");
    Key(KeyCode::Backspace);
    EXPECT_EQ(field_->text(), "abcde");
    field_->SetText("0123456789");
    EXPECT_EQ(field_->text(), "012345") << "setting trims to the limit";
}

TEST_F(InputFieldTest, ValidatorsRunAsOneChainAndARefusalEndsIt) {
    std::vector<std::string> seen;
    // Setting a validator starts the chain, and the ones added below run after it in that order.
    // Each gets the unit as the one before it returned it.
    field_->SetValidator([&](const std::u16string&, int, char16_t ch) -> char16_t {
        seen.push_back("replaced " + std::string(1, static_cast<char>(ch)));
        return ch == u'x' ? 0 : ch;
    });
    field_->AddValidator([&](const std::u16string&, int, char16_t ch) -> char16_t {
        seen.push_back("first " + std::string(1, static_cast<char>(ch)));
        return ch == u'a' ? u'b' : ch;
    });
    field_->AddValidator([&](const std::u16string&, int, char16_t ch) -> char16_t {
        seen.push_back("second " + std::string(1, static_cast<char>(ch)));
        return ch == u'q' ? 0 : u'Q' == ch ? ch : ch;
    });
    // A last one that would accept anything it is given: it never sees a refused unit.
    field_->AddValidator([&](const std::u16string&, int, char16_t) -> char16_t { return u'!'; });
    // The set validator and the three added ones make four.
    EXPECT_EQ(field_->validatorCount(), 4);
    field_->SetContentType(InputContentType::Pin);  // the built-in check is not part of a chain
    Focus();
    Type("axq");
    // The a becomes b at the second validator, so the third one sees b. The x is refused by the
    // first and goes no further, and the q gets as far as the third.
    EXPECT_EQ(seen, (std::vector<std::string>{"replaced a", "first a", "second b", "replaced x", "replaced q",
                                              "first q", "second q"}));
    EXPECT_EQ(field_->text(), "!") << "only the a went in (changed to b, then to !)";

    // The built-in validation called as a function.
    auto builtIn = field_->builtInValidation();
    // The function follows the current content type, which is the pin set above, so it takes a
    // digit and refuses a letter.
    EXPECT_EQ(builtIn(u"", 0, u'7'), u'7');
    EXPECT_EQ(builtIn(u"", 0, u'a'), 0);
}

TEST_F(InputFieldTest, EnterEndsTheEditAndEscapeRestoresTheTextFromBefore) {
    field_->SetText("keep");
    Focus();
    // The typed letters land behind the existing text, so focusing the field puts the caret at the
    // end.
    Type("er");
    Key(KeyCode::Return);
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(ended_, (std::vector<std::string>{"keeper"}));

    Focus();
    Type("s!");
    EXPECT_EQ(field_->text(), "keepers!");
    // Escape returns to the text from when this edit began, not to the very first one, so the
    // result is keeper and not keep. The last change before it was recorded as keepers!, so the
    // restore itself also raises a value-changed event.
    Key(KeyCode::Escape);
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(field_->text(), "keeper");
    EXPECT_EQ(ended_.back(), "keeper");
    EXPECT_EQ(changed_.back(), "keeper");

    // Multi-line: Enter is a new line.
    field_->SetMultiLine(true);
    Focus();
    Key(KeyCode::Return);
    EXPECT_TRUE(field_->isFocused());
    EXPECT_EQ(field_->text(), "keeper\n");
}

TEST_F(InputFieldTest, APasswordShowsItsMaskAndAPairIsTwoUnits) {
    field_->SetContentType(InputContentType::Password);
    Focus();
    std::vector<int> units;
    field_->AddValidator([&](const std::u16string&, int, char16_t ch) -> char16_t {
        units.push_back(ch);
        return ch;
    });
    Type("p\xF0\x9F\x98\x80");  // p and U+1F600
    // U+1F600 lies above 0xFFFF and is stored as a surrogate pair. Validators see its two halves
    // one at a time, so the field holds 3 units for 2 characters, and the mask shows two stars.
    EXPECT_EQ(units, (std::vector<int>{'p', 0xD83D, 0xDE00}));
    EXPECT_EQ(field_->units().size(), 3u);
    EXPECT_EQ(field_->text(), "p\xF0\x9F\x98\x80");
    EXPECT_EQ(label_->text(), "**") << "one mask character per character";

    // A limit that leaves room for one unit takes no half of a pair, also when set.
    field_->SetCharacterLimit(4);
    Type("\xF0\x9F\x98\x80");
    EXPECT_EQ(field_->units().size(), 3u);
    // Cutting the 3 units down to 2 would leave the first half of the pair alone. The whole pair
    // goes, and only the p is left.
    field_->SetCharacterLimit(2);
    EXPECT_EQ(field_->text(), "p");
    // Refusing the second half takes back the first.
    field_->SetCharacterLimit(0);
    // The first half passes and is accepted before the second is refused. Leaving it in would make
    // the text invalid, so it has to be taken out again.
    field_->AddValidator([](const std::u16string&, int, char16_t ch) -> char16_t { return ch == 0xDE00 ? 0 : ch; });
    Type("\xF0\x9F\x98\x80");
    EXPECT_EQ(field_->text(), "p");
}

}  // namespace
}  // namespace torvex::test
