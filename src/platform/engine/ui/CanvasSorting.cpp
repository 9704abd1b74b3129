/*
 * Works out the order in which canvases and their graphics are drawn, from the live hierarchy and
 * with nothing kept between calls. Canvases that sort on their own become entries with precomputed
 * keys, which are sorted and reduced to a canvas list; a depth-first walk below each then yields
 * its graphics. DrawOrder joins the two steps and pairs each graphic with its unit and camera.
 */
#include "platform/engine/ui/CanvasSorting.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/SortingLayer.h"

namespace torvex {

namespace {

bool IsUnit(const Canvas& c) { return c.isRootCanvas() || c.overrideSorting(); }

// The place in the hierarchy: the root object's creation serial, then the sibling indices down.
std::vector<std::int64_t> HierarchyKey(const Transform* t) {
    // Built from the leaf upwards, then reversed so that comparison starts at the root: sibling 0
    // under sibling 2 under a root with serial 5 is gathered as 0, 2, 5 and becomes {5, 2, 0}.
    std::vector<std::int64_t> key;
    for (; t; t = t->parent()) {
        if (t->parent()) key.push_back(t->GetSiblingIndex());
        else key.push_back(static_cast<std::int64_t>(t->sceneObject() ? t->sceneObject()->creationSerial() : 0));
    }
    std::reverse(key.begin(), key.end());
    return key;
}

// An enabled canvas that draws as a unit of its own.
bool IsOverridingCanvas(const SceneObject& o) {
    for (Component* c : o.components())
        if (auto* cv = dynamic_cast<Canvas*>(c); cv && cv->isActiveAndEnabled() && cv->overrideSorting()) return true;
    return false;
}

void Collect(const Transform* t, const Transform* unitRoot, std::vector<Graphic*>& out) {
    SceneObject* o = t->sceneObject();
    if (!o || !o->activeInHierarchy()) return;
    // The unit's own object is exempt, or an overriding canvas would stop its own walk; other
    // overriding canvases are left out with their subtree, since they draw as separate units.
    if (t != unitRoot && IsOverridingCanvas(*o)) return;
    for (Component* c : o->components())
        if (auto* g = dynamic_cast<Graphic*>(c); g && g->IsActive() && g->canvasRenderer()) out.push_back(g);
    for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i), unitRoot, out);
}

struct Entry {
    Canvas* canvas;
    Camera* camera;
    int layerValue;
    int order;
    std::vector<std::int64_t> place;
};

}  // namespace

Camera* CanvasSorting::CameraOf(const Canvas& unit) {
    Canvas* root = const_cast<Canvas&>(unit).rootCanvas();
    Camera* cam = root->worldCamera();
    bool usable = cam && Alive(cam) && cam->isActiveAndEnabled();
    // The root's mode decides for nested units too. Without a usable camera, a ScreenSpaceCamera
    // unit gets none and so sorts among the overlay units.
    switch (root->renderMode()) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return usable ? cam : nullptr;
        case RenderMode::WorldSpace: return usable ? cam : Camera::main();
    }
    return nullptr;
}

std::vector<Canvas*> CanvasSorting::SortedCanvases() {
    std::vector<Entry> entries;
    for (Canvas* c : Canvas::allCanvases()) {
        if (!IsUnit(*c)) continue;
        entries.push_back({c, CameraOf(*c), SortingLayer::GetLayerValueFromID(c->renderSortingLayerID()),
                           c->renderSortingOrder(), HierarchyKey(c->transform())});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if ((a.camera != nullptr) != (b.camera != nullptr)) return a.camera != nullptr;
        if (a.camera && b.camera && a.camera->depth() != b.camera->depth()) return a.camera->depth() < b.camera->depth();
        if (a.layerValue != b.layerValue) return a.layerValue < b.layerValue;
        if (a.order != b.order) return a.order < b.order;
        // Keys compare element by element and a prefix comes first, so a canvas at {5} draws
        // before one nested at {5, 2}.
        return a.place < b.place;
    });
    std::vector<Canvas*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.canvas);
    return out;
}

std::vector<Graphic*> CanvasSorting::GraphicsOf(const Canvas& unit) {
    std::vector<Graphic*> out;
    if (unit.transform()) Collect(unit.transform(), unit.transform(), out);
    return out;
}

std::vector<CanvasDrawItem> CanvasSorting::DrawOrder() {
    std::vector<CanvasDrawItem> out;
    for (Canvas* unit : SortedCanvases()) {
        Camera* cam = CameraOf(*unit);
        for (Graphic* g : GraphicsOf(*unit)) out.push_back({g, unit, cam});
    }
    return out;
}

}  // namespace torvex
