/*
 * Writes a render queue, base plus offset, straight into materials. The single binder caches the
 * renderer and graphic of its own object in Awake and reuses them in Apply, while the group binder
 * walks its subtree anew at each Refresh before writing. Both replace a missing or default UI
 * material with mMat when that is alive, and otherwise leave that graphic alone. The setters do
 * nothing for an unchanged value.
 */
#include "ui_widgets/UISortQueue.h"

#include "platform/engine/SceneObject.h"

namespace vask {

using torvex::Alive;
using torvex::Graphic;
using torvex::Material;
using torvex::Ref;
using torvex::Renderer;

// True also for a null or destroyed material, so callers must not use the pointer after a true
// result.
bool IsDefaultUiMaterial(const Material* m) { return !Alive(m) || m->name() == Graphic::kDefaultMaterialName; }

namespace {

void SetRendererQueue(Renderer& r, int q) {
    if (Ref<Material> m = r.material()) m->SetRenderQueue(q);
}

// The component query lists shared by every group binder's walk.
std::vector<Ref<Renderer>>& RendererScratch() {
    static std::vector<Ref<Renderer>> list;
    return list;
}
std::vector<Ref<Graphic>>& GraphicScratch() {
    static std::vector<Ref<Graphic>> list;
    return list;
}

}  // namespace

const corelib::Type& UISortRendererQueueBinder::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<UISortRendererQueueBinder>("UISortRendererQueueBinder", "Vask")
            .Base<torvex::ScriptComponent>()
            .Field("mBaseSort", &UISortRendererQueueBinder::mBaseSort)
            .Field("mOffset", &UISortRendererQueueBinder::mOffset)
            .Field("mMat", &UISortRendererQueueBinder::mMat)
            .Done();
    return t;
}

void UISortRendererQueueBinder::Awake() {
    mRenderer = sceneObject()->GetComponent<Renderer>();
    mGraphic = sceneObject()->GetComponent<Graphic>();
    Apply();
}

void UISortRendererQueueBinder::SetOffset(int offset) {
    if (offset == mOffset) return;
    mOffset = offset;
    Apply();
}

// Renderer and graphic are handled independently, so an object with both gets both set. Base 3000
// with offset 5 gives queue 3005.
void UISortRendererQueueBinder::Apply() {
    const int q = queue();
    if (Alive(mRenderer)) SetRendererQueue(*mRenderer, q);
    if (!Alive(mGraphic)) return;
    if (IsDefaultUiMaterial(mGraphic->material().Get())) {
        // Without a replacement the default material keeps its queue, since other graphics draw
        // with it too.
        if (!Alive(mMat)) return;
        mGraphic->SetMaterial(mMat);
    }
    // Read again because the material may just have been swapped.
    mGraphic->material()->SetRenderQueue(q);
}

const corelib::Type& UISortRendererQueueGroupBinder::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<UISortRendererQueueGroupBinder>("UISortRendererQueueGroupBinder", "Vask")
            .Base<torvex::ScriptComponent>()
            .Field("mBaseSort", &UISortRendererQueueGroupBinder::mBaseSort)
            .Field("mOffset", &UISortRendererQueueGroupBinder::mOffset)
            .Field("mMat", &UISortRendererQueueGroupBinder::mMat)
            .Done();
    return t;
}

void UISortRendererQueueGroupBinder::SetOffset(int offset) {
    if (offset == mOffset) return;
    mOffset = offset;
    Refresh();
}

void UISortRendererQueueGroupBinder::SetBaseSort(int base) {
    if (base == mBaseSort) return;
    mBaseSort = base;
    Refresh();
}

// Objects that have left the subtree since the last call are dropped from the lists but keep the
// queue they were given.
void UISortRendererQueueGroupBinder::Refresh() {
    mRenderers.clear();
    mGraphics.clear();
    auto& renderers = RendererScratch();
    auto& graphics = GraphicScratch();
    sceneObject()->WalkDown(true, true, [&](const torvex::SceneObject& o) {
        // Only the single binder excludes an object. A nested group binder does not, so objects
        // under both groups take the queue of whichever refreshed last.
        if (o.GetComponent<UISortRendererQueueBinder>()) return true;
        o.GetComponents<Renderer>(renderers);
        mRenderers.insert(mRenderers.end(), renderers.begin(), renderers.end());
        o.GetComponents<Graphic>(graphics);
        mGraphics.insert(mGraphics.end(), graphics.begin(), graphics.end());
        return true;
    });
    // Static lists, emptied so that they hold no references until the next walk.
    renderers.clear();
    graphics.clear();
    const int q = queue();
    for (const auto& r : mRenderers)
        if (Alive(r)) SetRendererQueue(*r, q);
    for (const auto& g : mGraphics) {
        if (!Alive(g)) continue;
        Ref<Material> m = g->material();
        if (!IsDefaultUiMaterial(m.Get())) {
            // Not default means alive, so no further check is needed here.
            m->SetRenderQueue(q);
        } else if (Alive(mMat)) {
            g->SetMaterial(mMat);
            mMat->SetRenderQueue(q);
        }
    }
}

void UISortRendererQueueGroupBinder::OnDestroy() {
    mRenderers.clear();
    RendererScratch().clear();
}

}  // namespace vask
