#pragma once
// The bindings of the engine's classes and of the system's classes that have no hand-written
// registration. They run after the registration hub, into the global module, in this order:
//
//   Object, EngineObject, SceneObject (+ hooks "LuaCmpExtend.Register",
//   "TransformExtend.Register"), Component (+ hooks "LuaCmpExtend.Register",
//   "LuaCmpExtend.RegisterCmp", "TransformExtend.Register"), Behaviour, ScriptComponent,
//   Transform (+ LuaTransformExtend.Register as its last step), RectTransform; Time, Screen,
//   Application, PreferenceStore; Array, NumberBox, String; Vask.Util.CRC32, TypeUtil, ENV,
//   LogRec, ProgressHub; HUD; TextAsset, Texture, Texture2D, Sprite, AudioClip, Font,
//   Material, DataObject; AssetMetaTag, AssetMeta, Asset, AssetManager, PackTexture,
//   AssetLoader, SingleAssetLoader, MultiAssetLoader; typeof.
//
// The value types' functions go into the bootstrap's value-type tables, so they are added once
// the state has started (RegisterValueTypeBindings).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/LuaState.h"

namespace vask {

void RegisterGeneratedBindings(luart::LuaState& state);

// After the state's Start() (and after the Rect value type is registered): the functions of
// Vec2, Vec3, Vec4, Quat, Color and Rect.
void RegisterValueTypeBindings(luart::LuaState& state);

// Registration extensions that other libraries add while a bound class is open.
class GeneratedBindingHooks {
public:
    using Hook = std::function<void(luart::LuaState&)>;

    // "LuaCmpExtend.Register", "LuaCmpExtend.RegisterCmp", "TransformExtend.Register".
    static const std::vector<std::string>& Names();
    // Fills (or empties) a hook; an unknown name throws ArgumentException.
    static void Set(std::string_view name, Hook hook);
    static bool IsSet(std::string_view name);
    static void Reset();
    // Runs the hook when it is set.
    static void Run(std::string_view name, luart::LuaState& state);
};

}  // namespace vask
