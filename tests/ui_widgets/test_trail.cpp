// The trail ribbon: recording on its own transform's changes, ageing out, the strip with its
// widths, colours and uvs, and a curved trail rasterised for looking.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/engine/FrameServices.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "platform/engine/ui/MeshModifier.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/UITrail.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::Vec2;
using torvex::Vec3;

// Counts the mesh builds of the graphic on its object.
class CountBuilds : public torvex::BaseMeshEffect {
public:
    // Leaves the mesh as it is. A mesh effect is called once in each build of the graphic beside
    // it, which makes the number of calls the number of builds.
    void ModifyMesh(torvex::MeshBuilder&) override { ++builds; }
    // Starts at zero but also counts the builds of the warm-up frames, so the test compares it
    // before and after a frame.
    int builds = 0;
};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class TrailTest : public test::WidgetsTest {
protected:
    // A new trail records nothing in its first two frames, so the tests run at least two before
    // the first move they want to see recorded.
    Ref<UITrail> Trail(const char* name = "trail", torvex::Transform* parent = nullptr) {
        auto t = Box(name, {10, 10}, {}, parent)->AddComponent<UITrail>();
        t->SetTexture(torvex::Texture2D::Create(4, 4));
        return t;
    }
    // The position is local. For a trail directly on the canvas the origin is the middle of the
    // 800 by 600 screen, so x = 15 here is 415 in world space.
    void MoveTo(UITrail& t, float x, float y) { t.transform()->SetLocalPosition({x, y, 0}); }
    // Returns the builder that graphics share, not a copy. The next build overwrites it, so read
    // the vertices before calling Build again or running a frame.
    static const torvex::MeshBuilder& Build(UITrail& t) {
        t.SetVerticesDirty();
        t.Rebuild(torvex::CanvasUpdate::PreRender);
        return torvex::Graphic::SharedBuilder();
    }
};

TEST_F(TrailTest, NothingIsRecordedInTheFirstTwoFrames) {
    // Made and moved inside a frame, as a script would.
    Ref<UITrail> t;
    // The callback runs in each update until it is removed, and the test on t makes it create one
    // trail. It holds references to locals of this test, so it has to be removed before they go.
    const uint64_t maker = torvex::FrameServices::Add(torvex::FramePhase::Update, "make trail", 50, [&] {
        if (!t) {
            t = Trail();
            MoveTo(*t, 5, 0);
        }
    });
    sp_.Frame(0.02f);
    torvex::FrameServices::Remove(maker);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->trails().empty()) << "the frame it was enabled in";
    MoveTo(*t, 10, 0);
    sp_.Frame(0.02f);
    EXPECT_TRUE(t->trails().empty()) << "the next frame";
    MoveTo(*t, 15, 0);
    sp_.Frame(0.02f);
    ASSERT_EQ(t->trails().size(), 1u);
    EXPECT_EQ(t->trails()[0].position, (Vec3{415, 300, 0})) << "world space without a relative";
}

TEST_F(TrailTest, AStillObjectKeepsItsPointsUntilTheyExpire) {
    auto t = Trail();
    auto counter = t->sceneObject()->AddComponent<CountBuilds>();
    t->SetLifeTime(1.0f);
    // The three points are recorded one frame apart and so expire one frame apart. Counting three
    // separate expiries avoids naming the exact frame, which rounding in sums of 0.1 could shift.
    sp_.Frames(2, 0.1f);
    for (int i = 1; i <= 3; ++i) {
        MoveTo(*t, 10.0f * static_cast<float>(i), 0);
        sp_.Frame(0.1f);
    }
    ASSERT_EQ(t->trails().size(), 3u);
    int expiries = 0;
    size_t count = t->trails().size();
    for (int frame = 0; frame < 12; ++frame) {
        const int before = counter->builds;
        sp_.Frame(0.1f);
        if (t->trails().size() < count) {
            ++expiries;
            EXPECT_EQ(counter->builds, before + 1) << "an expiry rebuilds";
            count = t->trails().size();
        } else {
            EXPECT_EQ(counter->builds, before) << "standing still rebuilds nothing";
        }
    }
    EXPECT_EQ(expiries, 3);
    EXPECT_TRUE(t->trails().empty());
}

TEST_F(TrailTest, ShortMovesMoveOnlyTheHead) {
    auto t = Trail();
    t->SetMinVertexDistance(5.0f);
    sp_.Frames(2, 0.02f);
    // The first recorded point is (0, 1), since a trail that has not moved records nothing. The
    // move to x = 3 is shorter than the minimum of 5, so it goes to the head alone and the
    // recorded length stays 0.
    MoveTo(*t, 0, 1);
    sp_.Frame(0.02f);
    MoveTo(*t, 3, 1);
    sp_.Frame(0.02f);
    ASSERT_EQ(t->trails().size(), 1u);
    EXPECT_EQ(t->head().position, (Vec3{403, 301, 0}));
    EXPECT_FLOAT_EQ(t->head().dis, 3.0f);
    EXPECT_EQ(t->listDis(), 0.0f);
    // The tail takes the first segment's direction: normal (0, 1, 0) for a move along +x.
    EXPECT_EQ(t->trails()[0].vector, (Vec3{0, 1, 0}));
    // Vertices are relative to the trail's present position and run from the oldest point to the
    // head. With the object at 3, the point recorded at 0 lies at -3 and the head at 0.
    const auto& vh = Build(*t);
    ASSERT_EQ(vh.currentVertCount(), 4);
    EXPECT_NEAR(vh.vertices()[2].position.x, 0.0f, 1e-4) << "the last quad reaches the current position";
    EXPECT_NEAR(vh.vertices()[0].position.x, -3.0f, 1e-4);
    // The distance is measured from the last recorded point, not from the head: 8 - 0 passes the
    // minimum, while 8 - 3 from the head would have given a length of 5.
    MoveTo(*t, 8, 1);
    sp_.Frame(0.02f);
    EXPECT_EQ(t->trails().size(), 2u);
    EXPECT_FLOAT_EQ(t->listDis(), 8.0f);
}

TEST_F(TrailTest, RemovingTheOldestShortensTheLengthNeverBelowZero) {
    auto t = Trail();
    t->SetLifeTime(0.25f);  // a point lives two frames of 0.125 s after the one it was recorded in
    // 0.125 and 0.25 are exact in binary, so the ages add up without rounding and each expiry
    // falls on a known frame.
    sp_.Frames(2, 0.125f);
    MoveTo(*t, 0, 1);
    sp_.Frame(0.125f);  // first point
    MoveTo(*t, 10, 1);
    sp_.Frame(0.125f);
    ASSERT_EQ(t->trails().size(), 2u);
    EXPECT_FLOAT_EQ(t->listDis(), 10.0f);
    // The length goes 10 + 20 - 10 = 20. In the frame after, the second point expires and takes
    // the last 20 with it, which leaves one point and a length of 0.
    MoveTo(*t, 30, 1);
    sp_.Frame(0.125f);  // the first expires: 10 less, and the next point now starts the path
    ASSERT_EQ(t->trails().size(), 2u);
    EXPECT_FLOAT_EQ(t->listDis(), 20.0f);
    EXPECT_EQ(t->trails()[0].dis, 0.0f);
    sp_.Frame(0.125f);
    EXPECT_EQ(t->listDis(), 0.0f);
    sp_.Frame(0.125f);
    EXPECT_TRUE(t->trails().empty());
    EXPECT_GE(t->listDis(), 0.0f);
}

TEST_F(TrailTest, ANewRelativeClearsAndPointsLiveInItsParentsSpace) {
    auto panel = Box("panel", {100, 100}, {50, 0});
    auto inner = Box("inner", {10, 10}, {}, panel->transform());
    auto t = Trail("trail", inner->transform());
    sp_.Frames(3, 0.02f);
    MoveTo(*t, 1, 0);
    sp_.Frame(0.02f);
    ASSERT_EQ(t->trails().size(), 1u);
    // Points recorded in world space mean nothing in the new space, so they are dropped. The new
    // points are measured in the space of the relative's parent: the trail at 2 inside inner gives
    // 2 in the panel, although the panel itself stands at 50.
    t->SetRelative(inner->transform());
    EXPECT_TRUE(t->trails().empty());
    MoveTo(*t, 2, 0);
    sp_.Frame(0.02f);
    ASSERT_EQ(t->trails().size(), 1u);
    EXPECT_EQ(t->trails()[0].position, (Vec3{2, 0, 0})) << "in the panel's space";
    t->SetRelative(inner->transform());
    EXPECT_EQ(t->trails().size(), 1u) << "the same transform changes nothing";
}

TEST_F(TrailTest, UvCornersFollowTheFlip) {
    auto t = Trail();
    sp_.Frames(2, 0.02f);
    MoveTo(*t, 0, 1);
    sp_.Frame(0.02f);
    t->SetFlip(UIFlip::Both);
    // The corners are read after a build with the flip set. Both swaps 0 and 1 in u and in v, so
    // the first corner is (1, 1) and the third (0, 0).
    Build(*t);
    const auto& c = t->uvCorners();
    EXPECT_EQ(c[0], (Vec2{1, 1}));
    EXPECT_EQ(c[1], (Vec2{1, 0}));
    EXPECT_EQ(c[2], (Vec2{0, 0}));
    EXPECT_EQ(c[3], (Vec2{0, 1}));
}

TEST_F(TrailTest, CollinearPointsAddNoVerticesAndTheStripTapers) {
    auto t = Trail();
    t->SetStartWidth(10);
    t->SetEndWidth(2);
    sp_.Frames(2, 0.02f);
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f}) {
        MoveTo(*t, x, 1);
        sp_.Frame(0.02f);
    }
    ASSERT_EQ(t->trails().size(), 4u);
    // The end width belongs to the oldest point, vertices 0 and 1, and the start width to the
    // head, vertices 2 and 3. All checks on this mesh come before the next build, which reuses the
    // same builder.
    const auto& straight = Build(*t);
    EXPECT_EQ(straight.currentVertCount(), 4) << "one quad for a straight run";
    EXPECT_NEAR(std::fabs(straight.vertices()[1].position.y - straight.vertices()[0].position.y), 2.0f, 1e-4);
    EXPECT_NEAR(std::fabs(straight.vertices()[3].position.y - straight.vertices()[2].position.y), 10.0f, 1e-4);
    MoveTo(*t, 30, 11);  // a turn
    sp_.Frame(0.02f);
    const auto& bent = Build(*t);
    // The corner at (30, 1) now needs a pair of its own: three pairs make 6 vertices, and the two
    // quads between them 2 * 6 = 12 indices.
    EXPECT_EQ(bent.currentVertCount(), 6);
    EXPECT_EQ(bent.currentIndexCount(), 12);
}

TEST_F(TrailTest, PointsWithoutDistanceGiveNoNaN) {
    auto t = Trail();
    // A minimum of 0 lets steps of no length be recorded. Such a step has no direction to
    // normalise and the whole path has length 0, so a plain division by either would give 0 / 0.
    t->SetMinVertexDistance(0.0f);
    sp_.Frames(2, 0.02f);
    for (int i = 0; i < 4; ++i) {
        MoveTo(*t, 0, 1);  // marks the transform changed without moving it
        t->transform()->SetHasChanged(true);
        sp_.Frame(0.02f);
    }
    ASSERT_GE(t->trails().size(), 2u);
    EXPECT_EQ(t->listDis(), 0.0f);
    const auto& vh = Build(*t);
    ASSERT_GT(vh.currentVertCount(), 0);
    for (const auto& v : vh.vertices()) {
        EXPECT_TRUE(Finite(v.position));
        EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
    }
}

TEST_F(TrailTest, ATrailWhoseLengthRoundsToNothingGivesNoNaN) {
    // Outside the canvas, so positions are the local ones. A step of 2e-5 after a step of 1000
    // vanishes in the running length; once the first point expires the length is 0 while a
    // turned point of that tiny step is still in the middle.
    auto go = torvex::SceneObject::Create("loose");
    go->AddComponent<torvex::RectTransform>();
    auto t = go->AddComponent<UITrail>();
    t->SetTexture(torvex::Texture2D::Create(4, 4));
    t->SetMinVertexDistance(0.0f);
    t->SetLifeTime(0.5f);  // four frames of 0.125 s after the one a point is recorded in
    sp_.Frames(2, 0.125f);
    // Floats near 1000 are about 6.1e-5 apart, so adding 2e-5 gives 1000 again. When the first
    // point expires, 1000 is taken off and 0 remains, though the tiny step still turns the path.
    // The first and last steps do not move the object, hence the changed flag set by hand.
    const Vec3 steps[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 2e-5f, 0}, {1000, 2e-5f, 0}};
    for (const Vec3& p : steps) {
        t->transform()->SetLocalPosition(p);
        t->transform()->SetHasChanged(true);
        sp_.Frame(0.125f);
    }
    sp_.Frame(0.125f);  // the first point expires
    ASSERT_EQ(t->trails().size(), 3u);
    // Makes sure the case has really come about: with any length left, the divisions under test
    // would have nothing to go wrong with.
    ASSERT_EQ(t->listDis() + t->head().dis, 0.0f);
    const auto& vh = Build(*t);
    ASSERT_GT(vh.currentVertCount(), 4) << "the turned point adds its pair";
    for (const auto& v : vh.vertices()) {
        EXPECT_TRUE(Finite(v.position));
        EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
    }
}

TEST_F(TrailTest, ACurvedTrailForLooking) {
    auto t = Trail();
    auto tex = torvex::Texture2D::Create(16, 4);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y) tex->SetPixel(x, y, torvex::Rgba8(255, static_cast<uint8_t>(x * 16), 40, 255));
    t->SetTexture(tex);
    t->SetStartWidth(24);
    t->SetEndWidth(2);
    t->SetMinVertexDistance(4);
    sp_.Frames(2, 1.0f / 30.0f);
    // Forty steps of 0.1 radian on a radius of 150 are about 15 apart, well over the minimum of 4,
    // so each one is recorded.
    for (int i = 0; i <= 40; ++i) {
        const float a = static_cast<float>(i) * 0.1f;
        MoveTo(*t, 150.0f * std::cos(a), 150.0f * std::sin(a));
        sp_.Frame(1.0f / 30.0f);
    }
    const torvex::PixelBuffer pixels = torvex::CanvasRasterizer::RenderScreen();
    int drawn = 0;
    // Samples one pixel in nine and counts those with any alpha. This shows that something was
    // drawn; the shape is left to whoever looks at the picture, which is written under the build
    // directory and compared with nothing.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3) drawn += torvex::ScreenCapture::PixelAt(pixels, x, y).a != 0;
    EXPECT_GT(drawn, 200);
    const std::filesystem::path dir = std::filesystem::path(VASK_BINARY_DIR) / "tests" / "ui_widgets" / "pictures";
    std::filesystem::create_directories(dir);
    torvex::ScreenCapture::WritePng(pixels, (dir / "trail-curve.png").string());
}

}  // namespace
}  // namespace vask
