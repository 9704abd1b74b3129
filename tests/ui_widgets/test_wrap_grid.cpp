// The recycling grid: content layout, the reset and its slot array, paging with and without a
// holder, requests for more rows, the throttle, jumps, the queue, culling and failures.

#include <cmath>

#include "platform/engine/Time.h"
#include "wrap_grid_fixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;
using Align = UIWrapGrid::Align;

using GridTest = test::WrapGridTest;

// Checks how direction, alignment and the signs of the cell size turn into the content's pivot,
// anchors and size and the centre of the first cell. Ten rows at three per line need four lines,
// so the content is 4 x 100 = 400 long when horizontal and 4 x 50 = 200 when vertical. The size
// across the scroll direction is 0 because the anchors stretch there.
TEST_F(GridTest, ContentLayoutTable) {
    // A negative gw or gh reverses the direction in which cells advance. Along the scroll axis it
    // also moves the anchors to the opposite edge, while the content size stays positive.
    struct Case {
        bool horizontal;
        Align align;
        float gw, gh;
        Vec2 pivot, origin, anchorMin, anchorMax, size;
    };
    // Three items per line, ten rows (four lines), offset (5, 7).
    const Case cases[] = {
        {true, Align::Center, 100, 50, {0, 0.5f}, {55, 57}, {0, 0}, {0, 1}, {400, 0}},
        {true, Align::Center, -100, -50, {1, 0.5f}, {-45, -43}, {1, 0}, {1, 1}, {400, 0}},
        {true, Align::Head, 100, 50, {0, 1}, {55, -18}, {0, 0}, {0, 1}, {400, 0}},
        {true, Align::Head, -100, -50, {1, 1}, {-45, -118}, {1, 0}, {1, 1}, {400, 0}},
        {true, Align::Tail, 100, 50, {0, 0}, {55, 132}, {0, 0}, {0, 1}, {400, 0}},
        {true, Align::Tail, -100, -50, {1, 0}, {-45, 32}, {1, 0}, {1, 1}, {400, 0}},
        {false, Align::Center, 100, 50, {0.5f, 1}, {-95, -18}, {0, 1}, {1, 1}, {0, 200}},
        {false, Align::Center, -100, -50, {0.5f, 0}, {105, 32}, {0, 0}, {1, 0}, {0, 200}},
        {false, Align::Head, 100, 50, {0, 1}, {55, -18}, {0, 1}, {1, 1}, {0, 200}},
        {false, Align::Head, -100, -50, {0, 0}, {-245, 32}, {0, 0}, {1, 0}, {0, 200}},
        {false, Align::Tail, 100, 50, {1, 1}, {-245, -18}, {0, 1}, {1, 1}, {0, 200}},
        {false, Align::Tail, -100, -50, {1, 0}, {-45, 32}, {0, 0}, {1, 0}, {0, 200}},
    };
    // First row of the table, traced: the origin's x is the offset 5 plus half a cell, 55. Its y
    // is 7 plus one whole cell, 57, so the three cells of a line lie at 57, 7 and -43, centred on
    // the offset.
    Make();
    grid_->SetRealCount(10);
    grid_->mGridCountPerLine = 3;
    grid_->mOrginOffset = {5, 7};
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal ? "horizontal " : "vertical ") + std::to_string(int(c.align)) + " " +
                     std::to_string(c.gw));
        // The four setters only take effect in the layout of the next frame, so one Frame covers
        // them all and the expectations come after it.
        grid_->SetIsHorizontal(c.horizontal);
        grid_->SetOrginAlign(c.align);
        grid_->SetGridWidth(c.gw);
        grid_->SetGridHeight(c.gh);
        Frame();
        auto* rt = Content();
        EXPECT_FLOAT_EQ(rt->pivot().x, c.pivot.x);
        EXPECT_FLOAT_EQ(rt->pivot().y, c.pivot.y);
        EXPECT_FLOAT_EQ(grid_->mOrgin.x, c.origin.x);
        EXPECT_FLOAT_EQ(grid_->mOrgin.y, c.origin.y);
        EXPECT_FLOAT_EQ(rt->anchorMin().x, c.anchorMin.x);
        EXPECT_FLOAT_EQ(rt->anchorMin().y, c.anchorMin.y);
        EXPECT_FLOAT_EQ(rt->anchorMax().x, c.anchorMax.x);
        EXPECT_FLOAT_EQ(rt->anchorMax().y, c.anchorMax.y);
        EXPECT_FLOAT_EQ(rt->sizeDelta().x, c.size.x);
        EXPECT_FLOAT_EQ(rt->sizeDelta().y, c.size.y);
    }
}

// Fifty rows of 100 make 5000 units. Halving the height has to leave that size alone until the
// frame, then give 50 x 50 = 2500, drop the scroll offset and put row 0's centre at -25.
TEST_F(GridTest, ASettingChangeReLaysOutOnTheNextFrameAndReturnsToTheStart) {
    Make();
    grid_->SetRealCount(50);
    grid_->addItemPerFrame = -1;
    Frames(2);
    Content()->SetAnchoredPosition({0, 1234});
    Frame();
    grid_->SetGridHeight(50);
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 5000.0f) << "not before the next frame";
    Frame();
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 2500.0f);
    EXPECT_FLOAT_EQ(Content()->anchoredPosition().y, 0.0f) << "back at the start";
    EXPECT_FLOAT_EQ(RT(grid_->GetItem(0))->anchoredPosition().y, -25.0f);
}

// With neither a template nor a holder, the children already under the content become the slots,
// in child order, and their number serves as the row count. Row p is centred at -50 - 100p, so row
// 4 lies at -450.
TEST_F(GridTest, AStaticListWithoutTemplateOrHolderAdoptsTheContentsChildren) {
    Make();
    grid_->SetItemPrefab(nullptr);
    for (int i = 0; i < 5; ++i) TopAnchored(RT(Box(("child " + std::to_string(i)).c_str(), {200, 100}, {}, Content())));
    grid_->addItemPerFrame = -1;
    Frame();
    grid_->Reset();
    EXPECT_EQ(grid_->itemCount(), 5);
    EXPECT_EQ(grid_->realCount(), 5) << "no holder: the ring's own count";
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 5);
    for (int p = 0; p < 5; ++p) {
        auto item = grid_->GetItem(p);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name(), "child " + std::to_string(p));
        EXPECT_TRUE(item->activeSelf());
        EXPECT_FLOAT_EQ(RT(item)->anchoredPosition().y, -50.0f - 100.0f * p);
    }
    EXPECT_EQ(Content()->childCount(), 5) << "nothing made";
}

// Paging fills one row per frame by default, so ten frames are more than the six rows need. The
// holder is asked to fill each row once, in order, and a row outside the window has no item.
TEST_F(GridTest, ItemsOneAtATimeFillTheExtendedView) {
    Make();
    UseHolder();
    grid_->Reset();
    EXPECT_EQ(grid_->realCount(), 0) << "a holder: rows come from it";
    grid_->SetRealCount(100);
    Frames(10);
    // 400 + 2 x 100 units of extended view: six rows.
    EXPECT_EQ(grid_->viewEnd(), 6);
    EXPECT_EQ(holder_.inits, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(grid_->GetItem(3)->name(), "row 3");
    EXPECT_EQ(Content()->childCount(), 6);
    EXPECT_FALSE(grid_->GetItem(6));
    EXPECT_EQ(grid_->minItemCount(), 6);
}

// A holder without rows is asked for more as soon as paging finds none. Its refusal lowers the
// target to the rows at hand, here 0, so the later frames do not ask again.
TEST_F(GridTest, RealCountZeroWithAHolderRefusingMoreRows) {
    Make();
    UseHolder();
    grid_->Reset();
    Frames(3);
    EXPECT_EQ(holder_.requests, 1) << "asked once, then paging stopped";
    EXPECT_EQ(grid_->viewEnd(), 0);
    EXPECT_EQ(grid_->mIndexTarget, 0);
    EXPECT_EQ(Content()->childCount(), 0);
}

// Each request adds two rows before it returns, so the count goes 0, 2, 4, 6 and three requests
// satisfy the six-row view. Since the rows are there when the call returns, no pause is started.
TEST_F(GridTest, RowsArrivingInsideTheRequestLetTheLoopGoOnInTheSameFrame) {
    Make();
    UseHolder();
    grid_->addItemPerFrame = -1;
    holder_.onRequest = [](IWrapView& v) {
        v.SetRealCount(v.realCount() + 2);
        return true;
    };
    grid_->Reset();
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 6);
    EXPECT_EQ(grid_->realCount(), 6);
    EXPECT_EQ(holder_.requests, 3);
    EXPECT_EQ(grid_->waitTime(), 0.0f);
}

// Follows a request that is answered late: the grid pauses, frees the scroll view's movement for
// that time, and restores it only when paging has ended.
TEST_F(GridTest, RowsArrivingLaterEndThePauseAtOnceAndTheMovementTypeComesBack) {
    Make();
    UseHolder();
    // Returning true accepts the request without delivering rows, which is what starts the pause.
    holder_.onRequest = [](IWrapView&) { return true; };
    // The starting type must differ from Unrestricted, or the change and the later restore could
    // not be told apart.
    sr_->SetMovementType(torvex::ScrollMovementType::Clamped);
    grid_->Reset();
    grid_->SetRealCount(2);
    grid_->addItemPerFrame = -1;
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 2);
    EXPECT_EQ(holder_.requests, 1);
    EXPECT_NEAR(grid_->waitTime(), 10.0f, 1e-3f) << "waiting for the rows";
    EXPECT_EQ(sr_->movementType(), torvex::ScrollMovementType::Unrestricted) << "free while waiting";
    Frames(5);
    EXPECT_EQ(holder_.requests, 1) << "paused";

    grid_->SetRealCount(4);
    EXPECT_EQ(grid_->waitTime(), 0.0f) << "the pause ends at once";
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 4);
    EXPECT_EQ(holder_.requests, 2) << "then asks for the rest of the view";

    // No rows this time: after the time-out it asks again; refused, paging ends and the
    // saved movement type comes back.
    holder_.onRequest = nullptr;
    // Five ordinary frames are far shorter than the time-out, so the second request is still
    // pending and movement stays free.
    Frames(5);
    EXPECT_EQ(holder_.requests, 2);
    EXPECT_EQ(sr_->movementType(), torvex::ScrollMovementType::Unrestricted);
    // Ten frames of one second, added to the short ones before, run past the ten-second pause.
    sp_.Frames(10, 1.0f);
    EXPECT_EQ(holder_.requests, 3) << "asked again after requestTimeOut";
    Frame();
    EXPECT_EQ(sr_->movementType(), torvex::ScrollMovementType::Clamped) << "restored";
    EXPECT_EQ(grid_->viewEnd(), 4);
}

// A negative limit fills the six rows in one frame, and 0 behaves like 1, so a grid cannot be
// stalled by it. With 3 the rows arrive as 3, then 6.
TEST_F(GridTest, AddItemPerFrameThrottle) {
    struct Case {
        int32_t k;
        int32_t afterOne, afterTwo;
    };
    const Case cases[] = {{-1, 6, 6}, {0, 1, 2}, {1, 1, 2}, {3, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("addItemPerFrame " + std::to_string(c.k));
        Make();
        grid_->addItemPerFrame = c.k;
        grid_->SetRealCount(100);
        Frame();
        EXPECT_EQ(grid_->viewEnd(), c.afterOne);
        Frame();
        EXPECT_EQ(grid_->viewEnd(), c.afterTwo);
        // Make builds a new scroll view for each case; the old one goes first so that it does not
        // keep running beside the next.
        torvex::DestroyImmediate(scroll_.Get());
    }
}

// Three slots cannot cover a view of six rows. Following the scroll would keep recycling slots
// that are still needed, so the window stays where it is, even with the content moved by 1000
// units.
TEST_F(GridTest, ARingSmallerThanTheViewPinsTheWindowToTheFirstRows) {
    Make();
    grid_->mItemCacheSize = 3;
    grid_->addItemPerFrame = -1;
    grid_->SetRealCount(100);
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 3);
    Content()->SetAnchoredPosition({0, 1000});
    Frames(3);
    EXPECT_EQ(grid_->viewEnd(), 3) << "stays on rows 0 to 2";
    EXPECT_EQ(grid_->mIndexTarget, 3);
}

TEST_F(GridTest, AScrollOfMoreThanARingJumps) {
    Make();
    UseHolder();
    grid_->Reset();
    grid_->SetRealCount(1000);
    grid_->addItemPerFrame = -1;
    Frame();
    // Forgets the rows of the first fill, so that the list compared below holds only what the jump
    // asked for.
    holder_.inits.clear();
    Content()->SetAnchoredPosition({0, 5000});
    Frame();
    // The extended view reaches row 54's centre (its bottom at 5500 units): target 55, and the
    // window starts one ring (8) before it instead of paging through rows 6 to 46.
    EXPECT_EQ(grid_->viewEnd(), 55);
    EXPECT_EQ(holder_.inits, (std::vector<int32_t>{47, 48, 49, 50, 51, 52, 53, 54}));
    ExpectRowsInViewShown();
    // Back to the top: a backward jump to the window 7..14, paged back to 0..7.
    holder_.inits.clear();
    Content()->SetAnchoredPosition({0, 0});
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 8);
    EXPECT_EQ(holder_.inits, (std::vector<int32_t>{6, 5, 4, 3, 2, 1, 0}));
    ExpectRowsInViewShown();
    // Row 7 kept the item of the jumped window; it is filled again before it scrolls into view.
    Frame();
    EXPECT_EQ(holder_.inits.back(), 7);
    // Row 7 is centred at 750, the lower edge of the view at this offset, so this shows whether
    // its item was really filled again.
    Content()->SetAnchoredPosition({0, 350});
    Frames(3);
    ExpectRowsInViewShown();
}

// The fling's final position depends on the scroll physics, so only a lower bound is asserted.
// What has to hold wherever it stops is that the rows in view have their items.
TEST_F(GridTest, AFlingPagesTheWindowAlongAndEveryRowInViewHasItsItem) {
    Make();
    UseHolder();
    grid_->Reset();
    grid_->SetRealCount(1000);
    Frames(10);
    Drag({0, 300}, 5);
    Settle();
    Frames(20);
    EXPECT_GT(Content()->anchoredPosition().y, 1000.0f) << "flung well down the list";
    ExpectRowsInViewShown();
}

TEST_F(GridTest, ScrollingWhilePagingThenStoppingLeavesNoRowInViewEmpty) {
    Make();
    UseHolder();
    grid_->Reset();
    grid_->SetRealCount(1000);
    Frames(2);
    // Guards the premise: if the window were already full, the scroll below would not interrupt
    // any paging.
    ASSERT_LT(grid_->viewEnd(), grid_->mIndexTarget) << "still paging";
    Content()->SetAnchoredPosition({0, 350});
    Frame();
    // One row is added per frame, so thirty frames leave ample time for the window to catch up
    // after the scrolling has stopped. The extended view ends at 350 + 400 + 100 = 850, which
    // makes row 7 the last one wanted.
    Frames(30);
    EXPECT_EQ(grid_->viewEnd(), 8) << "rows 3 to 7 in view";
    ExpectRowsInViewShown();
}

// Rows waiting to be filled again sit in a queue that ignores repeats and rows outside the window.
// InitItem only queues; the holder is called in the next frame.
TEST_F(GridTest, QueueDedupesAndDoublesKeepingItsOrder) {
    Make(10.0f);
    UseHolder();
    grid_->Reset();
    grid_->mItemCacheSize = 24;
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    Frame();
    // mItemCacheSize is written directly, so the ring in use keeps its old size until a reset
    // reads it.
    grid_->Reset();  // the ring of 24 takes effect
    grid_->SetRealCount(100);
    Frame();
    ASSERT_EQ(grid_->viewEnd(), 24);
    ASSERT_EQ(grid_->mInitItem.size(), 16u);
    holder_.inits.clear();
    // The second 5, the 24 and the -1 add nothing. Row 5 and the 18 rows from 23 down to 6 make 19
    // entries, more than the 16 places, so the queue has to grow while it is filled.
    grid_->InitItem(5);
    grid_->InitItem(5);
    grid_->InitItem(24);   // past the window end
    grid_->InitItem(-1);
    for (int32_t p = 23; p >= 6; --p) grid_->InitItem(p);
    EXPECT_EQ(grid_->mInitItem.size(), 32u) << "doubled at 16 pending rows";
    Frame();
    std::vector<int32_t> want{5};
    for (int32_t p = 23; p >= 6; --p) want.push_back(p);
    // Row 5 first and then the descending run shows that growing kept the order of the queue and
    // did not sort by row.
    EXPECT_EQ(holder_.inits, want);
}

// Culling goes by a row's centre. At offset 1000 the extended view spans 900 to 1500, so row 8 at
// 850 is hidden while rows 9 at 950 and 14 at 1450 stay. Switching it on takes effect in the next
// frame, switching it off at once.
TEST_F(GridTest, CullingHidesItemsOutsideTheExtendedView) {
    Make();
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    Frame();
    Content()->SetAnchoredPosition({0, 1000});
    Frames(2);
    // Rows 10 to 13 in view, the window 7 to 14 (ring 8): row 8's centre is outside the
    // extended view, row 9's inside.
    ASSERT_EQ(grid_->viewEnd(), 15);
    EXPECT_TRUE(grid_->GetItem(8)->activeSelf()) << "no culling";
    grid_->SetCullItem(true);
    Frame();
    EXPECT_FALSE(grid_->GetItem(8)->activeSelf());
    EXPECT_TRUE(grid_->GetItem(9)->activeSelf()) << "on the extended view's edge";
    EXPECT_TRUE(grid_->GetItem(14)->activeSelf());
    grid_->SetCullItem(false);
    EXPECT_TRUE(grid_->GetItem(8)->activeSelf()) << "shown again at once";
}

// A holder may refuse to fill a row. The window then ends before that row, its item is hidden but
// kept, and paging waits before it tries again.
TEST_F(GridTest, ARefusedRowIsHiddenAndPausesForAFifthOfASecond) {
    Make();
    UseHolder();
    grid_->Reset();
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    bool refuse = true;
    // The flag is captured by reference, so clearing it later lets the same callback accept row 2.
    holder_.onInit = [&refuse](IWrapView&, SceneObject*, int32_t index) { return !(refuse && index == 2); };
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 2);
    EXPECT_EQ(grid_->mIndexTarget, 2) << "paging stops";
    EXPECT_NEAR(grid_->waitTime(), 0.2f, 1e-4f);
    // Held to show that the retry shows this same object again.
    Ref<SceneObject> slot2 = grid_->mItems[2];
    ASSERT_TRUE(slot2);
    EXPECT_FALSE(slot2->activeSelf());
    refuse = false;
    sp_.Frame(0.1f);
    EXPECT_EQ(holder_.inits.back(), 2) << "not asked again while paused";
    EXPECT_EQ(std::count(holder_.inits.begin(), holder_.inits.end(), 2), 1);
    // 0.1 + 0.15 = 0.25 seconds have now passed, more than the 0.2 of the pause.
    sp_.Frame(0.15f);
    Content()->SetHasChanged(true);  // the next window step sets a target again
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 6);
    EXPECT_TRUE(slot2->activeSelf());
}

// Once armed, destroys its own object when it wakes, so a copy of a template carrying it
// yields nothing.
class VanishingOnWake : public torvex::ScriptComponent {
public:
    // Stays false while the component is added to the prefab, so an Awake run by that call leaves
    // the template alive and only the copies destroy themselves.
    static inline bool armed = false;
    static const corelib::Type& StaticType() {
        // A local static, so the type is registered once, on first use.
        static const corelib::Type& t = corelib::Type::Register<VanishingOnWake>("Test.VanishingOnWake", "Vask")
                                            .Base<torvex::ScriptComponent>()
                                            .Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void Awake() override {
        if (armed) torvex::DestroyImmediate(sceneObject());
    }
};

// Making an item can fail even with a template set. The grid then logs the names of the grid and
// the template, leaves the slot empty and waits one second, so a broken template does not cause an
// attempt and a warning in each frame.
TEST_F(GridTest, AFailingTemplateWarnsAndPausesOneSecond) {
    Make();
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    Frame();
    ASSERT_EQ(grid_->viewEnd(), 6);
    // The first fill worked, so its items are dropped and a reset is requested; otherwise the
    // existing items would be reused and the template not copied at all.
    grid_->Dispose();
    grid_->SetNeedReset(true);
    prefab_->AddComponent<VanishingOnWake>();
    VanishingOnWake::armed = true;
    grid_->SetRealCount(100);
    Frame();
    VanishingOnWake::armed = false;
    EXPECT_TRUE(Logged("UIWrapGrid[Scroll] instance itemPrefab[Cell] failed!!!")) << testing::PrintToString(log_);
    EXPECT_EQ(grid_->viewEnd(), 0);
    EXPECT_NEAR(grid_->waitTime(), 1.0f, 1e-4f);
    EXPECT_FALSE(grid_->mItems[0]) << "the slot keeps nothing";

    // A destroyed template reads as none.
    log_.clear();
    torvex::DestroyImmediate(prefab_.Get());
    sp_.Frame(1.0f);
    // The frame before used up the one-second pause, but the failure had also ended paging.
    // Marking the content as changed makes the window step set a new target.
    Content()->SetHasChanged(true);
    Frame();
    EXPECT_TRUE(Logged("UIWrapGrid[Scroll] instance itemPrefab[null] failed!!!")) << testing::PrintToString(log_);
}

// Without a scroll view the grid has no content to lay out, so it logs an error and disables
// itself.
TEST_F(GridTest, NoScrollViewLogsTheErrorAndDisablesTheGrid) {
    auto o = Box("Plain", {200, 400});
    auto* grid = o->AddComponent<UIWrapGrid>().Get();
    Frame();
    EXPECT_TRUE(Logged("UIWrapGrid[Plain (UIWrapGrid)] need ScrollRect!!!")) << testing::PrintToString(log_);
    EXPECT_FALSE(grid->enabled());
    EXPECT_FALSE(grid->mContent);
    EXPECT_EQ(grid->minItemCount(), 0);
}

// The array has a power-of-two size that holds the ring: 40 slots need 64, 20 need 32 and 10 need
// 16. It shrinks only when larger than twice the need, and then to twice the need: from 64 with a
// need of 16 it goes to 32.
TEST_F(GridTest, SlotArrayGrowsAndShrinksOnlyBeyondTwiceTheNeed) {
    Make(10.0f);
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    Frame();
    EXPECT_EQ(grid_->mItems.size(), 16u);
    grid_->SetItemCacheSize(40);
    Frame();
    EXPECT_EQ(grid_->mItems.size(), 64u);
    EXPECT_EQ(grid_->viewEnd(), 40) << "the ring of 40 covers 40 of the 42 rows in view";
    // One slot on each side of the later size of 32: row 20 has to survive the shrinking, row 35
    // has to go.
    Ref<SceneObject> kept = grid_->mItems[20];
    Ref<SceneObject> dropped = grid_->mItems[35];
    ASSERT_TRUE(kept && dropped);

    grid_->SetItemCacheSize(20);
    Frame();
    EXPECT_EQ(grid_->mItems.size(), 64u) << "32 is the need; 64 is not beyond twice that";
    grid_->SetItemCacheSize(10);
    Frame();
    EXPECT_EQ(grid_->mItems.size(), 32u);
    torvex::Ref<torvex::SceneObject> none;
    Frame();  // the destruction takes effect at the frame's end
    EXPECT_FALSE(dropped) << "slots from 32 on are destroyed";
    ASSERT_TRUE(kept) << "slots beyond the ring but inside the array stay";
    EXPECT_TRUE(kept->activeSelf()) << "lowering itemCacheSize leaves them untouched";
    EXPECT_EQ(grid_->itemCount(), 10);
}

// Dispose destroys the items and clears the counts at once, and the frames after it must not
// refill the grid. Only a Reset brings it back, and the row count has to be given again afterwards
// because it was cleared too.
TEST_F(GridTest, DisposeEmptiesTheGridUntilTheNextReset) {
    Make();
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    Frame();
    grid_->Dispose();
    EXPECT_EQ(grid_->viewEnd(), 0);
    EXPECT_EQ(grid_->itemCount(), 0);
    EXPECT_EQ(grid_->realCount(), 0);
    EXPECT_EQ(Content()->childCount(), 0);
    EXPECT_TRUE(grid_->mItems.empty());
    Frames(3);
    EXPECT_EQ(Content()->childCount(), 0) << "idle";
    grid_->Reset();
    grid_->SetRealCount(10);
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 6);
}

// The enumerator reads the window at each step instead of copying it at the start. Scrolling by
// 200 after the second row moves the end from 6 to 7, and as the ring still has room for rows 0 to
// 6, the loop simply gets one row more.
TEST_F(GridTest, ItemsAreTheWindowsRowsReadLazily) {
    Make();
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    Frame();
    auto items = grid_->items();
    std::vector<int32_t> rows;
    while (items.MoveNext()) {
        rows.push_back(items.Current().row);
        EXPECT_EQ(items.Current().item, grid_->GetItem(items.Current().row));
        if (rows.size() == 2) {
            Content()->SetAnchoredPosition({0, 200});
            Frame();  // the window moves on mid-enumeration
        }
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6})) << "row 6 joined the window meanwhile";
    EXPECT_THROW(items.Reset(), corelib::NotSupportedException);
}

TEST_F(GridTest, ADestroyedHolderCountsAsNone) {
    // Both a component and a holder, so the engine can destroy it while the grid still refers to
    // it.
    class CmpHolder : public torvex::ScriptComponent, public test::HolderDouble {};
    Make();
    auto go = SceneObject::Create("holder");
    auto* h = go->AddComponent<CmpHolder>().Get();
    grid_->SetHolder(h);
    EXPECT_EQ(grid_->holder(), h);
    torvex::DestroyImmediate(go.Get());
    // The grid has to notice the destruction by itself; nobody called SetHolder again. Afterwards
    // it pages like a grid without a holder, one row in the first frame.
    EXPECT_EQ(grid_->holder(), nullptr);
    grid_->SetRealCount(10);
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 1) << "items used without initialisation";
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// A holder that destroys the item it is given: the grid must not page forever (every pass
// would make a new item for the same row).
TEST_F(GridTest, AHolderThatDestroysItsItemStopsPagingInsteadOfLooping) {
    MakeFilled(100);
    holder_.onInit = [](IWrapView&, SceneObject* item, int32_t index) {
        if (index == 7) torvex::DestroyImmediate(item);
        return true;
    };
    Content()->SetAnchoredPosition({0, 350});  // the extended view reaches row 7
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 7) << "row 7 has no item to show";
    // Lowering the target to the failing row is what ends the loop: the callback answered true, so
    // the grid has to notice on its own that the item is gone. It then waits as it does for a
    // refused row.
    EXPECT_EQ(grid_->mIndexTarget, 7);
    EXPECT_NEAR(grid_->waitTime(), 0.2f, 1e-4f);
    EXPECT_EQ(std::count(holder_.inits.begin(), holder_.inits.end(), 7), 1);
}

// A holder that resets the grid to a smaller ring while an item of a large ring is filled.
TEST_F(GridTest, AHolderThatResetsTheGridDuringAFillLeavesItConsistent) {
    // Cells of 10 units put 42 rows in the extended view, so all 40 slots are filled in one frame
    // and row 39 is the last. Resetting there replaces the ring while the paging step that called
    // the holder is still running, and that step must not go on with the old sizes or slots.
    Make(10.0f);
    UseHolder();
    grid_->mItemCacheSize = 40;
    grid_->Reset();
    grid_->SetRealCount(100);
    grid_->addItemPerFrame = -1;
    bool once = true;
    // The flag limits this to one reset, and the row count is given again because the reset clears
    // it when a holder is set.
    holder_.onInit = [this, &once](IWrapView& v, SceneObject*, int32_t index) {
        if (index == 39 && once) {
            once = false;
            grid_->mItemCacheSize = 4;
            v.Reset();
            v.SetRealCount(100);
        }
        return true;
    };
    Frame();
    EXPECT_EQ(grid_->itemCount(), 4);
    // How many of the four rows are filled in the rest of this frame is left open; only going
    // beyond the new ring would be wrong. The following frames then have to complete it.
    EXPECT_LE(grid_->viewEnd(), 4);
    Frames(3);
    EXPECT_EQ(grid_->viewEnd(), 4) << "the small ring pins the window";
    for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(grid_->GetItem(p)) << "row " << p;
}

}  // namespace
}  // namespace vask
