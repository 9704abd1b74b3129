// Sort monitors and binders, render-queue binders, UIDepth and the UI setting hooks.

#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/physics2d/PolygonCollider2D.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/UIDepth.h"
#include "ui_widgets/UISettingHooks.h"
#include "ui_widgets/UISort.h"
#include "ui_widgets/UISortQueue.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::Canvas;
using torvex::Ref;
using torvex::Renderer;
using torvex::SceneObject;
using torvex::Vec2;

class SortTest : public test::WidgetsTest {
protected:
    void Frame() { sp_.Frame(1.0f / 60.0f); }
    // A nested canvas object below `parent`.
    Ref<SceneObject> CanvasBox(const char* name, int order, torvex::Transform* parent = nullptr) {
        // Overriding is switched on so that the order given here is the canvas's own and not one
        // taken from a canvas above it.
        auto o = Box(name, {100, 100}, {}, parent);
        auto c = o->AddComponent<Canvas>();
        c->SetOverrideSorting(true);
        c->SetSortingOrder(order);
        return o;
    }
    // Makes an object without the rect that Box gives, for the renderer tests. A null parent
    // leaves it at the top of the scene.
    static Ref<SceneObject> Plain(const char* name, torvex::Transform* parent) {
        auto o = SceneObject::Create(name);
        if (parent) o->transform()->SetParent(parent, false);
        return o;
    }
    static Ref<Renderer> WithRenderer(const Ref<SceneObject>& o) { return o->AddComponent<Renderer>(); }
};

TEST_F(SortTest, CanvasBinderFollowsItsMonitorOneFrameLate) {
    auto win = CanvasBox("Window", 10);
    auto monitor = win->AddComponent<UISortCanvasMonitor>();
    auto inner = CanvasBox("Inner", 0, RT(win));
    auto binder = inner->AddComponent<UISortCanvasBinder>();
    // Written to the field before the first frame, so the binder already has it when it finds its
    // monitor and computes 10 + 2 = 12.
    binder->mOffset = 2;
    Frame();
    EXPECT_EQ(binder->monitor(), monitor.Get()) << "found on the parent at start";
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 12);

    // The canvas does not announce the change. The monitor compares orders during a frame, so the
    // binder keeps 12 until then and gets 30 + 2 = 32 afterwards.
    win->GetComponent<Canvas>()->SetSortingOrder(30);
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 12) << "nothing before the poll";
    Frame();
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 32);
    EXPECT_EQ(monitor->lastSort(), 30);

    // sort reads the canvas's actual order; the offset setter re-applies.
    inner->GetComponent<Canvas>()->SetSortingOrder(99);
    EXPECT_EQ(binder->sort(), 99);
    // The new offset is added to the monitor's 30, not to the 99 written by hand, which gives 35.
    // A hand-set order therefore lasts until the binder next applies its own.
    binder->SetOffset(5);
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 35);
}

// Checks the two ends of a registration: leaving on disable and catching up on enable, with no
// frame needed for the second.
TEST_F(SortTest, ABinderEnabledAgainGetsTheNewOrderAtOnce) {
    auto win = CanvasBox("Window", 10);
    win->AddComponent<UISortCanvasMonitor>();
    auto inner = CanvasBox("Inner", 0, RT(win));
    auto binder = inner->AddComponent<UISortCanvasBinder>();
    binder->mOffset = 1;
    Frame();
    ASSERT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 11);

    // Disabling takes the binder off the monitor's set, so the push of 40 in the next frame passes
    // it by.
    binder->SetEnabled(false);
    win->GetComponent<Canvas>()->SetSortingOrder(40);
    Frame();
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 11) << "unregistered while disabled";
    // No frame runs between this call and the check. The order 40 + 1 = 41 has to come from the
    // registration itself, since the monitor has already handled its change to 40.
    binder->SetEnabled(true);
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 41) << "registering pushes the current order";
}

// The tree is Top with the monitor, Group below it, then A, B and Off below Group, and C below B.
// Group and B carry binders, so their own renderers are left out of the group's list, while C, Off
// and A are in it.
TEST_F(SortTest, GroupBinderLeavesANestedBinderItsRenderersButSetsItsChildren) {
    auto top = Plain("Top", nullptr);
    auto topRenderer = WithRenderer(top);
    topRenderer->SetSortingOrder(10);
    top->AddComponent<UISortRendererMonitor>();
    auto group = Plain("Group", top->transform());
    auto own = WithRenderer(group);
    auto a = WithRenderer(Plain("A", group->transform()));
    auto bObj = Plain("B", group->transform());
    auto b = WithRenderer(bObj);
    auto c = WithRenderer(Plain("C", bObj->transform()));
    auto inactive = Plain("Off", group->transform());
    auto off = WithRenderer(inactive);
    inactive->SetActive(false);
    // B's binder is in place before the group binder is added, so the group can tell that B's
    // renderer is taken. B ends at 10 + 5 = 15 and the group's renderers at 10 + 1 = 11.
    auto nested = bObj->AddComponent<UISortRendererBinder>();
    nested->mOffset = 5;
    auto gb = group->AddComponent<UISortRendererGroupBinder>();
    gb->mOffset = 1;
    Frame();

    EXPECT_EQ(gb->mRenderers.size(), 3u) << "A, C and the inactive one";
    EXPECT_EQ(a->sortingOrder(), 11);
    EXPECT_EQ(c->sortingOrder(), 11) << "below the nested binder's object";
    EXPECT_EQ(off->sortingOrder(), 11);
    EXPECT_EQ(b->sortingOrder(), 15) << "the nested binder's own";
    // The renderer on the group's own object is not written at all and keeps its initial 0.
    EXPECT_EQ(own->sortingOrder(), 0) << "the group's own object carries a binder";
    EXPECT_EQ(gb->sort(), 10) << "the group reads the monitor's order without its offset";
    EXPECT_EQ(nested->sort(), 15) << "a renderer binder reads its renderer";

    // The group's list still holds the destroyed renderer when the next push comes. The push has
    // to step over it, give C 20 + 1 = 21, and shorten the list from 3 to 2.
    torvex::DestroyImmediate(a);
    topRenderer->SetSortingOrder(20);
    Frame();
    EXPECT_EQ(c->sortingOrder(), 21);
    EXPECT_EQ(gb->mRenderers.size(), 2u) << "the destroyed renderer is dropped";
}

// Dead binders stay in the monitor's set until a registration takes it past its trim count or a
// push walks over it. This test goes through both ways of cleaning.
TEST_F(SortTest, TheBinderSetIsTrimmedWhenItOutgrowsItsCount) {
    auto top = Plain("Top", nullptr);
    WithRenderer(top)->SetSortingOrder(3);
    auto monitor = top->AddComponent<UISortRendererMonitor>();
    std::vector<Ref<UISortRendererBinder>> binders;
    // 17 binders are made and 16 registered at first, so that the last one is what takes the set
    // past its trim count of 16.
    for (int i = 0; i < 17; ++i) {
        // The objects have no parent, so there is no monitor above them for the binders to find on
        // their own.
        auto o = Plain("Binder", nullptr);
        WithRenderer(o);
        binders.push_back(o->AddComponent<UISortRendererBinder>());
    }
    // Registered from outside: the binders do not know the monitor, so their destruction does
    // not unregister them.
    for (int i = 0; i < 16; ++i) monitor->Register(binders[static_cast<size_t>(i)].Get());
    monitor->Register(binders[0].Get());
    EXPECT_EQ(monitor->binderCount(), 16) << "registered once";
    EXPECT_EQ(binders[3]->mRenderer->sortingOrder(), 3) << "a new binder gets the order at once";
    // Destroys five registered binders. The set is not told, so it still has 16 entries, some of
    // them dead.
    for (int i : {1, 4, 6, 9, 12}) torvex::DestroyImmediate(binders[static_cast<size_t>(i)]->sceneObject());
    EXPECT_EQ(monitor->binderTrimCount(), 16);
    // The 17th entry exceeds 16 and starts the trim: 17 - 5 = 12 entries are left, and the next
    // trim count becomes 28, which is 16 above what is left.
    monitor->Register(binders[16].Get());
    EXPECT_EQ(monitor->binderCount(), 12) << "17 entries, 5 dead";
    EXPECT_EQ(monitor->binderTrimCount(), 28);

    // A push skips and then drops the dead.
    torvex::DestroyImmediate(binders[2]->sceneObject());
    top->GetComponent<Renderer>()->SetSortingOrder(8);
    Frame();
    EXPECT_EQ(monitor->binderCount(), 11);
    EXPECT_EQ(binders[16]->mRenderer->sortingOrder(), 8);
    monitor->UnRegister(binders[16].Get());
    // A null binder is ignored, so the count falls by just the one unregistered above, from 11 to
    // 10.
    monitor->Register(nullptr);
    EXPECT_EQ(monitor->binderCount(), 10);
}

// A binder that, on a change, unregisters the binder named `other` and registers `late`.
class MeddlingBinder : public torvex::ScriptComponent, public ISortBinder {
public:
    // A local static registers the type once, on first use, and hands out the same object
    // afterwards. GetType returns it too, so both routes agree on the type.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<MeddlingBinder>("SortTest.MeddlingBinder", "Tests").Base<torvex::ScriptComponent>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    // Records the order before touching the set, so seen shows the pushes in the order they came
    // even when the calls below cause further ones.
    void OnSortChange(int sort) override {
        seen.push_back(sort);
        // The pointers may be null, which makes this a plain recorder. That is how b and c are
        // used, and how a behaves until it is wired up.
        if (monitor && other) monitor->UnRegister(other);
        if (monitor && late) monitor->Register(late);
    }
    // These are plain pointers that own nothing. The test keeps the monitor and the binders alive
    // through its own references while a push can use them.
    UISortMonitor* monitor = nullptr;
    ISortBinder* other = nullptr;
    ISortBinder* late = nullptr;
    std::vector<int> seen;
};

// The set changes while the monitor is walking it. A binder removed before its turn must not be
// called, and one added midway must get the order once, not once from registering and again from
// the running push.
TEST_F(SortTest, BindersChangingTheSetDuringAPush) {
    auto top = Plain("Top", nullptr);
    WithRenderer(top)->SetSortingOrder(1);
    auto monitor = top->AddComponent<UISortRendererMonitor>();
    auto a = Plain("A", nullptr)->AddComponent<MeddlingBinder>();
    auto b = Plain("B", nullptr)->AddComponent<MeddlingBinder>();
    auto c = Plain("C", nullptr)->AddComponent<MeddlingBinder>();
    // Registering pushes order 1 to a and b. This has to happen before a is wired, or a would
    // remove b and add c during that first push.
    monitor->Register(a.Get());
    monitor->Register(b.Get());
    a->monitor = monitor.Get();
    a->other = b.Get();
    a->late = c.Get();
    top->GetComponent<Renderer>()->SetSortingOrder(2);
    // The push of 2 reaches a first, which removes b and registers c. Registering gives c the 2 at
    // once, and the set ends as a and c.
    Frame();
    EXPECT_EQ(a->seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(b->seen, (std::vector<int>{1})) << "unregistered before its turn";
    EXPECT_EQ(c->seen, (std::vector<int>{2})) << "registered during the push: the order once";
    EXPECT_EQ(monitor->binderCount(), 2);
}

// A binder is registered with one monitor at a time: the setter leaves the old one, joins the new
// one and applies its order within the call, here 50 + 0.
TEST_F(SortTest, MonitorSetterMovesTheRegistration) {
    auto one = CanvasBox("One", 4);
    auto m1 = one->AddComponent<UISortCanvasMonitor>();
    auto two = CanvasBox("Two", 50);
    auto m2 = two->AddComponent<UISortCanvasMonitor>();
    auto inner = CanvasBox("Inner", 0, RT(one));
    auto binder = inner->AddComponent<UISortCanvasBinder>();
    Frame();
    ASSERT_EQ(m1->binderCount(), 1);
    binder->SetMonitor(m2.Get());
    EXPECT_EQ(m1->binderCount(), 0);
    EXPECT_EQ(m2->binderCount(), 1);
    EXPECT_EQ(inner->GetComponent<Canvas>()->sortingOrder(), 50);
    binder->SetMonitor(m2.Get());
    EXPECT_EQ(m2->binderCount(), 1) << "the same monitor changes nothing";
    // The binder's monitor is now destroyed. Setting null must let go of it without relying on a
    // live monitor to unregister from.
    torvex::DestroyImmediate(two);
    binder->SetMonitor(nullptr);
    EXPECT_EQ(binder->monitor(), nullptr);
}

// ---- render-queue binders ----

class QueueTest : public SortTest {
protected:
    // The shader registry and the default UI material outlast a test. The shader is therefore
    // reused when found, and the material's queue is noted so that TearDown can put it back.
    void SetUp() override {
        SortTest::SetUp();
        shader_ = torvex::Shader::Find("Sorting/Test");
        if (!shader_) shader_ = torvex::Shader::Register("Sorting/Test");
        defaultQueue_ = torvex::Graphic::defaultGraphicMaterial()->renderQueue();
    }
    void TearDown() override {
        // Restored even when a test failed halfway, so that a changed default queue cannot spoil
        // the tests that follow.
        torvex::Graphic::defaultGraphicMaterial()->SetRenderQueue(defaultQueue_);
        SortTest::TearDown();
    }
    // Makes a new material on each call, so that a queue read from one object is not the result of
    // a binder on another. It needs shader_, so SetUp must have run.
    Ref<torvex::Material> NewMaterial(const char* name) {
        auto m = torvex::Material::Create(shader_);
        m->SetName(name);
        return m;
    }
    Ref<torvex::Shader> shader_;
    int defaultQueue_ = 0;
};

// Covers three kinds of graphic: one on the default material with mMat given, one on the default
// without mMat, and one with a material of its own.
TEST_F(QueueTest, SingleBinderGivesMMatBeforeTheQueueAndLeavesTheDefaultWithoutIt) {
    auto mat = NewMaterial("Particles");
    auto icon = Box("Icon", {10, 10});
    auto image = icon->AddComponent<torvex::Image>();
    WithRenderer(icon)->SetSharedMaterial(NewMaterial("Mesh"));
    icon->SetActive(false);  // settings first, as a template would
    auto qb = icon->AddComponent<UISortRendererQueueBinder>();
    qb->mMat = mat;
    qb->mOffset = 4;
    // Enabling puts mMat on the image first and then sets the queue to 3000 + 4. In the opposite
    // order the queue would be written to the default material, which other graphics share.
    icon->SetActive(true);
    EXPECT_EQ(image->material().Get(), mat.Get()) << "the default UI material is replaced";
    EXPECT_EQ(mat->renderQueue(), 3004);
    EXPECT_EQ(icon->GetComponent<Renderer>()->material()->renderQueue(), 3004);
    qb->SetOffset(7);
    EXPECT_EQ(mat->renderQueue(), 3007) << "a setting change re-applies";

    auto bare = Box("Bare", {10, 10});
    auto plain = bare->AddComponent<torvex::Image>();
    // The default material is skipped when there is no mMat to replace it. Writing 3009 to it
    // would move other graphics that use the default.
    bare->AddComponent<UISortRendererQueueBinder>()->SetOffset(9);
    EXPECT_TRUE(IsDefaultUiMaterial(plain->material().Get())) << "no mMat: the default stays";
    EXPECT_EQ(torvex::Graphic::defaultGraphicMaterial()->renderQueue(), defaultQueue_) << "and is untouched";

    auto own = Box("Own", {10, 10});
    auto ownImage = own->AddComponent<torvex::Image>();
    auto ownMat = NewMaterial("Own");
    ownImage->SetMaterial(ownMat);
    auto ownBinder = own->AddComponent<UISortRendererQueueBinder>();
    ownBinder->mMat = mat;
    // The binder was added to an active object, so its first run came before mMat was set. The
    // setter runs it again, and the image's own material gets 3000 + 2 while mMat is not used.
    ownBinder->SetOffset(2);
    EXPECT_EQ(ownImage->material().Get(), ownMat.Get()) << "a graphic's own material is kept";
    EXPECT_EQ(ownMat->renderQueue(), 3002);
}

// The group's lists are filled at enable and at a setting change, not when a child is added, so
// children that come later wait for one of those two.
TEST_F(QueueTest, GroupBinderRefillsOnEnableAndOnASettingChange) {
    auto mat = NewMaterial("Shared");
    auto group = Box("Group", {10, 10});
    // Inactive while mMat is assigned, so that the first enable already sees it.
    group->SetActive(false);
    auto gb = group->AddComponent<UISortRendererQueueGroupBinder>();
    gb->mMat = mat;
    group->SetActive(true);
    auto first = WithRenderer(Plain("First", group->transform()));
    first->SetSharedMaterial(NewMaterial("FirstMat"));
    auto single = Box("Single", {10, 10}, {}, RT(group));
    auto singleRenderer = WithRenderer(single);
    singleRenderer->SetSharedMaterial(NewMaterial("SingleMat"));
    // Adding the binder to an active object has already applied offset 0. The plain field write
    // applies nothing, so 50 takes effect when the group is switched off and on below.
    single->AddComponent<UISortRendererQueueBinder>()->mOffset = 50;  // applied at its next enable
    auto below = Box("Below", {10, 10}, {}, RT(single));
    auto belowImage = below->AddComponent<torvex::Image>();
    auto plainImage = Box("PlainImage", {10, 10}, {}, RT(group))->AddComponent<torvex::Image>();
    EXPECT_EQ(gb->mRenderers.size(), 0u) << "collected before the children came";

    // Switching the group off and on re-enables both binders. The group collects the renderer of
    // First and the images of Below and PlainImage, while Single's binder sets its own renderer to
    // 3000 + 50.
    group->SetActive(false);
    group->SetActive(true);
    EXPECT_EQ(gb->mRenderers.size(), 1u);
    EXPECT_EQ(gb->mGraphics.size(), 2u) << "the single binder's object gives nothing, its child does";
    EXPECT_EQ(first->material()->renderQueue(), 3000);
    EXPECT_EQ(singleRenderer->material()->renderQueue(), 3050) << "its own binder's";
    EXPECT_EQ(belowImage->material().Get(), mat.Get());
    EXPECT_EQ(plainImage->material().Get(), mat.Get());
    EXPECT_EQ(mat->renderQueue(), 3000);

    auto late = WithRenderer(Plain("Late", group->transform()));
    late->SetSharedMaterial(NewMaterial("LateMat"));
    // A setting change collects again before it applies, which is how Late gets 2000 without
    // another enable.
    gb->SetBaseSort(2000);
    EXPECT_EQ(late->material()->renderQueue(), 2000);
    gb->SetOffset(3);
    EXPECT_EQ(first->material()->renderQueue(), 2003);
    // Both images share mMat, so its queue is the group's 2000 + 3 however many graphics use it.
    EXPECT_EQ(mat->renderQueue(), 2003);

    // Clearing mMat does not take it off graphics that already have it. It matters for Untouched,
    // which still has the default material when the setter collects it.
    gb->mMat.Reset();
    auto untouched = Box("Untouched", {10, 10}, {}, RT(group))->AddComponent<torvex::Image>();
    gb->SetOffset(4);
    EXPECT_TRUE(IsDefaultUiMaterial(untouched->material().Get())) << "no mMat: left alone";
    EXPECT_EQ(torvex::Graphic::defaultGraphicMaterial()->renderQueue(), defaultQueue_);
}

// Offsets come from templates and scripts unchecked: an order plus an offset past the int range
// wraps around (no signed overflow) for the canvas binder and both queue binders.
TEST_F(QueueTest, OrdersAndQueuesPastTheIntRangeWrapAround) {
    constexpr int kMax = 2147483647;
    // Written as a subtraction because 2147483648 does not fit in an int and so cannot simply be
    // negated.
    constexpr int kMin = -kMax - 1;
    auto win = Box("Window", {100, 100});
    auto winCanvas = win->AddComponent<Canvas>();
    winCanvas->SetOverrideSorting(true);
    winCanvas->SetSortingOrder(10);
    win->AddComponent<UISortCanvasMonitor>();
    auto inner = Box("Inner", {100, 100}, {}, RT(win));
    auto innerCanvas = inner->AddComponent<Canvas>();
    innerCanvas->SetOverrideSorting(true);
    auto binder = inner->AddComponent<UISortCanvasBinder>();
    // The binder needs a frame to find its monitor before its offset can be applied to the
    // monitor's order.
    sp_.Frame(1.0f / 60.0f);
    // 10 + 2147483647 is 9 past the first value that wraps, so the result is the minimum plus 9.
    binder->SetOffset(kMax);
    EXPECT_EQ(innerCanvas->sortingOrder(), kMin + 9);
    // The minimum plus the maximum is -1 with no wrap. The next offset, -1, goes one below the
    // minimum and comes out at the maximum.
    winCanvas->SetSortingOrder(kMin);
    sp_.Frame(1.0f / 60.0f);
    EXPECT_EQ(innerCanvas->sortingOrder(), -1);
    binder->SetOffset(-1);
    EXPECT_EQ(innerCanvas->sortingOrder(), kMax);

    auto icon = Box("Icon", {10, 10});
    WithRenderer(icon)->SetSharedMaterial(NewMaterial("Mesh"));
    auto qb = icon->AddComponent<UISortRendererQueueBinder>();
    // The field write applies nothing by itself. The setter on the next line applies both values
    // together.
    qb->mBaseSort = kMin;
    qb->SetOffset(-1);
    EXPECT_EQ(icon->GetComponent<Renderer>()->material()->renderQueue(), kMax);
    auto group = Box("Group", {10, 10});
    WithRenderer(Plain("Child", group->transform()))->SetSharedMaterial(NewMaterial("Child"));
    auto gb = group->AddComponent<UISortRendererQueueGroupBinder>();
    // The child exists before the group binder is added, and each setter collects again. The base
    // alone gives the minimum, and the offset then wraps it to the maximum.
    gb->SetBaseSort(kMin);
    gb->SetOffset(-1);
    EXPECT_EQ(gb->mRenderers.at(0)->material()->renderQueue(), kMax);
}

// ---- UIDepth ----

TEST_F(SortTest, UIDepthAddsACanvasAndARayCasterAndOverridesTheOrder) {
    // The panel starts with a disabled canvas of order 3, so the checks show that an existing
    // canvas is reused, enabled and overridden, with no second one added.
    auto panel = Box("Panel", {50, 50});
    auto existing = panel->AddComponent<Canvas>();
    existing->SetSortingOrder(3);
    existing->SetEnabled(false);
    auto depth = panel->AddComponent<UIDepth>();
    // A plain field write, applied in the next frame. SetOrder further down applies its value
    // within the call, so no frame is run for the fresh object.
    depth->order = 25;
    Frame();
    EXPECT_EQ(panel->GetComponent<Canvas>().Get(), existing.Get()) << "its canvas is kept";
    EXPECT_TRUE(existing->overrideSorting());
    EXPECT_EQ(existing->sortingOrder(), 25);
    EXPECT_TRUE(existing->enabled());
    EXPECT_TRUE(panel->GetComponent<torvex::GraphicRaycaster>());

    auto fresh = Box("Fresh", {50, 50});
    fresh->AddComponent<UIDepth>()->SetOrder(-4);
    ASSERT_TRUE(fresh->GetComponent<Canvas>());
    EXPECT_EQ(fresh->GetComponent<Canvas>()->sortingOrder(), -4);
    EXPECT_EQ(fresh->GetComponents<torvex::GraphicRaycaster>().size(), 1u);
    // Applying the order again must find the ray caster added the first time, or repeated calls
    // would pile up more of them.
    fresh->GetComponent<UIDepth>()->Setorder();
    EXPECT_EQ(fresh->GetComponents<torvex::GraphicRaycaster>().size(), 1u) << "one ray caster";
}

TEST_F(SortTest, UIDepthOutsideTheUILeavesInactiveDescendants) {
    auto top = Plain("Top", nullptr);
    auto mine = WithRenderer(top);
    auto child = WithRenderer(Plain("Child", top->transform()));
    auto offObj = Plain("Off", top->transform());
    auto off = WithRenderer(offObj);
    // BelowOff is not switched off itself but sits under an object that is, so it is inactive in
    // the hierarchy and keeps 0 as well.
    auto belowOff = WithRenderer(Plain("BelowOff", offObj->transform()));
    offObj->SetActive(false);
    auto depth = top->AddComponent<UIDepth>();
    // Set before the first frame, because the depth applies itself then and would otherwise add a
    // canvas to this object.
    depth->isUI = false;
    depth->order = 6;
    Frame();
    EXPECT_EQ(mine->sortingOrder(), 6);
    EXPECT_EQ(child->sortingOrder(), 6);
    EXPECT_EQ(off->sortingOrder(), 0);
    EXPECT_EQ(belowOff->sortingOrder(), 0);
    EXPECT_FALSE(top->GetComponent<Canvas>()) << "no canvas outside the UI";
}

// ---- hooks ----

class HooksTest : public SortTest {
protected:
    // The default graphic texture and the input state are global. An empty texture takes away the
    // black one set by the hook, and the input reset clears the mouse button and position.
    void TearDown() override {
        torvex::Graphic::SetDefaultGraphicTexture({});
        torvex::Input::Reset();
        SortTest::TearDown();
    }
};

TEST_F(HooksTest, GraphicSettingDrawsUntexturedGraphicsBlackAndGoes) {
    auto box = Box("Box", {100, 100});
    box->AddComponent<torvex::Image>();
    Frame();
    // The picture before the setting shows that the image is white with no texture, so the black
    // below can be put down to the hook.
    auto white = torvex::CanvasRasterizer::RenderScreen();
    EXPECT_EQ(torvex::ScreenCapture::PixelAt(white, 400, 300), torvex::Rgba8(255, 255, 255, 255));

    auto setting = SceneObject::Create("Setting")->AddComponent<UIGraphicSetting>();
    Frame();
    // The reference turns false once its object is destroyed. The texture is held by Graphic and
    // stays after the setting is gone.
    EXPECT_FALSE(setting) << "it destroyed itself";
    auto tex = torvex::Graphic::defaultGraphicTexture();
    EXPECT_EQ(tex.Get(), torvex::Texture2D::BlackTexture().Get());
    EXPECT_EQ(tex->width(), 4);
    // The image was built with the earlier texture. Marking it dirty has it built again with the
    // new default.
    box->GetComponent<torvex::Image>()->SetAllDirty();
    Frame();
    auto black = torvex::CanvasRasterizer::RenderScreen();
    EXPECT_EQ(torvex::ScreenCapture::PixelAt(black, 400, 300), torvex::Rgba8(0, 0, 0, 255));
}

// Counts presses on its object.
class PressCounter : public torvex::ScriptComponent, public torvex::IPointerDownHandler {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<PressCounter>("SortTest.PressCounter", "Tests").Base<torvex::ScriptComponent>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void OnPointerDown(torvex::PointerEventData&) override { ++presses; }
    int presses = 0;
};

// A press goes to the shape when it lands in the polygon and otherwise falls through to the larger
// image behind, so each case checks both counters.
TEST_F(HooksTest, PolygonImageTakesPressesOnlyInsideItsPolygon) {
    root_->AddComponent<torvex::GraphicRaycaster>();
    SceneObject::Create("EventSystem")->AddComponent<torvex::EventSystem>();
    auto back = Box("Back", {400, 400});
    auto backCounter = back->AddComponent<PressCounter>();
    back->AddComponent<torvex::Image>();
    auto shape = Box("Shape", {200, 200});
    shape->AddComponent<PolygonImage>();
    // A triangle over the left half of the rect: (-100,-100), (0, 100), (-100, 100) locally.
    shape->AddComponent<torvex::PolygonCollider2D>()->SetPoints({{-100, -100}, {0, 100}, {-100, 100}});
    auto counter = shape->AddComponent<PressCounter>();
    Frame();

    struct Case {
        const char* what;
        Vec2 at;
        bool shape;
    } cases[] = {
        {"inside the triangle", {330, 350}, true},
        {"in the rect, outside the triangle", {470, 250}, false},
        {"the triangle's other side", {390, 250}, false},
    };
    for (const Case& c : cases) {
        // The counters run on through the cases, so each case looks at the difference.
        const int before = counter->presses, backBefore = backCounter->presses;
        torvex::Input::SetMousePosition({c.at.x, c.at.y, 0});
        torvex::Input::SetMouseButton(0, true);
        Frame();
        // The release gets a frame of its own, so the next case starts with the button up and its
        // press counts as a new one.
        torvex::Input::SetMouseButton(0, false);
        Frame();
        EXPECT_EQ(counter->presses - before, c.shape ? 1 : 0) << c.what;
        EXPECT_EQ(backCounter->presses - backBefore, c.shape ? 0 : 1) << c.what << ": the image below takes it";
    }
}

TEST_F(HooksTest, PolygonImageTestsTheOriginWhenTheRayMissesThePlane) {
    // Outside any canvas, at (50, 50); a camera behind the plane looking away never meets it.
    auto o = SceneObject::Create("Shape");
    o->AddComponent<torvex::RectTransform>()->SetSizeDelta({200, 200});
    o->transform()->SetPosition({50, 50, 0});
    auto image = o->AddComponent<PolygonImage>();
    auto cam = SceneObject::Create("Cam");
    cam->transform()->SetPosition({0, 0, 10});
    auto camera = cam->AddComponent<torvex::Camera>();
    // With no collider there is no area to hit, and the answer is false whatever the ray does.
    EXPECT_FALSE(image->IsRaycastLocationValid({400, 300}, camera.Get())) << "no collider";
    auto polygon = o->AddComponent<torvex::PolygonCollider2D>();
    polygon->SetPoints({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    // Position 50 plus offset -50 puts the square from -10 to 10 around the world origin, which is
    // the point tested when the plane is missed. With offset 0 it spans 40 to 60 and the origin
    // lies outside.
    polygon->SetOffset({-50, -50});  // around the world origin
    EXPECT_TRUE(image->IsRaycastLocationValid({400, 300}, camera.Get()));
    polygon->SetOffset({0, 0});  // around the object
    EXPECT_FALSE(image->IsRaycastLocationValid({400, 300}, camera.Get()));
}

TEST_F(HooksTest, RebuildQueueDiagnosticLogsEachQueuedGraphic) {
    std::vector<std::string> lines;
    // Keeps just the messages with the diagnostic's own wording, so other log output during these
    // frames does not upset the count.
    const auto id = torvex::EngineLog::mainThreadMessage().Subscribe([&](const torvex::LogEntry& e) {
        if (e.message.find("网格重建") != std::string::npos) lines.push_back(e.message);
    });
    auto icon = Box("Icon", {10, 10});
    auto image = icon->AddComponent<torvex::Image>();
    // Lets the new image go through its first build, which would otherwise be logged as a queued
    // graphic once the diagnostic runs.
    Frame();
    SceneObject::Create("Diag")->AddComponent<ShowRebuildQueueScript>();
    Frame();
    EXPECT_TRUE(lines.empty()) << "nothing queued";
    // A colour change queues this one image for the next frame, which gives a single line starting
    // with its object's name.
    image->SetColor({1, 0, 0, 1});
    Frame();
    // The callback refers to the local vector, so it must be gone before the test returns. It is
    // removed ahead of the assertion because a failed ASSERT leaves the function at once.
    torvex::EngineLog::mainThreadMessage().Unsubscribe(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Icon引起Canvas网格重建");
}

}  // namespace
}  // namespace vask
