#pragma once
// Group alpha: the alpha of an enabled group multiplies into the renderer alpha of every graphic
// on its object and below it; nested groups multiply.

#include "platform/engine/Component.h"

namespace torvex {

class Transform;

class CanvasGroup : public Behaviour {
public:
    CanvasGroup() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    float alpha() const noexcept { return alpha_; }
    // Clamped to 0..1.
    void SetAlpha(float a) noexcept;

    // The product of the alphas of the enabled groups on `t`'s object and above it.
    static float AlphaAt(const Transform* t);

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    float alpha_ = 1.0f;
};

}  // namespace torvex
