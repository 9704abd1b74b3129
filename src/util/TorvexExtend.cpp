/*
 * Wraps engine calls in liveness tests and adds vector and web-request helpers, holding no state
 * of its own. Overloads taking a component step to its object or transform and hand over to the
 * version that does the work; those taking a request pass its error, status and body to the text
 * versions. Searches by registered type supply a test or a collector, while First and Walk in the
 * header do the traversal.
 */
#include "util/TorvexExtend.h"

#include <cmath>

#include "platform/corelib/Text.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/engine/math/MathF.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/ui/Camera.h"

namespace vask::util {
namespace {

// Clears rounding residue and negative zero. The bound is absolute, so 5e-11 becomes 0 while 1e-9
// stays; NaN passes through because its comparison is false.
float Snap(float v) { return std::fabs(static_cast<double>(v)) < 1e-10 ? 0.0f : v; }

bool HasText(const std::optional<std::string>& s) { return s.has_value() && !s->empty(); }

std::optional<std::string> StatusOf(const torvex::WebRequest& r) { return r.GetResponseHeader("Status"); }

std::string BodyOf(const torvex::WebRequest& r) {
    const torvex::DownloadHandler* h = r.downloadHandler();
    return h ? h->text() : std::string();
}

}  // namespace

// Splits v into p along the axis, which stays fixed, and w across it, which turns. Dividing the
// cross product by the axis length lets a have any nonzero length: for v (1, 0, 0) and a (0, 2,
// 0), w equals v, the cross product (0, 0, 2) becomes (0, 0, 1), and a quarter turn gives about
// that vector.
TorvexExtend::Vec3 TorvexExtend::RotateAxis(const Vec3& v, const Vec3& a, float angle) {
    const float sv = v.SqrMagnitude();
    const float sa = a.SqrMagnitude();
    if (sv == 0.0f || sa == 0.0f) return v;
    const float c = Vec3::Dot(v, a);
    // The ratio is the squared cosine between v and a, so 1 covers both the same and the opposite
    // direction. The zero test must come first because the product is a divisor here.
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

// A positive quarter turn takes (1, 0, 0) to about (0, 0, 1), the same sense as RotateAxis about
// (0, 1, 0).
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
    // "HTTP/1.1 200 OK" contains " 20" and is no error, whereas "HTTP/1.1 503 Service Unavailable"
    // with an HTML page as its body is one. A missing status or an empty body gives false.
    return HasText(status) && status->find(" 20") == std::string::npos && !body.empty() &&
           corelib::StartsWith(body, "<!DOCTYPE HTML");
}

bool TorvexExtend::Is404NotFound(const std::optional<std::string>& error, const std::optional<std::string>& status) {
    // A present error text decides alone: "timeout" gives false even when the status line says
    // 404. An empty error text counts as absent.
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

namespace {

void Attach(torvex::Transform* child, torvex::Transform* parent, bool initTrans) {
    if (initTrans) {
        // The parent is set before the local values, because keeping the world placement
        // recomputes them; values written earlier would be lost.
        child->SetParent(parent, true);
        child->SetLocalPosition(torvex::Vec3::Zero());
        child->SetLocalRotation(torvex::Quat::Identity());
        child->SetLocalScale(torvex::Vec3::One());
    } else {
        child->SetParent(parent, false);
    }
}

}  // namespace

torvex::Ref<torvex::SceneObject> TorvexExtend::AddChild(const torvex::Ref<torvex::SceneObject>& parent,
                                                        const torvex::Ref<torvex::SceneObject>& templ,
                                                        std::string_view name, bool initTrans) {
    if (!torvex::Alive(parent) || !torvex::Alive(templ)) return {};
    torvex::Ref<torvex::SceneObject> copy = torvex::Instantiate(templ.Get());
    if (!copy) return {};
    // The name is written in both cases, so it does not depend on what Instantiate chose. The
    // layer is left alone, unlike in the overload that makes an empty child.
    copy->SetName(name.empty() ? templ->name() : std::string(name));
    Attach(copy->transform(), parent->transform(), initTrans);
    return copy;
}

torvex::Ref<torvex::SceneObject> TorvexExtend::AddChild(const torvex::Ref<torvex::SceneObject>& parent,
                                                        std::string_view name, bool initTrans) {
    if (!torvex::Alive(parent)) return {};
    torvex::Ref<torvex::SceneObject> child =
        torvex::SceneObject::Create(name.empty() ? std::string("New GameObject") : std::string(name));
    child->SetLayer(parent->layer());
    Attach(child->transform(), parent->transform(), initTrans);
    return child;
}

void TorvexExtend::Destruct(torvex::Object* obj, float delay) {
    if (torvex::Alive(obj)) torvex::Destroy(obj, delay);
}

void TorvexExtend::DestructGameObject(const torvex::Component* cmp, float delay) {
    if (torvex::Alive(cmp)) torvex::Destroy(cmp->sceneObject(), delay);
}

void TorvexExtend::DestructIfOnly(const torvex::Component* cmp) {
    if (!torvex::Alive(cmp)) return;
    torvex::SceneObject* obj = cmp->sceneObject();
    if (obj->componentCount() < 3) torvex::Destroy(obj);
    else torvex::Destroy(const_cast<torvex::Component*>(cmp));
}

void TorvexExtend::DestroyAllChild(torvex::Transform* trans, torvex::Transform* root) {
    if (!torvex::Alive(trans)) return;
    torvex::Transform* park = torvex::Alive(root) ? root : nullptr;
    // Runs downward because SetParent takes the child out of this list. With three children, an
    // upward loop would move the first, find the third at index 1 and miss the second.
    for (int i = trans->childCount() - 1; i >= 0; --i) {
        torvex::Transform* child = trans->GetChild(i);
        if (!torvex::Alive(child)) continue;
        child->sceneObject()->SetActive(false);
        // Destruction waits for the end of the frame, so the child is moved out first; trans no
        // longer lists it when this returns and can be refilled at once.
        child->SetParent(park, true);
        torvex::Destroy(child->sceneObject());
    }
}

void TorvexExtend::DestroyChilds(const torvex::SceneObject* obj, torvex::Transform* root) {
    if (torvex::Alive(obj)) DestroyAllChild(obj->transform(), root);
}

void TorvexExtend::DestroyChilds(const torvex::Component* cmp, torvex::Transform* root) {
    if (torvex::Alive(cmp)) DestroyAllChild(cmp->transform(), root);
}

void TorvexExtend::SetLayer(torvex::SceneObject* obj, int layer) {
    if (!torvex::Alive(obj)) return;
    obj->SetLayer(layer);
    // Each call handles one object and recurses into its children, so the stack grows with the
    // depth of the hierarchy.
    for (torvex::Transform* child : obj->transform()->children()) SetLayer(child->sceneObject(), layer);
}

void TorvexExtend::SetLocalX(torvex::Transform* trans, float x) {
    if (!torvex::Alive(trans)) return;
    // The position is changed in a copy and written back whole, so y and z keep their local
    // values.
    Vec3 p = trans->localPosition();
    p.x = x;
    trans->SetLocalPosition(p);
}

void TorvexExtend::SetLocalY(torvex::Transform* trans, float y) {
    if (!torvex::Alive(trans)) return;
    Vec3 p = trans->localPosition();
    p.y = y;
    trans->SetLocalPosition(p);
}

void TorvexExtend::SetLocalZ(torvex::Transform* trans, float z) {
    if (!torvex::Alive(trans)) return;
    Vec3 p = trans->localPosition();
    p.z = z;
    trans->SetLocalPosition(p);
}

torvex::Transform* TorvexExtend::FindInParentByTag(torvex::Transform* trans, std::string_view tag, bool self) {
    if (!torvex::Alive(trans)) return nullptr;
    // Without self the search starts at the parent, which is null for a top-level transform and
    // ends the loop at once.
    for (torvex::Transform* t = self ? trans : trans->parent(); t; t = t->parent()) {
        if (t->sceneObject()->CompareTag(tag)) return t;
    }
    return nullptr;
}

torvex::Component* TorvexExtend::SearchComponent(const torvex::Transform* trans, const corelib::Type& type) {
    return First(trans, true, [&](const torvex::Component& c) { return type.IsInstanceOfType(c); });
}

void TorvexExtend::SearchComponents(const torvex::Transform* trans, const corelib::Type& type,
                                    std::vector<torvex::Component*>& list) {
    // Matches are appended after whatever the list already holds. The callback answers true even
    // after a match, since false would end the walk.
    Walk(trans, true, [&](torvex::Component& c) {
        if (type.IsInstanceOfType(c)) list.push_back(&c);
        return true;
    });
}

torvex::Component* TorvexExtend::GetComponentInAllChild(const torvex::SceneObject* obj, const corelib::Type& type,
                                                        bool self) {
    // Needed before obj->transform() is called; Walk's own liveness test covers only the
    // transform.
    if (!torvex::Alive(obj)) return nullptr;
    return First(obj->transform(), self, [&](const torvex::Component& c) { return type.IsInstanceOfType(c); });
}

torvex::Component* TorvexExtend::GetComponentInAllChild(const torvex::Component* cmp, const corelib::Type& type,
                                                        bool self) {
    return torvex::Alive(cmp) ? GetComponentInAllChild(cmp->sceneObject(), type, self) : nullptr;
}

std::vector<torvex::Component*> TorvexExtend::GetComponentsInAllChild(const torvex::SceneObject* obj,
                                                                      const corelib::Type& type, bool self) {
    std::vector<torvex::Component*> out;
    out.reserve(4);
    if (!torvex::Alive(obj)) return out;
    Walk(obj->transform(), self, [&](torvex::Component& c) {
        if (type.IsInstanceOfType(c)) out.push_back(&c);
        return true;
    });
    return out;
}

std::vector<torvex::Component*> TorvexExtend::GetComponentsInAllChild(const torvex::Component* cmp,
                                                                      const corelib::Type& type, bool self) {
    return torvex::Alive(cmp) ? GetComponentsInAllChild(cmp->sceneObject(), type, self)
                              : std::vector<torvex::Component*>();
}

namespace {
const torvex::Camera* CameraOrMain(const torvex::Camera* camera) {
    // Only a null camera is replaced by the main one. A given camera that is no longer alive
    // yields null, so callers return zeros instead of measuring through another camera.
    if (!camera) camera = torvex::Camera::main();
    return torvex::Alive(camera) ? camera : nullptr;
}
}  // namespace

TorvexExtend::Vec3 TorvexExtend::GetMousePosition(const torvex::Transform* trans, const torvex::Camera* camera) {
    camera = CameraOrMain(camera);
    if (!camera || !torvex::Alive(trans)) return {};
    Vec3 pointer = torvex::Input::mousePosition();
    Vec3 world = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0.0f});
    return trans->InverseTransformPoint(world);
}

torvex::Rect TorvexExtend::GetScreenRect(const torvex::Transform* trans, const torvex::Camera* camera) {
    camera = CameraOrMain(camera);
    if (!camera || !torvex::Alive(trans)) return {};
    Vec3 a = trans->InverseTransformPoint(camera->ViewportToWorldPoint({0.0f, 0.0f, 0.0f}));
    Vec3 b = trans->InverseTransformPoint(camera->ViewportToWorldPoint({1.0f, 1.0f, 1.0f}));
    // The sizes are signed differences: corners (-2, -1) and (2, 1) give (-2, -1, 4, 2), while a
    // trans turned half way round its z axis would see them swapped and give negative sizes.
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace vask::util
