#pragma once
// A light of the scene: its colour and intensity. Data only: nothing is lit by it.

#include "platform/engine/Component.h"
#include "platform/engine/math/Color.h"

namespace torvex {

class Light : public Behaviour {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    float intensity() const noexcept { return intensity_; }
    void SetIntensity(float v) noexcept { intensity_ = v; }
    Color color() const noexcept { return color_; }
    void SetColor(const Color& c) noexcept { color_ = c; }

private:
    float intensity_ = 1.0f;
    Color color_ = Color::White();
};

}  // namespace torvex
