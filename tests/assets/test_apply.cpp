// Field-path conversions with their error texts, and application through a component's own
// callback and through a handler of its type, only over the expected old value.

#include "assets/AssetLink.h"
#include "assets_fixture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"

namespace assets_test {
namespace {

using vask::AssetLink;
using torvex::Ref;

TEST(AssetLinkPaths, ConversionTable) {
    struct Case {
        const char* in;
        const char* field;
    };
    for (const Case& c : {Case{"m_Materials.Array.data[2]", "m_Materials.2"}, Case{"a.Array.data[1].b", "a.1.b"},
                          Case{"plain", "plain"}, Case{"a.Array.data[1].Array.data[0]", "a.1.0"}})
        EXPECT_EQ(AssetLink::PropertyToFieldPath(c.in), c.field) << c.in;
    for (const Case& c : {Case{"m_Materials.2", "m_Materials.Array.data[2]"}, Case{"a.1.b", "a.Array.data[1].b"},
                          Case{"a.1x", "a.1x"}, Case{"a.b", "a.b"}, Case{".1", ".1"}, Case{"", ""}, Case{"a", "a"}})
        EXPECT_EQ(AssetLink::FieldToPropertyPath(c.in), c.field) << c.in;
    for (const char* bad : {"a.Array.data[1", "a.Array.data[1.b]"}) {
        try {
            AssetLink::PropertyToFieldPath(bad);
            ADD_FAILURE() << bad;
        } catch (const corelib::FormatException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("propertyPath : ") + bad + "  wrap error : array idx parse failed");
        }
    }
    EXPECT_THROW(AssetLink::PropertyToFieldPath("a.Array.data[x]"), corelib::FormatException);
}

// A widget that owns "mAtlas".
class Widget : public torvex::ScriptComponent, public vask::IAssetApply {
public:
    bool OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) override {
        if (field != "mAtlas") return false;
        if (from == AssetLink::FORCE_APPLY_FROM() || from == atlas) {
            atlas = to;
            from = atlas;
        }
        return true;
    }
    Ref<torvex::Object> atlas;
};

class ApplyTest : public AssetsTest {};

TEST_F(ApplyTest, CallbackThenHandlerOnlyOverTheExpectedValue) {
    auto go = torvex::SceneObject::Create("w");
    auto w = go->AddComponent<Widget>();
    auto x = torvex::SceneObject::Create("x");
    auto y = torvex::SceneObject::Create("y");
    Ref<torvex::Object> X(x.Get()), Y(y.Get());
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(w.Get(), "mAtlas", from, X);
    EXPECT_EQ(w->atlas, X);
    EXPECT_EQ(from, X);
    Ref<torvex::Object> stale = Y;
    AssetLink::ApplyAsset(w.Get(), "mAtlas", stale, Y);
    EXPECT_EQ(w->atlas, X);  // not what the caller expected: left alone
    AssetLink::ApplyAsset(w.Get(), "mAtlas", from, Y);
    EXPECT_EQ(w->atlas, Y);
    // A field the callback does not own goes to the handler of the nearest registered type.
    std::string seen;
    AssetLink::SetAssetApply(&torvex::ScriptComponent::StaticType(),
                             [&seen](torvex::Component*, const std::string& f, Ref<torvex::Object>&,
                                     const Ref<torvex::Object>&) {
                                 seen = f;
                                 return true;
                             });
    Ref<torvex::Object> any;
    AssetLink::ApplyAsset(w.Get(), "m_Sprite", any, X);
    EXPECT_EQ(seen, "");  // the script-component base stops the walk
    EXPECT_FALSE(AssetLink::GetAssetApply(nullptr));
}

}  // namespace
}  // namespace assets_test
