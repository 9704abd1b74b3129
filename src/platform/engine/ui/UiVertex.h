#pragma once
// One vertex of a canvas graphic's mesh.

#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

struct UiVertex {
    Vec3 position{};
    Vec3 normal{0.0f, 0.0f, -1.0f};
    Vec4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
    Rgba8 color{255, 255, 255, 255};
    Vec4 uv0{};
    Vec4 uv1{};
    Vec4 uv2{};
    Vec4 uv3{};

    static UiVertex Simple() { return UiVertex{}; }
};

}  // namespace torvex
