/*
 * Checks how a canvas sets its own rectangle from the screen or a camera, and how graphics find
 * the canvas they draw on. The fixture supplies a root overlay canvas on an 800 x 600 screen. Some
 * tests build a second canvas from template text and instantiate it, which also covers references
 * inside the copy. Screen changes are followed by a frame before they are checked, whereas canvas
 * settings and parent changes are read back at once.
 */
#include "engine_ui/ui_fixture.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Image.h"

namespace torvex::test {
namespace {

using CanvasTest = UiTest;

TEST_F(CanvasTest, RootOverlayRectFollowsTheScreen) {
    auto* rt = static_cast<RectTransform*>(root_->transform());
    EXPECT_EQ(rt->rect(), (Rect{-400, -300, 800, 600}));
    EXPECT_EQ(rt->pivot(), (Vec2{0.5f, 0.5f}));
    // An overlay canvas has one world unit per pixel and its pivot in the middle, so its position
    // is the centre of the screen in pixels.
    EXPECT_EQ(rt->position(), (Vec3{400, 300, 0}));

    Screen::SetSize(1280, 720);
    Frame();
    EXPECT_EQ(rt->rect(), (Rect{-640, -360, 1280, 720}));
    EXPECT_EQ(rt->position(), (Vec3{640, 360, 0}));

    canvas_->SetScaleFactor(2);
    // The rect shrinks by the factor and the scale grows by it: 1280 / 2 = 640 units, drawn at
    // scale 2, still cover 1280 pixels. No frame is needed for this.
    EXPECT_EQ(rt->rect(), (Rect{-320, -180, 640, 360}));
    EXPECT_EQ(rt->localScale(), (Vec3{2, 2, 2}));
    EXPECT_THROW(canvas_->SetScaleFactor(0), corelib::ArgumentOutOfRangeException);
}

// A template holds a camera, a canvas and widgets with their serialized fields; the copy draws.
TEST_F(CanvasTest, TemplatesHoldCamerasCanvasesAndWidgets) {
    // The canvas names camera #4 before the text has defined it, so references must be resolved
    // after all the objects are read.
    auto tpl = ObjectTemplate::Build(R"(vask-template 2
object 1 "Screen"
  component 2 "Canvas"
    renderMode = "ScreenSpaceCamera"
    worldCamera = #4
    planeDistance = 5
  end
  object 3 "Eye"
    component 4 "Camera"
      orthographic = true
      depth = 2
    end
  end
  object 5 "Panel"
    sizeDelta (30, 20)
    component 6 "Image"
      m_Type = "Sliced"
      m_Color = (1, 0, 0, 1)
      m_RaycastTarget = false
    end
  end
end
)",
                                     nullptr);
    auto copy = Instantiate(tpl);
    auto* canvas = copy->GetComponent<Canvas>().Get();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->renderMode(), RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->planeDistance(), 5.0f);
    Camera* cam = canvas->worldCamera();
    ASSERT_TRUE(cam) << "the reference points at the copy's camera";
    // The camera has to be the child of this copy. A reference left on the template's camera would
    // have another parent.
    EXPECT_EQ(cam->sceneObject()->transform()->parent(), copy->transform());
    EXPECT_TRUE(cam->orthographic());
    EXPECT_EQ(cam->depth(), 2.0f);
    auto* img = copy->transform()->Find("Panel")->sceneObject()->GetComponent<Image>().Get();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->type(), Image::Type::Sliced);
    EXPECT_FALSE(img->raycastTarget());
    Frame();
    // The image has no sprite, and even as Sliced it draws a single quad of four vertices.
    ASSERT_EQ(img->canvasRenderer()->colors().size(), 4u);
    EXPECT_EQ(img->canvasRenderer()->colors()[0], Rgba8(255, 0, 0, 255));
}

// A copied canvas that the screen resizes: its stretched graphic is rebuilt at the new size.
TEST_F(CanvasTest, ACopiedStretchedGraphicFollowsTheScreenItsCanvasFits) {
    auto tpl = ObjectTemplate::Build(R"(vask-template 2
object 1 "Screen"
  sizeDelta (800, 600)
  component 2 "Canvas"
  end
  object 3 "Back"
    anchorMin (0, 0)
    anchorMax (1, 1)
    sizeDelta (0, 0)
    component 4 "Image"
    end
  end
end
)",
                                     nullptr);
    auto copy = Instantiate(tpl);
    auto* img = copy->transform()->Find("Back")->sceneObject()->GetComponent<Image>().Get();
    Frame();
    // Corners 0 and 2 lie opposite each other, so their x values differ by the mesh width. Any
    // mesh other than one quad gives -1, which fails the comparison instead of reading outside the
    // list.
    auto width = [&] {
        const auto& p = img->canvasRenderer()->positions();
        return p.size() == 4 ? p[2].x - p[0].x : -1.0f;
    };
    EXPECT_EQ(width(), 800.0f);
    Screen::SetSize(600, 800);
    Frame();
    // The layout and the mesh are checked apart: the rect may already be 600 wide while the drawn
    // vertices still hold the old 800.
    EXPECT_EQ(img->rectTransform()->rect().width, 600.0f);
    EXPECT_EQ(width(), 600.0f) << "the mesh is built for the new rect";
}

// The setter refuses a factor that is not positive; a template sets the field directly.
TEST_F(CanvasTest, AScaleFactorFromATemplateThatIsNotPositiveCountsAsOne) {
    auto tpl = ObjectTemplate::Build("vask-template 2\nobject 1 \"C\"\n  sizeDelta (10, 10)\n  component 2 \"Canvas\"\n    scaleFactor = 0\n  end\nend\n",
                                     nullptr);
    auto copy = Instantiate(tpl);
    Frame();
    auto* rt = static_cast<RectTransform*>(copy->transform());
    // The screen size replaces the 10 x 10 from the template, and dividing by a factor of one
    // leaves it at 800 x 600.
    EXPECT_EQ(rt->rect(), (Rect{-400, -300, 800, 600}));
    EXPECT_EQ(rt->localScale(), (Vec3{1, 1, 1}));
}

TEST_F(CanvasTest, WorldCanvasKeepsItsRect) {
    auto o = SceneObject::Create("world");
    auto rt = o->AddComponent<RectTransform>();
    auto c = o->AddComponent<Canvas>();
    c->SetRenderMode(RenderMode::WorldSpace);
    rt->SetSizeDelta({3, 2});
    // The frame gives the canvas its chance to fit itself to the screen; in world space the 3
    // units must survive it.
    Frame();
    EXPECT_EQ(rt->rect().width, 3.0f);
    EXPECT_EQ(c->referencePixelsPerUnit(), 100.0f);
}

// The inner canvas lies under the root canvas, and a graphic belongs to the closest enabled one
// above it. Switching the inner canvas off and on, or moving the graphic, must change the answer
// without a frame in between, and the canvas's own list of graphics has to agree.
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

    // The graphic now sits beside the inner canvas, so it must leave that canvas's list as well as
    // report the root canvas.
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
    // The camera stands at z = -10 and looks along +z, so a plane 5 ahead is at z = -5.
    EXPECT_EQ(rt->position(), (Vec3{0, 0, -5}));
    // 600 pixels cover the 10 units of the orthographic view.
    EXPECT_NEAR(rt->localScale().x, 10.0f / 600.0f, 1e-5f);
    Vec2 local;
    // The corner pixel is 5 world units above the centre; divided by the scale of 10 / 600, that
    // is 300 canvas units, and 400 across in the same way.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {800, 600}, cam.Get(), local));
    EXPECT_NEAR(local.x, 400.0f, 1e-2f);
    EXPECT_NEAR(local.y, 300.0f, 1e-2f);
}

}  // namespace
}  // namespace torvex::test
