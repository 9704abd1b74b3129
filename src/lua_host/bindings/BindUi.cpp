// The canvas core as Lua sees it: Camera, Canvas, CanvasRenderer, Graphic (with the class-open
// hook "GraphicExtend.Register"), MaskableGraphic, Image, RawImage, RenderTexture, CanvasGroup,
// Mask, RectMask2D, SortingLayer and the RenderMode and Image.Type enums.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Mask.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/SortingLayer.h"

namespace vask::bind {

namespace {

using torvex::Camera;
using torvex::Canvas;
using torvex::CanvasRenderer;
using torvex::Graphic;
using torvex::Image;
using torvex::MaskableGraphic;
using torvex::RawImage;
using torvex::Ref;
using torvex::RenderTexture;
using torvex::Vec2;
using torvex::Vec3;

// ---- Camera ---------------------------------------------------------------------------------

// Camera.allCameras: a Lua list (1..n) of the enabled cameras in creation order.
VASK_LUA_FN(CamAllCameras) {
    // This runs on each read of Camera.allCameras, so a script that loops over the list should
    // keep it in a local. For the number alone, allCamerasCount avoids building a list.
    PushObjectList(L, Camera::allCameras());
    return 1;
}
// This getter and MainCamera take no instance, which is the shape StaticReadOnly binds.
int AllCamerasCount() { return Camera::allCamerasCount(); }
Camera* MainCamera() { return Camera::main(); }

// ScreenPointToRay(self, Vec2 | Vec3) -> origin, direction
void RayOf(Camera& c, Vec3 screen, Vec3& origin, Vec3& direction) {
    // Only x and y reach the engine and z is dropped, so (100, 200, 5) gives the same ray as the
    // Vec2 (100, 200). The two non-const references are outputs and become the two Lua results.
    c.ScreenPointToRay({screen.x, screen.y}, origin, direction);
}
// The Vec2 overload passes its argument straight on. Both forms are registered under
// ScreenPointToRay and told apart by the vector type.
void RayOf2(Camera& c, Vec2 screen, Vec3& origin, Vec3& direction) { c.ScreenPointToRay(screen, origin, direction); }

Ref<RenderTexture> NewRenderTexture(int width, int height, int depth) {
    // Calls the static factory with an explicit depth. It returns a Ref, so the new texture is
    // handed over as a counted reference and not as a bare pointer.
    return RenderTexture::Create(width, height, depth);
}
// The two-number form leaves the depth to the factory. It is a separate function because a
// function pointer does not carry default arguments.
Ref<RenderTexture> NewRenderTexture2(int width, int height) { return RenderTexture::Create(width, height); }

// ---- Graphic --------------------------------------------------------------------------------

Ref<torvex::Material> DefaultMaterial() { return Graphic::defaultGraphicMaterial(); }

// ---- Sorting layers -------------------------------------------------------------------------

int LayerAdd(luart::NonNullString<"name"> name) { return torvex::SortingLayer::Add(name.value); }
// NameToID and IDToName go in opposite directions between a layer's name and its integer id.
int LayerNameToID(std::string name) { return torvex::SortingLayer::NameToID(name); }
std::string LayerIDToName(int id) { return torvex::SortingLayer::IDToName(id); }
// Takes an id, not a name, so a script that knows only the name calls NameToID first and passes on
// the result.
int LayerValue(int id) { return torvex::SortingLayer::GetLayerValueFromID(id); }
// Setter for the sortingLayerName property, in the (object, value) shape that Var takes. The
// string is held by value, so it stays valid for the whole call.
void SetLayerName(Canvas& c, std::string name) { c.SetSortingLayerName(name); }

}  // namespace

// Classes whose base is bound here too come after that base: Graphic, then MaskableGraphic, then
// Image and RawImage. Keep this order when adding a class.
void BindUi(luart::LuaState& state) {
    // RenderTexture::Create is overloaded: a static factory taking sizes, and a member without
    // arguments that returns bool. The cast picks the member for the Lua method Create; without it
    // the address would be ambiguous. The factory is reached through New, with two or three
    // numbers.
    BindClass<"RenderTexture", RenderTexture, torvex::Texture>(state)
        .Fns<"New", &NewRenderTexture2, &NewRenderTexture>()
        .ReadOnly<"depth", &RenderTexture::depth>()
        .Method<"IsCreated", &RenderTexture::IsCreated>()
        .Method<"Create", static_cast<bool (RenderTexture::*)()>(&RenderTexture::Create)>()
        .Method<"Release", &RenderTexture::Release>()
        .End();

    // The members main, allCamerasCount and allCameras belong to the class and not to one camera.
    // The nullptr passed for allCameras stands in the setter's place, so the list cannot be
    // assigned. Pixel sizes and aspect have getters only; scripts change the view through rect or
    // targetTexture.
    BindClass<"Camera", Camera, torvex::Behaviour>(state)
        .StaticReadOnly<"main", &MainCamera>()
        .StaticReadOnly<"allCamerasCount", &AllCamerasCount>()
        .RawVar("allCameras", CamAllCameras, nullptr)
        .Var<"depth", &Camera::depth, &Camera::SetDepth>()
        .Var<"cullingMask", &Camera::cullingMask, &Camera::SetCullingMask>()
        .Var<"orthographic", &Camera::orthographic, &Camera::SetOrthographic>()
        .Var<"orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize>()
        .Var<"fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView>()
        .Var<"nearClipPlane", &Camera::nearClipPlane, &Camera::SetNearClipPlane>()
        .Var<"farClipPlane", &Camera::farClipPlane, &Camera::SetFarClipPlane>()
        .Var<"backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor>()
        .Var<"rect", &Camera::rect, &Camera::SetRect>()
        .Var<"targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture>()
        .ReadOnly<"pixelRect", &Camera::pixelRect>()
        .ReadOnly<"pixelWidth", &Camera::pixelWidth>()
        .ReadOnly<"pixelHeight", &Camera::pixelHeight>()
        .ReadOnly<"aspect", &Camera::aspect>()
        .Method<"WorldToScreenPoint", &Camera::WorldToScreenPoint>()
        .Method<"ScreenToWorldPoint", &Camera::ScreenToWorldPoint>()
        .Method<"WorldToViewportPoint", &Camera::WorldToViewportPoint>()
        .Method<"ViewportToWorldPoint", &Camera::ViewportToWorldPoint>()
        .Methods<"ScreenPointToRay", &RayOf, &RayOf2>()
        .End();

    // These are the values a script assigns to Canvas.renderMode, for example
    // RenderMode.WorldSpace.
    luart::Enum<torvex::RenderMode>(state, "RenderMode")
        .Value("ScreenSpaceOverlay", torvex::RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", torvex::RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", torvex::RenderMode::WorldSpace)
        .End();

    // The sorting layer can be set by id or by name. The name goes through SetLayerName, while the
    // other setters are bound directly. Whether a canvas is the root, and which canvas that is,
    // can only be read.
    BindClass<"Canvas", Canvas, torvex::Behaviour>(state)
        .Var<"renderMode", &Canvas::renderMode, &Canvas::SetRenderMode>()
        .Var<"worldCamera", &Canvas::worldCamera, &Canvas::SetWorldCamera>()
        .Var<"planeDistance", &Canvas::planeDistance, &Canvas::SetPlaneDistance>()
        .Var<"scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor>()
        .Var<"referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, &Canvas::SetReferencePixelsPerUnit>()
        .Var<"sortingLayerID", &Canvas::sortingLayerID, &Canvas::SetSortingLayerID>()
        .Var<"sortingLayerName", &Canvas::sortingLayerName, &SetLayerName>()
        .Var<"sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder>()
        .Var<"overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting>()
        .ReadOnly<"isRootCanvas", &Canvas::isRootCanvas>()
        .ReadOnly<"rootCanvas", &Canvas::rootCanvas>()
        .End();

    // Alpha is exposed as the methods GetAlpha and SetAlpha, not as a property, so scripts must
    // call them.
    BindClass<"CanvasRenderer", CanvasRenderer, torvex::Component>(state)
        .Method<"GetAlpha", &CanvasRenderer::GetAlpha>()
        .Method<"SetAlpha", &CanvasRenderer::SetAlpha>()
        .Method<"GetInheritedAlpha", &CanvasRenderer::GetInheritedAlpha>()
        .Method<"Clear", &CanvasRenderer::Clear>()
        .ReadOnly<"meshVersion", &CanvasRenderer::meshVersion>()
        .End();

    // Held in a local instead of one long chain, because the hook below has to run before End.
    auto graphic = BindClass<"Graphic", Graphic, torvex::Behaviour>(state);
    // The default material belongs to the class and is read through DefaultMaterial. For an
    // instance, material can be assigned, while materialForRendering has no setter and only
    // reports a result.
    graphic.StaticReadOnly<"defaultGraphicMaterial", &DefaultMaterial>()
        .Var<"color", &Graphic::color, &Graphic::SetColor>()
        .Var<"material", &Graphic::material, &Graphic::SetMaterial>()
        .ReadOnly<"materialForRendering", &Graphic::materialForRendering>()
        .ReadOnly<"mainTexture", &Graphic::mainTexture>()
        .Var<"raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget>()
        .ReadOnly<"rectTransform", &Graphic::rectTransform>()
        .ReadOnly<"canvas", &Graphic::canvas>()
        .ReadOnly<"canvasRenderer", &Graphic::canvasRenderer>()
        .Method<"GetPixelAdjustedRect", &Graphic::GetPixelAdjustedRect>()
        .Method<"SetAllDirty", &Graphic::SetAllDirty>()
        .Method<"SetLayoutDirty", &Graphic::SetLayoutDirty>()
        .Method<"SetVerticesDirty", &Graphic::SetVerticesDirty>()
        .Method<"SetMaterialDirty", &Graphic::SetMaterialDirty>()
        .Method<"SetNativeSize", &Graphic::SetNativeSize>();
    // Runs while Graphic is still open, after the native members are registered and before End
    // closes the class.
    RunHook(state, "GraphicExtend.Register");
    graphic.End();

    // Adds maskable alone; colour, material and the dirty-marking methods come from Graphic.
    BindClass<"MaskableGraphic", MaskableGraphic, Graphic>(state)
        .Var<"maskable", &MaskableGraphic::maskable, &MaskableGraphic::SetMaskable>()
        .End();

    // The type property takes values of Image::Type, which is registered just after the class has
    // been closed.
    BindClass<"Image", Image, MaskableGraphic>(state)
        .Var<"sprite", &Image::sprite, &Image::SetSprite>()
        .Var<"overrideSprite", &Image::overrideSprite, &Image::SetOverrideSprite>()
        .Var<"type", &Image::type, &Image::SetType>()
        .Var<"fillCenter", &Image::fillCenter, &Image::SetFillCenter>()
        .ReadOnly<"pixelsPerUnit", &Image::pixelsPerUnit>()
        .ReadOnly<"hasBorder", &Image::hasBorder>()
        .End();
    // Opens Image again as a module once the class is finished, so that the enum is nested under
    // it and scripts write Image.Type.Sliced.
    state.BeginModule("Image");
    luart::Enum<Image::Type>(state, "Type").Value("Simple", Image::Type::Simple).Value("Sliced", Image::Type::Sliced).End();
    // Balances BeginModule. Without it RawImage and everything registered after it would end up
    // inside Image.
    state.EndModule();

    // A sibling of Image, not a subclass: it shares the MaskableGraphic members but has no sprite,
    // and works with texture and uvRect instead.
    BindClass<"RawImage", RawImage, MaskableGraphic>(state)
        .Var<"texture", &RawImage::texture, &RawImage::SetTexture>()
        .Var<"uvRect", &RawImage::uvRect, &RawImage::SetUVRect>()
        .End();

    BindClass<"CanvasGroup", torvex::CanvasGroup, torvex::Behaviour>(state)
        .Var<"alpha", &torvex::CanvasGroup::alpha, &torvex::CanvasGroup::SetAlpha>()
        .End();
    // Derives from Behaviour and not from Graphic, so it has no colour or material of its own. The
    // graphic beside it is reached through the read-only graphic property.
    BindClass<"Mask", torvex::Mask, torvex::Behaviour>(state)
        .Var<"showMaskGraphic", &torvex::Mask::showMaskGraphic, &torvex::Mask::SetShowMaskGraphic>()
        .ReadOnly<"graphic", &torvex::Mask::graphic>()
        .Method<"MaskEnabled", &torvex::Mask::MaskEnabled>()
        .End();
    // Registered without members of its own; the binding still makes the type known to Lua, with
    // Behaviour as its base.
    BindClass<"RectMask2D", torvex::RectMask2D, torvex::Behaviour>(state).End();

    // A table of plain functions without instances: layers are passed around as integer ids or
    // names, never as objects.
    luart::StaticLib<"SortingLayer">(state)
        .Fn<"Add", &LayerAdd>()
        .Fn<"NameToID", &LayerNameToID>()
        .Fn<"IDToName", &LayerIDToName>()
        .Fn<"GetLayerValueFromID", &LayerValue>()
        .End();
}

}  // namespace vask::bind
