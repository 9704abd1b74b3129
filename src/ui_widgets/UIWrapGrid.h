#pragma once
// The recycling scroll grid: any number of data rows shown through a small ring of item objects
// under the content of the scroll view on the same object. Row p is shown by the item in slot
// p mod ring size, and only the window of rows up to the window end (`viewEnd`) has items; the
// per-frame step pages the window along as the content moves, asking the holder to fill each
// item. Settings that change the layout or the ring take effect on the next frame.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/ScrollRect.h"
#include "ui_widgets/IWrapView.h"

namespace vask {

class UIWrapGrid : public torvex::ScriptComponent,
                   public IWrapView,
                   public torvex::IBeginDragHandler,
                   public torvex::IEndDragHandler {
public:
    // Where the lines sit across the scroll axis.
    enum class Align : int32_t { Center = 0, Head = 1, Tail = 2 };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // ---- IWrapView ----
    torvex::Ref<torvex::SceneObject> itemPrefab() const override { return mItemPrefab; }
    // A change destroys the content's children, clears every slot and requests a reset.
    void SetItemPrefab(torvex::Ref<torvex::SceneObject> prefab) override;
    int32_t itemCacheSize() const override { return mItemCacheSize; }
    void SetItemCacheSize(int32_t size) override;
    bool cullItem() const override { return mCullItem; }
    void SetCullItem(bool on) override;
    bool alignItem() const override { return mAlignItem; }
    void SetAlignItem(bool on) override;
    bool alignOne() const override { return mAlignOne; }
    void SetAlignOne(bool on) override { mAlignOne = on; }
    float alignOffset() const override { return mAlignOffset; }
    void SetAlignOffset(float offset) override { mAlignOffset = offset; }
    int32_t alignItemIndex() override;
    IWrapViewHolder* holder() const override;
    // A different holder requests a reset.
    void SetHolder(IWrapViewHolder* holder) override;
    bool needReset() const override { return mNeedReset; }
    void SetNeedReset(bool on) override { mNeedReset = on; }
    int32_t itemCount() const override { return mItemCount; }
    int32_t viewEnd() const override { return mIndex; }
    int32_t realCount() const override { return mRealCount; }
    void SetRealCount(int32_t count) override;
    float waitTime() const override;
    void SetWaitTime(float seconds) override;

    // The full reset, then `realCount` = the ring size without a holder, else 0.
    void Reset() override;
    void AlignItem(int32_t index, bool instant) override;
    torvex::Ref<torvex::SceneObject> GetItem(int32_t index) const override;
    void InitItem(int32_t index) override;
    void InitAllItem() override;
    using IWrapView::Insert;
    using IWrapView::Remove;
    void Remove(int32_t index, int32_t count) override;
    void Insert(int32_t index, int32_t count) override;

    // ---- settings without a place in IWrapView ----
    bool isHorizontal() const noexcept { return mIsHorizontal; }
    void SetIsHorizontal(bool on);
    float gridWidth() const noexcept { return mGridWidth; }
    void SetGridWidth(float w);
    float gridHeight() const noexcept { return mGridHeight; }
    void SetGridHeight(float h);
    bool gridDyncLineCount() const noexcept { return mGridDyncLineCount; }
    void SetGridDyncLineCount(bool on);
    int32_t gridCountPerLine() const noexcept { return mGridCountPerLine; }
    void SetGridCountPerLine(int32_t count);
    Align orginAlign() const noexcept { return mOrginAlign; }
    void SetOrginAlign(Align a);
    torvex::Vec2 orginOffset() const noexcept { return mOrginOffset; }
    void SetOrginOffset(torvex::Vec2 offset);

    // Items for the visible lines plus two spare lines; 0 without a viewport.
    int32_t minItemCount();
    // Places every live item of the window at its row's grid position (gliding when
    // `animateSmoothly` and not `instant`).
    void RepositonAllItem(bool instant);
    // Empties the grid: no items, no rows, idle until the next reset.
    void Dispose();

    // Left-button drags suspend snapping.
    void OnBeginDrag(torvex::PointerEventData& eventData) override;
    void OnEndDrag(torvex::PointerEventData& eventData) override;

    void Awake() override;
    void Update() override;

    // Items per line (at least 1).
    int32_t LineCount() const noexcept { return mGridCountPerLine >= 2 ? mGridCountPerLine : 1; }
    // Row p's place relative to the content's pivot.
    torvex::Vec2 GridPosition(int32_t p) const;

    // ---- settings (serialized fields) ----
    torvex::Ref<torvex::Object> mHolderObject;
    torvex::Ref<torvex::SceneObject> mItemPrefab;
    int32_t mItemCacheSize = 8;
    float requestTimeOut = 10.0f;
    bool mCullItem = false;
    bool animateSmoothly = false;
    bool mIsHorizontal = false;
    float mGridWidth = 200.0f;
    float mGridHeight = 200.0f;
    bool mGridDyncLineCount = false;
    int32_t mGridCountPerLine = 0;
    Align mOrginAlign = Align::Center;
    torvex::Vec2 mOrginOffset{};
    bool mAlignItem = false;
    bool mAlignOne = false;
    float mAlignOffset = 0.0f;
    int32_t addItemPerFrame = 0;

    // ---- run-time state ----
    torvex::Ref<torvex::ScrollRect> mScroll;
    std::vector<torvex::Ref<torvex::SceneObject>> mItems;  // the slot array
    std::vector<int32_t> mItemRows;  // per slot: the row its object was last filled for, -1 none
    torvex::Vec2 mOrgin{};
    int32_t mItemCount = 0;
    int32_t mRealCount = 0;
    double mWaitTime = 0.0;  // real time since start-up; 0 = no pause
    bool mNeedReset = true;
    bool mNeedUpdateContent = false;
    bool mNeedUpdateBounds = false;
    int32_t mIndex = 0;
    int32_t mIndexTarget = 0;
    int32_t mAlignItemIndex = -1;
    std::vector<int32_t> mInitItem;
    int32_t mInitItemStart = 0;
    int32_t mInitItemEnd = 0;
    torvex::Ref<torvex::RectTransform> mViewPort;
    torvex::Ref<torvex::RectTransform> mContent;
    torvex::Rect mViewRect{};
    torvex::Rect mContentRect{};
    bool mUpdateRect = false;
    torvex::ScrollMovementType mScrollMovementType = torvex::ScrollMovementType::Unrestricted;
    bool mDragging = false;
    int32_t mAlignTarget = -1;
    float mAlignVelocity = 0.0f;
    // A window step was skipped while paging; it runs once the window end reaches its target.
    bool mWrapPending = false;
    // After a backward jump: the first row of the jumped window whose item was not filled again.
    int32_t mStaleFrom = -1;

    // Pauses of item initialisation, in seconds of real time.
    static constexpr float REFUSE_PAUSE = 0.2f;
    static constexpr float INSTANCE_FAIL_PAUSE = 1.0f;

protected:
    torvex::Ref<torvex::SceneObject> SlotItem(int32_t slot) const override;

private:
    void FullReset();
    void ReadScroll();
    void UpdateContent();
    void UpdateBounds();
    void RefreshRect();
    void PagingLoop();
    // Fills row a (from the queue or at a window end); false ends the loop.
    bool PageRow(int32_t a);
    void Wrap();
    void Cull();
    bool InExtendedView(torvex::Vec2 p) const;
    float ScrollCell() const noexcept;
    void DestroyAllChildren();
    void QueueAdd(int32_t p);
    void QueueCancel(int32_t p);
    void Pause(float seconds);
    bool Paused() const;
    bool Usable() const;  // a live ring: not destroyed, ring size >= 1, slots present
    // Alignment (snapping, the aligned row); run by the per-frame step after the content moved.
    void AlignSteps();
    void CheckAlignedRow();
    void SnapStep();
    void SmoothApproach(int32_t row);
    float OffsetTo(int32_t row) const;
    int32_t NearestLineStart(float v) const;
    float LinePosition(int32_t p) const;
    int32_t ClampRow(int32_t row) const;
    void MoveContentAlongAxis(float delta);
    // Row edits.
    // Rotates the objects of rows first..window end - 1 by `count` within those rows.
    void RotateWindow(int32_t first, int32_t count, bool forward);
    // Rows at or after `from` moved by `by` (removed rows: -1 for those below from - by).
    void RenumberRows(int32_t from, int32_t by);
    // Queues every row of the window whose slot holds a hidden item or one showing another row.
    void QueueStaleRows();
    void HideRow(int32_t p, bool smoothly);
    bool ItemHidden(const torvex::SceneObject* o) const;

    IWrapViewHolder* mHolder = nullptr;
    torvex::Ref<torvex::Object> mHolderRef;  // set when the holder is an engine object
    bool mHolderIsEngine = false;
};

const corelib::Type& StaticTypeOf(const UIWrapGrid::Align*);

// An empty script component kept for scenes that name it.
class UIWrapTable : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace vask
