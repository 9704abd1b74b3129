#pragma once
// Helpers over engine objects: vector rotations with snapping of tiny values, bounds volume and
// the tests of a finished web request.

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/web/WebRequest.h"

namespace vask::util {

class TorvexExtend {
public:
    using Vec3 = torvex::Vec3;

    // Rotation of `vector` about `axis` by `angle` radians in 32-bit floats; the vector itself
    // for a zero vector, a zero axis or a vector parallel to the axis. Components below 1e-10
    // in magnitude become exactly 0.
    static Vec3 RotateAxis(const Vec3& vector, const Vec3& axis, float angle);
    static Vec3 RotateX(const Vec3& vector, float angleX);
    static Vec3 RotateY(const Vec3& vector, float angleY);
    static Vec3 RotateZ(const Vec3& vector, float angleZ);

    // Size greater than 0 on all three axes.
    static bool HasVolume(const torvex::Bounds& bounds);

    // Tests of a finished request (false for none). `HasGetResError`: an error text, or a
    // response whose status line lacks " 20" and whose body starts with "<!DOCTYPE HTML".
    static bool HasGetResError(const torvex::WebRequest* request);
    // The error text is exactly "404 Not Found", or, without one, the status line holds it.
    static bool Is404NotFound(const torvex::WebRequest* request);
    // The error text starts with "Bad file length".
    static bool IsBadFileLength(const torvex::WebRequest* request);

    // The same tests over the parts of a finished request.
    static bool HasGetResError(const std::optional<std::string>& error, const std::optional<std::string>& status,
                               std::string_view body);
    static bool Is404NotFound(const std::optional<std::string>& error, const std::optional<std::string>& status);
    static bool IsBadFileLength(const std::optional<std::string>& error);
};

}  // namespace vask::util
