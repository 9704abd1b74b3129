#pragma once
// Spring interpolation shared by the grid and the motion helpers.

namespace vask {

class UIMath {
public:
    // round(min(deltaTime, 1) * 1000) steps (half to even; none below 1), each moving `from`
    // toward `to` by a linear interpolation with the factor strength * 0.001 clamped to 0..1.
    // Allocates nothing.
    static float SpringLerp(float from, float to, float strength, float deltaTime);
};

}  // namespace vask
