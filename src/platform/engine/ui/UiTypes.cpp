// Run-time types of the canvas, camera and graphic classes, with their serialized fields.

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Mask.h"
#include "platform/engine/ui/MeshModifier.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/ui/UiComponents.h"

namespace torvex {

namespace {
// Each type below is registered under this one module name, passed along with its full type name.
constexpr std::string_view kModule = kEngineModule;

// The type is built on the first call and the same reference is returned afterwards. Each
// enumerator is paired with its name, so a new render mode needs a line here as well to be known
// by name.
const corelib::Type& RenderModeType() {
    static const corelib::Type& t = corelib::Type::Register<RenderMode>("Torvex.RenderMode", kModule)
                                        .EnumValue("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
                                        .EnumValue("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
                                        .EnumValue("WorldSpace", RenderMode::WorldSpace)
                                        .Done();
    return t;
}

// Works like RenderModeType, for the image's drawing mode. The registered name is the flat
// "Torvex.ImageType" although the C++ enum is nested in Image.
const corelib::Type& ImageTypeType() {
    static const corelib::Type& t = corelib::Type::Register<Image::Type>("Torvex.ImageType", kModule)
                                        .EnumValue("Simple", Image::Type::Simple)
                                        .EnumValue("Sliced", Image::Type::Sliced)
                                        .Done();
    return t;
}

}  // namespace

// Serialized fields are data members (templates and asset links set them as fields); a field
// set that way is seen at the next enable, which dirties everything.
const corelib::Type& Camera::StaticType() {
    // The static local is initialised by the first call only, so however often the type is asked
    // for, it is registered once. The quoted strings are the names that the type knows, and they
    // can differ from the members: "rect" reaches viewport_ and "fieldOfView" reaches fov_.
    // Renaming a member is therefore harmless, while changing a string breaks whatever looks the
    // field up by its old name.
    static const corelib::Type& t = corelib::Type::Register<Camera>("Torvex.Camera", kModule)
                                        .Base<Behaviour>()
                                        .Field("depth", &Camera::depth_)
                                        .Field("cullingMask", &Camera::cullingMask_)
                                        .Field("orthographic", &Camera::orthographic_)
                                        .Field("orthographicSize", &Camera::orthoSize_)
                                        .Field("fieldOfView", &Camera::fov_)
                                        .Field("nearClipPlane", &Camera::near_)
                                        .Field("farClipPlane", &Camera::far_)
                                        .Field("backgroundColor", &Camera::background_)
                                        .Field("rect", &Camera::viewport_)
                                        .Field("targetTexture", &Camera::target_)
                                        .Done();
    return t;
}
// Answers through the object rather than the class: code holding only a base pointer still gets
// the type of the actual component. Each class below pairs its StaticType with such a method for
// the same reason.
const corelib::Type* Camera::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Canvas::StaticType() {
    (void)RenderModeType();
    // The enum's type is requested just before this, so it is already registered when the
    // renderMode field, whose member is of that enum, is described. Keep that order when adding
    // another enum field.
    static const corelib::Type& t = corelib::Type::Register<Canvas>("Torvex.Canvas", kModule)
                                        .Base<Behaviour>()
                                        .Field("renderMode", &Canvas::mode_)
                                        .Field("worldCamera", &Canvas::camera_)
                                        .Field("planeDistance", &Canvas::planeDistance_)
                                        .Field("scaleFactor", &Canvas::scaleFactor_)
                                        .Field("referencePixelsPerUnit", &Canvas::refPpu_)
                                        .Field("sortingLayerID", &Canvas::sortingLayerId_)
                                        .Field("sortingOrder", &Canvas::sortingOrder_)
                                        .Field("overrideSorting", &Canvas::overrideSorting_)
                                        .Done();
    return t;
}
const corelib::Type* Canvas::GetType() const noexcept { return &StaticType(); }

const corelib::Type& CanvasRenderer::StaticType() {
    // Derives from Component directly, not from Behaviour as the canvas and the graphics do, and
    // registers no fields of its own.
    static const corelib::Type& t =
        corelib::Type::Register<CanvasRenderer>("Torvex.CanvasRenderer", kModule).Base<Component>().Done();
    return t;
}
const corelib::Type* CanvasRenderer::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Graphic::StaticType() {
    // These three fields belong to every graphic. Image and RawImage do not repeat them; they name
    // MaskableGraphic as their base, which in turn names this type, so the colour is described
    // once for both.
    static const corelib::Type& t = corelib::Type::Register<Graphic>("Torvex.Graphic", kModule)
                                        .Base<Behaviour>()
                                        .Field("m_Color", &Graphic::color_)
                                        .Field("m_Material", &Graphic::material_)
                                        .Field("m_RaycastTarget", &Graphic::raycastTarget_)
                                        .Done();
    return t;
}
const corelib::Type* Graphic::GetType() const noexcept { return &StaticType(); }

const corelib::Type& MaskableGraphic::StaticType() {
    // The middle link of the chain from Image or RawImage to Graphic. It adds only the maskable
    // flag, so a field meant for both image kinds but not for every graphic belongs here.
    static const corelib::Type& t = corelib::Type::Register<MaskableGraphic>("Torvex.MaskableGraphic", kModule)
                                        .Base<Graphic>()
                                        .Field("m_Maskable", &MaskableGraphic::maskable_)
                                        .Done();
    return t;
}
const corelib::Type* MaskableGraphic::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Image::StaticType() {
    (void)ImageTypeType();
    // As with the canvas, the enum's type is registered first because m_Type holds one. The sprite
    // field takes its name from the constant kSpriteField instead of a literal, so a change of
    // that name belongs at the constant, where its other users follow.
    static const corelib::Type& t = corelib::Type::Register<Image>("Torvex.Image", kModule)
                                        .Base<MaskableGraphic>()
                                        .Field(kSpriteField, &Image::sprite_)
                                        .Field("m_Type", &Image::type_)
                                        .Field("m_FillCenter", &Image::fillCenter_)
                                        .Done();
    return t;
}
const corelib::Type* Image::GetType() const noexcept { return &StaticType(); }

const corelib::Type& RawImage::StaticType() {
    // The texture field is likewise named by a constant, kTextureField. It has its own texture and
    // UV rectangle and shares only the inherited graphic fields with Image, so a change to Image's
    // fields does not reach it.
    static const corelib::Type& t = corelib::Type::Register<RawImage>("Torvex.RawImage", kModule)
                                        .Base<MaskableGraphic>()
                                        .Field(kTextureField, &RawImage::texture_)
                                        .Field("m_UVRect", &RawImage::uvRect_)
                                        .Done();
    return t;
}
const corelib::Type* RawImage::GetType() const noexcept { return &StaticType(); }

const corelib::Type& CanvasGroup::StaticType() {
    // Alpha is the only field registered for a group; any other member added to the class stays
    // unknown to the type until it gets a line here.
    static const corelib::Type& t = corelib::Type::Register<CanvasGroup>("Torvex.CanvasGroup", kModule)
                                        .Base<Behaviour>()
                                        .Field("alpha", &CanvasGroup::alpha_)
                                        .Done();
    return t;
}
const corelib::Type* CanvasGroup::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Mask::StaticType() {
    // The base is Behaviour, not Graphic, so a mask has no colour or material field of its own.
    // The flag is its only registered field.
    static const corelib::Type& t = corelib::Type::Register<Mask>("Torvex.Mask", kModule)
                                        .Base<Behaviour>()
                                        .Field("m_ShowMaskGraphic", &Mask::showMaskGraphic_)
                                        .Done();
    return t;
}
const corelib::Type* Mask::GetType() const noexcept { return &StaticType(); }

const corelib::Type& RectMask2D::StaticType() {
    // Has no fields beyond what Behaviour brings, yet still needs its own type so that it can be
    // told apart from Mask and registered as a component class below.
    static const corelib::Type& t =
        corelib::Type::Register<RectMask2D>("Torvex.RectMask2D", kModule).Base<Behaviour>().Done();
    return t;
}
const corelib::Type* RectMask2D::GetType() const noexcept { return &StaticType(); }

const corelib::Type& BaseMeshEffect::StaticType() {
    // Serves as a common base type for mesh effects. An effect that names it as its base can be
    // recognised as one through the type chain.
    static const corelib::Type& t =
        corelib::Type::Register<BaseMeshEffect>("Torvex.BaseMeshEffect", kModule).Base<Behaviour>().Done();
    return t;
}
const corelib::Type* BaseMeshEffect::GetType() const noexcept { return &StaticType(); }

void RegisterUiComponents() {
    // The lambda runs as the initialiser of a static, so the language lets it run once and makes a
    // second thread wait until it has finished. Should a registration throw, the static stays
    // uninitialised and the next call starts again from the top. The returned true only gives the
    // static a value.
    static const bool done = [] {
        (void)Graphic::StaticType();
        (void)MaskableGraphic::StaticType();
        (void)BaseMeshEffect::StaticType();
        // Unlike the three base types above, which only have their run-time type touched, these
        // classes are registered as components. A new concrete UI component needs a line in this
        // list, as its StaticType alone does not enter it here.
        ComponentClasses::Register<Camera>();
        ComponentClasses::Register<Canvas>();
        ComponentClasses::Register<CanvasRenderer>();
        ComponentClasses::Register<Image>();
        ComponentClasses::Register<RawImage>();
        ComponentClasses::Register<CanvasGroup>();
        ComponentClasses::Register<Mask>();
        ComponentClasses::Register<RectMask2D>();
        ComponentClasses::Register<EventSystem>();
        ComponentClasses::Register<GraphicRaycaster>();
        return true;
    }();
    (void)done;
}

}  // namespace torvex
