// The row edits of the recycling grid: the `realCount` setter, Insert and Remove.

#include <algorithm>

#include "ui_widgets/UIWrapGrid.h"

namespace vask {

void UIWrapGrid::SetRealCount(int32_t count) {
    if (count == mRealCount) return;
    mWaitTime = 0.0;
    mRealCount = count;
    mNeedUpdateBounds = true;
    if (mContent) mContent->SetHasChanged(true);
}

void UIWrapGrid::Insert(int32_t index, int32_t count) {
    if (index < 0 || count < 1 || index > mRealCount) return;
    mRealCount += count;
    mNeedUpdateBounds = true;
}

void UIWrapGrid::Remove(int32_t index, int32_t count) {
    if (count < 1 || mRealCount < 1 || index >= mRealCount) return;
    index = std::max(index, 0);
    count = std::min(count, mRealCount - index);
    mRealCount -= count;
    mNeedUpdateBounds = true;
}

}  // namespace vask
