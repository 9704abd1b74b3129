/*
 * Shows a spinner over an object for as long as a progress source is unfinished. Creat reuses or
 * builds the child object and hands it the source, Update then moves the fade and decides when the
 * object is destroyed, and OnPopulateMesh draws the mask and the dots. Dot positions and colours
 * are static and refreshed by UpdateShared, so several spinners in one frame share one calculation
 * and turn in step.
 */
#include "ui_widgets/UIAssetLoadAnim.h"

#include <algorithm>
#include <cmath>

#include "assets/AssetManager.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "util/TorvexExtend.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UIAssetLoadAnim::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIAssetLoadAnim>("UIAssetLoadAnim", "Vask")
                                        .Base<torvex::MaskableGraphic>()
                                        .Field("showMask", &UIAssetLoadAnim::showMask)
                                        .Done();
    return t;
}

namespace {
// A source that is not an engine object counts as present for as long as the pointer is set.
bool Gone(const std::shared_ptr<IProgress>& p) {
    if (!p) return true;
    // A progress source that is an engine object is gone once destroyed.
    auto* o = dynamic_cast<const torvex::Object*>(p.get());
    return o && !torvex::Alive(o);
}
}  // namespace

void UIAssetLoadAnim::ResetStatic() {
    _LastFrame = -1;
    _Verts.clear();
    _Cols.clear();
}

UIAssetLoadAnim* UIAssetLoadAnim::Find(const torvex::SceneObject* obj) {
    if (!torvex::Alive(obj)) return nullptr;
    torvex::Transform* t = obj->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        torvex::SceneObject* child = t->GetChild(i)->sceneObject();
        // Objects already waiting for destruction are passed over, so Creat called after Delete in
        // the same frame builds a new spinner instead of handing out one that is about to vanish.
        if (!torvex::Alive(child) || child->IsDestroyPending()) continue;
        if (Ref<UIAssetLoadAnim> s = child->GetComponent<UIAssetLoadAnim>(); torvex::Alive(s) && !s->IsDestroyPending())
            return s.Get();
    }
    return nullptr;
}

UIAssetLoadAnim* UIAssetLoadAnim::Creat(torvex::SceneObject* obj, const std::shared_ptr<IProgress>& progress,
                                        bool showMask) {
    if (Gone(progress) || progress->isDone() || !torvex::Alive(obj)) return nullptr;
    UIAssetLoadAnim* anim = Find(obj);
    if (!anim) {
        Ref<torvex::SceneObject> child = util::TorvexExtend::AddChild(Ref<torvex::SceneObject>(obj), kObjectName, false);
        child->AddComponent<torvex::RectTransform>();
        anim = child->AddComponent<UIAssetLoadAnim>().Get();
        anim->SetHideFlags(torvex::HideFlags::HideAndDontSave);
        anim->mAplha = 0.0f;
        // The spinner lies over its parent graphic and must not catch the pointer in its place.
        anim->SetRaycastTarget(false);
    }
    // A reused spinner keeps its current alpha, so a new source continues the fade from where it
    // stands.
    anim->mLoader = progress;
    anim->showMask = showMask;
    return anim;
}

UIAssetLoadAnim* UIAssetLoadAnim::Creat(torvex::Graphic* graphic, const std::shared_ptr<IProgress>& progress,
                                        bool showMask) {
    if (!torvex::Alive(graphic)) return nullptr;
    UIAssetLoadAnim* anim = Creat(graphic->sceneObject(), progress, showMask);
    if (!anim) return nullptr;
    torvex::RectTransform* own = graphic->rectTransform();
    torvex::RectTransform* rt = anim->rectTransform();
    if (own && rt) rt->SetSizeDelta(own->sizeDelta());
    return anim;
}

void UIAssetLoadAnim::Delete(torvex::SceneObject* obj) {
    // The spinner's own object goes with it, not only the component.
    if (UIAssetLoadAnim* anim = Find(obj)) torvex::Destroy(anim->sceneObject());
}

Ref<torvex::Material> UIAssetLoadAnim::material() const { return defaultGraphicMaterial(); }

// Without a live loading texture the dots are still drawn, as plain white squares.
Ref<torvex::Texture> UIAssetLoadAnim::mainTexture() const {
    if (Ref<torvex::Texture> t = AssetManager::loadingTexture(); torvex::Alive(t)) return t;
    return torvex::Texture2D::WhiteTexture();
}

// The source is held weakly: when its owner lets it go, this gives null and the next Update
// removes the spinner.
std::shared_ptr<IProgress> UIAssetLoadAnim::Source() const {
    std::shared_ptr<IProgress> p = mLoader.lock();
    return Gone(p) ? nullptr : p;
}

void UIAssetLoadAnim::Update() {
    std::shared_ptr<IProgress> p = Source();
    if (!p) {
        torvex::Destroy(sceneObject());
        return;
    }
    // The dot colours move with time, so the mesh is rebuilt each frame even when the alpha has
    // settled.
    SetVerticesDirty();
    const float dt = torvex::Time::unscaledDeltaTime();
    if (p->isDone()) {
        // Alpha is tested before the step, so it may end slightly below 0 or above 1, and the
        // object is destroyed one Update after alpha has reached zero. At speed 5 a full fade
        // takes about 0.2 seconds: a frame of 0.02 seconds moves alpha by 0.1. Unscaled time keeps
        // the fade running while the game time is paused.
        if (mAplha > 0.0f) {
            mAplha -= kFadeSpeed * dt;
        } else {
            torvex::Destroy(sceneObject());
            return;
        }
    } else if (mAplha < 1.0f) {
        mAplha += kFadeSpeed * dt;
    } else {
        return;
    }
    SetRenderAlpha();
}

void UIAssetLoadAnim::SetRenderAlpha() {
    if (!mRendererLooked) {
        mRenerer = sceneObject()->GetComponent<torvex::CanvasRenderer>();
        // The flag is set only once a renderer is found, so a failed lookup is tried again on the
        // next call.
        mRendererLooked = static_cast<bool>(mRenerer);
    }
    if (torvex::Alive(mRenerer)) mRenerer->SetAlpha(mAplha);
}

void UIAssetLoadAnim::UpdateShared() {
    const int64_t frame = torvex::Time::frameCount();
    // The size test forces a rebuild within the same frame after ResetStatic or a change of
    // dotNum.
    if (frame == _LastFrame && _Verts.size() == static_cast<std::size_t>(dotNum) * 4) return;
    _LastFrame = frame;
    const float n = static_cast<float>(dotNum);
    // The lead dot runs once round the circle per second.
    const float phase = static_cast<float>(std::fmod(torvex::Time::realtimeSinceStartup() * dotNum, dotNum));
    const std::size_t count = static_cast<std::size_t>(dotNum) * 4;
    if (_Cols.size() != count) _Cols.resize(count);
    if (_Verts.size() != count) {
        _Verts.resize(count);
        constexpr float kPi = 3.14159265358979f;
        const torvex::Vec3 square[4] = {{-kDotHalf, -kDotHalf, 0}, {-kDotHalf, kDotHalf, 0}, {kDotHalf, kDotHalf, 0},
                                        {kDotHalf, -kDotHalf, 0}};
        for (int i = 0; i < dotNum; ++i) {
            const float a = 2.0f * kPi / n * static_cast<float>(i);
            // Dot 0 sits at the left, (-18, 0), and the following dots go clockwise over the top.
            // The rotation of 90 degrees minus the dot's angle keeps each square lined up with its
            // radius.
            const torvex::Vec3 centre{-kRadius * std::cos(a), kRadius * std::sin(a), 0.0f};
            const torvex::Quat rot = torvex::Quat::Euler(0.0f, 0.0f, 90.0f - a * 57.29578f);
            for (int k = 0; k < 4; ++k) _Verts[static_cast<std::size_t>(i) * 4 + k] = rot * square[k] + centre;
        }
    }
    for (int i = 0; i < dotNum; ++i) {
        // Adding n before the remainder keeps the value from going negative. With 8 dots and phase
        // 2, dot 2 gets t = 0 and so colorFrom, dot 1 behind it gets 1/8, and dot 3 just ahead
        // gets 7/8, close to colorTo.
        const float t = std::fmod(phase + n - static_cast<float>(i), n) / n;
        const torvex::Color c = torvex::Color::Lerp(colorFrom, colorTo, t);
        for (int k = 0; k < 4; ++k) _Cols[static_cast<std::size_t>(i) * 4 + k] = c;
    }
}

void UIAssetLoadAnim::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    torvex::CanvasRenderer* cr = canvasRenderer();
    const float baseAlpha = (cr ? cr->GetAlpha() : 1.0f) * color().a;
    const torvex::Rect r = GetPixelAdjustedRect();
    int first = 0;
    if (showMask) {
        const torvex::Rgba8 bg(colorBg.WithAlpha(baseAlpha * colorBg.a));
        vh.AddVert({r.XMin(), r.YMin(), 0}, bg, _BgUV[0]);
        vh.AddVert({r.XMin(), r.YMax(), 0}, bg, _BgUV[1]);
        vh.AddVert({r.XMax(), r.YMax(), 0}, bg, _BgUV[2]);
        vh.AddVert({r.XMax(), r.YMin(), 0}, bg, _BgUV[3]);
        vh.AddTriangle(0, 1, 2);
        vh.AddTriangle(2, 3, 0);
        first = 4;
    }
    // Must run before the loops below: it brings both shared vectors to dotNum * 4 entries, which
    // the lookup in _Cols and the triangle indices rely on.
    UpdateShared();
    // The dots shrink with the shorter side but never grow: a side of 50 gives scale 0.5, and 100
    // or more gives 1.
    const float scale = std::clamp(std::min(r.width, r.height) * 0.01f, 0.0f, 1.0f);
    for (std::size_t j = 0; j < _Verts.size(); ++j) {
        const torvex::Color& c = _Cols[j];
        vh.AddVert(_Verts[j] * scale, torvex::Rgba8(c.WithAlpha(c.a * baseAlpha)), _UV[j % 4]);
    }
    for (int d = 0; d < dotNum; ++d) {
        // With a mask its four vertices come first, so the first dot starts at index 4 instead of
        // 0.
        const int b = first + d * 4;
        vh.AddTriangle(b, b + 1, b + 2);
        vh.AddTriangle(b + 2, b + 3, b);
    }
}

}  // namespace vask
