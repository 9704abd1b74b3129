/*
 * Checks the placement of transforms and rectangles in a hierarchy, with results worked out by
 * hand. The plain transform tests cover parenting, conversion between local and world space,
 * rotation round trips and sibling order. The rectangle tests set anchors, pivot and size or
 * offsets, then compare the resulting corners and positions. Several tests also check
 * notifications: change flags travel down the tree, and callbacks fire only on a real change. Most
 * tables give their numbers in parent space, with the parent placed at the origin so that world
 * values are the same.
 */
#include "engine/engine_fixture.h"

namespace torvex::test {
namespace {

using Transforms = EngineTest;

// Compares axis by axis with an absolute tolerance, since rotations leave small rounding errors.
void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A chain of three levels, enough to tell a change that reaches all descendants from one that
// stops at the direct child.
struct Tree {
    Ref<SceneObject> root, child, grandchild;
    Tree() {
        root = SceneObject::Create("root");
        child = SceneObject::Create("child");
        grandchild = SceneObject::Create("grandchild");
        child->transform()->SetParent(root->transform());
        grandchild->transform()->SetParent(child->transform());
    }
    // Building the tree moves and parents transforms, which may raise flags. They are cleared so
    // that only the change under test is seen.
    void Clear() {
        for (auto* o : {root.Get(), child.Get(), grandchild.Get()}) o->transform()->SetHasChanged(false);
    }
    // The order is root, child, grandchild, and the expected flags in the cases use the same one.
    std::vector<bool> Flags() const {
        return {root->transform()->hasChanged(), child->transform()->hasChanged(),
                grandchild->transform()->hasChanged()};
    }
};

struct ChangeCase {
    const char* name;
    // A plain function pointer, so the case lambdas cannot capture anything and work only on the
    // tree they are given.
    void (*change)(Tree&);
    std::vector<bool> flags;
};

class HasChanged : public EngineTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(HasChanged, PropagatesToDescendants) {
    Tree t;
    t.Clear();
    GetParam().change(t);
    EXPECT_EQ(t.Flags(), GetParam().flags);
}

// A change marks the transform itself and everything below it, never anything above. Reparenting
// the child therefore leaves its old parent unmarked, and a rotated leaf marks only itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, HasChanged,
    ::testing::Values(
        ChangeCase{"rootPosition", [](Tree& t) { t.root->transform()->SetPosition({1, 0, 0}); }, {true, true, true}},
        ChangeCase{"childScale", [](Tree& t) { t.child->transform()->SetLocalScale({2, 2, 2}); }, {false, true, true}},
        ChangeCase{"leafRotation",
                   [](Tree& t) { t.grandchild->transform()->SetLocalEulerAngles({0, 30, 0}); },
                   {false, false, true}},
        ChangeCase{"reparent", [](Tree& t) { t.child->transform()->SetParent(nullptr); }, {false, true, true}},
        ChangeCase{"rectAnchor",
                   [](Tree& t) {
                       auto r = t.child->AddComponent<RectTransform>();
                       // Adding the rectangle is preparation, so the flags are cleared again
                       // before the anchor is changed.
                       t.Clear();
                       r->SetAnchorMin({0, 0});
                   },
                   {false, true, true}},
        ChangeCase{"nothing", [](Tree&) {}, {false, false, false}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Transforms, SetParentKeepsWorldOrLocalPlacement) {
    auto p = SceneObject::Create("p");
    // The parent is moved, turned and scaled, so that each part of its placement would show in a
    // child's values if it were handled wrongly.
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetRotation(Quat::Euler(0, 90, 0));
    p->transform()->SetLocalScale({2, 2, 2});
    for (bool stays : {true, false}) {
        auto c = SceneObject::Create("c");
        c->transform()->SetPosition({0, 0, 5});
        c->transform()->SetLocalScale({1, 1, 1});
        // When the placement stays, the world values are kept and the local ones are recomputed: a
        // world scale of 1 below a parent scaled by 2 becomes 0.5. Otherwise the local values are
        // kept and the world ones follow the parent.
        c->transform()->SetParent(p->transform(), stays);
        if (stays) {
            ExpectVec(c->transform()->position(), {0, 0, 5});
            ExpectVec(c->transform()->localScale(), {0.5f, 0.5f, 0.5f});
            EXPECT_TRUE(c->transform()->rotation() == Quat::Identity());
            ExpectVec(c->transform()->lossyScale(), {1, 1, 1});
        } else {
            ExpectVec(c->transform()->localPosition(), {0, 0, 5});
            // Rotated 90 degrees about y, scaled 2, moved by 10 on x: (0, 0, 5) -> (20, 0, 0).
            ExpectVec(c->transform()->position(), {20, 0, 0});
            ExpectVec(c->transform()->position(), p->transform()->TransformPoint({0, 0, 5}));
        }
        ExpectVec(c->transform()->InverseTransformPoint(c->transform()->position()), {0, 0, 0});
    }
    // Each pass of the loop adds one child, so the valid indices are 0 and 1.
    EXPECT_EQ(p->transform()->childCount(), 2);
    // Putting a transform below its own child would close a loop in the hierarchy, so it is
    // refused.
    EXPECT_THROW(p->transform()->SetParent(p->transform()->GetChild(0)), corelib::ArgumentException);
    EXPECT_THROW(p->transform()->GetChild(2), corelib::ArgumentOutOfRangeException);
}

TEST_F(Transforms, DirectionsIgnoreTranslationAndScale) {
    auto o = SceneObject::Create("o");
    o->transform()->SetPosition({5, 5, 5});
    o->transform()->SetRotation(Quat::Euler(0, 0, 90));
    o->transform()->SetLocalScale({3, 3, 3});
    // The turn of 90 degrees about z takes x to y. A direction is only turned and gives (0, 1, 0),
    // a vector is also scaled by 3 to (0, 3, 0), and a point is moved as well, giving (5, 8, 5).
    ExpectVec(o->transform()->TransformDirection({1, 0, 0}), {0, 1, 0});
    ExpectVec(o->transform()->TransformVector({1, 0, 0}), {0, 3, 0});
    ExpectVec(o->transform()->TransformPoint({1, 0, 0}), {5, 8, 5});
    ExpectVec(o->transform()->InverseTransformDirection({0, 1, 0}), {1, 0, 0});
    Mat4 m = o->transform()->localToWorldMatrix() * o->transform()->worldToLocalMatrix();
    EXPECT_TRUE(m.IsIdentity() || std::fabs(m(0, 0) - 1.0f) < 1e-5f);
}

class EulerRoundTrip : public EngineTest, public ::testing::WithParamInterface<Vec3> {};

TEST_P(EulerRoundTrip, ThroughTheTransform) {
    auto parent = SceneObject::Create("p");
    // A turned parent makes local and world rotation differ, so the world setters below must take
    // the parent's rotation out again.
    parent->transform()->SetLocalEulerAngles({15, 25, 35});
    auto o = SceneObject::Create("o");
    o->transform()->SetParent(parent->transform(), false);
    Vec3 e = GetParam();
    o->transform()->SetLocalEulerAngles(e);
    Vec3 back = o->transform()->localEulerAngles();
    // A wider tolerance, because the angles are in degrees and have passed through a quaternion.
    ExpectVec(back, e, 2e-3f);
    // The same rotation through the quaternion and through the world setters.
    Quat q = o->transform()->localRotation();
    EXPECT_TRUE(Quat::Euler(back) == q);
    Quat world = o->transform()->rotation();
    // Writing back the world angles just read must change nothing.
    o->transform()->SetEulerAngles(o->transform()->eulerAngles());
    EXPECT_TRUE(o->transform()->rotation() == world);
    o->transform()->SetRotation(world);
    EXPECT_TRUE(o->transform()->localRotation() == q);
}

// The angles are compared as plain numbers, so they are written in the range from 0 to 360 that
// the getter returns. The same rotation written as -75 instead of 285 would not match.
INSTANTIATE_TEST_SUITE_P(Cases, EulerRoundTrip,
                         ::testing::Values(Vec3(0, 0, 0), Vec3(30, 45, 60), Vec3(10, 200, 300), Vec3(350, 10, 5),
                                           Vec3(80, 120, 10), Vec3(285, 359, 1)));

// Inputs and expected results for one rectangle inside a parent of 400 by 300. The first part is
// applied by the test and everything from size onward is compared.
struct RectCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot;
    // Set either offsets (stretched) or size delta + anchored position.
    bool useOffsets;
    Vec2 a, b;
    Vec2 size;
    Vec2 offsetMin, offsetMax;
    // Position of the child's pivot, measured from the centre of the parent.
    Vec2 localXY;
    std::array<Vec2, 4> worldCorners;  // BL, TL, TR, BR
};

class RectWorked : public EngineTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectWorked, SizeOffsetsAndCorners) {
    const RectCase& c = GetParam();
    auto parent = SceneObject::Create("parent");
    auto pr = parent->AddComponent<RectTransform>();
    pr->SetSizeDelta({400, 300});  // point anchors, centred pivot: rect (-200, -150, 400, 300)
    auto child = SceneObject::Create("child");
    auto r = child->AddComponent<RectTransform>();
    // Keeps the local placement, so the child starts from its own values and not from adjusted
    // ones.
    child->transform()->SetParent(parent->transform(), false);
    // Pivot and anchors come first, because offsets are distances from the anchors. Moving the
    // anchors afterwards would keep size delta and anchored position but shift the rectangle.
    r->SetPivot(c.pivot);
    r->SetAnchorMin(c.anchorMin);
    r->SetAnchorMax(c.anchorMax);
    if (c.useOffsets) {
        // In the stretched case the parent spans -200 to 200 and -150 to 150. Adding (10, 20) to
        // the lower corner and (-30, -40) to the upper one gives (-190, -130) and (170, 110): a
        // size of 360 by 240 with its centre at (-10, -10).
        r->SetOffsetMin(c.a);
        r->SetOffsetMax(c.b);
    } else {
        // In the top left case the anchor lies at (-200, 150). The position (20, -30) puts the
        // pivot, which is the rectangle's own top left corner, at (-180, 120). A size of 100 by 50
        // then reaches to -80 on x and down to 70 on y.
        r->SetSizeDelta(c.a);
        r->SetAnchoredPosition(c.b);
    }
    EXPECT_EQ(r->rect().Size(), c.size);
    EXPECT_EQ(r->offsetMin(), c.offsetMin);
    EXPECT_EQ(r->offsetMax(), c.offsetMax);
    EXPECT_EQ(Vec2(r->localPosition()), c.localXY);
    // The parent sits at the origin without turn or scale, so world corners equal positions in the
    // parent.
    auto w = r->GetWorldCorners();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Vec2(w[static_cast<size_t>(i)]), c.worldCorners[static_cast<size_t>(i)]) << i;
    auto l = r->GetLocalCorners();
    // Corner 0 is the lower left and corner 2 the upper right, so these two span the whole
    // rectangle.
    EXPECT_EQ(Vec2(l[0]), r->rect().Min());
    EXPECT_EQ(Vec2(l[2]), r->rect().Max());
}

// In the horizontal stretch case a size delta of -100 is added to the anchored width of 400,
// giving 300, while the height of 60 is taken as it stands because the anchors coincide on y. The
// offsets are therefore 50 and -50 on x, and 10 - 30 = -20 and 10 + 30 = 40 on y.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectWorked,
    ::testing::Values(RectCase{"stretched",
                               {0, 0},
                               {1, 1},
                               {0.5f, 0.5f},
                               true,
                               {10, 20},
                               {-30, -40},
                               {360, 240},
                               {10, 20},
                               {-30, -40},
                               {-10, -10},
                               {Vec2(-190, -130), Vec2(-190, 110), Vec2(170, 110), Vec2(170, -130)}},
                      RectCase{"topLeftPoint",
                               {0, 1},
                               {0, 1},
                               {0, 1},
                               false,
                               {100, 50},
                               {20, -30},
                               {100, 50},
                               {20, -80},
                               {120, -30},
                               {-180, 120},
                               {Vec2(-180, 70), Vec2(-180, 120), Vec2(-80, 120), Vec2(-80, 70)}},
                      RectCase{"horizontalStretch",
                               {0, 0.5f},
                               {1, 0.5f},
                               {0.5f, 0.5f},
                               false,
                               {-100, 60},
                               {0, 10},
                               {300, 60},
                               {50, -20},
                               {-50, 40},
                               {0, 10},
                               {Vec2(-150, -20), Vec2(-150, 40), Vec2(150, 40), Vec2(150, -20)}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Transforms, RectKeepsAnchoredPositionWhenPivotOrAnchorsChange) {
    auto o = SceneObject::Create("o");
    auto r = o->AddComponent<RectTransform>();
    r->SetSizeDelta({50, 40});
    r->SetAnchoredPosition({5, 6});
    // The stored position and size are kept when pivot or anchors change, so it is the rectangle
    // that moves.
    r->SetPivot({0, 0});
    r->SetAnchorMin({0.2f, 0.2f});
    EXPECT_EQ(r->anchoredPosition(), Vec2(5, 6));
    EXPECT_EQ(r->sizeDelta(), Vec2(50, 40));
    r->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 80);
    EXPECT_EQ(r->rect().width, 80.0f);
    r->SetAnchoredPosition3D({1, 2, 3});
    // The third component goes straight to the local z, as anchors work on x and y only.
    EXPECT_EQ(r->localPosition().z, 3.0f);
    EXPECT_EQ(r->anchoredPosition3D(), Vec3(1, 2, 3));
    // Setting the local position re-derives the anchored position.
    r->SetLocalPosition({7, 8, 0});
    EXPECT_EQ(r->anchoredPosition(), Vec2(7, 8));
}

// The counts in the steps are running totals, so the order of the steps matters.
TEST_F(Transforms, RectDimensionsChangeOnlyOnRealChange) {
    struct Watch : ScriptComponent {
        int changes = 0;
        void OnRectTransformDimensionsChange() override {
            ++changes;
            // Writing the same size again (as a graphic does) must not recurse.
            auto* r = static_cast<RectTransform*>(transform());
            r->SetSizeDelta(r->sizeDelta());
        }
    };
    auto parent = SceneObject::Create("parent");
    auto pr = parent->AddComponent<RectTransform>();
    auto child = SceneObject::Create("child");
    auto cr = child->AddComponent<RectTransform>();
    child->transform()->SetParent(parent->transform(), false);
    // Anchored to opposite corners, the child follows the parent's size, so resizing the parent
    // must notify both.
    cr->SetAnchorMin({0, 0});
    cr->SetAnchorMax({1, 1});
    // Added after the layout is set up, so the counters start from zero.
    auto wp = parent->AddComponent<Watch>();
    auto wc = child->AddComponent<Watch>();
    struct Step {
        void (*act)(RectTransform&, RectTransform&);
        int parentChanges, childChanges;
    };
    // Writing an equal size or moving the parent notifies nobody. Resizing it raises both counts
    // to 1, and the child's offset raises only its own to 2. Moving the parent's pivot shifts its
    // rectangle around the pivot without changing its size, so the parent is told and the child,
    // whose size is the same, is not.
    for (Step s : {Step{[](RectTransform& p, RectTransform&) { p.SetSizeDelta(p.sizeDelta()); }, 0, 0},
                   Step{[](RectTransform& p, RectTransform&) { p.SetSizeDelta({300, 200}); }, 1, 1},
                   Step{[](RectTransform& p, RectTransform&) { p.SetAnchoredPosition({9, 9}); }, 1, 1},
                   Step{[](RectTransform&, RectTransform& c) { c.SetOffsetMin({1, 1}); }, 1, 2},
                   Step{[](RectTransform& p, RectTransform&) { p.SetPivot({0, 0}); }, 2, 2}}) {
        s.act(*pr, *cr);
        EXPECT_EQ(wp->changes, s.parentChanges);
        EXPECT_EQ(wc->changes, s.childChanges);
    }
}

TEST_F(Transforms, ParentChangeOccasionsReachTheSubtree) {
    struct P : ScriptComponent {
        std::vector<std::string> seen;
        void OnBeforeTransformParentChanged() override { seen.push_back("before"); }
        void OnTransformParentChanged() override { seen.push_back("after"); }
    };
    auto a = SceneObject::Create("a");
    auto b = SceneObject::Create("b");
    auto c = SceneObject::Create("c");
    // Done before the recording components are added, so this first parenting leaves no entries.
    c->transform()->SetParent(b->transform());
    auto pb = b->AddComponent<P>();
    auto pc = c->AddComponent<P>();
    // The direct parent of c is still b, but c is told as well because the chain above it changed.
    b->transform()->SetParent(a->transform());
    EXPECT_EQ(pb->seen, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(pc->seen, (std::vector<std::string>{"before", "after"}));
    b->transform()->SetParent(a->transform());  // same parent: nothing
    EXPECT_EQ(pb->seen.size(), 2u);
}

TEST_F(Transforms, SiblingOrder) {
    auto p = SceneObject::Create("p");
    std::vector<Ref<SceneObject>> kids;
    for (const char* n : {"a", "b", "c"}) {
        kids.push_back(SceneObject::Create(n));
        kids.back()->transform()->SetParent(p->transform());
    }
    // The order goes from abc to cab, and moving a to the end gives cba, which leaves b at index
    // 1.
    kids[2]->transform()->SetAsFirstSibling();
    kids[0]->transform()->SetAsLastSibling();
    std::string order;
    for (Transform* t : p->transform()->children()) order += t->sceneObject()->name();
    EXPECT_EQ(order, "cba");
    EXPECT_EQ(kids[1]->transform()->GetSiblingIndex(), 1);
    EXPECT_TRUE(kids[1]->transform()->IsChildOf(p->transform()));
    // A transform counts as its own child here, so a caller that wants only real descendants must
    // rule out equality itself.
    EXPECT_TRUE(p->transform()->IsChildOf(p->transform()));
    EXPECT_FALSE(p->transform()->IsChildOf(kids[1]->transform()));
    EXPECT_EQ(p->transform()->FindChild("b"), kids[1]->transform());
}

TEST_F(Transforms, ScreenPointToLocalPointInOverlayRect) {
    auto canvas = SceneObject::Create("canvas");
    auto r = canvas->AddComponent<RectTransform>();
    r->SetSizeDelta({1280, 720});
    r->SetLocalPosition({640, 360, 0});
    Vec2 local;
    // Without a camera, screen and world coordinates coincide. The pivot is at (640, 360), so the
    // screen point (650, 380) lies (10, 20) away from it.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*r, {650, 380}, nullptr, local));
    EXPECT_EQ(local, Vec2(10, 20));
    // Undoing a turn of 90 degrees takes (x, y) to (y, -x), so (10, 20) becomes (20, -10).
    r->SetLocalEulerAngles({0, 0, 90});
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*r, {650, 380}, nullptr, local));
    EXPECT_NEAR(local.x, 20.0f, 1e-3f);
    EXPECT_NEAR(local.y, -10.0f, 1e-3f);
    EXPECT_TRUE(RectangleContainsScreenPoint(*r, {640, 360}, nullptr));
    r->SetLocalEulerAngles({0, 90, 0});  // edge-on: the ray misses
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*r, {650, 380}, nullptr, local));
    // A miss resets the output to zero, so the (20, -10) from the earlier call does not linger.
    EXPECT_EQ(local, Vec2(0, 0));
}

}  // namespace
}  // namespace torvex::test
