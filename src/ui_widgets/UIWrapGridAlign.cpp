// Snapping of the recycling grid: the aligned row, the snap step after the content moved, the
// explicit alignment to a row and the drags that suspend snapping.

#include <algorithm>

#include "ui_widgets/UIWrapGrid.h"

namespace vask {

void UIWrapGrid::SetAlignItem(bool on) { mAlignItem = on; }

int32_t UIWrapGrid::alignItemIndex() { return mAlignItemIndex; }

int32_t UIWrapGrid::ClampRow(int32_t row) const { return std::clamp(row, 0, std::max(0, mRealCount - 1)); }

void UIWrapGrid::AlignItem(int32_t index, bool /*instant*/) { mAlignTarget = ClampRow(index); }

void UIWrapGrid::AlignSteps() {}

void UIWrapGrid::OnBeginDrag(torvex::PointerEventData& eventData) {
    if (eventData.button != torvex::PointerButton::Left) return;
    mDragging = true;
}

void UIWrapGrid::OnEndDrag(torvex::PointerEventData& eventData) {
    if (eventData.button != torvex::PointerButton::Left) return;
    mDragging = false;
}

}  // namespace vask
