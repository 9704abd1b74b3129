#pragma once
// The bindings of the engine's classes and of the system's classes that have no hand-written
// registration. They run after the registration hub, into the global module, in this order:
//
//   Object, EngineObject, SceneObject (+ hooks "LuaCmpExtend.Register",
//   "TransformExtend.Register"), Component (+ hooks "LuaCmpExtend.Register",
//   "LuaCmpExtend.RegisterCmp", "TransformExtend.Register"), Behaviour, ScriptComponent,
//   Transform (+ LuaTransformExtend.Register as its last step), RectTransform (+ hook
//   "RectTransformExtend.Register"); Time, Screen, Application, PreferenceStore; Array,
//   NumberBox, String; Vask.Util.CRC32, TypeUtil, ENV, LogRec, ProgressHub; HUD; TextAsset,
//   Texture, Texture2D, Sprite, AudioClip, Font, Material, DataObject; AssetMetaTag, AssetMeta,
//   Asset, AssetManager, PackTexture, AssetLoader, SingleAssetLoader, MultiAssetLoader; typeof.
//
// This is the Lua host's binder (LuaBinders::LUA_HOST); its hooks are LuaBindHooks that the Lua
// host's registration declares. The value types' functions go into the bootstrap's value-type
// tables, so they are added once the state has started (RegisterValueTypeBindings).

#include "platform/lua/LuaState.h"

namespace vask {

void RegisterGeneratedBindings(luart::LuaState& state);

// After the state's Start() (and after the Rect value type is registered): the functions of
// Vec2, Vec3, Vec4, Quat, Color and Rect.
void RegisterValueTypeBindings(luart::LuaState& state);

}  // namespace vask
