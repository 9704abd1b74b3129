/*
 * Carries sorting orders from monitors to binders. A monitor compares its target's order with the
 * last one seen and, on a difference, calls OnSortChange on its registered binders; each binder
 * remembers the raw order and hands the sum with its offset to SetSort, which writes it to a
 * canvas, a renderer or a list of renderers. Registration also delivers the current order, so a
 * binder needs no change to get started. Callbacks may register or unregister binders during a
 * push, which is why the monitor's list keeps its positions until the pass ends.
 */
#include "ui_widgets/UISort.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"

namespace vask {

using torvex::Alive;
using torvex::Canvas;
using torvex::Ref;
using torvex::Renderer;

// ---- monitors ----

const corelib::Type& UISortMonitor::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISortMonitor>("UISortMonitor", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

// The target comes first because sort() reads it. The starting order is only recorded, not pushed;
// binders get it when they register.
void UISortMonitor::Awake() {
    TakeTarget();
    mLastSort = sort();
}

void UISortMonitor::Poll() {
    const int s = sort();
    if (s == mLastSort) return;
    // Stored before the push, so a poll nested inside a callback sees no change and does not push
    // the same order again.
    mLastSort = s;
    Push(s);
}

void UISortMonitor::Push(int s) {
    // Binders registered during the pass got the order when they registered; binders
    // unregistered during it are left as empty entries and removed afterwards.
    const std::size_t n = mBinder.size();
    bool skipped = false;
    pushing_ = true;
    try {
        for (std::size_t i = 0; i < n; ++i) {
            // A copy, not a reference: a callback that registers a binder can make the vector
            // reallocate.
            const Entry e = mBinder[i];
            if (!e.Alive()) {
                skipped = true;
                continue;
            }
            e.binder->OnSortChange(s);
        }
    } catch (...) {
        // The flag must be lowered on a throw too, or later unregistrations would only blank their
        // entries and trimming would stay off.
        pushing_ = false;
        RemoveDead();
        throw;
    }
    pushing_ = false;
    // Three reasons to clean up: a dead entry was met, the list grew while trimming was held back,
    // or a binder was blanked after its turn had passed.
    if (skipped || mBinder.size() != n ||
        std::any_of(mBinder.begin(), mBinder.end(), [](const Entry& e) { return !e.binder; }))
        RemoveDead();
}

void UISortMonitor::RemoveDead() {
    std::erase_if(mBinder, [](const Entry& e) { return !e.Alive(); });
}

void UISortMonitor::Register(ISortBinder* binder) {
    if (!binder) return;
    Entry e;
    e.binder = binder;
    // The weak reference lets a component's destruction be noticed later without touching the raw
    // pointer.
    if (auto* c = dynamic_cast<torvex::Component*>(binder)) {
        e.isComponent = true;
        e.component = Ref<torvex::Component>(c);
    }
    if (!e.Alive()) return;
    // Blanked entries never match, so a binder that unregisters and registers again during a push
    // gets a new entry at the end.
    for (const Entry& x : mBinder)
        if (x.binder == binder) return;
    // Added before the callback, so a binder that registers itself again from OnSortChange is
    // found as a duplicate.
    mBinder.push_back(e);
    binder->OnSortChange(sort());
    // With the first count of 16, the 17th entry triggers a trim; if 5 are dead, 12 remain and the
    // next trim waits until there are more than 28. The raised count keeps the scan from running
    // at every registration.
    if (static_cast<int>(mBinder.size()) > mBinderTrimCount && !pushing_) {
        RemoveDead();
        mBinderTrimCount = static_cast<int>(mBinder.size()) + kTrimMargin;
    }
}

void UISortMonitor::UnRegister(ISortBinder* binder) {
    if (!binder) return;
    for (auto it = mBinder.begin(); it != mBinder.end(); ++it) {
        if (it->binder != binder) continue;
        // Erasing during a push would shift later entries down and make the loop skip one, so the
        // entry is only blanked.
        if (pushing_) it->binder = nullptr;
        else mBinder.erase(it);
        return;
    }
}

const corelib::Type& UISortCanvasMonitor::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISortCanvasMonitor>("UISortCanvasMonitor", "Vask")
                                        .Base<UISortMonitor>()
                                        .Done();
    return t;
}

void UISortCanvasMonitor::TakeTarget() { mCanvas = sceneObject()->GetComponent<Canvas>(); }

int UISortCanvasMonitor::sort() const { return Alive(mCanvas) ? mCanvas->sortingOrder() : 0; }

const corelib::Type& UISortRendererMonitor::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISortRendererMonitor>("UISortRendererMonitor", "Vask")
                                        .Base<UISortMonitor>()
                                        .Field("mRenderer", &UISortRendererMonitor::mRenderer)
                                        .Done();
    return t;
}

// A live renderer set in the template wins over the one on this object.
void UISortRendererMonitor::TakeTarget() {
    if (!Alive(mRenderer)) mRenderer = sceneObject()->GetComponent<Renderer>();
}

int UISortRendererMonitor::sort() const { return Alive(mRenderer) ? mRenderer->sortingOrder() : 0; }

// ---- binders ----

const corelib::Type& UISortBinder::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISortBinder>("UISortBinder", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mOffset", &UISortBinder::mOffset)
                                        .Field("mMonitor", &UISortBinder::mMonitor)
                                        .Done();
    return t;
}

// The raw order is kept apart from the offset so that SetOffset can recompute without the monitor:
// order 10 with offset 3 sets 13, and a later SetOffset(5) sets 15.
void UISortBinder::OnSortChange(int s) {
    mSort = s;
    SetSort(SortSum(s, mOffset));
}

// Register calls back at once, so the new monitor's order is applied before this returns. With no
// new monitor, the target keeps the order it last had.
void UISortBinder::SetMonitor(UISortMonitor* monitor) {
    if (monitor == mMonitor.Get()) return;
    if (Alive(mMonitor)) mMonitor->UnRegister(this);
    mMonitor = Ref<UISortMonitor>(monitor);
    if (Alive(mMonitor)) mMonitor->Register(this);
}

void UISortBinder::SetOffset(int offset) {
    if (offset == mOffset) return;
    mOffset = offset;
    SetSort(SortSum(mSort, mOffset));
}

// Covers binders without a preset monitor, for which OnEnable had nothing to register with;
// SetMonitor registers them here.
void UISortBinder::Start() {
    if (Alive(mMonitor)) return;
    SetMonitor(sceneObject()->GetComponentInParent<UISortMonitor>().Get());
}

// Registering again delivers the current order, which makes up for changes missed while disabled.
// A binder still in the set is ignored.
void UISortBinder::OnEnable() {
    if (Alive(mMonitor)) mMonitor->Register(this);
}

// mMonitor is kept, so enabling again returns to the same monitor.
void UISortBinder::OnDisable() {
    if (Alive(mMonitor)) mMonitor->UnRegister(this);
}

const corelib::Type& UISortCanvasBinder::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISortCanvasBinder>("UISortCanvasBinder", "Vask")
                                        .Base<UISortBinder>()
                                        .Done();
    return t;
}

void UISortCanvasBinder::Awake() { mCanvas = sceneObject()->GetComponent<Canvas>(); }

// The cached reference is refreshed from const callers too, hence the const_cast.
Canvas* UISortCanvasBinder::canvas() const {
    if (Alive(mCanvas)) return mCanvas.Get();
    auto& self = const_cast<UISortCanvasBinder&>(*this);
    self.mCanvas = sceneObject()->GetComponent<Canvas>();
    return Alive(mCanvas) ? mCanvas.Get() : nullptr;
}

int UISortCanvasBinder::sort() const {
    Canvas* c = canvas();
    return c ? c->sortingOrder() : 0;
}

void UISortCanvasBinder::SetSort(int s) {
    if (Canvas* c = canvas()) c->SetSortingOrder(s);
}

void UISortCanvasBinder::OnDestroy() {
    UISortBinder::OnDestroy();
    mCanvas.Reset();
}

const corelib::Type& UISortRendererBinder::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISortRendererBinder>("UISortRendererBinder", "Vask")
                                        .Base<UISortBinder>()
                                        .Done();
    return t;
}

// The only lookup: unlike the canvas binder, this one does not search again when its renderer is
// gone.
void UISortRendererBinder::Awake() { mRenderer = sceneObject()->GetComponent<Renderer>(); }

int UISortRendererBinder::sort() const { return Alive(mRenderer) ? mRenderer->sortingOrder() : 0; }

void UISortRendererBinder::SetSort(int s) {
    if (Alive(mRenderer)) mRenderer->SetSortingOrder(s);
}

void UISortRendererBinder::OnDestroy() {
    UISortBinder::OnDestroy();
    mRenderer.Reset();
}

namespace {
// The component query list shared by every group binder's walk.
std::vector<torvex::Ref<Renderer>>& GroupScratch() {
    static std::vector<torvex::Ref<Renderer>> list;
    return list;
}
}  // namespace

const corelib::Type& UISortRendererGroupBinder::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<UISortRendererGroupBinder>("UISortRendererGroupBinder", "Vask")
            .Base<UISortBinder>()
            .Done();
    return t;
}

void UISortRendererGroupBinder::Awake() { Collect(); }

// Only gathers; renderers found by a later call get their order at the next SetSort.
void UISortRendererGroupBinder::Collect() {
    mRenderers.clear();
    auto& scratch = GroupScratch();
    sceneObject()->WalkDown(true, true, [&](const torvex::SceneObject& o) {
        if (o.GetComponent<UISortBinder>()) return true;
        o.GetComponents<Renderer>(scratch);
        mRenderers.insert(mRenderers.end(), scratch.begin(), scratch.end());
        return true;
    });
    // The list is static, so it is emptied to hold no references between walks.
    scratch.clear();
}

void UISortRendererGroupBinder::SetSort(int s) {
    // Going backwards keeps the indices still to visit valid after an erase: dropping entry 2
    // leaves 0 and 1 in place.
    for (std::size_t i = mRenderers.size(); i-- > 0;) {
        if (Alive(mRenderers[i])) mRenderers[i]->SetSortingOrder(s);
        else mRenderers.erase(mRenderers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void UISortRendererGroupBinder::OnDestroy() {
    UISortBinder::OnDestroy();
    mRenderers.clear();
    GroupScratch().clear();
}

}  // namespace vask
