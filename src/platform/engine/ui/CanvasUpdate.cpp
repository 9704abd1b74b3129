/*
 * Collects elements that need rebuilding and runs them in two passes, layout and then graphics,
 * over queues shared by the whole process. Registering also installs the two passes as frame
 * services; each pass calls Rebuild on its queue step by step, then the completion callback, and
 * empties the queue. The running flags decide how requests made from inside a rebuild are treated:
 * layout requests join the current pass, graphic requests wait in a second queue, and removals
 * blank a slot instead of shifting the list.
 */
#include "platform/engine/ui/CanvasUpdate.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "platform/engine/FrameServices.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace torvex {

namespace {
// Queue order with a set for the once-only test.
struct Queue {
    std::vector<ICanvasElement*> list;
    std::unordered_set<ICanvasElement*> in;

    bool Add(ICanvasElement* e) {
        // The insert fails for an element already queued, so the list holds each element at most
        // once.
        if (!e || !in.insert(e).second) return false;
        list.push_back(e);
        return true;
    }
    // A running queue keeps its length: the slot turns empty and is skipped.
    void Remove(ICanvasElement* e, bool running) {
        if (!in.erase(e)) return;
        // Erasing would shift later elements under the running loop's index and make it skip one:
        // removing slot 1 of A, B, C while i is 1 would move C to slot 1 just before i becomes 2.
        if (running) std::replace(list.begin(), list.end(), e, static_cast<ICanvasElement*>(nullptr));
        else list.erase(std::remove(list.begin(), list.end(), e), list.end());
    }
    void Clear() {
        list.clear();
        in.clear();
    }
};

struct Queues {
    Queue layout;
    Queue graphic;
    Queue nextGraphic;  // asked for while the graphic queue ran
    bool layoutRunning = false;
    bool graphicRunning = false;
};

Queues& Q() {
    static Queues q;
    return q;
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
    // The static's initialiser runs once, so repeated registrations don't add the services again.
    static const bool installed = [] {
        FrameServices::Add(FramePhase::CanvasLayout, "canvas layout", &PerformLayoutUpdate);
        FrameServices::Add(FramePhase::CanvasGraphics, "canvas graphics", &PerformGraphicUpdate);
        return true;
    }();
    (void)installed;
}

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
    InstallFrameServices();
    return Q().layout.Add(e);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
    InstallFrameServices();
    Queues& q = Q();
    if (q.graphicRunning) {
        q.nextGraphic.Add(e);
        return false;
    }
    return q.graphic.Add(e);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* e) {
    Queues& q = Q();
    q.layout.Remove(e, q.layoutRunning);
    q.graphic.Remove(e, q.graphicRunning);
    q.nextGraphic.Remove(e, false);
}

bool CanvasUpdateRegistry::IsRebuildingLayout() noexcept { return Q().layoutRunning; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() noexcept { return Q().graphicRunning; }

namespace {
std::vector<ICanvasElement*> Live(const std::vector<ICanvasElement*>& v) {
    std::vector<ICanvasElement*> out;
    for (ICanvasElement* e : v)
        if (e) out.push_back(e);
    return out;
}
}  // namespace

std::vector<ICanvasElement*> CanvasUpdateRegistry::layoutQueue() { return Live(Q().layout.list); }
std::vector<ICanvasElement*> CanvasUpdateRegistry::graphicQueue() {
    std::vector<ICanvasElement*> out = Live(Q().graphic.list);
    // An element waiting in both queues is listed once, at its place in the current queue.
    for (ICanvasElement* e : Q().nextGraphic.list)
        if (!Q().graphic.in.count(e)) out.push_back(e);
    return out;
}

void CanvasUpdateRegistry::PerformLayoutUpdate() {
    Queues& q = Q();
    // The loops go by index and reread the size because Rebuild may append to the list and
    // reallocate it. An element first queued during Layout still gets Layout and PostLayout, but
    // not Prelayout.
    q.layoutRunning = true;
    // Elements queued during a step join the same pass.
    for (int step = 0; step <= static_cast<int>(CanvasUpdate::PostLayout); ++step)
        for (size_t i = 0; i < q.layout.list.size(); ++i)
            if (ICanvasElement* e = q.layout.list[i]) RunGuarded(e, static_cast<CanvasUpdate>(step));
    for (size_t i = 0; i < q.layout.list.size(); ++i)
        if (ICanvasElement* e = q.layout.list[i]) e->LayoutComplete();
    q.layout.Clear();
    q.layoutRunning = false;
}

void CanvasUpdateRegistry::PerformGraphicUpdate() {
    Queues& q = Q();
    q.graphicRunning = true;
    for (int step = static_cast<int>(CanvasUpdate::PreRender); step <= static_cast<int>(CanvasUpdate::LatePreRender);
         ++step)
        for (size_t i = 0; i < q.graphic.list.size(); ++i)
            if (ICanvasElement* e = q.graphic.list[i]) RunGuarded(e, static_cast<CanvasUpdate>(step));
    for (size_t i = 0; i < q.graphic.list.size(); ++i)
        if (ICanvasElement* e = q.graphic.list[i]) e->GraphicUpdateComplete();
    q.graphicRunning = false;
    // The requests put aside become the next frame's queue, and the finished one is emptied after
    // the swap.
    std::swap(q.graphic, q.nextGraphic);
    q.nextGraphic.Clear();
}

}  // namespace torvex
