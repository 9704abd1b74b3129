/*
 * Exercises the vector maths, web response checks and scene tree helpers of TorvexExtend, then the
 * components that make one object follow another. The first tests work on plain values. The others
 * use a fixture that owns a torvex::Player, because deferred destruction and the follow steps take
 * effect only when a frame is run. Objects are held through Ref, which tests false once its object
 * is destroyed, so the tests read lifetimes directly from their handles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "util/FollowComponents.h"
#include "util/TorvexExtend.h"
#include "platform/engine/ui/Camera.h"

using torvex::Vec3;
using vask::util::TorvexExtend;

namespace {

// Narrowing to float lands slightly above the true value, so its cosine is a tiny negative number
// and not zero. Expected values therefore use std::cos(kHalfPi) where exact maths would give 0.
const float kHalfPi = static_cast<float>(std::numbers::pi / 2);

// The input comes back unchanged when it is zero, when the axis is zero, or when the two are
// parallel or opposite, since there is then no direction to turn toward. The vectors have lengths
// 2 and 5, so parallel must be recognised without assuming unit length.
TEST(TorvexExtend, RotateAxisLeavesDegenerateCasesAlone) {
    const Vec3 v(1, 2, 3);
    EXPECT_TRUE(TorvexExtend::RotateAxis(Vec3(), Vec3(0, 0, 1), 1.0f).Equals(Vec3()));
    EXPECT_TRUE(TorvexExtend::RotateAxis(v, Vec3(), 1.0f).Equals(v));
    EXPECT_TRUE(TorvexExtend::RotateAxis(Vec3(0, 0, 2), Vec3(0, 0, 5), 1.0f).Equals(Vec3(0, 0, 2)));
    EXPECT_TRUE(TorvexExtend::RotateAxis(Vec3(0, 0, -2), Vec3(0, 0, 5), 1.0f).Equals(Vec3(0, 0, -2)));
}

TEST(TorvexExtend, RotateAxisQuarterTurn) {
    // (1, 0, 0) about z by pi/2 turns toward w x a = -y: x becomes the cosine of a 32-bit pi/2
    // (about -4.37e-8), which is not snapped.
    const Vec3 r = TorvexExtend::RotateAxis(Vec3(1, 0, 0), Vec3(0, 0, 1), kHalfPi);
    EXPECT_EQ(r.x, std::cos(kHalfPi));
    // Together with the tiny case below, this brackets the snapping limit: about 4.37e-8 must
    // survive while 1e-11 must become zero.
    EXPECT_NE(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, -1.0f);
    EXPECT_EQ(r.z, 0.0f);
    // A longer axis gives the same rotation.
    const Vec3 r2 = TorvexExtend::RotateAxis(Vec3(1, 0, 0), Vec3(0, 0, 3), kHalfPi);
    EXPECT_FLOAT_EQ(r2.y, -1.0f);
    // Tiny results snap to zero.
    const Vec3 tiny = TorvexExtend::RotateAxis(Vec3(1e-11f, 1, 0), Vec3(0, 1, 1), 0.0f);
    // The angle is 0, so the turn itself leaves x alone and only the snapping can clear it. The
    // axis is not parallel to the vector, as that would return the input before any snapping.
    EXPECT_EQ(tiny.x, 0.0f);
}

// A positive quarter turn carries y to z about x, x to z about y, and x to y about z. The last is
// opposite to RotateAxis, which takes x to -y about the same axis, so the two are not
// interchangeable for one angle.
TEST(TorvexExtend, RotateXYZ) {
    const struct {
        char axis;
        Vec3 in;
        float angle;
        Vec3 expect;
    } cases[] = {
        {'x', {1, 2, 3}, 0.0f, {1, 2, 3}},
        {'x', {5, 1, 0}, kHalfPi, {5, std::cos(kHalfPi), 1}},
        {'y', {1, 7, 0}, kHalfPi, {std::cos(kHalfPi), 7, 1}},
        {'z', {1, 0, 9}, kHalfPi, {std::cos(kHalfPi), 1, 9}},
    };
    for (const auto& c : cases) {
        const Vec3 r = c.axis == 'x' ? TorvexExtend::RotateX(c.in, c.angle)
                       : c.axis == 'y' ? TorvexExtend::RotateY(c.in, c.angle)
                                       : TorvexExtend::RotateZ(c.in, c.angle);
        // The tolerance is a few units in the last place, so a plain 0 would not match a result of
        // about -4.37e-8.
        EXPECT_FLOAT_EQ(r.x, c.expect.x) << c.axis;
        EXPECT_FLOAT_EQ(r.y, c.expect.y) << c.axis;
        EXPECT_FLOAT_EQ(r.z, c.expect.z) << c.axis;
    }
    // The copied component is returned unchanged, even when tiny.
    EXPECT_EQ(TorvexExtend::RotateX(Vec3(1e-20f, 1, 0), 0.5f).x, 1e-20f);
    // About z the x component is computed and so gets snapped, whereas RotateX above only copies
    // it.
    EXPECT_EQ(TorvexExtend::RotateZ(Vec3(1e-20f, 0, 1), 0.0f).x, 0.0f);
}

// A single zero or negative size component is enough to lose the volume.
TEST(TorvexExtend, HasVolume) {
    EXPECT_TRUE(TorvexExtend::HasVolume(torvex::Bounds(Vec3(), Vec3(1, 1, 1))));
    EXPECT_FALSE(TorvexExtend::HasVolume(torvex::Bounds(Vec3(), Vec3(1, 0, 1))));
    EXPECT_FALSE(TorvexExtend::HasVolume(torvex::Bounds(Vec3(), Vec3(1, 1, -1))));
}

TEST(TorvexExtend, WebRequestTests) {
    using Opt = std::optional<std::string>;
    // A plain 404 error text or a 404 status line means not found, but HTTP 404 Not Found as the
    // error text alone does not. The bad length message must begin the error text. An HTML page is
    // an error with status 302 but not with 206 or without a status, and a 302 with plain text
    // passes.
    const struct {
        Opt error, status;
        const char* body;
        bool resError, notFound, badLength;
    } cases[] = {
        {std::nullopt, "HTTP/1.1 200 OK", "data", false, false, false},
        {"404 Not Found", "HTTP/1.1 404 Not Found", "", true, true, false},
        {"HTTP 404 Not Found", std::nullopt, "", true, false, false},
        {"Bad file length: 10 of 20", "HTTP/1.1 200 OK", "", true, false, true},
        {"Transfer failed: Bad file length", std::nullopt, "", true, false, false},
        {"", "HTTP/1.1 302 Found", "<!DOCTYPE HTML><html>", true, false, false},
        {std::nullopt, "HTTP/1.1 206 Partial Content", "<!DOCTYPE HTML>", false, false, false},
        {std::nullopt, "HTTP/1.1 302 Found", "plain", false, false, false},
        {std::nullopt, std::nullopt, "<!DOCTYPE HTML>", false, false, false},
        {std::nullopt, "HTTP/1.0 404 Not Found", "", false, true, false},
    };
    for (const auto& c : cases) {
        const std::string label = c.error.value_or("<none>") + " | " + c.status.value_or("<none>");
        EXPECT_EQ(TorvexExtend::HasGetResError(c.error, c.status, c.body), c.resError) << label;
        EXPECT_EQ(TorvexExtend::Is404NotFound(c.error, c.status), c.notFound) << label;
        EXPECT_EQ(TorvexExtend::IsBadFileLength(c.error), c.badLength) << label;
    }
    // The casts select the overloads that take a request pointer; a null request answers false to
    // all three checks.
    EXPECT_FALSE(TorvexExtend::HasGetResError(static_cast<const torvex::WebRequest*>(nullptr)));
    EXPECT_FALSE(TorvexExtend::Is404NotFound(static_cast<const torvex::WebRequest*>(nullptr)));
    EXPECT_FALSE(TorvexExtend::IsBadFileLength(static_cast<const torvex::WebRequest*>(nullptr)));
}


// ---- Scene objects ----

class TorvexScene : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every scene test gets its own player. As a
    // member it exists before the test body creates objects and outlives the Refs declared there.
    torvex::Player player;
};

using torvex::Ref;
using torvex::SceneObject;

// Registered with the type system so that the searches taking a corelib::Type can be checked
// against the templated ones.
struct Marker : torvex::ScriptComponent {
    static const corelib::Type& StaticType() {
        // The local static makes registration happen once, at the first call.
        static const corelib::Type& t = corelib::Type::Register<Marker>("UtilTest.Marker", "UtilTest").Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};
// Has no registered type of its own; it only serves as a second component that keeps an object
// from being a lone one.
struct OtherMarker : torvex::ScriptComponent {};

TEST_F(TorvexScene, AddChildFromTemplateAndEmpty) {
    Ref<SceneObject> parent = SceneObject::Create("Parent");
    // The parent's offset and layer differ from the template's, so a child that took the wrong one
    // would show it.
    parent->transform()->SetPosition(Vec3(5, 0, 0));
    parent->SetLayer(5);
    Ref<SceneObject> panel = SceneObject::Create("Panel");
    panel->SetLayer(3);
    panel->transform()->SetLocalPosition(Vec3(1, 2, 3));
    panel->transform()->SetLocalScale(Vec3(2, 2, 2));

    // An empty name keeps the template's name, and true resets the local position and scale to
    // zero and one.
    Ref<SceneObject> child = TorvexExtend::AddChild(parent, panel, "", true);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->name(), "Panel");
    EXPECT_EQ(child->transform()->parent(), parent->transform());
    EXPECT_TRUE(child->transform()->localPosition().Equals(Vec3::Zero()));
    EXPECT_TRUE(child->transform()->localScale().Equals(Vec3::One()));
    EXPECT_EQ(child->layer(), 3);  // the template's layer

    // With false the template's (1, 2, 3) is kept as the local position; the parent's x of 5 is
    // not subtracted from it.
    Ref<SceneObject> kept = TorvexExtend::AddChild(parent, panel, "Copy", false);
    EXPECT_EQ(kept->name(), "Copy");
    EXPECT_TRUE(kept->transform()->localPosition().Equals(Vec3(1, 2, 3)));

    // Without a template nothing is created, which the child count of 2 on the next line confirms.
    EXPECT_FALSE(TorvexExtend::AddChild(parent, Ref<SceneObject>(), "x", true));
    EXPECT_EQ(parent->transform()->childCount(), 2);

    // Without a template argument an empty object is made: an empty name leaves the engine's
    // default, and the layer comes from the parent, 5, where the copies above took the template's
    // 3.
    Ref<SceneObject> empty = TorvexExtend::AddChild(parent, "", true);
    EXPECT_EQ(empty->name(), "New GameObject");
    EXPECT_EQ(empty->layer(), 5);
    EXPECT_EQ(empty->transform()->parent(), parent->transform());
    // The Ref to the parent still exists but its object is gone, and AddChild then returns an
    // empty Ref.
    torvex::DestroyImmediate(parent);
    EXPECT_FALSE(TorvexExtend::AddChild(parent, "late", true));
}

// When the component is the only one besides the transform, its whole object is destroyed;
// otherwise only the component goes and its neighbours stay. The results are read after a frame
// has run.
TEST_F(TorvexScene, DestructIfOnly) {
    Ref<SceneObject> lone = SceneObject::Create("lone");
    Ref<Marker> m = lone->AddComponent<Marker>();
    TorvexExtend::DestructIfOnly(m.Get());
    Ref<SceneObject> busy = SceneObject::Create("busy");
    Ref<Marker> m2 = busy->AddComponent<Marker>();
    busy->AddComponent<OtherMarker>();
    TorvexExtend::DestructIfOnly(m2.Get());
    player.Frame(0.016f);
    EXPECT_FALSE(lone);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(m2);
    EXPECT_TRUE(busy->GetComponent<OtherMarker>());
    TorvexExtend::DestructIfOnly(nullptr);
}

TEST_F(TorvexScene, DestroyAllChildParksAndEmptiesAtOnce) {
    Ref<SceneObject> root = SceneObject::Create("park");
    Ref<SceneObject> parent = SceneObject::Create("parent");
    // Handles are kept here because the children can no longer be reached through their parent
    // after the call.
    std::vector<Ref<SceneObject>> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(TorvexExtend::AddChild(parent, "k" + std::to_string(i), true));
    // The children are switched off and moved under the given root, so the parent counts 0 at once
    // although they live until the frame ends. Code that refills the parent in the same frame does
    // not meet the old ones.
    TorvexExtend::DestroyChilds(parent.Get(), root->transform());
    EXPECT_EQ(parent->transform()->childCount(), 0);
    for (auto& k : kids) {
        ASSERT_TRUE(k);  // gone only at the end of the frame
        EXPECT_FALSE(k->activeSelf());
        EXPECT_EQ(k->transform()->parent(), root->transform());
    }
    player.Frame(0.016f);
    for (auto& k : kids) EXPECT_FALSE(k);
}

// The tree is top with children a and c, and b under a. Markers sit on top, b and c but not on a,
// so a search has to pass through an object without one to reach b.
TEST_F(TorvexScene, SetLayerSearchesAndTags) {
    Ref<SceneObject> top = SceneObject::Create("top");
    Ref<SceneObject> a = TorvexExtend::AddChild(top, "a", true);
    Ref<SceneObject> b = TorvexExtend::AddChild(a, "b", true);
    Ref<SceneObject> c = TorvexExtend::AddChild(top, "c", true);
    // Switched off to show that SetLayer and the searches below also visit inactive objects.
    b->SetActive(false);
    TorvexExtend::SetLayer(top.Get(), 7);
    for (const auto& o : {top, a, b, c}) EXPECT_EQ(o->layer(), 7) << o->name();

    Ref<Marker> onTop = top->AddComponent<Marker>();
    Ref<Marker> onB = b->AddComponent<Marker>();
    Ref<Marker> onC = c->AddComponent<Marker>();
    // This search starts with the given transform itself, so top's own marker wins over the deeper
    // ones.
    EXPECT_EQ(TorvexExtend::SearchComponent<Marker>(top->transform()), onTop.Get());
    EXPECT_EQ(TorvexExtend::GetComponentInAllChild<Marker>(top.Get(), false), onB.Get());  // depth first, inactive too
    const auto all = TorvexExtend::GetComponentsInAllChild<Marker>(top.Get(), false);
    EXPECT_EQ(all, (std::vector<Marker*>{onB.Get(), onC.Get()}));
    // The last argument says whether the starting object counts: true gives 3 markers, false the 2
    // below it. This overload starts from a component instead of an object.
    EXPECT_EQ(TorvexExtend::GetComponentsInAllChild<Marker>(onTop.Get(), true).size(), 3u);
    std::vector<Marker*> list;
    TorvexExtend::SearchComponents(a->transform(), list);
    EXPECT_EQ(list, std::vector<Marker*>{onB.Get()});
    // The same searches by registered type.
    const corelib::Type& markerType = Marker::StaticType();
    EXPECT_EQ(TorvexExtend::SearchComponent(top->transform(), markerType), onTop.Get());
    EXPECT_EQ(TorvexExtend::GetComponentInAllChild(top.Get(), markerType, false), onB.Get());
    EXPECT_EQ(TorvexExtend::GetComponentsInAllChild(onTop.Get(), markerType, false),
              (std::vector<torvex::Component*>{onB.Get(), onC.Get()}));
    std::vector<torvex::Component*> typed;
    TorvexExtend::SearchComponents(top->transform(), markerType, typed);
    EXPECT_EQ(typed.size(), 3u);
    // The climb begins at the parent, so b's own marker is passed over and a has none, which
    // leaves top's. From top there is nothing above, hence null.
    EXPECT_EQ(TorvexExtend::FindCmpInParent<Marker>(b->transform()), onTop.Get());
    EXPECT_EQ(TorvexExtend::FindCmpInParent<Marker>(top->transform()), nullptr);

    a->SetTag("Panel");
    // Here the flag decides whether the starting transform may match. It is true, but b has no
    // tag, so the climb goes on to a; starting at a with false skips a's own tag and finds
    // nothing.
    EXPECT_EQ(TorvexExtend::FindInParentByTag(b->transform(), "Panel", true), a->transform());
    EXPECT_EQ(TorvexExtend::FindInParentByTag(a->transform(), "Panel", false), nullptr);
    EXPECT_EQ(TorvexExtend::FindInParentByTag(top->transform(), "Panel", false), nullptr);
    EXPECT_EQ(TorvexExtend::FindInParentByTag(a->transform(), "Panel", true), a->transform());

    // Changes y alone; x and z keep their 0.
    TorvexExtend::SetLocalY(c->transform(), 4.0f);
    EXPECT_TRUE(c->transform()->localPosition().Equals(Vec3(0, 4, 0)));
}

// ---- Follow components ----

TEST_F(TorvexScene, BindPositionFollowsAndStopsWhenTargetDies) {
    Ref<SceneObject> target = SceneObject::Create("target");
    target->transform()->SetPosition(Vec3(1, 2, 3));
    Ref<SceneObject> follower = SceneObject::Create("follower");
    // Switched off first so that target and dev can be set before the component is enabled,
    // because it stays disabled if it has no target at that moment.
    follower->SetActive(false);
    Ref<vask::util::BindPosition> bind = follower->AddComponent<vask::util::BindPosition>();
    bind->target = Ref<torvex::Transform>(target->transform());
    bind->dev = Vec3(0, 1, 0);
    follower->SetActive(true);  // created and enabled: follows at once
    EXPECT_TRUE(bind->enabled());
    // The target's (1, 2, 3) plus dev (0, 1, 0), already applied before a frame has run.
    EXPECT_TRUE(follower->transform()->position().Equals(Vec3(1, 3, 3)));
    target->transform()->SetPosition(Vec3(4, 4, 4));
    player.Frame(0.016f);
    EXPECT_TRUE(follower->transform()->position().Equals(Vec3(4, 5, 4)));
    torvex::DestroyImmediate(target);
    player.Frame(0.016f);  // the step does nothing and never touches the dead target
    EXPECT_TRUE(follower->transform()->position().Equals(Vec3(4, 5, 4)));

    Ref<SceneObject> lonely = SceneObject::Create("lonely");
    Ref<vask::util::BindPosition> idle = lonely->AddComponent<vask::util::BindPosition>();
    EXPECT_FALSE(idle->enabled());  // no target: stays disabled
}

TEST_F(TorvexScene, BindLocalPositionAndLockEulerAngles) {
    Ref<SceneObject> parent = SceneObject::Create("parent");
    // Moving the parent makes the target's world x 11 while its local x stays 1, so the check
    // below shows that local positions are copied.
    parent->transform()->SetPosition(Vec3(10, 0, 0));
    Ref<SceneObject> target = TorvexExtend::AddChild(parent, "target", true);
    target->transform()->SetLocalPosition(Vec3(1, 0, 0));
    Ref<SceneObject> follower = SceneObject::Create("follower");
    follower->SetActive(false);
    Ref<vask::util::BindLocalPosition> bind = follower->AddComponent<vask::util::BindLocalPosition>();
    bind->target = Ref<torvex::Transform>(target->transform());
    bind->dev = Vec3(0, 0, 2);
    follower->SetActive(true);
    // Local (1, 0, 0) plus dev (0, 0, 2); the follower has no parent, yet the target's world
    // position plays no part.
    EXPECT_TRUE(follower->transform()->localPosition().Equals(Vec3(1, 0, 2)));
    torvex::DestroyImmediate(target);
    player.Frame(0.016f);
    EXPECT_TRUE(follower->transform()->localPosition().Equals(Vec3(1, 0, 2)));

    Ref<SceneObject> locked = TorvexExtend::AddChild(parent, "locked", true);
    Ref<vask::util::LockEulerAngles> lock = locked->AddComponent<vask::util::LockEulerAngles>();
    lock->eulerAngles = Vec3(0, 90, 0);
    // Turning the parent would carry the child's world angles along; the frame that follows puts
    // them back to the locked (0, 90, 0).
    parent->transform()->SetEulerAngles(Vec3(0, 0, 45));
    player.Frame(0.016f);
    EXPECT_TRUE(locked->transform()->eulerAngles() == Vec3(0, 90, 0));
}

// An 800 x 400 screen seen by an orthographic camera of size 5 at z = -10: 20 x 10 units.
TEST_F(TorvexScene, MousePositionAndScreenRectInLocalSpace) {
    // The screen size is static, shared by later tests in the process, which is why the test ends
    // by resetting it.
    torvex::Screen::SetSize(800, 400);
    auto target = SceneObject::Create("target");
    target->transform()->SetPosition({2, 1, 0});
    target->transform()->SetLocalScale({2, 2, 2});
    torvex::Input::SetMousePosition({600, 300, 0});
    // No camera carries the main tag yet, so the position falls back to zero and the rectangle to
    // an empty one.
    EXPECT_TRUE(TorvexExtend::GetMousePosition(target->transform()) == Vec3(0, 0, 0)) << "no main camera";
    EXPECT_TRUE(TorvexExtend::GetScreenRect(target->transform()) == torvex::Rect{});

    auto eye = SceneObject::Create("eye");
    eye->transform()->SetPosition({0, 0, -10});
    auto cam = eye->AddComponent<torvex::Camera>();
    // The size is not set here, so the numbers below rest on the camera's default half height of
    // 5.
    cam->SetOrthographic(true);
    // 800 pixels span 20 units, so the mouse, 200 right of and 100 above the centre, is at world
    // (5, 2.5). Taking off the target's (2, 1) and dividing by its scale of 2 gives (1.5, 0.75).
    // The depth is the camera's own: -10 / 2 = -5.
    EXPECT_TRUE(TorvexExtend::GetMousePosition(target->transform(), cam.Get()) == Vec3(1.5f, 0.75f, -5));
    eye->SetTag(torvex::Camera::kMainCameraTag);
    EXPECT_TRUE(TorvexExtend::GetMousePosition(target->transform()) == Vec3(1.5f, 0.75f, -5)) << "the main camera";
    // The lower left screen corner is world (-10, -5), which becomes (-12 / 2, -6 / 2) = (-6, -3)
    // in local space, and the 20 x 10 view shrinks to 10 x 5.
    EXPECT_TRUE(TorvexExtend::GetScreenRect(target->transform()) == (torvex::Rect{-6, -3, 10, 5}));
    EXPECT_TRUE(TorvexExtend::GetMousePosition(nullptr, cam.Get()) == Vec3(0, 0, 0)) << "no transform";
    torvex::Screen::Reset();
}

}  // namespace
