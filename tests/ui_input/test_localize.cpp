// Localised labels: the five styles over keys and literals, the creation rule that takes the
// label's text as the key, the setters, the Lua custom format through "STRF" and its failures,
// the template records; the version-or-clock label.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ENV.h"
#include "core/L.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "lua_host/LuaHostTestUtil.h"
#include "platform/corelib/Exceptions.h"
#include "platform/device/AndroidTool.h"
#include "platform/device/JavaBridge.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/LuaException.h"
#include "support/SteppedPlayer.h"
#include "ui_input/Localize.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask {
namespace {

using torvex::SceneObject;
using Style = BaseUILocalize::Style;
using TextPtr = BaseUILocalize::TextPtr;

// The second argument becomes the record's `local` flag: true means the text is shown as it
// stands, false means it is a key to look up in the language table.
TextPtr Lit(const std::string& s) { return std::make_shared<BaseUILocalize::Text>(s, true); }
TextPtr Key(const std::string& s) { return std::make_shared<BaseUILocalize::Text>(s, false); }

// One language table served as the packaged localisation file.
void UseTable(const std::string& lines) {
    // The old state is dropped first, then the loader is installed, and only then does Load read
    // through it. Tests call this again halfway through to switch the language.
    L::Reset();
    L::DataLoads loads;
    // The lambda holds its own copy of `lines` because it is stored in L and may run after the
    // caller's string is gone. It ignores both parameters, so whatever file is asked for, the
    // answer is this table.
    loads.loadInData = [lines](const std::string&, bool) -> L::Bytes {
        return std::vector<uint8_t>(lines.begin(), lines.end());
    };
    L::SetDataLoads(std::move(loads));
    L::Load();
}

// One key=value pair per line. "lv" carries two numbered placeholders, so a label shows at once
// whether it was formatted or only looked up.
constexpr const char* kTable = "lv=Lv.{0} {1}\nhero=Hero\ngreet=Hello\nsep=-\n";

// Runs the localiser without a Lua host. The component class is registered directly here, instead
// of through the library as in the Lua tests below.
class LocalizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        torvex::ComponentClasses::Register<UITextLocalize>();
        UseTable(kTable);
    }
    // The language table is shared state outside the fixture, so it is cleared to keep it out of
    // later tests.
    void TearDown() override { L::Reset(); }

    // A label and a localiser; the label's text is set before the localiser's creation only
    // when `keyFirst` (it then serves as the key).
    UITextLocalize* Make(const std::string& labelText = "old", bool keyFirst = false) {
        SceneObject* go = SceneObject::Create("label").Get();
        label = go->AddComponent<torvex::Text>().Get();
        if (keyFirst) label->SetText(labelText);
        auto* loc = go->AddComponent<UITextLocalize>().Get();
        // The text is written again after creation so that a test starts from a known label; if
        // "old" is still there later, the localiser wrote nothing.
        label->SetText(labelText);
        return loc;
    }

    test::SteppedPlayer sp;
    torvex::Text* label = nullptr;
};

// The main text plays a different part in each style: the pattern for Format, the separator for
// Join, the first piece for Concat, the whole label for None.
TEST_F(LocalizeTest, FiveStylesOverKeysAndLiterals) {
    struct Case {
        const char* name;
        Style style;
        TextPtr main;
        std::vector<TextPtr> args;
        std::optional<std::string> want;
    };
    // An expected "old" means the label was never written, while an empty string means it was
    // written with nothing. So an unknown key clears the label, but an empty or absent main text
    // leaves it alone. The last style value, 5, lies outside the handled range and also changes
    // nothing.
    const Case cases[] = {
        {"format of a key", Style::Format, Key("lv"), {Lit("12"), Lit("Hero")}, "Lv.12 Hero"},
        {"format with key arguments", Style::Format, Key("lv"), {Lit("3"), Key("hero")}, "Lv.3 Hero"},
        {"join of four", Style::Join, Lit(", "), {Lit("a"), Lit("b"), Lit("c"), Lit("d")}, "a, b, c, d"},
        {"join of one", Style::Join, Lit(", "), {Lit("a")}, "a"},
        {"join by a key", Style::Join, Key("sep"), {Lit("x"), Lit("y")}, "x-y"},
        {"concat", Style::Concat, Lit("x"), {Lit("1"), Lit("2"), Lit("3"), Lit("4"), Lit("5")}, "x12345"},
        {"none ignores the arguments", Style::None, Key("greet"), {Lit("a")}, "Hello"},
        {"format without arguments is plain", Style::Format, Key("lv"), {}, "Lv.{0} {1}"},
        {"a literal main text", Style::None, Lit("greet"), {}, "greet"},
        {"an unknown key without fallback empties", Style::None, Key("nope"), {}, ""},
        {"an unknown argument key is empty", Style::Concat, Lit("x"), {Key("nope"), Lit("1")}, "x1"},
        {"a style above 4 does nothing", static_cast<Style>(5), Key("greet"), {Lit("a")}, "old"},
        {"an empty main text does nothing", Style::None, Lit(""), {}, "old"},
        {"no main record does nothing", Style::None, nullptr, {}, "old"},
    };
    for (const Case& c : cases) {
        UITextLocalize* loc = Make();
        // The fields are assigned directly, which does not localise by itself; the explicit
        // OnLocalize is the single step under test.
        loc->mStyle = c.style;
        loc->mText = c.main;
        loc->mTexts = c.args;
        loc->OnLocalize();
        EXPECT_EQ(label->text(), c.want.value_or("")) << c.name;
    }
}

// The exceptions come out of OnLocalize itself, and the label is written only after formatting has
// succeeded, so it keeps its old text.
TEST_F(LocalizeTest, FailuresOfTheFormatsReachTheCaller) {
    UITextLocalize* loc = Make();
    loc->mStyle = Style::Format;
    // The pattern asks for argument 1, but the single record supplies only argument 0, hence the
    // FormatException.
    loc->mText = Lit("{0} and {1}");
    loc->mTexts = {Lit("one")};
    EXPECT_THROW(loc->OnLocalize(), corelib::FormatException);
    EXPECT_EQ(label->text(), "old");
    // The plain component has no custom formatter of its own; the Lua variant further down
    // supplies one.
    loc->mStyle = Style::CustomFormat;
    EXPECT_THROW(loc->OnLocalize(), corelib::NotImplementedException) << "no Lua variant";
    // Format of a key that resolves to nothing.
    loc->mStyle = Style::Format;
    // The argument record set above matters here. With it the style really formats, and a key that
    // resolves to nothing gives a null pattern. Without arguments the text would be treated as
    // plain and the label merely emptied, as in the table of styles.
    loc->mText = Key("nope");
    EXPECT_THROW(loc->OnLocalize(), corelib::ArgumentNullException);
}

TEST_F(LocalizeTest, AnEmptyMainTextTakesTheLabelsTextAsItsKey) {
    // With keyFirst the label already reads "greet" when the localiser is created, and that text
    // becomes its key.
    UITextLocalize* loc = Make("greet", true);
    EXPECT_EQ(label->text(), "greet") << "set again after the creation";
    loc->OnLocalize();
    EXPECT_EQ(label->text(), "Hello");
    // The main record was made by the localiser, not by the test, and is marked as a key, which is
    // why "greet" turned into "Hello".
    ASSERT_TRUE(loc->mText);
    EXPECT_EQ(loc->mText->text, "greet");
    EXPECT_FALSE(loc->mText->local);
    // Without a label there is no key and nothing to write.
    auto* bare = SceneObject::Create("bare")->AddComponent<UITextLocalize>().Get();
    EXPECT_EQ(bare->localText(), std::nullopt);
    // The setter has no label to write to, so it must pass quietly and the text stays absent.
    bare->SetText("greet", false);
    EXPECT_EQ(bare->localText(), std::nullopt);
}

// "changed" is written straight to the label as a marker: if it survives a setter call, that call
// did not localise again.
TEST_F(LocalizeTest, SettersRelocaliseOnlyOnAChange) {
    UITextLocalize* loc = Make();
    loc->mTexts = {Lit("12"), Lit("Hero")};
    // This changes the key, so the label is rewritten at once. The arguments are already there,
    // but style None ignores them and the placeholders stay visible.
    loc->SetText("lv", false);
    EXPECT_EQ(label->text(), "Lv.{0} {1}") << "style None";
    loc->SetStyle(Style::Format);
    EXPECT_EQ(label->text(), "Lv.12 Hero");
    label->SetText("changed");
    loc->SetStyle(Style::Format);
    EXPECT_EQ(label->text(), "changed") << "the same style again does nothing";
    // The overload with an index replaces one argument, here the second, and the true flag makes
    // "Mage" a literal.
    loc->SetText(1, "Mage", true);
    EXPECT_EQ(label->text(), "Lv.12 Mage");
    label->SetText("changed");
    // With two arguments only 0 and 1 are valid. A negative index, the first one past the end and
    // a distant one are all ignored, without an exception and without growing the list.
    for (int idx : {-1, 2, 100}) loc->SetText(idx, "x", true);
    EXPECT_EQ(label->text(), "changed") << "indices outside the arguments";
    // A language change alone does not re-localise.
    UseTable("lv=Niv.{0} {1}\n");
    EXPECT_EQ(label->text(), "changed");
    // The records hold keys and not resolved texts, so the same "lv" now finds the new pattern
    // while the literal arguments stay as they were.
    loc->OnLocalize();
    EXPECT_EQ(label->text(), "Niv.12 Mage");
}

TEST_F(LocalizeTest, TemplatesCarryTheRecords) {
    // A record without `local` is read as a key: "lv" and "hero" are looked up, and "7" is taken
    // literally. The label's placeholder does not become the key because a main text is given.
    auto tpl = torvex::ObjectTemplate::Build(R"(vask-template 2
object 1 "Label"
  component 2 "Text"
    m_Text = "placeholder"
  end
  component 3 "UITextLocalize"
    mStyle = "Format"
    mText = {text = "lv"}
    mTexts = [{text = "7", local = true}, {text = "hero"}]
  end
end
)",
                                             {});
    ASSERT_TRUE(tpl);
    // Nobody calls OnLocalize on the copy; creating it is enough to fill the label.
    auto copy = torvex::Instantiate(tpl.Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetComponent<torvex::Text>()->text(), "Lv.7 Hero");
    auto loc = copy->GetComponent<UITextLocalize>();
    ASSERT_EQ(loc->mTexts.size(), 2u);
    EXPECT_TRUE(loc->mTexts[0]->local);
    // The records are held by shared pointers, so copying the pointers alone would let a change to
    // one copy show up in the template and its other copies.
    EXPECT_NE(loc->mTexts[0], tpl->GetComponent<UITextLocalize>()->mTexts[0]) << "copies own their records";
    torvex::DestroyImmediate(tpl.Get());
}

// ---- the Lua custom format ----------------------------------------------------------------------

class LuaLocalizeTest : public test::HostTest {
protected:
    // The table is loaded last, once the host and the libraries are in place; TearDown clears it
    // before the host goes.
    void SetUp() override {
        HostTest::SetUp();
        LuaComponentsLibrary::Register();
        UiWidgetsLibrary::Register();  // it declares the grid's hook that this library fills
        UiInputLibrary::Register();
        UseTable(kTable);
    }
    void TearDown() override {
        L::Reset();
        HostTest::TearDown();
    }
    // Records and style are set without the setters, so STRF is not called before the test asks
    // for it with OnLocalize.
    LuaUITextLocalize* Make() {
        SceneObject* go = SceneObject::Create("label").Get();
        label = go->AddComponent<torvex::Text>().Get();
        auto* loc = go->AddComponent<LuaUITextLocalize>().Get();
        label->SetText("old");
        loc->mStyle = Style::CustomFormat;
        loc->mText = Key("lv");
        loc->mTexts = {Lit("12"), Key("hero")};
        return loc;
    }
    torvex::Text* label = nullptr;
};

TEST_F(LuaLocalizeTest, StrfGetsTheResolvedTextsAndGivesTheLabel) {
    // Placeholders count from 0 and Lua tables from 1, hence the + 1. The parentheses around gsub
    // cut its second result, the number of replacements, so STRF returns exactly one value. `seen`
    // records what arrived: "Hero" in it shows that keys are resolved before the call.
    StartHost(R"(
function STRF(fmt, ...)
    local args = {...}
    seen = select("#", ...) .. ":" .. fmt .. ":" .. table.concat(args, "|")
    return (fmt:gsub("{(%d)}", function(i) return args[tonumber(i) + 1] end))
end
)");
    // The stack height is taken after the host has started and compared at the end, so a value
    // left behind by the call would be noticed.
    const int top = lua_gettop(S().L());
    LuaUITextLocalize* loc = Make();
    loc->OnLocalize();
    EXPECT_EQ(label->text(), "Lv.12 Hero");
    EXPECT_EQ(Eval("seen"), "2:Lv.{0} {1}:12|Hero");
    EXPECT_EQ(lua_gettop(S().L()), top);
}

// Two kinds of failure are told apart: a missing or unusable STRF and a result that is not a
// string are logged and OnLocalize returns, while an error raised inside STRF comes out as a
// LuaException.
TEST_F(LuaLocalizeTest, StrfFailuresAreLoggedAndKeepTheLabel) {
    StartHost("");
    const int top = lua_gettop(S().L());
    struct Case {
        const char* strf;
        const char* logged;  // nullptr: raised
    };
    // A string naming a function does not count as one, and the number 42 is not converted to text
    // although Lua could do so.
    const Case cases[] = {
        {"STRF = nil", "want localize luaformat, but STRF(gconst.lua STRF = string.format) not found"},
        {"STRF = 'string.format'", "want localize luaformat, but STRF(gconst.lua STRF = string.format) not found"},
        {"function STRF() return 42 end", "want localize luaformat, call STRF(gconst.lua STRF = string.format) return error"},
        {"function STRF() end", "want localize luaformat, call STRF(gconst.lua STRF = string.format) return error"},
        {"function STRF() error('strf broke') end", nullptr},
    };
    for (const Case& c : cases) {
        // Each chunk redefines the global STRF, so nothing of the previous case remains.
        Run(c.strf);
        LuaUITextLocalize* loc = Make();
        // Rows share messages and the log keeps growing, so the check is for one more entry than
        // before and not for a total.
        const size_t before = c.logged ? log->CountContaining(c.logged) : 0;
        if (c.logged) {
            loc->OnLocalize();
            EXPECT_EQ(log->CountContaining(c.logged), before + 1) << c.strf;
        } else {
            // Caught by hand because the message matters too: it has to carry the text of the Lua
            // error.
            try {
                loc->OnLocalize();
                ADD_FAILURE() << "no exception: " << c.strf;
            } catch (const luart::LuaException& e) {
                EXPECT_NE(std::string(e.what()).find("strf broke"), std::string::npos) << e.what();
            }
        }
        // Checked for both kinds of failure: the label is untouched and the Lua stack is back at
        // its starting height, also after an exception.
        EXPECT_EQ(label->text(), "old") << c.strf;
        EXPECT_EQ(lua_gettop(S().L()), top) << c.strf;
    }
}

// StartHost is left out on purpose, so there is no main state to look STRF up in; the call logs
// that and returns.
TEST_F(LuaLocalizeTest, WithoutAMainStateTheLabelStays) {
    LuaUITextLocalize* loc = Make();
    loc->OnLocalize();
    EXPECT_EQ(label->text(), "old");
    EXPECT_EQ(log->CountContaining("want localize luaformat, but LuaMain.mainState not ready"), 1u);
}

// ---- VersionOrTime ------------------------------------------------------------------------------

class VersionOrTimeTest : public ::testing::Test {
protected:
    // The version name comes from a scripted reply of the Android bridge, so the expected "V
    // 2.4.1" does not depend on the machine running the test.
    void SetUp() override {
        device::AndroidTool::Install();
        device::AndroidTool::ScriptAnswer("GetVersionName", std::string("2.4.1"));
    }
    void TearDown() override {
        device::AndroidTool::ClearScripts();
        ENV::Reset();
    }
};

// A component that only makes up the count.
class Filler : public torvex::ScriptComponent {};

// After showing the version the component removes itself, and it takes the whole object along only
// when nothing else of use is on it. In these rows that happens at 2 components; with 3 or more
// the object stays.
TEST_F(VersionOrTimeTest, TheVersionStaysAndTheComponentGoes) {
    test::SteppedPlayer sp;
    struct Case {
        const char* name;
        bool label;
        int fillers;
        // The total includes VersionOrTime itself and one component the object has from the start:
        // without label or filler that makes 2, and a label adds 2 more.
        size_t components;
        bool objectGoes;
    };
    // A label is the text and its canvas renderer.
    for (const Case c : {Case{"label and 4 components", true, 0, 4, false}, Case{"label and 5 components", true, 1, 5, false},
                         Case{"no label, 2 components", false, 0, 2, true}, Case{"no label, 3 components", false, 1, 3, false}}) {
        SceneObject* go = SceneObject::Create("version").Get();
        torvex::Text* text = c.label ? go->AddComponent<torvex::Text>().Get() : nullptr;
        for (int i = 0; i < c.fillers; ++i) go->AddComponent<Filler>();
        auto v = go->AddComponent<VersionOrTime>();
        // Set after AddComponent but before the first frame, which is early enough for the
        // component to act on it.
        v->isVersion = true;
        ASSERT_EQ(go->GetComponents<torvex::Component>().size(), c.components) << c.name;
        // The raw pointer cannot tell whether the object still exists; this reference turns false
        // once the object is destroyed.
        const torvex::Ref<SceneObject> ref(go);
        sp.Frame(1.0f / 60.0f);
        sp.Frame(1.0f / 60.0f);
        EXPECT_FALSE(v) << c.name;
        EXPECT_EQ(!ref, c.objectGoes) << c.name;
        // Reading the raw label pointer is valid because the rows with a label are ones in which
        // the object stays.
        if (text) {
            EXPECT_EQ(text->text(), "V 2.4.1") << c.name;
        }
    }
}

TEST_F(VersionOrTimeTest, TheClockShowsTheLocalTimeEveryFrame) {
    // 2024-03-05 13:04:59 UTC, one hour east.
    test::SteppedPlayer sp(1709643899000);
    // The player's clock starts at 13:04:59 UTC, so with the offset the local time begins at
    // 14:04:59.
    sp.clock().SetOffsetMinutes(60);
    SceneObject* go = SceneObject::Create("clock").Get();
    auto* text = go->AddComponent<torvex::Text>().Get();
    auto v = go->AddComponent<VersionOrTime>();
    // Two half seconds add up to one, which carries the time over the minute to 14:05:00.
    // isVersion is left at its default, and the component has to survive the frames in this mode.
    sp.Frame(0.5f);
    sp.Frame(0.5f);
    ASSERT_TRUE(v) << "a clock keeps running";
    EXPECT_EQ(text->text(), "14:05:00");
    sp.Frame(1.0f);
    EXPECT_EQ(text->text(), "14:05:01");
}

}  // namespace
}  // namespace vask
