#pragma once
// Render-queue binders: they set the render queue of the materials on their object (or in their
// subtree) to a base (3000) plus an offset, giving `mMat` to graphics that draw with none or with
// the default UI material. They need no monitor and apply when created, when enabled and when a
// setting changes; later changes of the scene are not followed. A graphic's material and `mMat`
// are shared assets: their queue changes for every user. Main thread only.

#include <vector>

#include "platform/engine/Renderer.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/ui/Graphic.h"
#include "ui_widgets/UISort.h"

namespace vask {

// Whether the material is the engine's default UI material (by its name), or none.
bool IsDefaultUiMaterial(const torvex::Material* m);

class UISortRendererQueueBinder : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::Renderer> mRenderer;
    torvex::Ref<torvex::Graphic> mGraphic;
    int mBaseSort = 3000;
    int mOffset = 0;
    torvex::Ref<torvex::Material> mMat;

    int offset() const noexcept { return mOffset; }
    void SetOffset(int offset);
    int queue() const noexcept { return SortSum(mBaseSort, mOffset); }
    void Apply();

    void Awake() override;
    void OnEnable() override { Apply(); }
};

// An object carrying a single queue binder gives nothing to the group (its children are still
// walked).
class UISortRendererQueueGroupBinder : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::vector<torvex::Ref<torvex::Renderer>> mRenderers;
    std::vector<torvex::Ref<torvex::Graphic>> mGraphics;
    int mBaseSort = 3000;
    int mOffset = 0;
    torvex::Ref<torvex::Material> mMat;

    int offset() const noexcept { return mOffset; }
    void SetOffset(int offset);
    int baseSort() const noexcept { return mBaseSort; }
    void SetBaseSort(int base);
    int queue() const noexcept { return SortSum(mBaseSort, mOffset); }
    // Collects the subtree again and applies the queue.
    void Refresh();

    void Awake() override { Refresh(); }
    void OnEnable() override { Refresh(); }
    void OnDestroy() override;
};

}  // namespace vask
