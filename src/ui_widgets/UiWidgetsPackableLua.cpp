#include "platform/engine/ui/Image.h"
#include "platform/lua/Binder.h"
#include "platform/lua/StateContext.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UIRawImage.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

void RawSetNativeSize(UIRawImage& r) { r.SetNativeSize(); }
torvex::Ref<torvex::Texture> RawMainTexture(UIRawImage& r) { return r.mainTexture(); }
bool RawPackable(UIRawImage& r) { return r.packable(); }
void RawSetPackable(UIRawImage& r, bool on) { r.SetPackable(on); }
torvex::Ref<torvex::Texture> RawTexture(UIRawImage& r) { return r.texture(); }
void RawSetTexture(UIRawImage& r, torvex::Ref<torvex::Texture> t) { r.SetTexture(t); }
torvex::Rect RawUVRect(UIRawImage& r) { return r.uvRect(); }
void RawSetUVRect(UIRawImage& r, torvex::Rect u) { r.SetUVRect(u); }

}  // namespace

void BindPackableWidgets(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"UIRawImage", UIRawImage, torvex::MaskableGraphic>(state)
        .Method<"SetNativeSize", &RawSetNativeSize>()
        .ReadOnly<"mainTexture", &RawMainTexture>()
        .Var<"packable", &RawPackable, &RawSetPackable>()
        .Var<"texture", &RawTexture, &RawSetTexture>()
        .Var<"uvRect", &RawUVRect, &RawSetUVRect>()
        .End();
    // The atlas image has no Lua class of its own: scripts see it as the image widget.
    if (const luart::ClassInfo* image = state.Context()->FindClass(typeid(torvex::Image)))
        state.Context()->AddFallbackClass([](const corelib::Object& o) { return typeid(o) == typeid(UIImage); }, image);
    state.EndModule();
}

}  // namespace vask
