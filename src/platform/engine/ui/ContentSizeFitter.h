#pragma once
// Sizes its own rect from the layout elements of its object, per axis: unconstrained (left
// alone), the minimum size or the preferred size. It runs in its layout root's pass; a change of
// its settings, its enabling and a change of its rect's size queue that pass.

#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/Layout.h"

namespace torvex {

class RectTransform;

class ContentSizeFitter : public ScriptComponent, public ILayoutSelfController {
public:
    enum class FitMode : int { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    ContentSizeFitter() = default;
    ~ContentSizeFitter() override;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    FitMode horizontalFit() const noexcept { return horizontalFit_; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const noexcept { return verticalFit_; }
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override;
    // Sets the height; a subclass that overrides it calls this first.
    void SetLayoutVertical() override;

    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;
    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

protected:
    RectTransform* rectTransform() const;
    void SetDirty();

private:
    void HandleSelfFittingAlongAxis(int axis);

    FitMode horizontalFit_ = FitMode::Unconstrained;
    FitMode verticalFit_ = FitMode::Unconstrained;
};

}  // namespace torvex
