#pragma once
// The recycling grid as its data holder sees it (IWrapView), the holder that fills its items
// (IWrapViewHolder), and the circular list view's pair (IRotationView, IRotationViewHolder),
// which no view here implements. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Vec.h"

namespace vask {

class IWrapView;

// Fills the grid's items with data rows. A holder that is an engine object counts as none once
// it is destroyed.
class IWrapViewHolder {
public:
    virtual ~IWrapViewHolder() = default;
    // `item` is to show row `index`; false refuses (the grid hides the item and pauses 0.2 s).
    virtual bool OnWrapViewInitItem(IWrapView& view, torvex::SceneObject* item, int32_t index) = 0;
    // The row aligned in the view changed (only while `alignItem` is on).
    virtual void OnWrapViewAlignItem(IWrapView& view, int32_t index) = 0;
    // The window reached `realCount` and the view needs more rows: true when more are coming (the
    // holder raises `realCount` now or later).
    virtual bool OnWrapViewRequestCount(IWrapView& view) = 0;
};

struct WrapItem {
    int32_t row = -1;
    torvex::Ref<torvex::SceneObject> item;  // the object in the row's slot, may be none
};

// The rows of the window in ascending order, read lazily: every step looks at the view's
// current window end and ring size. It must not outlive the view. Reset() is not supported.
class WrapItemEnumerator {
public:
    explicit WrapItemEnumerator(const IWrapView& view) : view_(&view) {}
    bool MoveNext();
    const WrapItem& Current() const noexcept { return current_; }
    // Throws corelib::NotSupportedException.
    [[noreturn]] void Reset();

private:
    const IWrapView* view_;
    int32_t next_ = -1;  // -1 before the first step
    WrapItem current_;
};

class IWrapView {
public:
    virtual ~IWrapView() = default;

    virtual torvex::Ref<torvex::SceneObject> itemPrefab() const = 0;
    virtual void SetItemPrefab(torvex::Ref<torvex::SceneObject> prefab) = 0;
    virtual int32_t itemCacheSize() const = 0;
    virtual void SetItemCacheSize(int32_t size) = 0;
    virtual bool cullItem() const = 0;
    virtual void SetCullItem(bool on) = 0;
    virtual bool alignItem() const = 0;
    virtual void SetAlignItem(bool on) = 0;
    virtual bool alignOne() const = 0;
    virtual void SetAlignOne(bool on) = 0;
    virtual float alignOffset() const = 0;
    virtual void SetAlignOffset(float offset) = 0;
    virtual int32_t alignItemIndex() = 0;
    // None when absent or destroyed.
    virtual IWrapViewHolder* holder() const = 0;
    virtual void SetHolder(IWrapViewHolder* holder) = 0;
    virtual bool needReset() const = 0;
    virtual void SetNeedReset(bool on) = 0;
    virtual int32_t itemCount() const = 0;
    virtual int32_t viewEnd() const = 0;
    virtual int32_t realCount() const = 0;
    virtual void SetRealCount(int32_t count) = 0;
    // Remaining pause in seconds, 0 when none.
    virtual float waitTime() const = 0;
    virtual void SetWaitTime(float seconds) = 0;
    WrapItemEnumerator items() const { return WrapItemEnumerator(*this); }

    virtual void Reset() = 0;
    virtual void AlignItem(int32_t index, bool instant) = 0;
    virtual torvex::Ref<torvex::SceneObject> GetItem(int32_t index) const = 0;
    virtual void InitItem(int32_t index) = 0;
    virtual void InitAllItem() = 0;
    void Remove(int32_t index) { Remove(index, 1); }
    virtual void Remove(int32_t index, int32_t count) = 0;
    void Insert(int32_t index) { Insert(index, 1); }
    virtual void Insert(int32_t index, int32_t count) = 0;

protected:
    friend class WrapItemEnumerator;
    // The object in slot `slot` (0 <= slot < itemCount), or none.
    virtual torvex::Ref<torvex::SceneObject> SlotItem(int32_t slot) const = 0;
};

class IRotationViewHolder;

// A circular list view; declared for its holder, implemented by no view.
class IRotationView {
public:
    virtual ~IRotationView() = default;
    virtual torvex::Vec3 axis() const = 0;
    virtual void SetAxis(const torvex::Vec3& axis) = 0;
    virtual float orginAngle() const = 0;
    virtual void SetOrginAngle(float angle) = 0;
    virtual float radius() const = 0;
    virtual void SetRadius(float radius) = 0;
    virtual bool alignItem() const = 0;
    virtual void SetAlignItem(bool on) = 0;
    virtual int32_t alignItemIndex() = 0;
    virtual IRotationViewHolder* holder() const = 0;
    virtual void SetHolder(IRotationViewHolder* holder) = 0;
    virtual int32_t realCount() const = 0;
    virtual void SetRealCount(int32_t count) = 0;
    virtual std::vector<std::pair<int32_t, torvex::Ref<torvex::Transform>>> items() const = 0;
    virtual void Reset() = 0;
    virtual void AlignItem(int32_t index, bool instant) = 0;
    virtual torvex::Ref<torvex::Transform> GetItem(int32_t index) const = 0;
};

class IRotationViewHolder {
public:
    virtual ~IRotationViewHolder() = default;
    virtual void OnRotationViewInitItem(IRotationView& view, torvex::Transform* item, int32_t index) = 0;
    virtual void OnRotationViewAlignItem(IRotationView& view, int32_t index) = 0;
    virtual void OnRotationViewDragStarted(IRotationView& view) = 0;
    virtual void OnRotationViewDragFinished(IRotationView& view) = 0;
};

}  // namespace vask
