// Object templates, version 2: rect-transform placement, records (reference and value, nested,
// in arrays), persistent call lists, what copies of them share, and that version 1 still reads.

#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/PersistentCalls.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/TemplateText.h"
#include "test_assets_support.h"

using namespace torvex;
using namespace assets_test;

namespace v2_test {

// Follows version 2 object templates from their text to working components. Span is a record held
// by value, Style a record held by shared pointer, and Panel a component that carries both kinds
// along with a list of calls. Each registers a reflected type on first use, and the fixture makes
// Panel known to the template builder before a test builds anything. The fixture's tests then look
// at the built objects, at a copy of them, at the build error or at what counts as in use, while
// the TemplateTextV2 tests stop at the parsed document and create no objects.
struct Span {
    float min = 0;
    float max = 0;
};

// The pointer has no name and is never read; its type alone selects this overload. That gives a
// plain struct without a base class or virtual methods a registered type. The static reference
// makes the registration run once, on the first call.
inline const corelib::Type& StaticTypeOf(const Span*) {
    static const corelib::Type& t =
        corelib::Type::Register<Span>("Test.Span", "Test").Field("min", &Span::min).Field("max", &Span::max).Done();
    return t;
}

// A record that can hold another of its own type through inner, which stays null unless set, and a
// value record through span. Templates reach the members by their registered names, so a member
// left out of the registration could not be set from text.
class Style : public corelib::Object {
public:
    std::string name;
    int weight = 0;
    Span span;
    std::shared_ptr<Style> inner;
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<Style>("Test.Style", "Test")
                                            .Constructor<>()
                                            .Field("name", &Style::name)
                                            .Field("weight", &Style::weight)
                                            .Field("span", &Style::span)
                                            .Field("inner", &Style::inner)
                                            .Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// hits, said, scaled and bare are not registered as fields. They record which calls ran and with
// what argument, so the tests can compare a copy with its original.
class Panel : public ScriptComponent {
public:
    std::shared_ptr<Style> style;
    std::vector<std::shared_ptr<Style>> styles;
    // Starts as an empty list and not as null, so a call can be added to a Panel that was just
    // attached, as the last test does.
    std::shared_ptr<PersistentCallList> onClick = std::make_shared<PersistentCallList>();
    Span range;
    corelib::Value any;
    int hits = 0;
    std::string said;
    float scaled = 0;
    int bare = 0;

    // Adds instead of assigning, so a call that ran twice would show up as 8 and not 4.
    void Hit(int n) { hits += n; }
    void Say(std::string s) { said += s; }
    void Scale(float f) { scaled = f; }
    void Bare() { ++bare; }

    static const corelib::Type& StaticType() {
        // The lambda lets the builder live in a variable and be filled over several statements,
        // while the static is still initialised only once.
        static const corelib::Type& t = [] () -> const corelib::Type& {
            auto b = corelib::Type::Register<Panel>("Test.Panel", "Test");
            b.Base<ScriptComponent>().Flags(corelib::TypeFlags::Component | corelib::TypeFlags::EngineObject);
            b.Field("style", &Panel::style).Field("onClick", &Panel::onClick).Field("range", &Panel::range);
            b.Field("any", &Panel::any);
            // This field is registered with its own pair of functions, which convert between the
            // vector of pointers and a reflected array. The first reads the field, the second sets
            // it.
            b.Field(
                "styles", Style::StaticType().MakeArrayType(), false,
                [](const corelib::Value& self) {
                    std::vector<corelib::Value> items;
                    for (const auto& s : self.As<std::shared_ptr<Panel>>()->styles) items.push_back(corelib::Value::FromObject(s));
                    return corelib::Value::MakeArray(Style::StaticType(), std::move(items));
                },
                [](corelib::Value& self, const corelib::Value& v) {
                    auto p = self.As<std::shared_ptr<Panel>>();
                    // Clearing comes before the look at the value, so setting replaces the old
                    // entries, and a value that is not an array leaves the vector empty.
                    p->styles.clear();
                    // An item that is not a Style becomes a null entry and is not dropped, so
                    // positions still match those of the source array.
                    if (v.Kind() == corelib::ValueKind::Array)
                        for (const auto& item : v.AsArray()->items)
                            p->styles.push_back(std::dynamic_pointer_cast<Style>(item.RawObject()));
                });
            b.Method("Hit", &Panel::Hit).Method("Say", &Panel::Say).Method("Scale", &Panel::Scale).Method("Bare", &Panel::Bare);
            return b.Done();
        }();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace v2_test

using v2_test::Panel;
using v2_test::Style;

namespace {

const char* kPanel = R"(vask-template 2
object 1 "Canvas"
  sizeDelta (800, 600)
  object 2 "Button"
    position (5, 5, 7)
    anchorMin (0, 0)
    anchorMax (1, 0)
    pivot (0.5, 0)
    sizeDelta (-20, 40)
    anchoredPosition (0, 10)
    component 3 "Test.Panel"
      style = {name = "big", weight = 3, span = {min = 1, max = 2.5}, inner = {name = "core"}}
      // a value goes on over the next lines while its brackets are open
      styles = [
        {name = "a"},
        {name = "b", weight = 7}
      ]
      range = {max = 4}
      onClick = [call(#3, "Hit", 4), call(#3, "Say", "hi"), call(#3, "Scale", 2.5), call(#3, "Bare")]
      any = 12
    end
  end
end
)";

// Gives the message of the failed build, or an empty string if it succeeds. A root that was built
// after all is destroyed, so that it does not stay behind for later cases.
std::string BuildError(const std::string& text) {
    try {
        auto root = ObjectTemplate::Build(text, {});
        if (root) DestroyImmediate(root);
    } catch (const corelib::FormatException& e) {
        return e.what();
    }
    return "";
}

class TemplateV2Test : public ::testing::Test {
protected:
    // The text names its component only as "Test.Panel", so the builder has to know the class
    // before the first build.
    void SetUp() override { ObjectTemplate::RegisterComponent(Panel::StaticType(), ComponentClassOf<Panel>()); }
    Player player;
};

}  // namespace

TEST_F(TemplateV2Test, SetsRectTransformAndRecordFields) {
    auto root = ObjectTemplate::Build(kPanel, {});
    ASSERT_TRUE(root);
    // Of the placement statements, Canvas uses only sizeDelta, and that is enough for a rect
    // transform.
    ASSERT_TRUE(root->transform()->IsRectTransform());
    auto* button = root->transform()->children().at(0);
    // Must hold before the static_cast below, which does not check the type itself.
    ASSERT_TRUE(button->IsRectTransform());
    auto* rt = static_cast<RectTransform*>(button);
    EXPECT_EQ(rt->anchorMin(), Vec2(0, 0));
    EXPECT_EQ(rt->anchorMax(), Vec2(1, 0));
    EXPECT_EQ(rt->pivot(), Vec2(0.5f, 0));
    EXPECT_EQ(rt->sizeDelta(), Vec2(-20, 40));
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, 10));
    // 780 wide (the parent's 800 less 20), 40 high, at the parent's bottom edge plus 10; the
    // anchored position wins over the x and y of 'position', z stays.
    EXPECT_EQ(rt->rect().width, 780);
    EXPECT_EQ(rt->rect().height, 40);
    // The parent is 600 high around its centre, so its bottom edge lies at -300, and the anchored
    // 10 gives -290. In x the anchors span the full width and the pivot is 0.5, which puts the
    // button at the parent's centre, 0.
    EXPECT_EQ(rt->localPosition(), Vec3(0, -290, 7));

    auto panel = button->sceneObject()->GetComponent<Panel>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->style);
    EXPECT_EQ(panel->style->name, "big");
    EXPECT_EQ(panel->style->weight, 3);
    EXPECT_EQ(panel->style->span.max, 2.5f);
    ASSERT_TRUE(panel->style->inner);
    EXPECT_EQ(panel->style->inner->name, "core");
    // A record field that the text leaves out stays null; no empty Style is made for it.
    EXPECT_FALSE(panel->style->inner->inner);
    ASSERT_EQ(panel->styles.size(), 2u);
    EXPECT_EQ(panel->styles[1]->name, "b");
    EXPECT_EQ(panel->styles[1]->weight, 7);
    // The text sets only max, so min keeps the default of the struct.
    EXPECT_EQ(panel->range.min, 0);
    EXPECT_EQ(panel->range.max, 4);
    EXPECT_EQ(panel->any, corelib::Value(12));
    ASSERT_EQ(panel->onClick->Count(), 4);
    // The id #3 has been resolved to the component built from that line.
    EXPECT_EQ(panel->onClick->calls[0]->target.Get(), panel.Get());
    DestroyImmediate(root);
}

TEST_F(TemplateV2Test, CopiesOwnTheirRecordsAndCallTheirOwnComponents) {
    auto root = ObjectTemplate::Build(kPanel, {});
    ASSERT_TRUE(root);
    auto original = root->GetComponentInChildren<Panel>(true);
    auto copy = Instantiate(root)->GetComponentInChildren<Panel>();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->sceneObject()->transform()->IsRectTransform());
    ASSERT_TRUE(copy->style);
    // The outer record and the one nested in it must both be new objects. If either were shared, a
    // change made through the copy would appear in the original, which the name check below tests
    // for the outer one.
    EXPECT_NE(copy->style, original->style);
    EXPECT_NE(copy->style->inner, original->style->inner);
    EXPECT_EQ(copy->style->inner->name, "core");
    ASSERT_EQ(copy->styles.size(), 2u);
    EXPECT_NE(copy->styles[0], original->styles[0]);
    copy->style->name = "changed";
    EXPECT_EQ(original->style->name, "big");

    ASSERT_NE(copy->onClick, original->onClick);
    // Each of the four calls leaves its mark on a different member. If the copied list still aimed
    // at the original Panel, the copy's hits would stay 0 and the original's would become 4.
    EXPECT_EQ(copy->onClick->Invoke(), 4);
    EXPECT_EQ(copy->hits, 4);
    EXPECT_EQ(copy->said, "hi");
    EXPECT_EQ(copy->scaled, 2.5f);
    EXPECT_EQ(copy->bare, 1);
    EXPECT_EQ(original->hits, 0);
}

TEST_F(TemplateV2Test, AFailingCallIsLoggedAndTheRestRun) {
    auto root = ObjectTemplate::Build(R"(vask-template 2
object 1 "P"
  component 2 "Test.Panel"
    onClick = [call(#2, "Nope"), call(#2, "Hit", "text"), call(#1, "Hit", 1), call(#2, "Hit", 3)]
  end
end
)",
                                      {});
    auto panel = root->GetComponent<Panel>();
    std::vector<std::string> errors;
    EngineLog::mainThreadMessage().Subscribe([&](const LogEntry& e) {
        if (e.type == LogType::Error) errors.push_back(e.message);
    });
    // Only the last call fits: there is no method "Nope", Hit takes a number and not a text, and
    // #1 is the scene object, which has no Hit. Invoke returns how many calls ran, and each of the
    // three failures logs one error without stopping the rest.
    EXPECT_EQ(panel->onClick->Invoke(), 1);
    EXPECT_EQ(panel->hits, 3);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("no public method 'Nope'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[2].find("Torvex.SceneObject has no public method 'Hit'"), std::string::npos) << errors[2];
    // A gone target is refused, not followed.
    DestroyImmediate(root);
    PersistentCallList list;
    list.Add(Ref<Object>(), "Hit", 1);
    EXPECT_EQ(list.Invoke(), 0);
}

TEST_F(TemplateV2Test, WrongValuesFailTheBuildWithTheirLineAndField) {
    auto text = [](const std::string& field) {
        return "vask-template 2\nobject 1 \"P\"\ncomponent 2 \"Test.Panel\"\n" + field + "\nend\nend\n";
    };
    struct Case {
        std::string field;
        const char* expect;
    };
    // These texts are well formed and fail only when a value meets the registered type of its
    // field, or when an asset is not found. A fault inside a record is named by its whole path,
    // such as style.span.min.
    const Case cases[] = {
        {"style = {bogus = 1}", "line 4: field 'style.bogus': no settable field"},
        {"style = {weight = \"x\"}", "field 'style.weight': a text does not fit"},
        {"style = {span = {min = true}}", "field 'style.span.min': a flag does not fit"},
        {"range = (1, 2)", "a tuple of 2 numbers does not fit a field of type Test.Span"},
        {"any = {name = \"x\"}", "field 'any': a field of any value takes"},
        {"onClick = [1]", "a call list holds calls only"},
        {"style = call(#2, \"Hit\")", "a call does not fit a field of type Test.Style"},
        {"onClick = [call(@\"missing\", \"Hit\")]", "asset 'missing' was not found"},
    };
    for (const Case& c : cases) {
        std::string err = BuildError(text(c.field));
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.field << " -> " << err;
    }
}

TEST(TemplateTextV2, WritesWhatItReadsAndRefusesV2InV1) {
    TemplateDocument d = TemplateText::Parse(kPanel);
    EXPECT_EQ(d.version, 2);
    const TemplateObject& button = d.root.children.at(0);
    ASSERT_TRUE(button.rect);
    EXPECT_EQ(button.rect->sizeDelta[0], -20);
    const auto& fields = button.components.at(0).fields;
    EXPECT_EQ(fields[0].value.kind, TemplateValue::Kind::Record);
    // The names come back in the order of the text, not sorted.
    EXPECT_EQ(fields[0].value.fieldNames, (std::vector<std::string>{"name", "weight", "span", "inner"}));
    EXPECT_EQ(fields[1].line, 14);  // a statement over several lines keeps its first line
    EXPECT_EQ(fields[3].value.elements.at(0).kind, TemplateValue::Kind::Call);
    EXPECT_EQ(fields[3].value.elements.at(3).elements.size(), 1u);  // no argument
    std::string once = TemplateText::Write(d);
    EXPECT_EQ(TemplateText::Write(TemplateText::Parse(once)), once);

    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"vask-template 1\nobject 1 \"a\"\npivot (0, 0)\nend\n", "line 3: 'pivot' needs 'vask-template 2'"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = {a = 1}\nend\nend\n", "line 4: a record needs"},
        {"vask-template 1\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = call(#1, \"M\")\nend\nend\n", "line 4: a call needs"},
        {"vask-template 1\nscene \"S\"\n", "line 2: a scene needs"},
        {"vask-template 3\nobject 1 \"a\"\nend\n", "template version 3 is not supported"},
        {"vask-template 2\nobject 1 \"a\"\npivot (0, 0, 0)\nend\n", "'pivot' takes a tuple of 2 numbers"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = {a = 1, a = 2}\nend\nend\n", "record field 'a' is set twice"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = {a 1}\nend\nend\n", "expected '='"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = call(1, \"M\")\nend\nend\n", "a call's target is"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = call(#1, M)\nend\nend\n", "names its method in quotes"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = call(#1, \"M\", [1])\nend\nend\n", "a call's argument is"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = call(#9, \"M\")\nend\nend\n", "reference #9 names no"},
        {"vask-template 2\nobject 1 \"a\"\ncomponent 2 \"C\"\nx = [1,\n2\nend\nend\n", "line 4: expected"},
    };
    for (const Case& c : cases) {
        std::string err;
        try {
            TemplateText::Parse(c.text);
        } catch (const corelib::FormatException& e) {
            err = e.what();
        }
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(TemplateTextV2, ScenesHoldSeveralTopLevelObjects) {
    // The reference #1 in B names object A, so in a scene ids are shared by all top-level objects
    // of the text.
    TemplateDocument d = TemplateText::Parse(
        "vask-template 2\nscene \"Start\"\nobject 1 \"A\"\nend\nobject 2 \"B\"\ncomponent 3 \"C\"\nx = #1\nend\nend\n");
    ASSERT_TRUE(d.scene);
    EXPECT_EQ(*d.scene, "Start");
    // The objects of a scene are kept in this list, whereas the single object of a template text
    // is found in root.
    ASSERT_EQ(d.sceneObjects.size(), 2u);
    EXPECT_EQ(d.sceneObjects[1].name, "B");
    std::string once = TemplateText::Write(d);
    EXPECT_EQ(TemplateText::Write(TemplateText::Parse(once)), once);
}

TEST_F(TemplateV2Test, AnAssetHeldInsideARecordIsInUse) {
    Ref<Texture2D> tex;
    {
        // Marks the texture as loaded from storage, since assets made at run time are not released
        // and the last count would then be 0. The scope ends before the host is created.
        StorageLoadScope stored;
        tex = Texture2D::Create(2, 2);
    }
    auto host = SceneObject::Create("host");
    auto panel = host->AddComponent<Panel>();
    // The texture is held only as the argument of a call, inside the list that the component
    // points to. The search for uses therefore has to follow records and not stop at the
    // component's own fields. The call is never invoked here, so it does not matter that Say takes
    // a text.
    panel->onClick->Add(Ref<Object>(panel.Get()), "Say", corelib::Value::FromObject(tex.Get()->weak_from_this().lock()));
    EXPECT_EQ(BuiltinResources::UnloadUnusedAssetsNow(), 0);
    EXPECT_TRUE(tex);
    panel->onClick->calls.clear();
    // With the call removed, only the local Ref still names the texture, and that does not count
    // as a use.
    EXPECT_EQ(BuiltinResources::UnloadUnusedAssetsNow(), 1);
    EXPECT_FALSE(tex);
}
