#include "ui_widgets/UIMath.h"

#include <cmath>

namespace vask {

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime) {
    if (deltaTime > 1.0f) deltaTime = 1.0f;
    const float ms = std::nearbyint(deltaTime * 1000.0f);  // the default rounding: half to even
    const int steps = ms >= 1.0f ? static_cast<int>(ms) : 0;
    float f = strength * 0.001f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    for (int i = 0; i < steps; ++i) from = from + (to - from) * f;
    return from;
}

}  // namespace vask
