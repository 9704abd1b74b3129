#pragma once
// Plays one movie through the engine's video player on the same object: a clip set on the
// player, a video asset loaded by name, or a URL. It loops the movie and counts the loop points;
// after mLoopTimes of them it pauses and may hide the object softly (the video camera's alpha
// fades over mFadeTime seconds of scaled time, then the object is deactivated). The Lua
// functions named by mOnVideoStart and mOnLoopStart (full dotted names) hear the start and every
// loop point. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "assets/Asset.h"
#include "assets/IAssetLoader.h"
#include "platform/corelib/Type.h"
#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/VideoClip.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/video/VideoPlayer.h"

namespace luart {
class LuaFunction;
}

namespace vask {

class MoviePlayer : public torvex::ScriptComponent, public IAssetLoader {
public:
    static const corelib::Type& StaticType();

    // Set on the object (or through the properties).
    std::string mVideoName;
    std::string mUrl;
    int32_t mLoopTimes = 0;
    float mFadeTime = 0.0f;
    bool mAutoHide = false;
    std::string mOnVideoStart;
    std::string mOnLoopStart;
    // Kept for the scripts; the component does not use them.
    std::shared_ptr<luart::LuaFunction> mOnVideoStarted;
    std::shared_ptr<luart::LuaFunction> mOnLoopPointReached;

    // ---- properties ----
    const corelib::Value& Param() const noexcept { return mParam; }
    // Disposes a Lua table or function handle that was the parameter before.
    void SetParam(corelib::Value param);
    torvex::Ref<torvex::Camera> Cam() const { return mCamera; }
    void SetCam(torvex::Ref<torvex::Camera> camera);
    const std::string& Url() const noexcept { return mUrl; }
    void SetUrl(std::string url) { mUrl = std::move(url); }
    const std::string& VideoName() const noexcept { return mVideoName; }
    // A new name drops the clip, so the next enabling loads the new asset.
    void SetVideoName(std::string name);
    bool IsPlaying() const;
    bool IsLooping() const;
    void SetLooping(bool on);
    float Alpha() const noexcept { return alpha; }
    void SetAlpha(float a);
    float FadeTime() const noexcept { return mFadeTime; }
    void SetFadeTime(float t) { mFadeTime = t; }
    int32_t LoopCount() const noexcept { return count; }
    void SetLoopCount(int32_t n) { count = n; }
    bool AutoHide() const noexcept { return mAutoHide; }
    void SetAutoHide(bool on) { mAutoHide = on; }

    // Soft: fade out, then deactivate. Hard: deactivate now.
    void Hide(bool isSoft);

    torvex::Ref<torvex::VideoPlayer> player() const { return mPlayer; }
    torvex::Ref<torvex::VideoClip> clip() const { return mClip; }
    const AssetPtr& asset() const noexcept { return mAsset; }
    bool softHiding() const noexcept { return softHide; }
    bool started() const noexcept { return isStarted; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;

private:
    void OnStarted(torvex::VideoPlayer* player);
    void OnLoopPointReached(torvex::VideoPlayer* player);
    // Calls the Lua function `name` with the transform, the frame when given, and the parameter
    // when there is one; nothing when the function does not exist.
    void CallLua(const std::string& name, const int64_t* frame);
    std::shared_ptr<IAssetLoader> Self();

    AssetPtr mAsset;
    torvex::Ref<torvex::VideoClip> mClip;
    torvex::Ref<torvex::VideoPlayer> mPlayer;
    torvex::Ref<torvex::Camera> mCamera;
    bool softHide = false;
    bool isStarted = false;
    bool isStarting = false;
    int32_t count = 0;
    corelib::Value mParam;
    float alpha = 1.0f;
};

}  // namespace vask
