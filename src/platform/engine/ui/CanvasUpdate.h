#pragma once
// The canvas rebuild: once per frame, after late update, the layout queue runs in the
// canvas-layout phase (pre-layout, layout, post-layout) and then the graphic queue in the
// canvas-graphics phase. An element queued twice runs once. A request made while the graphic
// queue runs is kept for the next frame. An exception from one element is logged and the others
// still run.

#include <vector>

namespace torvex {

class Transform;

enum class CanvasUpdate : int { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4 };

// Something the canvas rebuild runs: a graphic, a layout group, ...
class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;
    virtual void Rebuild(CanvasUpdate step) = 0;
    virtual Transform* elementTransform() const = 0;
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}
};

class CanvasUpdateRegistry {
public:
    // False when the element was already queued (or, for graphics, when the graphic queue is
    // running: then it waits for the next frame).
    static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* e);
    static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* e);
    // Takes an element out of both queues (on disable and destruction).
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* e);
    static bool IsRebuildingLayout() noexcept;
    static bool IsRebuildingGraphics() noexcept;

    // The queued elements, in queue order (for diagnostics).
    static std::vector<ICanvasElement*> layoutQueue();
    static std::vector<ICanvasElement*> graphicQueue();

    // The two phases' work; joined to the frame as engine services on first use.
    static void PerformLayoutUpdate();
    static void PerformGraphicUpdate();
    static void InstallFrameServices();
};

}  // namespace torvex
