#include "platform/engine/ui/CanvasUpdate.h"

#include <algorithm>
#include <exception>

#include "platform/engine/FrameServices.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace torvex {

namespace {
struct Queues {
    std::vector<ICanvasElement*> layout;
    std::vector<ICanvasElement*> graphic;
    std::vector<ICanvasElement*> nextGraphic;  // asked for while the graphic queue ran
    bool layoutRunning = false;
    bool graphicRunning = false;
};

Queues& Q() {
    static Queues q;
    return q;
}

bool Contains(const std::vector<ICanvasElement*>& v, ICanvasElement* e) {
    return std::find(v.begin(), v.end(), e) != v.end();
}

bool AddOnce(std::vector<ICanvasElement*>& v, ICanvasElement* e) {
    if (!e || Contains(v, e)) return false;
    v.push_back(e);
    return true;
}

void Drop(std::vector<ICanvasElement*>& v, ICanvasElement* e) {
    for (auto& x : v)
        if (x == e) x = nullptr;
}

const Object* Context(ICanvasElement* e) { return dynamic_cast<const Object*>(e); }

void RunGuarded(ICanvasElement* e, CanvasUpdate step) {
    try {
        e->Rebuild(step);
    } catch (const std::exception& ex) {
        EngineLog::Exception(ex, Context(e));
    } catch (...) {
        EngineLog::Error("unknown exception in a canvas rebuild", Context(e));
    }
}
}  // namespace

void CanvasUpdateRegistry::InstallFrameServices() {
    static const bool installed = [] {
        FrameServices::Add(FramePhase::CanvasLayout, "canvas layout", &PerformLayoutUpdate);
        FrameServices::Add(FramePhase::CanvasGraphics, "canvas graphics", &PerformGraphicUpdate);
        return true;
    }();
    (void)installed;
}

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
    InstallFrameServices();
    return AddOnce(Q().layout, e);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
    InstallFrameServices();
    Queues& q = Q();
    if (q.graphicRunning) {
        AddOnce(q.nextGraphic, e);
        return false;
    }
    return AddOnce(q.graphic, e);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* e) {
    Queues& q = Q();
    // Running queues keep their length: the slot turns empty and is skipped.
    if (q.layoutRunning) Drop(q.layout, e);
    else q.layout.erase(std::remove(q.layout.begin(), q.layout.end(), e), q.layout.end());
    if (q.graphicRunning) Drop(q.graphic, e);
    else q.graphic.erase(std::remove(q.graphic.begin(), q.graphic.end(), e), q.graphic.end());
    q.nextGraphic.erase(std::remove(q.nextGraphic.begin(), q.nextGraphic.end(), e), q.nextGraphic.end());
}

bool CanvasUpdateRegistry::IsRebuildingLayout() noexcept { return Q().layoutRunning; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() noexcept { return Q().graphicRunning; }

std::vector<ICanvasElement*> CanvasUpdateRegistry::layoutQueue() { return Q().layout; }
std::vector<ICanvasElement*> CanvasUpdateRegistry::graphicQueue() {
    std::vector<ICanvasElement*> out = Q().graphic;
    for (ICanvasElement* e : Q().nextGraphic) AddOnce(out, e);
    return out;
}

void CanvasUpdateRegistry::PerformLayoutUpdate() {
    Queues& q = Q();
    q.layoutRunning = true;
    // Elements queued during a step join the same pass.
    for (int step = 0; step <= static_cast<int>(CanvasUpdate::PostLayout); ++step)
        for (size_t i = 0; i < q.layout.size(); ++i)
            if (ICanvasElement* e = q.layout[i]) RunGuarded(e, static_cast<CanvasUpdate>(step));
    for (size_t i = 0; i < q.layout.size(); ++i)
        if (ICanvasElement* e = q.layout[i]) e->LayoutComplete();
    q.layout.clear();
    q.layoutRunning = false;
}

void CanvasUpdateRegistry::PerformGraphicUpdate() {
    Queues& q = Q();
    q.graphicRunning = true;
    for (int step = static_cast<int>(CanvasUpdate::PreRender); step <= static_cast<int>(CanvasUpdate::LatePreRender);
         ++step)
        for (size_t i = 0; i < q.graphic.size(); ++i)
            if (ICanvasElement* e = q.graphic[i]) RunGuarded(e, static_cast<CanvasUpdate>(step));
    for (size_t i = 0; i < q.graphic.size(); ++i)
        if (ICanvasElement* e = q.graphic[i]) e->GraphicUpdateComplete();
    q.graphicRunning = false;
    q.graphic.swap(q.nextGraphic);
    q.nextGraphic.clear();
}

}  // namespace torvex
