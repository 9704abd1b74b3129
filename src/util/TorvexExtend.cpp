#include "util/TorvexExtend.h"

#include <cmath>

#include "platform/corelib/Text.h"
#include "platform/engine/math/MathF.h"

namespace vask::util {
namespace {

float Snap(float v) { return std::fabs(static_cast<double>(v)) < 1e-10 ? 0.0f : v; }

bool HasText(const std::optional<std::string>& s) { return s.has_value() && !s->empty(); }

std::optional<std::string> StatusOf(const torvex::WebRequest& r) { return r.GetResponseHeader("Status"); }

std::string BodyOf(const torvex::WebRequest& r) {
    const torvex::DownloadHandler* h = r.downloadHandler();
    return h ? h->text() : std::string();
}

}  // namespace

TorvexExtend::Vec3 TorvexExtend::RotateAxis(const Vec3& v, const Vec3& a, float angle) {
    const float sv = v.SqrMagnitude();
    const float sa = a.SqrMagnitude();
    if (sv == 0.0f || sa == 0.0f) return v;
    const float c = Vec3::Dot(v, a);
    if (c * c / (sv * sa) == 1.0f) return v;
    const Vec3 p = a * (c / sa);
    const Vec3 w = v - p;
    const Vec3 r = p + w * torvex::math::Cos(angle) + Vec3::Cross(w, a) * torvex::math::Sin(angle) / torvex::math::Sqrt(sa);
    return {Snap(r.x), Snap(r.y), Snap(r.z)};
}

TorvexExtend::Vec3 TorvexExtend::RotateX(const Vec3& v, float angleX) {
    const float c = torvex::math::Cos(angleX), s = torvex::math::Sin(angleX);
    return {v.x, Snap(v.y * c - v.z * s), Snap(v.z * c + v.y * s)};
}

TorvexExtend::Vec3 TorvexExtend::RotateY(const Vec3& v, float angleY) {
    const float c = torvex::math::Cos(angleY), s = torvex::math::Sin(angleY);
    return {Snap(v.x * c - v.z * s), v.y, Snap(v.z * c + v.x * s)};
}

TorvexExtend::Vec3 TorvexExtend::RotateZ(const Vec3& v, float angleZ) {
    const float c = torvex::math::Cos(angleZ), s = torvex::math::Sin(angleZ);
    return {Snap(v.x * c - v.y * s), Snap(v.y * c + v.x * s), v.z};
}

bool TorvexExtend::HasVolume(const torvex::Bounds& bounds) {
    const Vec3 size = bounds.Size();
    return size.x > 0.0f && size.y > 0.0f && size.z > 0.0f;
}

bool TorvexExtend::HasGetResError(const std::optional<std::string>& error, const std::optional<std::string>& status,
                                  std::string_view body) {
    if (HasText(error)) return true;
    return HasText(status) && status->find(" 20") == std::string::npos && !body.empty() &&
           corelib::StartsWith(body, "<!DOCTYPE HTML");
}

bool TorvexExtend::Is404NotFound(const std::optional<std::string>& error, const std::optional<std::string>& status) {
    if (HasText(error)) return *error == "404 Not Found";
    return status.has_value() && status->find("404 Not Found") != std::string::npos;
}

bool TorvexExtend::IsBadFileLength(const std::optional<std::string>& error) {
    return HasText(error) && corelib::StartsWith(*error, "Bad file length");
}

bool TorvexExtend::HasGetResError(const torvex::WebRequest* request) {
    return request && HasGetResError(request->error(), StatusOf(*request), BodyOf(*request));
}

bool TorvexExtend::Is404NotFound(const torvex::WebRequest* request) {
    return request && Is404NotFound(request->error(), StatusOf(*request));
}

bool TorvexExtend::IsBadFileLength(const torvex::WebRequest* request) {
    return request && IsBadFileLength(request->error());
}

}  // namespace vask::util
