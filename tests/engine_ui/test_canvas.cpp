#include "engine_ui/ui_fixture.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Image.h"

namespace torvex::test {
namespace {

using CanvasTest = UiTest;

TEST_F(CanvasTest, RootOverlayRectFollowsTheScreen) {
    auto* rt = static_cast<RectTransform*>(root_->transform());
    EXPECT_EQ(rt->rect(), (Rect{-400, -300, 800, 600}));
    EXPECT_EQ(rt->pivot(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(rt->position(), (Vec3{400, 300, 0}));

    Screen::SetSize(1280, 720);
    Frame();
    EXPECT_EQ(rt->rect(), (Rect{-640, -360, 1280, 720}));
    EXPECT_EQ(rt->position(), (Vec3{640, 360, 0}));

    canvas_->SetScaleFactor(2);
    EXPECT_EQ(rt->rect(), (Rect{-320, -180, 640, 360}));
    EXPECT_EQ(rt->localScale(), (Vec3{2, 2, 2}));
    EXPECT_THROW(canvas_->SetScaleFactor(0), corelib::ArgumentOutOfRangeException);
}

TEST_F(CanvasTest, WorldCanvasKeepsItsRect) {
    auto o = SceneObject::Create("world");
    auto rt = o->AddComponent<RectTransform>();
    auto c = o->AddComponent<Canvas>();
    c->SetRenderMode(RenderMode::WorldSpace);
    rt->SetSizeDelta({3, 2});
    Frame();
    EXPECT_EQ(rt->rect().width, 3.0f);
    EXPECT_EQ(c->referencePixelsPerUnit(), 100.0f);
}

TEST_F(CanvasTest, GraphicsTakeTheNearestEnabledCanvas) {
    auto* outer = AddGraphic<Image>("outer");
    auto inner = SceneObject::Create("inner");
    inner->AddComponent<RectTransform>()->SetParent(root_->transform(), false);
    auto innerCanvas = inner->AddComponent<Canvas>();
    auto* deep = AddGraphic<Image>("deep", {10, 10}, inner->transform());

    EXPECT_TRUE(canvas_->isRootCanvas());
    EXPECT_FALSE(innerCanvas->isRootCanvas());
    EXPECT_EQ(innerCanvas->rootCanvas(), canvas_);
    EXPECT_EQ(outer->canvas(), canvas_);
    EXPECT_EQ(deep->canvas(), innerCanvas.Get());

    innerCanvas->SetEnabled(false);
    EXPECT_EQ(deep->canvas(), canvas_);
    innerCanvas->SetEnabled(true);
    EXPECT_EQ(deep->canvas(), innerCanvas.Get());
    EXPECT_EQ(innerCanvas->graphics(), (std::vector<Graphic*>{deep}));

    deep->transform()->SetParent(root_->transform(), false);
    EXPECT_EQ(deep->canvas(), canvas_);
    EXPECT_TRUE(innerCanvas->graphics().empty());
}

TEST_F(CanvasTest, CameraCanvasSitsAtThePlaneDistance) {
    auto camObj = SceneObject::Create("cam");
    auto cam = camObj->AddComponent<Camera>();
    cam->SetOrthographic(true);
    camObj->transform()->SetPosition({0, 0, -10});
    canvas_->SetPlaneDistance(5);
    canvas_->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas_->SetWorldCamera(cam.Get());
    EXPECT_EQ(canvas_->worldCamera(), cam.Get());
    auto* rt = static_cast<RectTransform*>(root_->transform());
    EXPECT_EQ(rt->position(), (Vec3{0, 0, -5}));
    // 600 pixels cover the 10 units of the orthographic view.
    EXPECT_NEAR(rt->localScale().x, 10.0f / 600.0f, 1e-5f);
    Vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {800, 600}, cam.Get(), local));
    EXPECT_NEAR(local.x, 400.0f, 1e-2f);
    EXPECT_NEAR(local.y, 300.0f, 1e-2f);
}

}  // namespace
}  // namespace torvex::test
