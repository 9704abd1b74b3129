/*
 * Holds three independent UI components that share no state with one another. One changes an
 * engine-wide graphic default and then goes away, one narrows an image's hit area to a collider
 * shape, and one reports which elements wait for a canvas rebuild. The engine drives them through
 * Awake, the raycast test and Update, and none needs another to be present.
 */
#include "ui_widgets/UISettingHooks.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasUpdate.h"
#include "platform/engine/ui/Graphic.h"

namespace vask {

const corelib::Type& UIGraphicSetting::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<UIGraphicSetting>("UIGraphicSetting", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

void UIGraphicSetting::Awake() {
    torvex::Graphic::SetDefaultGraphicTexture(torvex::Texture2D::BlackTexture());
    torvex::Destroy(this);
}

const corelib::Type& PolygonImage::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<PolygonImage>("PolygonImage", "Vask").Base<torvex::Image>().Done();
    return t;
}

bool PolygonImage::IsRaycastLocationValid(torvex::Vec2 screenPoint, const torvex::Camera* eventCamera) const {
    // The lookup runs again while no live collider is held, so one added later is picked up and a
    // destroyed one is replaced.
    if (!torvex::Alive(polygon_)) polygon_ = sceneObject()->GetComponent<torvex::PolygonCollider2D>();
    if (!torvex::Alive(polygon_)) return false;
    torvex::Vec3 world{};
    // A miss resets the output, so the overlap test never runs on a half-written point.
    if (!torvex::ScreenPointToWorldPointInRectangle(*rectTransform(), screenPoint, eventCamera, world))
        world = torvex::Vec3{};
    return polygon_->OverlapPoint(torvex::Vec2{world.x, world.y});
}

const corelib::Type& ShowRebuildQueueScript::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ShowRebuildQueueScript>("ShowRebuildQueueScript", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

namespace {

void LogQueue(const std::vector<torvex::ICanvasElement*>& queue) {
    for (torvex::ICanvasElement* e : queue) {
        if (!e) continue;
        // The queue holds raw interface pointers; elements that are engine objects are checked for
        // destruction before any call on them, the others go straight on.
        if (auto* o = dynamic_cast<torvex::Object*>(e); o && !torvex::Alive(o)) continue;
        torvex::Transform* t = e->elementTransform();
        if (!torvex::Alive(t)) continue;
        // Stays empty without a graphic or canvas, and the line is still written: transform "A"
        // then gives "A引起网格重建".
        std::string canvasName;
        if (auto g = t->sceneObject()->GetComponent<torvex::Graphic>())
            if (torvex::Canvas* c = g->canvas()) canvasName = c->name();
        torvex::Log::Info(t->name() + "引起" + canvasName + "网格重建", t);
    }
}

}  // namespace

// An element waiting in both queues is logged twice in the same frame.
void ShowRebuildQueueScript::Update() {
    LogQueue(torvex::CanvasUpdateRegistry::layoutQueue());
    LogQueue(torvex::CanvasUpdateRegistry::graphicQueue());
}

}  // namespace vask
