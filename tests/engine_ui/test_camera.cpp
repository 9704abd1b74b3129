/*
 * Checks how a camera maps between world and screen, which cameras count as main or active, and
 * how a render texture takes the place of the screen. The fixture fixes the screen at 800 x 400,
 * and the expected pixels and world points follow from that size and from cameras placed at z =
 * -10. Later tests cover the after-render callback, the lookup of component classes by name and
 * the exact class test. Cameras are made through one helper and used through plain pointers.
 */
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/ui/Camera.h"

namespace torvex::test {
namespace {

class CameraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set after the base set-up and put back after the base tear-down, so the size holds for
        // the whole life of the test's objects.
        Screen::SetSize(800, 400);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Screen::Reset();
    }
    // The returned pointer does not own the camera. Tests use it after the local references are
    // gone, and a test that wants the camera away earlier destroys its object.
    Camera* Make(const char* name, bool ortho, Vec3 pos = {0, 0, -10}) {
        auto o = SceneObject::Create(name);
        o->transform()->SetPosition(pos);
        auto c = o->AddComponent<Camera>();
        c->SetOrthographic(ortho);
        return c.Get();
    }
};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The z of the screen point is the distance in front of the camera, not a pixel: from z = -10, a
// point at z = 20 has 30.
struct ScreenCase {
    bool ortho;
    Vec3 world;
    Vec3 screen;  // expected
};

// For the last perspective case the distance is 20, so the view is 80 x 40 units: x is 400 + (-10
// / 80) * 800 = 300 and y is 200 + (5 / 40) * 400 = 250.
TEST_F(CameraTest, WorldToScreenAndBack) {
    // 800 x 400: aspect 2. Orthographic size 5: the view is 20 x 10 units. Perspective 90
    // degrees: at distance d the view is 4d x 2d.
    const ScreenCase cases[] = {
        {true, {0, 0, 0}, {400, 200, 10}},
        {true, {10, 5, 0}, {800, 400, 10}},
        {true, {-5, -2.5f, 20}, {200, 100, 30}},
        {false, {0, 0, 0}, {400, 200, 10}},
        {false, {20, 10, 0}, {800, 400, 10}},
        {false, {-10, 5, 10}, {300, 250, 20}},
    };
    for (const auto& c : cases) {
        Camera* cam = Make("cam", c.ortho);
        // Set for both kinds of camera; the orthographic results must not depend on it.
        cam->SetFieldOfView(90);
        SCOPED_TRACE(testing::Message() << (c.ortho ? "ortho " : "persp ") << c.world.x << "," << c.world.y);
        Vec3 s = cam->WorldToScreenPoint(c.world);
        ExpectNear(s, c.screen);
        // The way back needs the depth in s.z, since a pixel alone fits a whole line of world
        // points.
        ExpectNear(cam->ScreenToWorldPoint(s), c.world);
        DestroyImmediate(cam->sceneObject());
    }
}

TEST_F(CameraTest, ScreenRaysStartOnTheNearPlane) {
    Camera* ortho = Make("o", true);
    Vec3 origin, dir;
    // The top right pixel is the corner of the 20 x 10 view, (10, 5). The near plane lies 0.3 in
    // front of the camera, and orthographic rays all run straight ahead.
    ortho->ScreenPointToRay({800, 400}, origin, dir);
    ExpectNear(origin, {10, 5, -10 + 0.3f});
    ExpectNear(dir, {0, 0, 1});

    Camera* persp = Make("p", false);
    persp->SetFieldOfView(90);
    persp->ScreenPointToRay({800, 200}, origin, dir);
    // At 90 degrees and aspect 2 the half width is twice the distance: 0.6 at the near distance
    // 0.3. The direction has the same slope, 2 across for 1 ahead.
    ExpectNear(origin, {0.6f, 0, -9.7f});
    ExpectNear(dir, Vec3{2, 0, 1}.Normalized());
}

TEST_F(CameraTest, RectTransformsUseTheCameraRay) {
    Camera* cam = Make("cam", true);
    auto o = SceneObject::Create("panel");
    auto rt = o->AddComponent<RectTransform>();
    rt->SetPosition({2, 1, 0});
    Vec2 local;
    // Pixel (600, 300) is world (5, 2.5) in the 20 x 10 view. Taking away the panel's position (2,
    // 1) leaves (3, 1.5).
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {600, 300}, cam, local));
    EXPECT_NEAR(local.x, 3.0f, 1e-3f);
    EXPECT_NEAR(local.y, 1.5f, 1e-3f);
}

TEST_F(CameraTest, MainCameraAndOrder) {
    Camera* a = Make("a", true);
    Camera* b = Make("b", true);
    Camera* c = Make("c", true);
    EXPECT_EQ(Camera::main(), nullptr);
    // The later camera gets the tag first, so the result shows that the order of the cameras
    // decides, not the order of tagging.
    c->sceneObject()->SetTag(Camera::kMainCameraTag);
    b->sceneObject()->SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), c);
    // The untagged camera is listed as well; a disabled one is not, and below, neither is one on
    // an inactive object.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a, c}));
    a->sceneObject()->SetActive(false);
    EXPECT_EQ(Camera::allCamerasCount(), 1);
}

// Notes the camera of every after-render occasion on its object.
class AfterRender : public ScriptComponent {
public:
    void OnPostRender(Component* camera) override { Trace().push_back(camera->name()); }
};

TEST_F(CameraTest, AfterRenderReachesEachCameraObjectByDepth) {
    Camera* back = Make("back", true);
    Camera* front = Make("front", true);
    Camera* off = Make("off", true);
    back->SetDepth(5);
    front->SetDepth(-1);
    off->SetEnabled(false);
    // All three objects carry the script. Two entries in the trace mean that a script hears of its
    // own object's camera alone and that the disabled camera renders nothing.
    for (Camera* c : {back, front, off}) c->sceneObject()->AddComponent<AfterRender>();
    Frame();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"front", "back"}));
}

TEST_F(CameraTest, TargetTextureIsTheCameraSize) {
    Camera* cam = Make("cam", true);
    EXPECT_EQ(cam->pixelRect(), (Rect{0, 0, 800, 400}));
    auto target = RenderTexture::Create(64, 32);
    cam->SetTargetTexture(target);
    // The right half of the 64 x 32 target starts at x = 32 and is 32 wide. pixelWidth still gives
    // the full 64, while pixelRect and the projection use the half, so the centre falls on 32 + 16
    // = 48.
    cam->SetRect({0.5f, 0, 0.5f, 1});
    EXPECT_EQ(cam->pixelWidth(), 64);
    EXPECT_EQ(cam->pixelRect(), (Rect{32, 0, 32, 32}));
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {48, 16, 10});
    DestroyImmediate(target);
    EXPECT_EQ(cam->pixelWidth(), 800) << "a destroyed target leaves the screen";
}

TEST_F(CameraTest, ClassesAreKnownByNameBeforeAnyInstance) {
    // Canvas is asked for with and without its namespace; both forms must find an entry whose type
    // can be added to an object.
    for (const char* name : {"Camera", "Torvex.Canvas", "Canvas", "CanvasRenderer", "Image", "RawImage"}) {
        const ComponentClasses::Entry* e = ComponentClasses::Find(name);
        ASSERT_NE(e, nullptr) << name;
        auto o = SceneObject::Create("ByName");
        o->AddComponent<RectTransform>();
        EXPECT_TRUE(o->AddComponent(*e->type)) << name;
    }
    EXPECT_EQ(ObjectTemplate::FindComponentClass("Image"), ComponentClasses::Find("Image")->cls);
}

class DerivedCamera : public Camera {};

// The ordinary lookup accepts a derived class, while the exact one refuses it even though the
// class adds nothing of its own.
TEST_F(CameraTest, DerivedCameraIsAnotherClassForExactTests) {
    auto o = SceneObject::Create("d");
    o->AddComponent<DerivedCamera>();
    EXPECT_TRUE(o->GetComponent<Camera>());
    EXPECT_FALSE(o->GetComponentExact<Camera>());
}

}  // namespace
}  // namespace torvex::test
