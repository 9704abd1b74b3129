#pragma once
// Sorting orders kept in step: a monitor polls the sorting order of one canvas or renderer every
// frame and pushes each change to the binders registered with it; a binder sets its canvas's,
// renderer's or subtree's order to the monitor's order plus its offset. Main thread only.

#include <vector>

#include "platform/engine/Renderer.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/Canvas.h"

namespace vask {

// An order plus an offset, both set freely by templates and scripts: the sum wraps around as
// 32-bit integers do rather than overflowing.
constexpr int SortSum(int order, int offset) noexcept {
    return static_cast<int>(static_cast<unsigned>(order) + static_cast<unsigned>(offset));
}

class ISortBinder {
public:
    virtual ~ISortBinder() = default;
    virtual void OnSortChange(int sort) = 0;
};

class ISortMonitor {
public:
    virtual ~ISortMonitor() = default;
    virtual void Register(ISortBinder* binder) = 0;
    virtual void UnRegister(ISortBinder* binder) = 0;
};

// The binder set holds components weakly: a destroyed one is skipped and trimmed. A binder that
// is not a component counts as alive until it unregisters.
class UISortMonitor : public torvex::ScriptComponent, public ISortMonitor {
public:
    static constexpr int kTrimMargin = 16;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Nothing for none, a destroyed binder or one already registered. A new binder receives
    // the current order at once; then, when the set outgrows the trim count, dead binders are
    // removed and the count becomes the live count + 16.
    void Register(ISortBinder* binder) override;
    void UnRegister(ISortBinder* binder) override;
    // The watched order.
    virtual int sort() const = 0;

    int binderTrimCount() const noexcept { return mBinderTrimCount; }
    int lastSort() const noexcept { return mLastSort; }
    // Entries in the set, dead ones included.
    int binderCount() const noexcept { return static_cast<int>(mBinder.size()); }

    void Awake() override;
    void OnEnable() override { Poll(); }
    void Update() override { Poll(); }
    void OnDestroy() override { mBinder.clear(); }

protected:
    // Takes the watched canvas or renderer (when created).
    virtual void TakeTarget() {}

private:
    struct Entry {
        ISortBinder* binder = nullptr;  // none: unregistered during a push
        torvex::Ref<torvex::Component> component;
        bool isComponent = false;
        bool Alive() const { return binder && (!isComponent || torvex::Alive(component)); }
    };
    void Poll();
    void Push(int sort);
    void RemoveDead();

    std::vector<Entry> mBinder;
    int mBinderTrimCount = kTrimMargin;
    int mLastSort = 0;
    bool pushing_ = false;
};

class UISortCanvasMonitor : public UISortMonitor {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    torvex::Ref<torvex::Canvas> mCanvas;
    // The canvas's sorting order; 0 without a canvas.
    int sort() const override;

protected:
    void TakeTarget() override;
};

class UISortRendererMonitor : public UISortMonitor {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    torvex::Ref<torvex::Renderer> mRenderer;  // may be set in the template
    // The renderer's sorting order; 0 without a renderer.
    int sort() const override;

protected:
    void TakeTarget() override;
};

class UISortBinder : public torvex::ScriptComponent, public ISortBinder {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    int mOffset = 0;
    torvex::Ref<UISortMonitor> mMonitor;  // may be set in the template
    int mSort = 0;                        // the last order received

    // mSort = s; sort = s + offset.
    void OnSortChange(int s) override;
    UISortMonitor* monitor() const { return torvex::Alive(mMonitor) ? mMonitor.Get() : nullptr; }
    // Unregisters from the old monitor and registers with the new one (both when alive); the
    // same monitor does nothing.
    void SetMonitor(UISortMonitor* monitor);
    int offset() const noexcept { return mOffset; }
    void SetOffset(int offset);
    virtual int sort() const = 0;
    virtual void SetSort(int sort) = 0;

    // The first monitor on this object or an ancestor when none is set.
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { mMonitor.Reset(); }
};

class UISortCanvasBinder : public UISortBinder {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    torvex::Ref<torvex::Canvas> mCanvas;
    // The canvas's sorting order (looked up again when it is gone; 0 without one).
    int sort() const override;
    void SetSort(int sort) override;
    void Awake() override;
    void OnDestroy() override;

private:
    torvex::Canvas* canvas() const;
};

class UISortRendererBinder : public UISortBinder {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    torvex::Ref<torvex::Renderer> mRenderer;
    // The renderer's sorting order; 0 without one.
    int sort() const override;
    void SetSort(int sort) override;
    void Awake() override;
    void OnDestroy() override;
};

// The renderers of its subtree, collected once when created: an object carrying any sort binder
// (its own object too) gives none of its renderers, but its children are still walked.
class UISortRendererGroupBinder : public UISortBinder {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    std::vector<torvex::Ref<torvex::Renderer>> mRenderers;
    // The last order received, without the offset.
    int sort() const override { return mSort; }
    // Sets every live renderer of the list (last to first), dropping destroyed ones.
    void SetSort(int sort) override;
    void Awake() override;
    void OnDestroy() override;
    void Collect();
};

}  // namespace vask
