// The grid's per-frame step: the window step after the content moved, culling, and the paging
// loop that brings one row's item up to date per pass, with the initialisation queue.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/UIWrapItemTween.h"
#include "ui_widgets/WrapGridMath.h"
#include "util/TorvexExtend.h"

namespace vask {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;

// Settings and bounds are brought up to date before anything is measured. Paging also runs on
// frames without movement, so a long way to the target is spread over frames.
void UIWrapGrid::Update() {
    if (mNeedReset) {
        FullReset();
    } else {
        torvex::ScrollRect* scroll = mScroll.Get();
        if (scroll && scroll->content() == mContent.Get() && scroll->viewport() == mViewPort.Get()) {
            if (mNeedUpdateContent) UpdateContent();
            if (mNeedUpdateBounds) UpdateBounds();
        } else {
            ReadScroll();
        }
    }
    torvex::RectTransform* content = mContent.Get();
    torvex::RectTransform* view = mViewPort.Get();
    if (!content || !view) return;
    if (content->hasChanged() || view->hasChanged()) {
        mUpdateRect = false;
        // Cleared before the steps, so a change they make themselves is kept for the next frame.
        // Snapping comes before the window step, which then works from the position it leaves.
        content->SetHasChanged(false);
        view->SetHasChanged(false);
        AlignSteps();
        Wrap();
    }
    if (Paused() || mItemCount < 1) return;
    PagingLoop();
}

// ---- initialisation queue ----

void UIWrapGrid::QueueAdd(int32_t p) {
    // Accepts rows of the current window: ring 8 and window end 20 admit rows 12 to 19, as far as
    // they exist.
    if (p < 0 || p >= mIndex || p >= mRealCount || p < mIndex - mItemCount) return;
    if (mInitItem.empty()) mInitItem.assign(16, -1);
    const int32_t length = static_cast<int32_t>(mInitItem.size());
    // Start and end are running counters, taken modulo the length on access. A waiting row is not
    // queued twice, which lets QueueCancel stop at the first match.
    for (int32_t i = mInitItemStart; i < mInitItemEnd; ++i)
        if (mInitItem[static_cast<size_t>(i % length)] == p) return;
    if (mInitItemEnd - mInitItemStart >= length) {
        // An entry's place depends on the length, so entries are copied out in queue order: length
        // 16 with start 20 and end 36 becomes places 0 to 15 of 32, with start 0 and end 16.
        std::vector<int32_t> grown(static_cast<size_t>(length) * 2, -1);
        for (int32_t i = mInitItemStart, k = 0; i < mInitItemEnd; ++i, ++k)
            grown[static_cast<size_t>(k)] = mInitItem[static_cast<size_t>(i % length)];
        mInitItem.swap(grown);
        mInitItemStart = 0;
        mInitItemEnd = length;
    }
    mInitItem[static_cast<size_t>(mInitItemEnd % static_cast<int32_t>(mInitItem.size()))] = p;
    ++mInitItemEnd;
}

void UIWrapGrid::QueueCancel(int32_t p) {
    if (mInitItem.empty()) return;
    const int32_t length = static_cast<int32_t>(mInitItem.size());
    for (int32_t i = mInitItemStart; i < mInitItemEnd; ++i) {
        int32_t& entry = mInitItem[static_cast<size_t>(i % length)];
        if (entry == p) {
            // Blanked in place so that the counters stay valid; PagingLoop skips negative entries.
            entry = -1;
            return;
        }
    }
}

void UIWrapGrid::InitItem(int32_t index) { QueueAdd(index); }

void UIWrapGrid::InitAllItem() {
    const int32_t end = std::min(mIndex, mRealCount);
    for (int32_t p = std::max(0, mIndex - mItemCount); p < end; ++p) QueueAdd(p);
}

// ---- paging ----

void UIWrapGrid::PagingLoop() {
    // Each pass fills at most one row, queued rows before window moves. The ring is checked again
    // each time, since the holder can change the grid inside its callbacks.
    while (Usable()) {
        int32_t a = -1;
        bool fromQueue = false;
        while (mInitItemStart < mInitItemEnd && !mInitItem.empty()) {
            const int32_t entry = mInitItem[static_cast<size_t>(mInitItemStart % static_cast<int32_t>(mInitItem.size()))];
            ++mInitItemStart;
            if (entry >= 0 && entry < mIndex && entry < mRealCount && entry >= mIndex - mItemCount) {
                a = entry;
                fromQueue = true;
                break;
            }
        }
        if (!fromQueue) {
            const int32_t ring = mItemCount;
            int32_t e = mIndex;
            int32_t& t = mIndexTarget;
            if (e == t) {
                mStaleFrom = -1;
                if (mScrollMovementType != torvex::ScrollMovementType::Unrestricted) {
                    torvex::ScrollRect* scroll = mScroll.Get();
                    if (scroll && scroll->movementType() == torvex::ScrollMovementType::Unrestricted)
                        scroll->SetMovementType(mScrollMovementType);
                    mScrollMovementType = torvex::ScrollMovementType::Unrestricted;
                }
                // A window step skipped while paging runs now, so rows that came into view
                // meanwhile get their items.
                if (mWrapPending) {
                    mWrapPending = false;
                    Wrap();
                    if (mIndex != mIndexTarget) continue;
                }
                return;
            }
            if (e < t && e < mRealCount) {
                // A far target skips rows whose items would be reused on the way: ring 8, end 10
                // and target 50 of 100 rows continue at 42 and fill 42 to 49. With 30 rows the
                // target drops to 30 and paging continues at 22. `t` is a reference, so the member
                // changes too.
                if (t - e > ring) {
                    if (t < mRealCount) {
                        e = std::min(t - ring, mRealCount - 1);
                    } else {
                        t = mRealCount;
                        e = std::max(mRealCount - ring, e);
                    }
                    mIndex = e;
                }
                a = e;
            } else if (e < t) {
                // The window wants rows past the count. A refusal drops the target to the present
                // end, which ends the request.
                IWrapViewHolder* h = holder();
                if (!h || !h->OnWrapViewRequestCount(*this)) {
                    if (Usable()) mIndexTarget = e;
                    return;
                }
                if (!Usable()) return;
                if (mRealCount < e) {
                    mIndexTarget = e;
                    return;
                }
                // The holder agreed but added no rows yet: the target stays, so it is asked again
                // after the time-out, and SetRealCount ends the pause early. The scroll's own
                // movement type is saved while it differs from Unrestricted, so a repeated request
                // does not overwrite it.
                if (mRealCount == e) {
                    Pause(requestTimeOut);
                    torvex::ScrollRect* scroll = mScroll.Get();
                    if (scroll && scroll->movementType() != torvex::ScrollMovementType::Unrestricted) {
                        mScrollMovementType = scroll->movementType();
                        scroll->SetMovementType(torvex::ScrollMovementType::Unrestricted);
                    }
                    return;
                }
                // The bounds must include the new rows before PageRow places an item by the
                // content's size.
                if (mNeedUpdateBounds) UpdateBounds();
                a = e;
            } else {
                // Ring 8, end 60 and target 20 continue at 28, and eight passes fill rows 19 down
                // to 12. The lower bound of ring + 1 keeps the first row to fill at 0 or above.
                if (e - t > ring) {
                    e = std::max(t + ring, ring + 1);
                    mIndex = e;
                    // The jumped window's items still show the rows they had.
                    mStaleFrom = std::max(t, 0);
                }
                // The row just before the window shares its slot with the window's last row, e -
                // 1, which gives up its item.
                a = e - ring - 1;
                if (a < 0) {
                    if (mIndex > mRealCount) mIndex = mRealCount;
                    mIndexTarget = mIndex;
                    // Paging back stopped at row 0 before it reached the jumped rows: they are
                    // filled again from the queue.
                    if (mStaleFrom >= 0) {
                        // Ring 8 and target 3 jump to 11; rows 2, 1 and 0 are filled, the end
                        // stops at 8, and rows 3 to 7 are queued.
                        for (int32_t p = mStaleFrom; p < mIndex; ++p) QueueAdd(p);
                        mStaleFrom = -1;
                    }
                    return;
                }
            }
            if (a < 0) {
                mIndexTarget = mIndex;
                return;
            }
        }
        if (!PageRow(a)) return;
        // With 4 and the end at 10, rows 10 and 11 are filled and the frame stops at 12. Queued
        // rows do not move the end, so at a multiple of 4 one is filled per frame. A negative
        // value sets no limit.
        const int32_t k = addItemPerFrame;
        if (k == 0 || k == 1) return;
        if (k >= 2 && mIndex % k == 0) return;
    }
}

bool UIWrapGrid::PageRow(int32_t a) {
    const int32_t ring = mItemCount;
    const int32_t s = a % ring;
    torvex::RectTransform* content = mContent.Get();
    Ref<SceneObject> item = mItems[static_cast<size_t>(s)];
    if (!item) {
        SceneObject* prefab = mItemPrefab.Get();
        if (prefab && content) {
            try {
                item = util::TorvexExtend::AddChild(Ref<SceneObject>(content->sceneObject()), mItemPrefab,
                                              prefab->name() + "_" + std::to_string(s), false);
            } catch (const std::exception& e) {
                torvex::Log::Exception(e, this);
                item = nullptr;
            }
        }
        // The target falls back to the present end and paging rests, so a failing prefab is not
        // tried on each frame.
        if (!item) {
            mIndexTarget = mIndex;
            Pause(INSTANCE_FAIL_PAUSE);
            const SceneObject* self = sceneObject();
            torvex::Log::Warning("UIWrapGrid[" + (self ? self->name() : std::string()) + "] instance itemPrefab[" +
                                     (prefab ? prefab->name() : std::string("null")) + "] failed!!!",
                                 this);
            return false;
        }
        mItems[static_cast<size_t>(s)] = item;
    }
    if (IWrapViewHolder* h = holder(); h && item) {
        const bool ready = h->OnWrapViewInitItem(*this, item.Get(), a);
        // The holder may have changed the grid during the call: a reset may have changed the
        // ring and shrunk the slot array, so the row's slot is no longer this one.
        if (!Usable() || mItemCount != ring || mItems[static_cast<size_t>(s)].Get() != item.Get()) return false;
        // An item destroyed by the holder counts as refused; paging on would make a new item
        // for the same row in every pass.
        if (!item) {
            mItems[static_cast<size_t>(s)] = nullptr;
            mItemRows[static_cast<size_t>(s)] = -1;
            mIndexTarget = mIndex;
            Pause(REFUSE_PAUSE);
            return false;
        }
        // The holder cut the rows during the call: the row it filled no longer exists.
        if (a >= mRealCount) {
            if (SceneObject* o = item.Get()) o->SetActive(false);
            mItemRows[static_cast<size_t>(s)] = -1;
            mIndexTarget = mIndex;
            return false;
        }
        if (!ready) {
            if (SceneObject* o = item.Get()) o->SetActive(false);
            mItemRows[static_cast<size_t>(s)] = -1;
            mIndexTarget = mIndex;
            Pause(REFUSE_PAUSE);
            return false;
        }
    }
    SceneObject* o = item.Get();
    if (!o) return true;
    mItemRows[static_cast<size_t>(s)] = a;
    // Compared with the end as it is now, since a row edit inside the callback may have moved it.
    // A queued row inside the window matches neither case and keeps its place among the siblings.
    if (a == mIndex) {
        ++mIndex;
        o->transform()->SetAsLastSibling();
    } else if (a == mIndex - ring - 1) {
        --mIndex;
        o->transform()->SetAsFirstSibling();
    }
    RefreshRect();
    if (content) {
        const Vec2 pos = GridPosition(a);
        UIWrapItemTween::Position(o, pos, content->pivot(), mContentRect.Size(), false);
        // With culling on, a row outside the extended view is filled and placed but not shown
        // here; Cull shows it once it is in range.
        if (!mCullItem || InExtendedView(pos)) UIWrapItemTween::Active(o, true, animateSmoothly);
    }
    return true;
}

// ---- window step ----

void UIWrapGrid::Wrap() {
    if (mItemCount < 1 || mNeedReset) return;
    // This step sets the target and leaves moving the end to PagingLoop, so a target still being
    // paged to is not replaced.
    if (mIndex != mIndexTarget) {
        mWrapPending = true;
        return;
    }
    if (mIndex > mRealCount) {
        mIndexTarget = mRealCount;
        return;
    }
    RefreshRect();
    const int32_t n = LineCount();
    const int32_t ring = mItemCount;
    const float cell = ScrollCell();
    // The view grows by one cell on each side; absolute sizes allow for negative cells. A view 600
    // high with a cell of 200 gives 1000, so five lines, or 15 rows at 3 per line.
    const float gw = std::fabs(mGridWidth), gh = std::fabs(mGridHeight);
    const float extMinX = mViewRect.XMin() - gw, extMaxX = mViewRect.XMax() + gw;
    const float extMinY = mViewRect.YMin() - gh, extMaxY = mViewRect.YMax() + gh;
    int32_t need = std::numeric_limits<int32_t>::max();
    if (!wrapmath::ApproxZero(cell)) {
        const float extent = mIsHorizontal ? extMaxX - extMinX : extMaxY - extMinY;
        need = wrapmath::ClampInt(static_cast<int64_t>(wrapmath::FloorToInt(extent / cell)) * n);
    }
    const int32_t e = mIndex;
    // A ring too small for the extended view stays on the first rows; otherwise the window first
    // grows until it can cover the view.
    if (ring < need) {
        mIndexTarget = ring;
    } else if (e < need) {
        mIndexTarget = need;
    } else {
        // Part of a line counts as a whole one, and the sum is made in 64 bits so that a far jump
        // is clamped instead of overflowing.
        const auto steps = [n, e](double lines, int sign) {
            return wrapmath::ClampInt(static_cast<int64_t>(e) + sign * static_cast<int64_t>(n) * wrapmath::CeilToInt(lines));
        };
        const int32_t beforeRow = e - ring - 1;
        if (mIsHorizontal) {
            const float w = mGridWidth;
            const float line = mOrgin.x + w * static_cast<float>(e / n);
            const float before = mOrgin.x + w * static_cast<float>(beforeRow / n);
            if (w > 0.0f) {
                if (line < extMaxX) mIndexTarget = steps((extMaxX - line) / w, 1);
                else if (e > ring && before > extMinX) mIndexTarget = steps((before - extMinX) / w, -1);
            } else {
                if (line > extMinX) mIndexTarget = steps((extMinX - line) / w, 1);
                else if (e > ring && before < extMaxX) mIndexTarget = steps((before - extMaxX) / w, -1);
            }
        } else {
            const float h = mGridHeight;
            const float line = mOrgin.y - h * static_cast<float>(e / n);
            const float before = mOrgin.y - h * static_cast<float>(beforeRow / n);
            if (h > 0.0f) {
                // Origin -100, height 200, one item per line and end 8 put the next row at -1700;
                // with extMinY at -2000 that is 1.5 lines, so the target is 10.
                if (line > extMinY) mIndexTarget = steps((line - extMinY) / h, 1);
                else if (e > ring && before < extMaxY) mIndexTarget = steps((extMaxY - before) / h, -1);
            } else {
                if (line < extMaxY) mIndexTarget = steps((line - extMaxY) / h, 1);
                else if (e > ring && before > extMinY) mIndexTarget = steps((extMinY - before) / h, -1);
            }
        }
    }
    if (mCullItem) Cull();
}

void UIWrapGrid::Cull() {
    const int32_t ring = mItemCount;
    const int32_t start = std::max(0, mIndex - ring);
    for (int32_t p = start; p < mIndex; ++p)
        if (SceneObject* o = SlotItem(p % ring).Get()) UIWrapItemTween::Active(o, true, false);
    // This second pass decides the final state: rows past the count or outside the extended view
    // end up hidden.
    for (int32_t p = start; p < mIndex; ++p)
        if (SceneObject* o = SlotItem(p % ring).Get())
            UIWrapItemTween::Active(o, p < mRealCount && InExtendedView(GridPosition(p)), false);
}

}  // namespace vask
