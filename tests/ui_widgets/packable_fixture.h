#pragma once
// Shared pieces of the widget tests: the asset fixture (folders, clock, catalogue, bundles),
// the packer's painting shader, a screen canvas and graphics below it, sprites over the packer
// tests' textures with a distinct colour per pixel, and the library's registration.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/PackTexture.h"
#include "assets/assets_fixture.h"
#include "assets/test_pack_fixture.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace widgets_test {

using torvex::Rect;
using torvex::Ref;
using torvex::Rgba8;
using torvex::Sprite;
using torvex::Texture2D;
using torvex::Vec2;

using pack_test::Pattern;

// A sprite named `name` over `rect` of `tex` (the whole texture by default).
inline Ref<Sprite> MakeSprite(const std::string& name, const Ref<Texture2D>& tex, Rect rect = {}) {
    if (rect.width == 0) rect = Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height()));
    auto s = Sprite::Create(tex, rect);
    s->SetName(name);
    return s;
}

class AssetWidgetsTest : public assets_test::AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        torvex::RenderTexture::SetDeviceAvailable(true);
        torvex::ImmediateDraw::Reset();
        vask::PackTexture::ResetStatic();
        vask::UiWidgetsLibrary::Register();
        torvex::Screen::SetSize(800, 600);
        canvasObject_ = torvex::SceneObject::Create("Canvas");
        canvasObject_->AddComponent<torvex::RectTransform>();
        canvas_ = canvasObject_->AddComponent<torvex::Canvas>().Get();
    }
    void TearDown() override {
        vask::PackTexture::ResetStatic();
        torvex::Screen::Reset();
        AssetsTest::TearDown();
    }

    // A child of the canvas with a rect of `size` carrying graphic T.
    template <typename T>
    T* AddGraphic(const char* name, Vec2 size = {100, 50}) {
        auto o = torvex::SceneObject::Create(name);
        auto rt = o->AddComponent<torvex::RectTransform>();
        rt->SetParent(canvasObject_->transform(), false);
        rt->SetSizeDelta(size);
        return o->AddComponent<T>().Get();
    }
    // Places a graphic's rect over screen pixels [x, x + w) x [y, y + h), rows from the top.
    static void Place(torvex::Graphic* g, float x, float y, float w, float h) {
        g->rectTransform()->SetSizeDelta({w, h});
        g->rectTransform()->SetPosition({x + w / 2, 600 - (y + h / 2), 0});
    }
    void Frame() { player_->Frame(0.02f); }
    Ref<torvex::SceneObject> canvasObject_;
    torvex::Canvas* canvas_ = nullptr;
};

}  // namespace widgets_test
