#pragma once
// One registration function per bound class group (each in its own file).

namespace luart {
class LuaState;
}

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
void BindAssets(luart::LuaState& state);    // AssetMetaTag, AssetMeta, Asset, AssetManager
void BindPackTexture(luart::LuaState& state);
void BindLoaders(luart::LuaState& state);  // AssetLoader, SingleAssetLoader, MultiAssetLoader
void BindValueTypes(luart::LuaState& state);

}  // namespace vask::bind
