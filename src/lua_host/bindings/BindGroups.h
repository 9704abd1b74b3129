#pragma once
// One registration function per bound class group (each in its own file).

#include <memory>

struct lua_State;

namespace luart {
class LuaState;
class LuaFunction;
}  // namespace luart

namespace vask::bind {

void BindEngineObjects(luart::LuaState& state);  // Object, EngineObject, SceneObject, Component, Behaviour, ScriptComponent
void BindTransform(luart::LuaState& state);      // Transform, RectTransform
void BindTime(luart::LuaState& state);
void BindScreen(luart::LuaState& state);
void BindApplication(luart::LuaState& state);
void BindPrefs(luart::LuaState& state);
void BindArrays(luart::LuaState& state);  // Array, NumberBox, String
void BindUtil(luart::LuaState& state);    // Vask.Util.CRC32, TypeUtil
void BindEnv(luart::LuaState& state);
void BindLogRec(luart::LuaState& state);
void BindProgress(luart::LuaState& state);  // ProgressHub
void BindAssetObjects(luart::LuaState& state);  // TextAsset, Texture, Texture2D, Sprite, AudioClip, Font, Material, DataObject
void BindAssets(luart::LuaState& state);    // AssetMetaTag, AssetMeta, Asset, AssetManager
void BindPackTexture(luart::LuaState& state);
void BindLoaders(luart::LuaState& state);  // AssetLoader, SingleAssetLoader, MultiAssetLoader
void BindValueTypes(luart::LuaState& state);
void BindHud(luart::LuaState& state);  // HUD, HUD.Element, HUD.Style, HUD.Effect
void BindWeb(luart::LuaState& state);  // WebRequest (runs the hook "LuaWebExtend.Register")
void BindUi(luart::LuaState& state);   // RenderTexture, Camera, Canvas, CanvasRenderer, Graphic, MaskableGraphic, Image, RawImage
void BindText(luart::LuaState& state);
void BindControls(luart::LuaState& state);  // ColorBlock, Selectable, Button, Toggle, Slider, Dropdown, UIEvent
void BindEvents(luart::LuaState& state);  // event data, EventSystem, GraphicRaycaster, their enums  // Text, LayoutElement, ContentSizeFitter, their enums

// Multicast events seen from Lua (defined in BindAssets.cpp): reading the event's variable
// gives an event value; `ev + fn` and `ev - fn` give a change that writing the variable applies:
//   AssetManager.onReleaseAsset = AssetManager.onReleaseAsset + fn
struct EventChange {
    bool add = true;
    std::shared_ptr<luart::LuaFunction> fn;
};
void PushEventValue(lua_State* L, const char* event);
// The change at pos; anything else raises "the event '<event>' takes only ev + fn or ev - fn".
EventChange CheckEventChange(lua_State* L, int pos, const char* event);

}  // namespace vask::bind
