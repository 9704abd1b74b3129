// The built-in handlers of the canvas graphics: material, sprite and texture, each only over the
// expected old value; a texture given to an image's sprite clears it; subclasses and other
// fields fall through to the graphic's handler.

#include <gtest/gtest.h>

#include <memory>

#include "assets/AssetLink.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"

namespace assets_test {
namespace {

using torvex::Ref;
using vask::AssetLink;

class SubImage : public torvex::Image {};

class ApplyUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        player_ = std::make_unique<torvex::Player>();
        tex_ = torvex::Texture2D::Create(8, 8);
        sprite_ = torvex::Sprite::Create(tex_, torvex::Rect{0, 0, 4, 4});
        mat_ = torvex::Material::Create(torvex::Shader::Register("test/ui"));
    }
    template <typename T>
    T* Make() {
        auto o = torvex::SceneObject::Create("g");
        o->AddComponent<torvex::RectTransform>();
        return o->AddComponent<T>().Get();
    }
    std::unique_ptr<torvex::Player> player_;
    Ref<torvex::Texture2D> tex_;
    Ref<torvex::Sprite> sprite_;
    Ref<torvex::Material> mat_;
};


TEST_F(ApplyUiTest, ImageSpriteOnlyOverTheExpectedValue) {
    auto* img = Make<torvex::Image>();
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(img, "m_Sprite", from, Ref<torvex::Object>(sprite_.Get()));
    EXPECT_EQ(img->sprite().Get(), sprite_.Get());
    EXPECT_EQ(from.Get(), sprite_.Get());

    auto other = torvex::Sprite::Create(tex_, torvex::Rect{4, 4, 4, 4});
    Ref<torvex::Object> stale;  // expects none, but the sprite is there
    AssetLink::ApplyAsset(img, "m_Sprite", stale, Ref<torvex::Object>(other.Get()));
    EXPECT_EQ(img->sprite().Get(), sprite_.Get());

    // A texture is not a sprite: the field is cleared.
    AssetLink::ApplyAsset(img, "m_Sprite", from, Ref<torvex::Object>(tex_.Get()));
    EXPECT_FALSE(img->sprite());
    EXPECT_EQ(from.Get(), nullptr);
}

TEST_F(ApplyUiTest, SubclassesAndOtherFieldsReachTheGraphicHandler) {
    auto* sub = Make<SubImage>();
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(sub, "m_Sprite", from, Ref<torvex::Object>(sprite_.Get()));
    EXPECT_EQ(sub->sprite().Get(), sprite_.Get());
    from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(sub, "m_Material", from, Ref<torvex::Object>(mat_.Get()));
    EXPECT_EQ(sub->material().Get(), mat_.Get());
}

TEST_F(ApplyUiTest, RawImageTextureAndGraphicMaterial) {
    auto* raw = Make<torvex::RawImage>();
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(raw, "m_Texture", from, Ref<torvex::Object>(tex_.Get()));
    EXPECT_EQ(raw->texture().Get(), tex_.Get());
    // Not a texture: none is written.
    AssetLink::ApplyAsset(raw, "m_Texture", from, Ref<torvex::Object>(mat_.Get()));
    EXPECT_FALSE(raw->texture());

    Ref<torvex::Object> matFrom = Ref<torvex::Object>(torvex::Graphic::defaultGraphicMaterial().Get());
    AssetLink::ApplyAsset(raw, "m_Material", matFrom, Ref<torvex::Object>(mat_.Get()));
    EXPECT_EQ(raw->material().Get(), mat_.Get());
    EXPECT_EQ(matFrom.Get(), mat_.Get());
}

TEST_F(ApplyUiTest, TextFontOnlyOverTheExpectedValue) {
    auto* text = Make<torvex::Text>();
    auto font = torvex::Font::Create("f");
    auto other = torvex::Font::Create("g");
    Ref<torvex::Object> from(other.Get());  // not what the text holds: nothing written
    AssetLink::ApplyAsset(text, "m_FontData.m_Font", from, Ref<torvex::Object>(font.Get()));
    EXPECT_NE(text->font().Get(), font.Get());
    from = Ref<torvex::Object>(text->font().Get());
    AssetLink::ApplyAsset(text, "m_FontData.m_Font", from, Ref<torvex::Object>(font.Get()));
    EXPECT_EQ(text->font().Get(), font.Get());
    EXPECT_EQ(from.Get(), font.Get());
    // Not a font: none is written; the material still reaches the graphic's handler.
    AssetLink::ApplyAsset(text, "m_FontData.m_Font", from, Ref<torvex::Object>(tex_.Get()));
    EXPECT_FALSE(text->font());
    Ref<torvex::Object> matFrom = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(text, "m_Material", matFrom, Ref<torvex::Object>(mat_.Get()));
    EXPECT_EQ(text->material().Get(), mat_.Get());
}

}  // namespace
}  // namespace assets_test
