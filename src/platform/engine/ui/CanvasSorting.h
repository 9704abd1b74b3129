#pragma once
// The drawing order of a frame. Sorting units are the root canvases and the nested canvases that
// override sorting. Units with a camera (screen-with-camera and world canvases) come first, by
// camera depth, then the overlay units; within each group by sorting-layer value, then sorting
// order, then hierarchy order. A unit's graphics draw in depth-first sibling order, a nested
// canvas that does not override sorting in its parent's place. The order is read from the
// hierarchy each time, so sibling moves count at once. Ray casts walk it backwards.

#include <vector>

namespace torvex {

class Camera;
class Canvas;
class Graphic;

struct CanvasDrawItem {
    Graphic* graphic = nullptr;
    Canvas* unit = nullptr;    // the sorting unit the graphic draws in
    Camera* camera = nullptr;  // the unit's camera (none: the overlay)
};

struct CanvasSorting {
    // The sorting units in drawing order.
    static std::vector<Canvas*> SortedCanvases();
    // The camera a unit draws through: the world camera of a screen-with-camera or world root
    // canvas (a world canvas without one takes the main camera); none for overlay.
    static Camera* CameraOf(const Canvas& unit);
    // The active graphics of a unit in drawing order.
    static std::vector<Graphic*> GraphicsOf(const Canvas& unit);
    // Every graphic of the frame in drawing order.
    static std::vector<CanvasDrawItem> DrawOrder();
};

}  // namespace torvex
