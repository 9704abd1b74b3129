// The widget library's Lua classes, used from Lua as a script would.

#include "assets/PackTexture.h"
#include "lua_bindings/BindingsFixture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/RectTransform.h"
#include "ui_widgets/UIRawImage.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask::test {
namespace {

class WidgetsLuaTest : public BindingsTest {
protected:
    void RegisterLibraries() override {
        LuaHostLibrary::Register();
        UiWidgetsLibrary::Register();
    }
    void SetUp() override {
        BindingsTest::SetUp();
        PackTexture::ResetStatic();
    }
    void TearDown() override {
        PackTexture::ResetStatic();
        BindingsTest::TearDown();
    }
    void Run(const char* chunk) { state_->DoString(chunk, "widgets"); }
};

TEST_F(WidgetsLuaTest, RawImageMembers) {
    Run(R"(
        local go = SceneObject.New("raw")
        local raw = go:AddComponent(typeof("UIRawImage"))
        check(raw ~= nil, "added")
        eq(raw.mainTexture.name, "WhiteTexture", "plain white without a texture")
        eq(raw.texture, nil, "no texture")
        eq(raw.packable, false, "packable")
        local r = raw.uvRect
        eq(r.width, 1, "uvRect width")
        raw.uvRect = Rect.New(0.25, 0, 0.5, 1)
        near(raw.uvRect.x, 0.25, "uvRect x")
        fails("bad argument #2", function() raw.packable = "yes" end)
        fails("read-only", function() raw.mainTexture = nil end)
        raw.packable = true
        eq(raw.packable, true, "packable on")
        eq(raw, go:GetComponent("UIRawImage"), "equality of two handles")
        check(string.find(tostring(raw), "raw", 1, true), "text form names the object")
    )");
}

TEST_F(WidgetsLuaTest, RawImageTextureNativeSizeAndADestroyedOne) {
    auto go = torvex::SceneObject::Create("raw");
    go->AddComponent<torvex::RectTransform>();
    go->AddComponent<UIRawImage>()->SetTexture(torvex::Texture2D::Create(100, 64));
    Run(R"(
        local go = SceneObject.Find("raw")
        local raw = go:GetComponent("UIRawImage")
        local tex = raw.texture
        eq(tex.width, 100, "texture width")
        eq(raw.mainTexture, tex, "main texture")
        raw.texture = nil
        eq(raw.mainTexture.name, "WhiteTexture", "no texture")
        raw.texture = tex
        raw.uvRect = Rect.New(0.25, 0, 0.5, 1)
        raw:SetNativeSize()
        local size = go:GetComponent("RectTransform").sizeDelta
        eq(size.x, 50, "native width")
        eq(size.y, 64, "native height")
        fails("no overload", function() raw:SetNativeSize(1) end)
        fails("bad argument #2", function() raw.texture = go end)
        EngineObject.DestroyImmediate(go)
        fails("nil value", function() return raw.packable end)
        fails("nil value", function() raw:SetNativeSize() end)
    )");
}

}  // namespace
}  // namespace vask::test
