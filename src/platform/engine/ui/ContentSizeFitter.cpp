/*
 * Sizes its own rectangle to its content's minimum or preferred size, each axis by its own mode.
 * Mode changes, enabling and changed dimensions only ask for a layout rebuild; the resizing itself
 * happens when SetLayoutHorizontal and SetLayoutVertical are called.
 */
#include "platform/engine/ui/ContentSizeFitter.h"

#include "platform/engine/RectTransform.h"

namespace torvex {

ContentSizeFitter::~ContentSizeFitter() = default;

RectTransform* ContentSizeFitter::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    if (horizontalFit_ == m) return;
    horizontalFit_ = m;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode m) {
    if (verticalFit_ == m) return;
    verticalFit_ = m;
    SetDirty();
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
    RectTransform* rt = rectTransform();
    // An unconstrained axis is left untouched, so its size stays with whatever else sets it.
    if (mode == FitMode::Unconstrained || !rt) return;
    const float size =
        mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

void ContentSizeFitter::SetDirty() {
    // A disabled fitter asks for nothing; OnEnable makes up for mode changes made in the meantime.
    if (!isActiveAndEnabled()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::OnEnable() { SetDirty(); }
void ContentSizeFitter::OnRectTransformDimensionsChange() { SetDirty(); }

void ContentSizeFitter::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    ScriptComponent::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const ContentSizeFitter&>(source);
    horizontalFit_ = s.horizontalFit_;
    verticalFit_ = s.verticalFit_;
}

}  // namespace torvex
