// Run-time types of the canvas, camera and graphic classes, with their serialized fields.

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/MeshModifier.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/ui/UiComponents.h"

namespace torvex {

namespace {
constexpr std::string_view kModule = kEngineModule;

const corelib::Type& RenderModeType() {
    static const corelib::Type& t = corelib::Type::Register<RenderMode>("Torvex.RenderMode", kModule)
                                        .EnumValue("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
                                        .EnumValue("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
                                        .EnumValue("WorldSpace", RenderMode::WorldSpace)
                                        .Done();
    return t;
}

const corelib::Type& ImageTypeType() {
    static const corelib::Type& t = corelib::Type::Register<Image::Type>("Torvex.ImageType", kModule)
                                        .EnumValue("Simple", Image::Type::Simple)
                                        .EnumValue("Sliced", Image::Type::Sliced)
                                        .Done();
    return t;
}

}  // namespace

const corelib::Type& Camera::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Camera>("Torvex.Camera", kModule)
                                        .Base<Behaviour>()
                                        .Property("depth", &Camera::depth, &Camera::SetDepth)
                                        .Property("cullingMask", &Camera::cullingMask, &Camera::SetCullingMask)
                                        .Property("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
                                        .Property("orthographicSize", &Camera::orthographicSize,
                                                  &Camera::SetOrthographicSize)
                                        .Property("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
                                        .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::SetNearClipPlane)
                                        .Property("farClipPlane", &Camera::farClipPlane, &Camera::SetFarClipPlane)
                                        .Property("backgroundColor", &Camera::backgroundColor,
                                                  &Camera::SetBackgroundColor)
                                        .Property("rect", &Camera::rect, &Camera::SetRect)
                                        .Property("targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture)
                                        .Done();
    return t;
}
const corelib::Type* Camera::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Canvas::StaticType() {
    (void)RenderModeType();
    static const corelib::Type& t = corelib::Type::Register<Canvas>("Torvex.Canvas", kModule)
                                        .Base<Behaviour>()
                                        .Property("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode)
                                        .Property("worldCamera", &Canvas::worldCameraRef, &Canvas::SetWorldCameraRef)
                                        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
                                        .Property("planeDistance", &Canvas::planeDistance, &Canvas::SetPlaneDistance)
                                        .Property("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit,
                                                  &Canvas::SetReferencePixelsPerUnit)
                                        .Done();
    return t;
}
const corelib::Type* Canvas::GetType() const noexcept { return &StaticType(); }

const corelib::Type& CanvasRenderer::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<CanvasRenderer>("Torvex.CanvasRenderer", kModule).Base<Component>().Done();
    return t;
}
const corelib::Type* CanvasRenderer::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Graphic::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Graphic>("Torvex.Graphic", kModule)
                                        .Base<Behaviour>()
                                        .Property("m_Color", &Graphic::color, &Graphic::SetColor)
                                        .Property("m_Material", &Graphic::material, &Graphic::SetMaterial)
                                        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget)
                                        .Done();
    return t;
}
const corelib::Type* Graphic::GetType() const noexcept { return &StaticType(); }

const corelib::Type& MaskableGraphic::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<MaskableGraphic>("Torvex.MaskableGraphic", kModule).Base<Graphic>().Done();
    return t;
}
const corelib::Type* MaskableGraphic::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Image::StaticType() {
    (void)ImageTypeType();
    static const corelib::Type& t = corelib::Type::Register<Image>("Torvex.Image", kModule)
                                        .Base<MaskableGraphic>()
                                        .Property(kSpriteField, &Image::sprite, &Image::SetSprite)
                                        .Property("m_Type", &Image::type, &Image::SetType)
                                        .Property("m_FillCenter", &Image::fillCenter, &Image::SetFillCenter)
                                        .Done();
    return t;
}
const corelib::Type* Image::GetType() const noexcept { return &StaticType(); }

const corelib::Type& RawImage::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<RawImage>("Torvex.RawImage", kModule)
                                        .Base<MaskableGraphic>()
                                        .Property(kTextureField, &RawImage::texture, &RawImage::SetTexture)
                                        .Property("m_UVRect", &RawImage::uvRect, &RawImage::SetUVRect)
                                        .Done();
    return t;
}
const corelib::Type* RawImage::GetType() const noexcept { return &StaticType(); }

const corelib::Type& BaseMeshEffect::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<BaseMeshEffect>("Torvex.BaseMeshEffect", kModule).Base<Behaviour>().Done();
    return t;
}
const corelib::Type* BaseMeshEffect::GetType() const noexcept { return &StaticType(); }

void RegisterUiComponents() {
    static const bool done = [] {
        (void)Graphic::StaticType();
        (void)MaskableGraphic::StaticType();
        (void)BaseMeshEffect::StaticType();
        ComponentClasses::Register<Camera>();
        ComponentClasses::Register<Canvas>();
        ComponentClasses::Register<CanvasRenderer>();
        ComponentClasses::Register<Image>();
        ComponentClasses::Register<RawImage>();
        return true;
    }();
    (void)done;
}

}  // namespace torvex
