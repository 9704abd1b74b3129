// Input filters: ChatFilter's limits, bans and character rules typed through a real input field,
// the positional rules, the password mode, the creation log line, end of edit calling Lua by
// name; EmojiFilter; both on one field in either order, a field set before creation, and
// filters destroyed while their field lives on.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/CoreTestUtil.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "lua_host/LuaHostTestUtil.h"
#include "platform/corelib/Text.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/InputField.h"
#include "support/SteppedPlayer.h"
#include "ui_input/InputFilters.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask {
namespace {

using torvex::InputField;
using torvex::SceneObject;
using V = ChatFilter::Validation;

// googletest builds a new fixture for each test, so the player and the field pointer start afresh.
// `field` is a plain pointer to the field the current test is working on; MakeChat overwrites it,
// and tests that build their own objects assign it themselves.
class FilterTest : public ::testing::Test {
protected:
    // A field with a chat filter found on its own object.
    ChatFilter* MakeChat() {
        // The field goes on first so that the filter can find it while it is being created. The
        // object is active, so creation runs inside AddComponent; settings a test makes on the
        // returned filter therefore come after creation.
        SceneObject* go = SceneObject::Create("chat").Get();
        field = go->AddComponent<InputField>().Get();
        return go->AddComponent<ChatFilter>().Get();
    }
    test::SteppedPlayer sp;
    InputField* field = nullptr;
};

// Each row configures a fresh filter, appends the typed text to its field and compares what the
// field kept. A refused character is dropped and the ones after it are still tried, as in
// "-1-2a.3", which leaves "-123" under the Integer rule.
TEST_F(FilterTest, ChatFilterCases) {
    struct Case {
        const char* name;
        std::function<void(ChatFilter&)> setup;
        const char* typed;
        const char* want;
    };
    // The limits are exact sums. For 3 UTF-16 units, "a" takes 1 and the surrogate pair 2, so "b"
    // and "c" are refused. For 6 bytes in the mixed row, "ab" takes 2, the ideograph 3 and "c" 1,
    // which leaves no room for the rest. The disableCN row sits on the edge of the range: U+9FA5
    // is refused and U+9FA6 kept. Some literals are split in two because a hex escape would
    // otherwise swallow a following letter such as "b" or "c" as another hex digit.
    const Case cases[] = {
        {"charLimit 5", [](ChatFilter& f) { f.charLimit = 5; }, "abcdefg", "abcde"},
        {"charLimit counts UTF-16 units", [](ChatFilter& f) { f.charLimit = 3; }, "a\xF0\x9F\x98\x80" "bc", "a\xF0\x9F\x98\x80"},
        {"byteLimit 6 with CJK", [](ChatFilter& f) { f.byteLimit = 6; }, "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", "\xE4\xB8\x80\xE4\xBA\x8C"},
        {"byteLimit 6 mixed", [](ChatFilter& f) { f.byteLimit = 6; }, "ab\xE4\xB8\x80" "c\xE4\xBA\x8C" "d", "ab\xE4\xB8\x80" "c"},
        {"byteLimit counts a pair as 4 bytes", [](ChatFilter& f) { f.byteLimit = 5; }, "a\xF0\x9F\x98\x80" "bc", "a\xF0\x9F\x98\x80"},
        {"disableCN", [](ChatFilter& f) { f.disableCN = true; }, "a\xE4\xB8\x80" "b\xE9\xBE\xA5" "c\xE9\xBE\xA6", "abc\xE9\xBE\xA6"},
        {"TrimSpace", [](ChatFilter& f) { f.TrimSpace = true; }, "a b\tc\xE3\x80\x80" "d", "abcd"},
        {"Integer", [](ChatFilter& f) { f.validation = V::Integer; }, "-1-2a.3", "-123"},
        {"Float", [](ChatFilter& f) { f.validation = V::Float; }, "-1.5.2-x", "-1.52"},
        {"Alphanumeric", [](ChatFilter& f) { f.validation = V::Alphanumeric; }, "aZ9_! \xC3\xA9", "aZ9"},
        {"Username", [](ChatFilter& f) { f.validation = V::Username; }, "Ab_1", "ab1"},
        {"Name", [](ChatFilter& f) { f.validation = V::Name; }, "john smith", "John Smith"},
        {"Name refuses a second space", [](ChatFilter& f) { f.validation = V::Name; }, "john  SMITH", "John Smith"},
        {"Name apostrophes", [](ChatFilter& f) { f.validation = V::Name; }, "o''neil o'x", "O'neil Ox"},
        {"Filename refuses everything", [](ChatFilter& f) { f.validation = V::Filename; }, "report.txt", ""},
        {"Account", [](ChatFilter& f) { f.validation = V::Account; }, "a\"b'c\\d e!", "abcd e!"},
        {"an unknown rule refuses everything", [](ChatFilter& f) { f.validation = static_cast<V>(9); }, "abc", ""},
        {"disabled: limits and bans, no rule",
         [](ChatFilter& f) {
             // Letters coming through show that a disabled filter skips the Integer rule, while
             // the other three settings still act: the space and the ideograph are dropped, and
             // "e" is the fifth unit against a limit of 4.
             f.validation = V::Integer;
             f.charLimit = 4;
             f.disableCN = true;
             f.TrimSpace = true;
             f.SetEnabled(false);
         },
         "a b\xE4\xB8\x80" "cde", "abcd"},
    };
    for (const Case& c : cases) {
        // A new object per row keeps text and settings of one case out of the next.
        ChatFilter* f = MakeChat();
        c.setup(*f);
        field->Append(std::string(c.typed));
        EXPECT_EQ(field->text(), c.want) << c.name;
    }
}

// OValidate is called directly here, because appending only ever adds at the end and these rules
// depend on where the character goes in. The result is the character to insert, possibly changed
// in case, or 0 for a refusal.
TEST_F(FilterTest, RulesThatDependOnThePosition) {
    ChatFilter* f = MakeChat();
    struct Case {
        V rule;
        const char* text;
        int pos;
        char16_t ch;
        char16_t want;
    };
    // For the Name rule the neighbour is read at the insert position itself. With "Jo" and
    // position 1 it is text[1], the "o", so "X" follows a letter and comes back as "x". The minus
    // sign needs position 0 and a text without one; the Float dot needs a text without a dot.
    const Case cases[] = {
        {V::Integer, "12", 0, u'-', u'-'},  // "-12"
        {V::Integer, "12", 1, u'-', 0},
        {V::Integer, "-12", 0, u'-', 0},
        {V::Float, "12", 1, u'.', u'.'},
        {V::Float, "1.2", 0, u'.', 0},
        {V::Float, "12", 2, u'-', 0},
        {V::Name, "", 0, u' ', 0},         // prev of an empty text is a space
        {V::Name, "", 0, u'\'', 0},
        {V::Name, "Jo", 1, u'X', u'x'},     // prev is text[1]
        {V::Name, "Jo", 0, u' ', u' '},
        {V::Name, "J'o", 3, u'\'', 0},      // one apostrophe only
        {V::Name, "Jo n", 2, u'\'', 0},     // prev is the space at position 2
    };
    for (const Case& c : cases) {
        // One filter serves all the rows, since the text is passed in as an argument and only the
        // rule has to change.
        f->validation = c.rule;
        const std::u16string text = corelib::ToUtf16(c.text);
        EXPECT_EQ(f->OValidate(text, c.pos, c.ch), c.want) << c.text << " @" << c.pos << " " << static_cast<int>(c.ch);
    }
}

TEST_F(FilterTest, PasswordModeAndTheCreationLine) {
    test::LogCapture rec;
    SceneObject* go = SceneObject::Create("pwd").Get();
    // An inactive object postpones the filter's creation step, so isEncrypted can be set before
    // that step reads it. Activation at SetActive(true) then runs it.
    go->SetActive(false);
    field = go->AddComponent<InputField>().Get();
    // Text present before creation has to be gone afterwards: password mode empties the field.
    field->SetText("secret");
    ChatFilter* f = go->AddComponent<ChatFilter>().Get();
    f->isEncrypted = true;
    go->SetActive(true);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(f->disableCN);
    EXPECT_EQ(field->contentType(), torvex::InputContentType::Password);
    EXPECT_EQ(field->keyboardType(), torvex::InputKeyboardType::ASCIICapable);
    EXPECT_EQ(rec.CountContaining("ChatFilter awake:isEncrypted=True,input="), 1u);
    // disableCN was never set by the test; password mode turned it on, so the ideograph is
    // dropped. The real text stays readable through text(), and only the displayed one is masked.
    field->Append(std::string("ab\xE4\xB8\x80" "c"));
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(field->displayText(), "***");

    // This object is active from the start, so its line is logged within AddComponent, with the
    // flag still at its default.
    MakeChat();
    EXPECT_EQ(rec.CountContaining("ChatFilter awake:isEncrypted=False,input="), 1u);
}

TEST_F(FilterTest, AFieldSetBeforeCreationIsHookedToo) {
    test::LogCapture rec;
    SceneObject* other = SceneObject::Create("typed here").Get();
    field = other->AddComponent<InputField>().Get();
    SceneObject* go = SceneObject::Create("filter").Get();
    // Creation must wait until `input` is assigned. The filter's own object has no field, so the
    // hook can only come from the assigned one.
    go->SetActive(false);
    ChatFilter* f = go->AddComponent<ChatFilter>().Get();
    f->input = torvex::Ref<InputField>(field);
    f->validation = V::Integer;
    go->SetActive(true);
    // The field's own description in the log line shows that creation kept the assigned field.
    EXPECT_EQ(rec.CountContaining("ChatFilter awake:isEncrypted=False,input=" + field->ToString()), 1u);
    field->Append(std::string("1a2"));
    EXPECT_EQ(field->text(), "12");
}

TEST_F(FilterTest, EmojiFilterRefusesSurrogatesHalfByHalf) {
    // These are the two halves of U+1F600. The validator sees one UTF-16 unit at a time, so each
    // half has to be refused alone; letting one through would leave a broken pair in the text.
    EXPECT_EQ(EmojiFilter::ValidateInput(u"", 0, 0xD83D), 0);
    EXPECT_EQ(EmojiFilter::ValidateInput(u"", 0, 0xDE00), 0);
    // Accented letters and ideographs are single units outside the surrogate range and come back
    // unchanged.
    for (char16_t c : {u'e', u'\u00E9', u'\u00F1', u'\u00DF', u'\u4E00'}) EXPECT_EQ(EmojiFilter::ValidateInput(u"", 0, c), c);
    SceneObject* go = SceneObject::Create("emoji").Get();
    field = go->AddComponent<InputField>().Get();
    go->AddComponent<EmojiFilter>();
    field->Append(std::string("a\xF0\x9F\x98\x80\xC3\xA9\xC3\xBC"));
    EXPECT_EQ(field->text(), "a\xC3\xA9\xC3\xBC");
}

// Both filters on one field: a refusal by either stays a refusal, whichever came first.
TEST_F(FilterTest, ChatAndEmojiFiltersChainInEitherOrder) {
    // The order of AddComponent decides the order of the validators, so both orders are built and
    // must give the same text and count.
    for (bool chatFirst : {true, false}) {
        SceneObject* go = SceneObject::Create("both").Get();
        field = go->AddComponent<InputField>().Get();
        ChatFilter* f = nullptr;
        if (chatFirst) {
            f = go->AddComponent<ChatFilter>().Get();
            go->AddComponent<EmojiFilter>();
        } else {
            go->AddComponent<EmojiFilter>();
            f = go->AddComponent<ChatFilter>().Get();
        }
        f->validation = V::Username;
        f->charLimit = 4;
        // Traced: "A" becomes "a", both emoji halves, "_" and "-" are refused, "b" passes, "C"
        // becomes "c", "d" is the fourth unit and "e" goes over the limit.
        field->Append(std::string("A\xF0\x9F\x98\x80_b-Cde"));
        EXPECT_EQ(field->text(), "abcd") << (chatFirst ? "chat first" : "emoji first");
        EXPECT_EQ(field->validatorCount(), 2) << "the chat filter replaced the field's own one";
    }
}

TEST_F(FilterTest, DestroyedFiltersLeaveTheFieldWorking) {
    SceneObject* go = SceneObject::Create("both").Get();
    field = go->AddComponent<InputField>().Get();
    ChatFilter* f = go->AddComponent<ChatFilter>().Get();
    auto* e = go->AddComponent<EmojiFilter>().Get();
    f->validation = V::Integer;
    // Both pointers dangle after these calls, so the rest of the test works through the field
    // alone.
    torvex::DestroyImmediate(f);
    torvex::DestroyImmediate(e);
    EXPECT_EQ(field->validatorCount(), 1) << "the emoji filter took its validator away";
    // The Integer rule would have refused "a" and the emoji filter the surrogates, so this text
    // shows that the validator still attached applies neither.
    field->Append(std::string("a1\xF0\x9F\x98\x80"));
    EXPECT_EQ(field->text(), "a1\xF0\x9F\x98\x80");
    field->onEndEdit().Invoke(corelib::Value(std::string("x")));  // nobody listens any more
}

// ---- end of edit --------------------------------------------------------------------------------

class ChatEndEditTest : public test::HostTest {
protected:
    // The host's own set-up goes first, and the libraries are registered before a test starts its
    // Lua host. UiWidgetsLibrary has to come before UiInputLibrary, which fills a hook the former
    // declares.
    void SetUp() override {
        HostTest::SetUp();
        LuaComponentsLibrary::Register();
        UiWidgetsLibrary::Register();  // it declares the grid's hook that this library fills
        UiInputLibrary::Register();
    }
};

// The filter looks up its `onEndEdit` name when the event fires, so the test can switch functions
// on a living filter without hooking it again.
TEST_F(ChatEndEditTest, EndOfEditCallsTheNamedFunction) {
    // select("#", ...) counts the arguments passed, including nils, so 0 proves that the call
    // carries none.
    StartHost(R"(
Chat = { ended = 0 }
function Chat.Ended(...) Chat.ended = Chat.ended + 1; Chat.args = select("#", ...) end
function Chat.Broken() error("end edit broke") end
)");
    SceneObject* go = SceneObject::Create("chat").Get();
    auto* field = go->AddComponent<InputField>().Get();
    auto* f = go->AddComponent<ChatFilter>().Get();
    field->onEndEdit().Invoke(corelib::Value(std::string("hello")));
    EXPECT_EQ(Eval("Chat.ended"), "0") << "no name set";
    f->onEndEdit = "Chat.Ended";
    // This time the event comes from the field itself: leaving an activated field raises end of
    // edit, once.
    field->ActivateInputField();
    field->Append(std::string("hi"));
    field->DeactivateInputField();
    EXPECT_EQ(Eval("Chat.ended"), "1");
    EXPECT_EQ(Eval("Chat.args"), "0") << "the text is not passed";
    // A name that leads to no function must leave the caller undisturbed; the final count of 1
    // shows that Chat.Ended was not called instead.
    f->onEndEdit = "Chat.Missing";
    field->onEndEdit().Invoke(corelib::Value(std::string("x")));
    // The Lua error does not travel out of Invoke: the test goes on, and the message is found once
    // in the log.
    f->onEndEdit = "Chat.Broken";
    field->onEndEdit().Invoke(corelib::Value(std::string("x")));
    EXPECT_EQ(log->CountContaining("end edit broke"), 1u) << "the field's event logs the failure";
    EXPECT_EQ(Eval("Chat.ended"), "1");
}

}  // namespace
}  // namespace vask
