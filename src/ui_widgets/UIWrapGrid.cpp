// Settings, the full reset, the content layout and the item placement of the recycling grid.
// The per-frame step and the paging are in UIWrapGridPaging.cpp, snapping in UIWrapGridAlign.cpp,
// the row edits in UIWrapGridEdit.cpp.

#include "ui_widgets/UIWrapGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "ui_widgets/UIWrapItemTween.h"
#include "ui_widgets/WrapGridMath.h"
#include "util/TorvexExtend.h"

namespace vask {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;

// ---- items enumeration ----

bool WrapItemEnumerator::MoveNext() {
    const int32_t end = view_->viewEnd();
    const int32_t ring = view_->itemCount();
    // A negative next_ means not started. With end 12 and a ring of 5 the first row is 7, and rows
    // 7 to 11 come from slots 2, 3, 4, 0, 1.
    if (next_ < 0) next_ = std::max(0, end - ring);
    if (next_ >= end || ring < 1) {
        current_ = {};
        return false;
    }
    current_.row = next_;
    current_.item = view_->SlotItem(next_ % ring);
    ++next_;
    return true;
}

void WrapItemEnumerator::Reset() {
    throw corelib::NotSupportedException("The items of a wrap view cannot be restarted; enumerate them anew.");
}

// ---- types ----

const corelib::Type& StaticTypeOf(const UIWrapGrid::Align*) {
    using A = UIWrapGrid::Align;
    static const corelib::Type& t = corelib::Type::Register<A>("UIWrapGrid.Align", "Vask")
                                        .EnumValue("Center", A::Center)
                                        .EnumValue("Head", A::Head)
                                        .EnumValue("Tail", A::Tail)
                                        .Done();
    return t;
}

const corelib::Type& UIWrapGrid::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIWrapGrid>("UIWrapGrid", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mHolderObject", &UIWrapGrid::mHolderObject)
                                        .Field("mItemPrefab", &UIWrapGrid::mItemPrefab)
                                        .Field("mItemCacheSize", &UIWrapGrid::mItemCacheSize)
                                        .Field("requestTimeOut", &UIWrapGrid::requestTimeOut)
                                        .Field("mCullItem", &UIWrapGrid::mCullItem)
                                        .Field("animateSmoothly", &UIWrapGrid::animateSmoothly)
                                        .Field("mIsHorizontal", &UIWrapGrid::mIsHorizontal)
                                        .Field("mGridWidth", &UIWrapGrid::mGridWidth)
                                        .Field("mGridHeight", &UIWrapGrid::mGridHeight)
                                        .Field("mGridDyncLineCount", &UIWrapGrid::mGridDyncLineCount)
                                        .Field("mGridCountPerLine", &UIWrapGrid::mGridCountPerLine)
                                        .Field("mOrginAlign", &UIWrapGrid::mOrginAlign)
                                        .Field("mOrginOffset", &UIWrapGrid::mOrginOffset)
                                        .Field("mAlignItem", &UIWrapGrid::mAlignItem)
                                        .Field("mAlignOne", &UIWrapGrid::mAlignOne)
                                        .Field("mAlignOffset", &UIWrapGrid::mAlignOffset)
                                        .Field("addItemPerFrame", &UIWrapGrid::addItemPerFrame)
                                        .Done();
    return t;
}

const corelib::Type& UIWrapTable::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<UIWrapTable>("UIWrapTable", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

// ---- settings ----

namespace {
// Stores a changed setting and requests the content layout for the next frame.
template <class T>
void ChangeLayout(T& field, const T& value, bool& request) {
    if (field == value) return;
    field = value;
    request = true;
}
}  // namespace

void UIWrapGrid::SetItemPrefab(Ref<SceneObject> prefab) {
    if (prefab.Get() == mItemPrefab.Get()) return;
    mItemPrefab = prefab;
    DestroyAllChildren();
    // Slots and rows are emptied together; -1 marks a slot without a row.
    for (auto& slot : mItems) slot = nullptr;
    std::fill(mItemRows.begin(), mItemRows.end(), -1);
    mNeedReset = true;
}

// FullReset is where mItemCount takes over this size, so a layout alone would not suffice.
void UIWrapGrid::SetItemCacheSize(int32_t size) { ChangeLayout(mItemCacheSize, size, mNeedReset); }

void UIWrapGrid::SetCullItem(bool on) {
    if (on == mCullItem) return;
    mCullItem = on;
    // Items hidden by culling are shown again. The current ones sit at positions mIndex -
    // mItemCount to mIndex - 1, found in the ring by modulo.
    if (!on && mItemCount >= 1) {
        for (int32_t p = std::max(0, mIndex - mItemCount); p < mIndex; ++p)
            if (SceneObject* o = SlotItem(p % mItemCount).Get()) UIWrapItemTween::Active(o, true, false);
    }
    if (mContent) mContent->SetHasChanged(true);
}


void UIWrapGrid::SetIsHorizontal(bool on) { ChangeLayout(mIsHorizontal, on, mNeedUpdateContent); }
void UIWrapGrid::SetGridWidth(float w) { ChangeLayout(mGridWidth, w, mNeedUpdateContent); }
void UIWrapGrid::SetGridHeight(float h) { ChangeLayout(mGridHeight, h, mNeedUpdateContent); }
void UIWrapGrid::SetGridDyncLineCount(bool on) { ChangeLayout(mGridDyncLineCount, on, mNeedUpdateContent); }
void UIWrapGrid::SetGridCountPerLine(int32_t count) { ChangeLayout(mGridCountPerLine, count, mNeedUpdateContent); }
void UIWrapGrid::SetOrginAlign(Align a) { ChangeLayout(mOrginAlign, a, mNeedUpdateContent); }
void UIWrapGrid::SetOrginOffset(Vec2 offset) {
    if (offset.x == mOrginOffset.x && offset.y == mOrginOffset.y) return;
    mOrginOffset = offset;
    mNeedUpdateContent = true;
}

IWrapViewHolder* UIWrapGrid::holder() const {
    if (!mHolder) return nullptr;
    // An engine holder that has been destroyed reads as none. Any other holder is a plain pointer
    // and has to be taken out with SetHolder(nullptr) before it dies.
    if (mHolderIsEngine && !mHolderRef) return nullptr;
    return mHolder;
}

void UIWrapGrid::SetHolder(IWrapViewHolder* h) {
    // Compared with holder() rather than the stored pointer, so a new holder at the address of a
    // destroyed one still counts as a change.
    if (h == holder()) return;
    mHolder = h;
    auto* engineObject = dynamic_cast<torvex::Object*>(h);
    mHolderIsEngine = engineObject != nullptr;
    mHolderRef = Ref<torvex::Object>(engineObject);
    mNeedReset = true;
}

float UIWrapGrid::waitTime() const {
    const double now = torvex::Time::realtimeSinceStartup();
    return mWaitTime > now ? static_cast<float>(mWaitTime - now) : 0.0f;
}

// mWaitTime is a point in time, not a duration: at 10 s a wait of 2 stores 12. Zero or less stores
// 0, which is no wait.
void UIWrapGrid::SetWaitTime(float seconds) {
    mWaitTime = seconds > 0.0f ? torvex::Time::realtimeSinceStartup() + seconds : 0.0;
}

void UIWrapGrid::Pause(float seconds) { mWaitTime = torvex::Time::realtimeSinceStartup() + seconds; }
bool UIWrapGrid::Paused() const { return mWaitTime > torvex::Time::realtimeSinceStartup(); }

// Slot access by modulo needs at least mItemCount slots, and mItemRows has to run parallel to
// mItems.
bool UIWrapGrid::Usable() const {
    return !IsDestroyed() && mItemCount >= 1 && static_cast<int32_t>(mItems.size()) >= mItemCount &&
           mItemRows.size() == mItems.size();
}

Ref<SceneObject> UIWrapGrid::SlotItem(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(mItems.size())) return {};
    return mItems[static_cast<size_t>(slot)];
}

Ref<SceneObject> UIWrapGrid::GetItem(int32_t index) const {
    // With mIndex 12 and 5 items, rows 7 to 11 are available. Row 6 would map to slot 1, which now
    // belongs to row 11, so it must be refused. The last test keeps the modulo from dividing by
    // zero.
    if (index < 0 || index >= mIndex || index >= mRealCount || index < mIndex - mItemCount || mItemCount < 1) return {};
    return SlotItem(index % mItemCount);
}

// ---- geometry ----

float UIWrapGrid::ScrollCell() const noexcept { return std::fabs(mIsHorizontal ? mGridWidth : mGridHeight); }

// Across the scroll direction first, then along it. Vertical with 3 per line, position 7 is column
// 1 of row 2: x is one width and y minus two heights from mOrgin, since y points up.
Vec2 UIWrapGrid::GridPosition(int32_t p) const {
    const int32_t n = LineCount();
    if (mIsHorizontal)
        return {mGridWidth * static_cast<float>(p / n) + mOrgin.x, -mGridHeight * static_cast<float>(p % n) + mOrgin.y};
    return {mGridWidth * static_cast<float>(p % n) + mOrgin.x, -mGridHeight * static_cast<float>(p / n) + mOrgin.y};
}

void UIWrapGrid::RefreshRect() {
    // True means the rectangles are current; code here that moves or resizes the content sets it
    // to false.
    if (mUpdateRect) return;
    torvex::RectTransform* content = mContent.Get();
    torvex::RectTransform* view = mViewPort.Get();
    if (!content || !view) return;
    // Set first: the line count below asks minItemCount, which refreshes the rectangles itself.
    mUpdateRect = true;
    mContentRect = content->rect();
    // Brings the viewport into the content's own space, where it can be compared with item
    // positions. Mirroring may make the size negative.
    const torvex::Mat4 m = content->worldToLocalMatrix() * view->localToWorldMatrix();
    const torvex::Rect vr = view->rect();
    const torvex::Vec3 pos = m.MultiplyPoint3x4({vr.x, vr.y, 0.0f});
    const torvex::Vec3 size = m.MultiplyVector({vr.width, vr.height, 0.0f});
    mViewRect = torvex::Rect(pos.x, pos.y, size.x, size.y);
    const float cross = mIsHorizontal ? mGridHeight : mGridWidth;
    if (mGridDyncLineCount && !wrapmath::ApproxZero(cross)) {
        const float extent = mIsHorizontal ? mViewRect.height : mViewRect.width;
        // An extent of 320 with cells of 100 gives 3 per line; a view narrower than one cell gives
        // 0, which minItemCount treats as 1.
        const int32_t count = wrapmath::FloorToInt(extent / std::fabs(cross));
        if (count != mGridCountPerLine) {
            mGridCountPerLine = count;
            const int32_t least = minItemCount();
            // More items per line may need more slots than the cache has. Growing it takes a full
            // reset, otherwise a new layout is enough. The cache is not made smaller here.
            if (mItemCacheSize < least) {
                mItemCacheSize = least;
                mNeedReset = true;
            } else {
                mNeedUpdateContent = true;
            }
        }
    }
}

int32_t UIWrapGrid::minItemCount() {
    if (!mViewPort) return 0;
    RefreshRect();
    const float cell = ScrollCell();
    if (wrapmath::ApproxZero(cell)) return mItemCacheSize;
    const float extent = mIsHorizontal ? mViewRect.width : mViewRect.height;
    const int64_t lines = static_cast<int64_t>(wrapmath::CeilToInt(extent / cell)) + 2;
    return wrapmath::ClampInt(static_cast<int64_t>(std::max(1, mGridCountPerLine)) * lines);
}

bool UIWrapGrid::InExtendedView(Vec2 p) const {
    const float gw = std::fabs(mGridWidth), gh = std::fabs(mGridHeight);
    // The edges are sorted because the transformed rectangle can have a negative size. One cell is
    // added on each side: 0 to 300 with width 100 accepts -100 to 400.
    const float x0 = std::min(mViewRect.XMin(), mViewRect.XMax()) - gw;
    const float x1 = std::max(mViewRect.XMin(), mViewRect.XMax()) + gw;
    const float y0 = std::min(mViewRect.YMin(), mViewRect.YMax()) - gh;
    const float y1 = std::max(mViewRect.YMin(), mViewRect.YMax()) + gh;
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// ---- reset and layout ----

void UIWrapGrid::Awake() {
    SetHolder(nullptr);
    if (torvex::Object* o = mHolderObject.Get()) {
        if (auto* h = dynamic_cast<IWrapViewHolder*>(o)) SetHolder(h);
    }
    mNeedReset = true;
}

void UIWrapGrid::DestroyAllChildren() {
    if (torvex::RectTransform* content = mContent.Get()) util::TorvexExtend::DestroyAllChild(content, nullptr);
}

void UIWrapGrid::Reset() {
    FullReset();
    // With a holder the count starts at 0; without one the items present make up the rows.
    SetRealCount(holder() ? 0 : mItemCount);
}

// The order matters: ReadScroll supplies the viewport and the layout, the start position needs
// both, and the slot count is read last because the layout may raise mItemCacheSize.
void UIWrapGrid::FullReset() {
    if (IsDestroyed()) return;
    SceneObject* self = sceneObject();
    mScroll = self ? Ref<torvex::ScrollRect>(self->GetComponent<torvex::ScrollRect>().Get()) : Ref<torvex::ScrollRect>{};
    if (!mScroll) {
        mViewPort = nullptr;
        mContent = nullptr;
        SetEnabled(false);
        torvex::Log::Error("UIWrapGrid[" + ToString() + "] need ScrollRect!!!", this);
        return;
    }
    mUpdateRect = false;
    mScrollMovementType = torvex::ScrollMovementType::Unrestricted;
    mNeedUpdateBounds = mNeedReset = mNeedUpdateContent = false;
    mWaitTime = 0.0;
    mContent = Ref<torvex::RectTransform>(mScroll->content());
    // Zero before ReadScroll, so the layout it runs finds no items to reposition.
    mIndex = mIndexTarget = 0;
    mAlignItemIndex = -1;
    mAlignTarget = -1;
    mAlignVelocity = 0.0f;
    mWrapPending = false;
    mStaleFrom = -1;
    ReadScroll();
    mScroll->StopMovement();

    torvex::RectTransform* content = mContent.Get();
    if (content && mViewPort) {
        RefreshRect();
        // Moves the content until its starting edge meets that of the view. With the view's top at
        // 50 and the content's at 0, y grows by 50; negative cell sizes start from the opposite
        // edge.
        Vec2 pos = content->anchoredPosition();
        if (mIsHorizontal)
            pos.x += mGridWidth < 0.0f ? mViewRect.XMax() - mContentRect.XMax() : mViewRect.XMin() - mContentRect.XMin();
        else
            pos.y += mGridHeight < 0.0f ? mViewRect.YMin() - mContentRect.YMin() : mViewRect.YMax() - mContentRect.YMax();
        content->SetAnchoredPosition(pos);
        mUpdateRect = false;
    }

    // A prefab fills a ring of the cache size; without one the children already under the content
    // are the items.
    mItemCount = mItemPrefab ? mItemCacheSize : (content ? content->childCount() : 0);
    const int32_t need = std::max(mItemCount, mItemCacheSize);
    // 16 slots at least, otherwise the next power of two: 20 items get 32. The array shrinks only
    // when longer than twice that, so with 16 needed, 64 slots become 32 and 32 stay.
    const size_t length = need <= 16 ? 16u : std::bit_ceil(static_cast<size_t>(need));
    mInitItemStart = mInitItemEnd = 0;
    if (mInitItem.empty()) mInitItem.assign(length, -1);
    if (mItems.size() < length) {
        mItems.resize(length);
    } else if (mItems.size() > 2 * length) {
        for (size_t i = 2 * length; i < mItems.size(); ++i)
            if (SceneObject* o = mItems[i].Get()) torvex::Destroy(o);
        mItems.resize(2 * length);
    }
    mItemRows.assign(mItems.size(), -1);
    if (mItemCount >= 1) {
        if (!mItemPrefab && content) {
            for (int32_t i = 0; i < mItemCount; ++i) mItems[static_cast<size_t>(i)] = Ref<SceneObject>(content->GetChild(i)->sceneObject());
        }
        for (int32_t i = 0; i < mItemCount; ++i)
            if (SceneObject* o = mItems[static_cast<size_t>(i)].Get()) o->SetActive(false);
    }
    // RefreshRect may have asked for another reset after raising the cache size. The item count
    // was read after that, so the request is already met.
    mNeedReset = false;
    if (content) content->SetHasChanged(true);
}

void UIWrapGrid::ReadScroll() {
    torvex::ScrollRect* scroll = mScroll.Get();
    mViewPort = Ref<torvex::RectTransform>(scroll ? scroll->viewport() : nullptr);
    mContent = Ref<torvex::RectTransform>(scroll ? scroll->content() : nullptr);
    torvex::RectTransform* content = mContent.Get();
    if (!content) return;
    for (auto& slot : mItems)
        if (SceneObject* o = slot.Get()) o->transform()->SetParent(content, true);
    UpdateContent();
}

void UIWrapGrid::UpdateContent() {
    mNeedUpdateContent = false;
    // The full layout sets the size as well, so a pending bounds update is covered.
    mNeedUpdateBounds = false;
    torvex::RectTransform* content = mContent.Get();
    if (!content) return;
    // Comes before LineCount, because it may change the count per line.
    RefreshRect();
    const int32_t n = LineCount();
    const float nf = static_cast<float>(n);
    const float gw = mGridWidth, gh = mGridHeight;
    const Vec2 off = mOrginOffset;
    // A started line counts in full: 10 rows at 3 per line make 4 lines.
    const float lines = static_cast<float>(std::ceil(static_cast<double>(mRealCount) / n));
    Vec2 pivot, origin, anchorMin, anchorMax, size;
    if (mIsHorizontal) {
        // The pivot lies on the edge where scrolling starts; a negative width grows to the left
        // and starts at the right edge.
        pivot = {gw < 0.0f ? 1.0f : 0.0f, mOrginAlign == Align::Head ? 1.0f : mOrginAlign == Align::Tail ? 0.0f : 0.5f};
        origin.x = off.x + gw / 2.0f;
        switch (mOrginAlign) {
            // The origin is the centre of position 0. Offset aside, height 100 puts it 50 below
            // the top; with height -100 and 3 per line it is -250, and the cells at -250, -150 and
            // -50 fill the same band.
            case Align::Head: origin.y = gh >= 0.0f ? off.y - gh / 2.0f : off.y + gh * (nf - 0.5f); break;
            case Align::Tail: origin.y = gh >= 0.0f ? off.y + gh * (nf - 0.5f) : off.y - gh / 2.0f; break;
            default: origin.y = off.y + gh * (nf - 1.0f) / 2.0f; break;
        }
        anchorMin = {pivot.x, 0.0f};
        anchorMax = {pivot.x, 1.0f};
        size = {std::fabs(gw) * lines, 0.0f};
    } else {
        pivot = {mOrginAlign == Align::Head ? 0.0f : mOrginAlign == Align::Tail ? 1.0f : 0.5f, gh < 0.0f ? 0.0f : 1.0f};
        origin.y = off.y - gh / 2.0f;
        switch (mOrginAlign) {
            case Align::Head: origin.x = gw >= 0.0f ? off.x + gw / 2.0f : off.x + gw * (nf - 0.5f); break;
            // Counted from the right edge: width 100 and 3 per line give columns at -250, -150 and
            // -50.
            case Align::Tail: origin.x = gw >= 0.0f ? off.x + gw * (0.5f - nf) : off.x + gw / 2.0f; break;
            default: origin.x = off.x + gw * (1.0f - nf) / 2.0f; break;
        }
        anchorMin = {0.0f, pivot.y};
        anchorMax = {1.0f, pivot.y};
        size = {0.0f, std::fabs(gh) * lines};
    }
    content->SetPivot(pivot);
    mOrgin = origin;
    content->SetAnchorMin(anchorMin);
    content->SetAnchorMax(anchorMax);
    content->SetSizeDelta(size);
    // The position is zeroed and the rectangles are read anew, as the correction below is a
    // difference between them. It touches the cross axis alone, so a layout puts the scroll axis
    // back to 0.
    content->SetAnchoredPosition({0.0f, 0.0f});
    mUpdateRect = false;
    RefreshRect();
    if (mViewPort) {
        Vec2 pos = content->anchoredPosition();
        if (mIsHorizontal) {
            switch (mOrginAlign) {
                case Align::Head: pos.y += mViewRect.YMax() - mContentRect.YMax(); break;
                case Align::Tail: pos.y += mViewRect.YMin() - mContentRect.YMin(); break;
                default: pos.y += mViewRect.Center().y - mContentRect.Center().y; break;
            }
        } else {
            switch (mOrginAlign) {
                case Align::Head: pos.x += mViewRect.XMin() - mContentRect.XMin(); break;
                case Align::Tail: pos.x += mViewRect.XMax() - mContentRect.XMax(); break;
                default: pos.x += mViewRect.Center().x - mContentRect.Center().x; break;
            }
        }
        content->SetAnchoredPosition(pos);
        mUpdateRect = false;
    }
    RepositonAllItem(false);
}

void UIWrapGrid::UpdateBounds() {
    mNeedUpdateBounds = false;
    torvex::RectTransform* content = mContent.Get();
    if (!content) return;
    const int32_t n = LineCount();
    // 250 rows at 4 per line are 62.5, rounded up to 63 lines; cells of 50 make 3150. Pivot,
    // anchors and anchored position are left as they are.
    const double lines = n == 1 ? static_cast<double>(mRealCount) : std::ceil(static_cast<double>(mRealCount) / n);
    const float along = ScrollCell() * static_cast<float>(lines);
    content->SetSizeDelta(mIsHorizontal ? Vec2{along, 0.0f} : Vec2{0.0f, along});
    mUpdateRect = false;
    RepositonAllItem(true);
}

void UIWrapGrid::RepositonAllItem(bool instant) {
    torvex::RectTransform* content = mContent.Get();
    if (mIndex <= 0 || !content || mItems.empty() || mItemCount < 1) return;
    RefreshRect();
    const Vec2 pivot = content->pivot();
    const Vec2 size = mContentRect.Size();
    const bool smooth = animateSmoothly && !instant;
    // The last mItemCount positions each own a distinct slot, so no item is placed twice.
    for (int32_t p = std::max(0, mIndex - mItemCount); p < mIndex; ++p)
        if (SceneObject* o = SlotItem(p % mItemCount).Get()) UIWrapItemTween::Position(o, GridPosition(p), pivot, size, smooth);
    content->SetHasChanged(true);
}

void UIWrapGrid::Dispose() {
    mIndex = mIndexTarget = 0;
    mUpdateRect = false;
    mScrollMovementType = torvex::ScrollMovementType::Unrestricted;
    mWaitTime = 0.0;
    mItemCount = 0;
    mRealCount = 0;
    mNeedReset = mNeedUpdateContent = mNeedUpdateBounds = false;
    mAlignItemIndex = -1;
    mAlignTarget = -1;
    mAlignVelocity = 0.0f;
    mWrapPending = false;
    mStaleFrom = -1;
    // FullReset sizes this list only when it is empty.
    mInitItem.clear();
    mInitItemStart = mInitItemEnd = 0;
    // The children are destroyed through the content while the slots still refer to them; the
    // references go afterwards.
    DestroyAllChildren();
    mItems.clear();
    mItemRows.clear();
}

}  // namespace vask
