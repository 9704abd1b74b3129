#pragma once
// Layout: elements report minimum, preferred and flexible sizes; controllers (the content-size
// fitter) set rect sizes from them. Marking a rect's layout dirty queues the nearest layout
// root (the rect or the nearest parent with an enabled layout controller) in the canvas layout
// queue; its pass calculates the horizontal inputs (children first), sets the horizontal
// sizes (the root first), then does the same vertically.

#include <functional>

#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/ui/CanvasUpdate.h"

namespace torvex {

class RectTransform;

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    // A negative value means "no opinion".
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    // The element of the highest priority on an object decides; ties take the largest value.
    virtual int layoutPriority() const = 0;
};

// The layout element of a widget that has only preferred sizes of its own: no minimum, no
// flexibility, priority 0, nothing to calculate beforehand.
class ContentLayoutElement : public ILayoutElement {
public:
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// A controller that sizes its own rect (runs before the other controllers of its object).
class ILayoutSelfController : public ILayoutController {};

class LayoutUtility {
public:
    // axis 0 horizontal, 1 vertical. Min and preferred default to 0, flexible to 0; preferred
    // is at least the minimum.
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform* rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform* rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform* rect) { return GetFlexibleSize(rect, 1); }
    // The deciding value of `property` over the enabled layout elements of the rect's object.
    static float GetLayoutProperty(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& property,
                                   float defaultValue);
};

class LayoutRebuilder : public ICanvasElement {
public:
    // Queues the nearest layout root above (or at) the rect; nothing when there is none.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Runs the pass of the root now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // The queued roots (for diagnostics and tests).
    static int pendingCount();

    void Rebuild(CanvasUpdate step) override;
    Transform* elementTransform() const override;
    void LayoutComplete() override;

    explicit LayoutRebuilder(RectTransform* root);

private:
    static void Run(RectTransform* root);
    Ref<RectTransform> root_;
};

// Overrides the layout values of its object: each value set (zero or more) wins over the other
// elements, which have priority 0; a negative value leaves it to them.
class LayoutElement : public Behaviour, public ILayoutElement {
public:
    LayoutElement() = default;
    ~LayoutElement() override;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return minWidth_; }
    float preferredWidth() const override { return preferredWidth_; }
    float flexibleWidth() const override { return flexibleWidth_; }
    float minHeight() const override { return minHeight_; }
    float preferredHeight() const override { return preferredHeight_; }
    float flexibleHeight() const override { return flexibleHeight_; }
    int layoutPriority() const override { return layoutPriority_; }

    void SetMinWidth(float v) { Set(minWidth_, v); }
    void SetPreferredWidth(float v) { Set(preferredWidth_, v); }
    void SetFlexibleWidth(float v) { Set(flexibleWidth_, v); }
    void SetMinHeight(float v) { Set(minHeight_, v); }
    void SetPreferredHeight(float v) { Set(preferredHeight_, v); }
    void SetFlexibleHeight(float v) { Set(flexibleHeight_, v); }
    void SetLayoutPriority(int v);

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    void Set(float& slot, float v);
    void SetDirty();

    float minWidth_ = -1, minHeight_ = -1;
    float preferredWidth_ = -1, preferredHeight_ = -1;
    float flexibleWidth_ = -1, flexibleHeight_ = -1;
    int layoutPriority_ = 1;
};

}  // namespace torvex
