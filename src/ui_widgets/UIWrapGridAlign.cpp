// Snapping of the recycling grid: the aligned row, the snap step after the content moved (with
// its prediction of where a fling stops), the explicit alignment to a row and the drags that
// suspend snapping.

#include <algorithm>
#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/math/MathF.h"
#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/WrapGridMath.h"

namespace vask {

namespace {
// Smoothing time of the approach to a row, in seconds of unscaled time.
constexpr float kSnapTime = 0.1f;
}  // namespace

void UIWrapGrid::SetAlignItem(bool on) {
    if (on == mAlignItem) return;
    mAlignItem = on;
    if (on) CheckAlignedRow();
}

// While snapping is on and a row is known, the stored row is returned; otherwise it is measured on
// each call, without telling the holder if snapping is off.
int32_t UIWrapGrid::alignItemIndex() {
    if (mAlignItem && mAlignItemIndex >= 0) return mAlignItemIndex;
    CheckAlignedRow();
    return mAlignItemIndex;
}

// With no rows the bounds are 0 and 0, in the order std::clamp requires, and the result is 0.
int32_t UIWrapGrid::ClampRow(int32_t row) const { return std::clamp(row, 0, std::max(0, mRealCount - 1)); }

float UIWrapGrid::LinePosition(int32_t p) const {
    const float line = static_cast<float>(p / LineCount());
    return mIsHorizontal ? mOrgin.x + mGridWidth * line : mOrgin.y - mGridHeight * line;
}

int32_t UIWrapGrid::NearestLineStart(float v) const {
    const float step = mIsHorizontal ? mGridWidth : -mGridHeight;
    if (wrapmath::ApproxZero(step)) return 0;
    const float from = mIsHorizontal ? mOrgin.x : mOrgin.y;
    return wrapmath::ClampInt(static_cast<int64_t>(LineCount()) * wrapmath::RoundToInt((v - from) / step));
}

float UIWrapGrid::OffsetTo(int32_t row) const {
    const bool h = mIsHorizontal;
    const float centre = h ? mViewRect.Center().x : mViewRect.Center().y;
    float u = mAlignOffset + LinePosition(row) - centre;
    const float contentMin = h ? mContentRect.XMin() : mContentRect.YMin();
    const float contentMax = h ? mContentRect.XMax() : mContentRect.YMax();
    const float viewMin = h ? mViewRect.XMin() : mViewRect.YMin();
    const float viewMax = h ? mViewRect.XMax() : mViewRect.YMax();
    // Keeps the view within the content: content 0 to 1000 with the view at 200 to 500 limits u to
    // -200..500. With content smaller than the view the bounds would be reversed, which std::clamp
    // does not allow.
    if (contentMax - contentMin > viewMax - viewMin) u = std::clamp(u, contentMin - viewMin, contentMax - viewMax);
    return u;
}

void UIWrapGrid::MoveContentAlongAxis(float delta) {
    torvex::RectTransform* content = mContent.Get();
    if (!content) return;
    torvex::Vec2 p = content->anchoredPosition();
    (mIsHorizontal ? p.x : p.y) += delta;
    content->SetAnchoredPosition(p);
    mUpdateRect = false;
}

void UIWrapGrid::CheckAlignedRow() {
    if (mRealCount <= 0 || !mContent || !mViewPort) return;
    RefreshRect();
    const torvex::Vec2 c = mViewRect.Center();
    const int32_t row = ClampRow(NearestLineStart(mIsHorizontal ? c.x : c.y));
    if (row == mAlignItemIndex) return;
    mAlignItemIndex = row;
    if (IWrapViewHolder* h = holder(); h && mAlignItem) h->OnWrapViewAlignItem(*this, row);
}

void UIWrapGrid::AlignSteps() {
    if (mAlignItem) {
        // Snapping goes first because its one-row limit is measured from the row aligned before
        // this move.
        if (!mDragging) SnapStep();
        CheckAlignedRow();
    } else if (mAlignTarget >= 0 && !mDragging) {
        SnapStep();
    }
}

void UIWrapGrid::SnapStep() {
    if (mItemCount < 1 || mNeedReset || mRealCount <= 0) return;
    torvex::ScrollRect* scroll = mScroll.Get();
    if (!scroll || !mContent || !mViewPort) return;
    RefreshRect();
    const bool h = mIsHorizontal;
    torvex::Vec2 v = scroll->velocity();
    const float va = h ? v.x : v.y;
    if ((h ? scroll->horizontal() : scroll->vertical()) && mAlignTarget < 0) {
        const float r = scroll->decelerationRate();
        if (r > 0.001f && scroll->inertia() && r < 1.0f) {
            const float lnR = std::log(r);
            // Speed decays as r^t, so the content still travels -va / ln(r), and the view centre
            // moves the opposite way in content space. With ln(r) = -2 and va = 500 the centre's
            // coordinate drops by 250.
            const float d = std::fabs(va) > 1.0f ? va / lnR : 0.0f;
            const torvex::Vec2 c = mViewRect.Center();
            int32_t target = NearestLineStart((h ? c.x : c.y) + d);
            if (mAlignOne) {
                // Row 4 aligned and row 9 predicted gives 5. The fling is then replaced by a
                // smooth approach, and the stored target makes later steps skip the prediction.
                if (std::abs(static_cast<int64_t>(target) - mAlignItemIndex) > 1)
                    target = target < mAlignItemIndex ? mAlignItemIndex - 1 : mAlignItemIndex + 1;
                mAlignTarget = ClampRow(target);
                scroll->SetVelocity({0.0f, 0.0f});
                SmoothApproach(mAlignTarget);
                return;
            }
            // The fling is given the speed that dies out on the row: u = 100 with ln(r) = -2 gives
            // -200, which carries the content by -100.
            const float u = OffsetTo(ClampRow(target));
            if (wrapmath::ApproxZero(u)) {
                mAlignTarget = -1;
                mAlignVelocity = 0.0f;
                return;
            }
            (h ? v.x : v.y) = u * lnR;
            scroll->SetVelocity(v);
            return;
        }
        // Passes here for r of 1 or more, where speed does not decay and no stopping point can be
        // predicted: the content coasts while it is fast and the view lies inside it.
        if (r > 0.001f && scroll->inertia()) {
            const float viewMin = h ? mViewRect.XMin() : mViewRect.YMin();
            const float viewMax = h ? mViewRect.XMax() : mViewRect.YMax();
            const float contentMin = h ? mContentRect.XMin() : mContentRect.YMin();
            const float contentMax = h ? mContentRect.XMax() : mContentRect.YMax();
            if (viewMax < contentMax && viewMin > contentMin && std::fabs(va) > 10.0f) return;
        }
    }
    const torvex::Vec2 c = mViewRect.Center();
    SmoothApproach(mAlignTarget >= 0 ? mAlignTarget : ClampRow(NearestLineStart(h ? c.x : c.y)));
}

void UIWrapGrid::SmoothApproach(int32_t row) {
    const float u = OffsetTo(row);
    if (wrapmath::ApproxZero(u)) {
        mAlignTarget = -1;
        mAlignVelocity = 0.0f;
        return;
    }
    torvex::RectTransform* content = mContent.Get();
    const torvex::Vec2 pos = content->anchoredPosition();
    const float p = mIsHorizontal ? pos.x : pos.y;
    // Within one unit the content goes straight to the row; the following step finds no offset and
    // clears the target.
    const float next = std::fabs(u) > 1.0f ? torvex::math::SmoothDamp(p, p - u, mAlignVelocity, kSnapTime,
                                                                       torvex::Time::unscaledDeltaTime())
                                           : p - u;
    MoveContentAlongAxis(next - p);
}

void UIWrapGrid::AlignItem(int32_t index, bool instant) {
    mAlignTarget = ClampRow(index);
    if (!mContent || !mViewPort) return;
    if (torvex::ScrollRect* scroll = mScroll.Get()) scroll->StopMovement();
    // The move is left to Update: the changed flag makes it run AlignSteps, which follows the
    // target even with snapping off.
    if (!instant) {
        mContent->SetHasChanged(true);
        return;
    }
    mUpdateRect = false;
    RefreshRect();
    MoveContentAlongAxis(-OffsetTo(mAlignTarget));
    mAlignTarget = -1;
    CheckAlignedRow();
}

void UIWrapGrid::OnBeginDrag(torvex::PointerEventData& eventData) {
    if (eventData.button != torvex::PointerButton::Left) return;
    torvex::ScrollRect* scroll = mScroll.Get();
    if (!scroll || !scroll->isActiveAndEnabled()) return;
    mDragging = true;
    mAlignTarget = -1;
    mAlignVelocity = 0.0f;
}

void UIWrapGrid::OnEndDrag(torvex::PointerEventData& eventData) {
    if (eventData.button != torvex::PointerButton::Left) return;
    mDragging = false;
    mAlignVelocity = 0.0f;
    // Content at rest on release might not count as changed, and Update would then skip the snap.
    if (mContent) mContent->SetHasChanged(true);
}

}  // namespace vask
