// The row edits of the recycling grid: Insert, Remove and the `realCount` setter change the
// rows in place. Kept items move within the window's slots so that they stay with their data;
// afterwards every row of the window whose slot holds a hidden item or an item that shows
// another row is queued, so no row in view stays blank.

#include <algorithm>
#include <limits>

#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/UIWrapItemTween.h"

namespace vask {

using torvex::SceneObject;

void UIWrapGrid::SetRealCount(int32_t count) {
    if (count == mRealCount) return;
    mWaitTime = 0.0;
    if (count < mRealCount) {
        Remove(count, mRealCount - count);
    } else {
        mRealCount = count;
        mNeedUpdateBounds = true;
        QueueStaleRows();
    }
    if (mContent) mContent->SetHasChanged(true);
}

void UIWrapGrid::RotateWindow(int32_t first, int32_t count, bool forward) {
    const int32_t ring = mItemCount;
    const int32_t span = mIndex - first;
    if (span < 1 || count % span == 0) return;
    count %= span;
    std::vector<torvex::Ref<SceneObject>> objects(static_cast<size_t>(span));
    std::vector<int32_t> rows(static_cast<size_t>(span));
    for (int32_t k = 0; k < span; ++k) {
        const auto s = static_cast<size_t>((first + k) % ring);
        objects[static_cast<size_t>(k)] = mItems[s];
        rows[static_cast<size_t>(k)] = mItemRows[s];
    }
    for (int32_t k = 0; k < span; ++k) {
        const int32_t moved = (k + count) % span;
        // Forward: row first + k's object goes to row first + moved; backward: it comes from there.
        const int32_t to = forward ? moved : k;
        const int32_t from = forward ? k : moved;
        const auto s = static_cast<size_t>((first + to) % ring);
        mItems[s] = objects[static_cast<size_t>(from)];
        mItemRows[s] = rows[static_cast<size_t>(from)];
    }
}

void UIWrapGrid::RenumberRows(int32_t from, int32_t by) {
    for (int32_t& row : mItemRows) {
        if (row < 0) continue;
        if (row >= from) row += by;
        else if (by < 0 && row >= from + by) row = -1;  // a removed row
    }
}

bool UIWrapGrid::ItemHidden(const SceneObject* o) const {
    if (!o->activeSelf()) return true;
    const auto tween = o->GetComponent<UIWrapItemTween>();
    return tween && !tween->isActive();
}

void UIWrapGrid::HideRow(int32_t p, bool smoothly) {
    const auto s = static_cast<size_t>(p % mItemCount);
    if (SceneObject* o = mItems[s].Get()) UIWrapItemTween::Active(o, false, smoothly);
}

void UIWrapGrid::QueueStaleRows() {
    if (!Usable()) return;
    const int32_t end = std::min(mIndex, mRealCount);
    for (int32_t p = std::max(0, mIndex - mItemCount); p < end; ++p) {
        const auto s = static_cast<size_t>(p % mItemCount);
        const SceneObject* o = mItems[s].Get();
        if (!o || ItemHidden(o) || mItemRows[s] != p) QueueAdd(p);
    }
}

void UIWrapGrid::Insert(int32_t index, int32_t count) {
    if (index < 0 || count < 1 || index > mRealCount) return;
    // The row count stops at the largest count an int holds.
    count = std::min(count, std::numeric_limits<int32_t>::max() - mRealCount);
    if (count < 1) return;
    mRealCount += count;
    mNeedUpdateBounds = true;
    if (!Usable() || index >= mIndex) return;
    const int32_t start = std::max(0, mIndex - mItemCount);
    const int32_t first = std::max(start, index);
    RenumberRows(index, count);
    RotateWindow(first, count, true);
    if (index < start) mIndex += count;
    mIndexTarget = mIndex;
    RepositonAllItem(false);
    const int32_t windowStart = std::max(0, mIndex - mItemCount);
    for (int32_t p = std::max(first, windowStart); p < std::min(index + count, mIndex); ++p) {
        HideRow(p, false);
        QueueAdd(p);
    }
    QueueStaleRows();
}

void UIWrapGrid::Remove(int32_t index, int32_t count) {
    if (count < 1 || mRealCount < 1 || index >= mRealCount) return;
    index = std::max(index, 0);
    count = std::min(count, mRealCount - index);
    const int32_t end = index + count;
    const bool edited = Usable() && index < mIndex;
    if (edited) {
        const int32_t start = std::max(0, mIndex - mItemCount);
        const int32_t first = std::max(index, start);
        RenumberRows(end, -count);
        if (end < mIndex && end < mRealCount) {
            mIndexTarget = mIndex - count;
            if (start < end) {
                for (int32_t p = first; p < end; ++p) {
                    HideRow(p, animateSmoothly);
                    QueueCancel(p);
                }
                if (!Paused()) Pause(REFUSE_PAUSE);
            }
            // Rows of the window after the removed ones keep their items.
            RotateWindow(first, count, false);
        } else {
            mIndexTarget = index;
            for (int32_t p = first; p < mIndex; ++p) {
                HideRow(p, animateSmoothly);
                QueueCancel(p);
            }
            if (!Paused()) Pause(REFUSE_PAUSE);
        }
        mIndex = mIndexTarget;
        RepositonAllItem(false);
    }
    mRealCount -= count;
    mNeedUpdateBounds = true;
    if (edited) QueueStaleRows();
}

}  // namespace vask
