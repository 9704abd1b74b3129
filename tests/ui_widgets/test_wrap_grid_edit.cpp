// Row edits of the recycling grid: Insert, Remove and the realCount setter change the ring in
// place, and no row of the window is left without its item.

#include <limits>

#include "wrap_grid_fixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;

// Holds the helpers that the edit tests share. MakeWindow brings the grid to a known window, a
// test then edits the rows, and Shown and Queue read back which items the window rows hold and
// which rows still wait for a fill.
class GridEditTest : public test::WrapGridTest {
protected:
    // Twenty rows, ring 8, the view scrolled to 500: the full window is rows 2 to 9.
    void MakeWindow(int32_t rows = 20, float scroll = 500.0f) {
        MakeFilled(rows);
        Content()->SetAnchoredPosition({0, scroll});
        Frame();
        // Forget the fills made during set-up, so a test that reads inits sees just the rows
        // filled after this point.
        holder_.inits.clear();
    }
    // The row each window row's item was filled for ("row N" names from the holder double).
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (auto items = grid_->items(); items.MoveNext();) {
            const SceneObject* o = items.Current().item.Get();
            // "none" means that the window row has no item, "hidden" that it has one which is
            // inactive, as for a row still waiting in the queue. Keeping them apart lets the table
            // tell a pending row from a lost one.
            names.push_back(!o ? "none" : o->activeSelf() ? o->name() : "hidden");
        }
        return names;
    }
    std::vector<int32_t> Queue() const {
        std::vector<int32_t> rows;
        const auto length = static_cast<int32_t>(grid_->mInitItem.size());
        // mInitItem is used as a ring: start and end are running positions, reduced modulo the
        // length only on access. With start equal to end the loop never runs, so the length is not
        // used as a divisor. Negative entries are cancelled rows and are left out.
        for (int32_t i = grid_->mInitItemStart; i < grid_->mInitItemEnd; ++i)
            if (int32_t r = grid_->mInitItem[static_cast<size_t>(i % length)]; r >= 0) rows.push_back(r);
        return rows;
    }
    static std::vector<std::string> Names(std::initializer_list<const char*> names) {
        return std::vector<std::string>(names.begin(), names.end());
    }
};

TEST_F(GridEditTest, EditTable) {
    // One edit of the same starting window, rows 2 to 9 of 20, with the state expected straight
    // after the call, before another frame has run.
    struct Case {
        const char* what;
        bool insert;
        int32_t index, count;
        // viewEnd is one past the last window row. The ring holds 8, so the window starts at
        // viewEnd - 8: removing rows 4 and 5 takes it from 10 to 8, the start falls to row 0, and
        // rows 0 and 1 have to be queued.
        int32_t viewEnd, target, realCount;
        bool paused;
        std::vector<int32_t> queue;
        std::vector<std::string> shown;  // rows from the window start
    };
    // An insert before the window shifts it whole, while one inside keeps viewEnd and pushes items
    // out. Two rows at 5 turn old rows 5 to 7 into 7 to 9, and old rows 8 and 9 would become 10
    // and 11, outside the window, which leaves two items for the new rows.
    const Case cases[] = {
        {"insert before the window", true, 0, 2, 12, 12, 22, false, {},
         Names({"row 4", "row 5", "row 6", "row 7", "row 8", "row 9", "row 10", "row 11"})},
        {"insert inside the window", true, 5, 2, 10, 10, 22, false, {5, 6},
         Names({"row 2", "row 3", "row 4", "hidden", "hidden", "row 7", "row 8", "row 9"})},
        {"append", true, 20, 3, 10, 10, 23, false, {},
         Names({"row 2", "row 3", "row 4", "row 5", "row 6", "row 7", "row 8", "row 9"})},
        {"insert a multiple of the span", true, 5, 5, 10, 10, 25, false, {5, 6, 7, 8, 9},
         Names({"row 2", "row 3", "row 4", "hidden", "hidden", "hidden", "hidden", "hidden"})},
        {"remove inside the window", false, 4, 2, 8, 8, 18, true, {0, 1},
         Names({"hidden", "hidden", "row 2", "row 3", "row 4", "row 5", "row 6", "row 7"})},
        {"remove up to the end", false, 8, 12, 8, 8, 8, true, {0, 1},
         Names({"hidden", "hidden", "row 2", "row 3", "row 4", "row 5", "row 6", "row 7"})},
        {"remove before the window", false, 0, 2, 8, 8, 18, false, {},
         Names({"row 0", "row 1", "row 2", "row 3", "row 4", "row 5", "row 6", "row 7"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeWindow();
        ASSERT_EQ(grid_->viewEnd(), 10);
        ASSERT_EQ(Shown(), Names({"row 2", "row 3", "row 4", "row 5", "row 6", "row 7", "row 8", "row 9"}));
        // The holder double names items after their rows; an edit renumbers the data, so the
        // names of kept items are renamed here the way a holder's data would follow.
        for (auto items = grid_->items(); items.MoveNext();) {
            const int32_t r = items.Current().row;
            int32_t now = r;
            // For two rows inserted at 5, the item of row 5 becomes "row 7". For a removal, the
            // rows taken out keep their old names and only those behind the cut move down.
            if (c.insert && r >= c.index) now = r + c.count;
            if (!c.insert && r >= c.index + c.count) now = r - c.count;
            items.Current().item->SetName("row " + std::to_string(now));
        }
        if (c.insert) grid_->Insert(c.index, c.count);
        else grid_->Remove(c.index, c.count);
        EXPECT_EQ(grid_->viewEnd(), c.viewEnd);
        EXPECT_EQ(grid_->mIndexTarget, c.target);
        EXPECT_EQ(grid_->realCount(), c.realCount);
        EXPECT_EQ(grid_->waitTime() > 0.0f, c.paused);
        if (c.paused) {
            // The pause accompanies the removals that had to queue rows. Neither the inserts nor
            // the removal before the window start one.
            EXPECT_NEAR(grid_->waitTime(), 0.2f, 1e-4f);
        }
        EXPECT_EQ(Queue(), c.queue);
        EXPECT_EQ(Shown(), c.shown);
        // Each case needs the untouched twenty-row window, so this scroll view goes before
        // MakeWindow builds the next.
        torvex::DestroyImmediate(scroll_.Get());
    }
}

TEST_F(GridEditTest, RemoveRaisesTheIndexBeforeLimitingTheCount) {
    MakeWindow(10, 0.0f);
    ASSERT_EQ(grid_->viewEnd(), 6);
    // The index is raised to 0 and the count stays 5, so rows 0 to 4 go, not just the two that the
    // range -3 to 1 covers. viewEnd drops from 6 to 1, and the one surviving item moves to row 0
    // without a new fill, which its unchanged name shows.
    grid_->Remove(-3, 5);
    EXPECT_EQ(grid_->realCount(), 5) << "rows 0 to 4 removed";
    EXPECT_EQ(grid_->viewEnd(), 1);
    EXPECT_EQ(grid_->GetItem(0)->name(), "row 5") << "the old row 5 is row 0 now";
    EXPECT_TRUE(Queue().empty());
    for (int32_t bad : {10, 11})
        grid_->Remove(bad, 1);
    grid_->Remove(0, 0);
    EXPECT_EQ(grid_->realCount(), 5) << "out-of-range removals change nothing";
    grid_->Insert(-1);
    // With five rows left, 5 would still be a valid index, meaning append, as 20 is in the table.
    // 6 is the first one past it.
    grid_->Insert(6);
    grid_->Insert(0, 0);
    EXPECT_EQ(grid_->realCount(), 5) << "out-of-range inserts change nothing";
}

TEST_F(GridEditTest, AQueuedRowThatIsRemovedIsCancelled) {
    MakeWindow();
    grid_->InitItem(3);
    grid_->InitItem(6);
    grid_->Remove(3, 1);
    // Read from the raw array, because Queue() drops negative entries and could not show that the
    // slot is still there.
    EXPECT_EQ(grid_->mInitItem[0], -1) << "the entry of row 3 is skipped";
    EXPECT_EQ(grid_->mInitItem[1], 6);
}

TEST_F(GridEditTest, ARemovalInsideAFullWindowLeavesNoRowBlankWhenScrolledBack) {
    MakeWindow(20, 500.0f);
    Content()->SetAnchoredPosition({0, 200});
    Frame();
    ASSERT_EQ(grid_->viewEnd(), 9) << "window 1 to 8";
    // Rows 3 and 4 are about to go, so the items of rows 5 to 8 are named for their new rows 3 to
    // 6 first. Otherwise the later checks would compare against stale names.
    for (auto items = grid_->items(); items.MoveNext();)
        if (items.Current().row >= 5) items.Current().item->SetName("row " + std::to_string(items.Current().row - 2));
    grid_->Remove(3, 2);
    // A step of 0.25 seconds outlasts the 0.2 second pause after a removal that queues rows, so
    // the waiting rows can be filled in the frames that follow.
    sp_.Frame(0.25f);
    Frames(5);
    ExpectRowsInViewShown();
    // Row 0 was not in the window of rows 1 to 8 before the removal, so going back to the top
    // shows whether it received an item.
    Content()->SetAnchoredPosition({0, 0});
    Frames(5);
    ExpectRowsInViewShown();
}

TEST_F(GridEditTest, CuttingTwoHundredRowsViewedAtTheEndToFiftyKeepsTheViewFilled) {
    // 200 rows are 20000 units long, so 19600 is the last scroll position of the 400-unit view.
    // With 50 rows the same sum gives 5000 - 400 = 4600.
    MakeWindow(200, 19600.0f);
    Frames(3);
    ASSERT_EQ(grid_->viewEnd(), 200);
    holder_.inits.clear();
    grid_->SetRealCount(50);
    EXPECT_EQ(grid_->viewEnd(), 50);
    EXPECT_NEAR(grid_->waitTime(), 0.2f, 1e-4f);
    sp_.Frame(0.25f);
    Settle();
    Frames(10);
    EXPECT_NEAR(Content()->anchoredPosition().y, 4600.0f, 1.0f) << "sprung back to the new end";
    ExpectRowsInViewShown();
    // Being shown is not enough here: each row in view must also have been filled since the cut,
    // so an item left over from rows near 200 cannot pass for one.
    for (int32_t p : RowsInView())
        EXPECT_NE(std::find(holder_.inits.begin(), holder_.inits.end(), p), holder_.inits.end()) << "row " << p;
}

TEST_F(GridEditTest, RaisingRealCountPagesTheNewRowsIn) {
    MakeWindow(5, 0.0f);
    ASSERT_EQ(grid_->viewEnd(), 5);
    grid_->SetRealCount(30);
    Frame();
    EXPECT_EQ(grid_->viewEnd(), 6);
    // Rows 0 to 4 keep their items, and only the one row that the window gains is filled.
    EXPECT_EQ(holder_.inits, (std::vector<int32_t>{5}));
}

// Counts near the integer limit: the row count stops at the largest row count instead of
// wrapping round, and the window keeps its items.
TEST_F(GridEditTest, InsertingNearTheIntegerLimitStopsAtTheLargestCount) {
    MakeWindow();
    // 20 plus the largest int32_t would overflow, so the count has to be limited before the sum.
    // viewEnd stays at 10, as for any insert inside the window.
    grid_->Insert(5, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(grid_->realCount(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(grid_->viewEnd(), 10);
    grid_->Insert(0, 3);
    EXPECT_EQ(grid_->realCount(), std::numeric_limits<int32_t>::max()) << "no room for more rows";
    Frames(3);
    ExpectRowsInViewShown();
}

// A holder that cuts the rows while it fills one: the row it was asked for no longer exists,
// so its item must not be shown.
TEST_F(GridEditTest, AHolderCuttingTheRowsDuringAFillShowsNoItemBeyondTheEnd) {
    MakeFilled(100);
    holder_.onInit = [](IWrapView& v, SceneObject*, int32_t index) {
        // The view at 350 reaches down to 750 and so needs row 7, which triggers the cut in the
        // middle of paging. Returning true still reports the row as filled, although only rows 0
        // to 2 exist by then.
        if (index == 7) v.SetRealCount(3);
        return true;
    };
    Content()->SetAnchoredPosition({0, 350});
    Frame();
    sp_.Frame(0.25f);
    Frames(5);
    EXPECT_EQ(grid_->realCount(), 3);
    EXPECT_LE(grid_->viewEnd(), 3);
    // Walks the children of the content instead of the grid's items, so an active item that the
    // grid no longer counts in its window is caught too.
    for (auto* child : Content()->children()) {
        SceneObject* o = child->sceneObject();
        if (!o->activeSelf()) continue;
        const std::string& n = o->name();
        EXPECT_TRUE(n == "row 0" || n == "row 1" || n == "row 2") << n << " is shown";
    }
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// Holders that tear the grid down from inside each of their calls: nothing is used after it
// went, and the grid stays consistent for the next frames.
TEST_F(GridEditTest, HoldersThatTearTheGridDownInsideTheirCalls) {
    // Names the call from which the holder acts and what it does there. Each act runs against a
    // newly made grid.
    enum class Act { DisposeOnInit, ResetOnInit, DestroyOnInit, DestroyOnRequest, ResetOnRequest,
                     DisposeOnAlign, DestroyOnAlign, RemoveOnAlign };
    for (Act act : {Act::DisposeOnInit, Act::ResetOnInit, Act::DestroyOnInit, Act::DestroyOnRequest,
                    Act::ResetOnRequest, Act::DisposeOnAlign, Act::DestroyOnAlign, Act::RemoveOnAlign}) {
        SCOPED_TRACE(static_cast<int>(act));
        // The request acts use five rows: row 7 does not exist then, so onInit cannot use up
        // `once` first, and the view at 350 runs past the end, where more rows are asked for.
        MakeFilled(act == Act::DestroyOnRequest || act == Act::ResetOnRequest ? 5 : 100);
        bool once = true;
        auto* self = grid_;
        holder_.onInit = [&](IWrapView& v, SceneObject*, int32_t index) {
            // `once` is shared by all three callbacks, so an act runs a single time and later
            // calls behave like an ordinary holder.
            if (index != 7 || !once) return true;
            once = false;
            if (act == Act::DisposeOnInit) static_cast<UIWrapGrid&>(v).Dispose();
            if (act == Act::ResetOnInit) v.Reset();
            if (act == Act::DestroyOnInit) torvex::DestroyImmediate(self->sceneObject());
            return true;
        };
        holder_.onRequest = [&](IWrapView& v) {
            if (!once) return false;
            once = false;
            if (act == Act::DestroyOnRequest) torvex::DestroyImmediate(self->sceneObject());
            if (act == Act::ResetOnRequest) v.Reset();
            return true;
        };
        grid_->SetAlignItem(act == Act::DisposeOnAlign || act == Act::DestroyOnAlign || act == Act::RemoveOnAlign);
        holder_.aligns.clear();
        IWrapViewHolder* h = &holder_;
        // Passes each call on to holder_ and adds a hook to the align report, so that an act can
        // run from inside it while onInit and onRequest keep working.
        struct AlignTap : IWrapViewHolder {
            IWrapViewHolder* inner;
            std::function<void(IWrapView&)> onAlign;
            bool OnWrapViewInitItem(IWrapView& v, SceneObject* i, int32_t n) override {
                return inner->OnWrapViewInitItem(v, i, n);
            }
            void OnWrapViewAlignItem(IWrapView& v, int32_t n) override {
                // The report is recorded before the hook runs, since the hook may destroy the grid
                // and `v` must not be used after that.
                inner->OnWrapViewAlignItem(v, n);
                if (onAlign) onAlign(v);
            }
            bool OnWrapViewRequestCount(IWrapView& v) override { return inner->OnWrapViewRequestCount(v); }
        } tap;
        tap.inner = h;
        tap.onAlign = [&](IWrapView& v) {
            if (!once) return;
            once = false;
            if (act == Act::DisposeOnAlign) static_cast<UIWrapGrid&>(v).Dispose();
            if (act == Act::DestroyOnAlign) torvex::DestroyImmediate(self->sceneObject());
            if (act == Act::RemoveOnAlign) v.Remove(0, 90);
        };
        grid_->SetHolder(&tap);
        // Starts the list again after the holder change, so fills, requests and align reports from
        // the first row on go through the tap.
        grid_->Reset();
        grid_->SetRealCount(act == Act::DestroyOnRequest || act == Act::ResetOnRequest ? 5 : 100);
        Frame();
        // An act may already have run in the frame above and taken the content with it.
        if (torvex::Alive(content_)) Content()->SetAnchoredPosition({0, 350});
        Frames(3);
        sp_.Frame(0.25f);
        Frames(3);
        // Without this check an act that was never reached would pass unnoticed.
        EXPECT_FALSE(once) << "the holder's act ran";
        // A live scroll view does not prove that grid_ is still valid, so the acts that destroy
        // the grid's own object are excluded by name.
        if (torvex::Alive(scroll_) && act != Act::DestroyOnInit && act != Act::DestroyOnRequest &&
            act != Act::DestroyOnAlign) {
            EXPECT_GE(grid_->itemCount(), 0);
            EXPECT_LE(grid_->viewEnd(), grid_->realCount());
        }
        // The grid holds a pointer to `tap`, which ends with this pass of the loop, so whatever is
        // left is destroyed first.
        if (torvex::Alive(scroll_)) torvex::DestroyImmediate(scroll_.Get());
        // The callbacks capture locals of this pass by reference and must not outlive it.
        holder_ = {};
    }
}

// A chat-like holder that answers the request for more rows by inserting them at the top: the
// window shifts inside the call, and every row in view still gets its item.
TEST_F(GridEditTest, RowsInsertedAtTheTopInsideTheRequestLeaveNoRowBlank) {
    MakeFilled(10);
    holder_.onRequest = [](IWrapView& v) {
        // If the grid asked again after the first answer, the count would climb by threes from 10
        // to 40. Staying at 13 therefore shows a single request.
        if (v.realCount() < 40) v.Insert(0, 3);
        return v.realCount() < 40;
    };
    Content()->SetAnchoredPosition({0, 700});
    Frames(5);
    sp_.Frame(0.25f);
    Frames(5);
    EXPECT_EQ(grid_->realCount(), 13) << "asked once: the shifted window reaches past the view";
    // Kept items carry their data along (their names are the rows they were filled for).
    for (int32_t p : RowsInView()) {
        Ref<SceneObject> item = grid_->GetItem(p);
        ASSERT_TRUE(item) << "row " << p;
        EXPECT_TRUE(item->activeSelf()) << "row " << p;
        // Position is compared because the names no longer match the rows: an item filled for row
        // 4 now serves row 7 and must lie at -750.
        EXPECT_FLOAT_EQ(RT(item)->anchoredPosition().y, -50.0f - 100.0f * static_cast<float>(p)) << "row " << p;
    }
}

}  // namespace
}  // namespace vask
