/*
 * Plays a video from a clip, a named asset or a URL on the object's video player, and reports
 * starts and loop points to Lua functions. Awake finds or adds the player, and OnEnable chooses
 * the source and starts over with fresh state. A named asset arrives later through OnAssetAdd and
 * OnAssetComplete, and the latter runs OnEnable again with the loaded clip. Hiding is either
 * immediate or a fade carried out by Update, driven by the shared flags isStarted and softHide.
 */
#include "audio/MoviePlayer.h"

#include <algorithm>

#include "assets/AssetManager.h"
#include "lua_host/LuaManager.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaRef.h"

namespace vask {

using torvex::EngineLog;
using torvex::Ref;
using torvex::VideoClip;
using torvex::VideoPlayer;

const corelib::Type& MoviePlayer::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<MoviePlayer>("MoviePlayer", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mVideoName", &MoviePlayer::mVideoName)
                                        .Field("mUrl", &MoviePlayer::mUrl)
                                        .Field("mLoopTimes", &MoviePlayer::mLoopTimes)
                                        .Field("mFadeTime", &MoviePlayer::mFadeTime)
                                        .Field("mAutoHide", &MoviePlayer::mAutoHide)
                                        .Field("mOnVideoStart", &MoviePlayer::mOnVideoStart)
                                        .Field("mOnLoopStart", &MoviePlayer::mOnLoopStart)
                                        .Done();
    return t;
}

// The lock gives null once no shared owner is left, so the asset code never receives a pointer to
// a dying object from here.
std::shared_ptr<IAssetLoader> MoviePlayer::Self() {
    return std::dynamic_pointer_cast<IAssetLoader>(weak_from_this().lock());
}

// ---- properties -----------------------------------------------------------------------------

void MoviePlayer::SetParam(corelib::Value param) {
    // The player owns a Lua handle given to it, so the old one is disposed of before it is
    // replaced; otherwise its Lua reference would stay taken.
    if (mParam.Kind() == corelib::ValueKind::Object)
        if (auto ref = std::dynamic_pointer_cast<luart::LuaRef>(mParam.RawObject())) ref->Dispose();
    mParam = std::move(param);
}

void MoviePlayer::SetCam(Ref<torvex::Camera> camera) {
    if (VideoPlayer* p = mPlayer.Get()) {
        // The camera is remembered only when there is a player to receive it.
        p->SetTargetCamera(camera);
        mCamera = std::move(camera);
    }
}

void MoviePlayer::SetVideoName(std::string name) {
    if (name == mVideoName) return;
    mVideoName = std::move(name);
    // Dropping the clip makes the next OnEnable load the new name. Setting the same name again
    // keeps the loaded clip.
    mClip = nullptr;
}

bool MoviePlayer::IsPlaying() const {
    // Between the play request and the started event the player may not report itself as playing
    // yet, so the pending start counts too.
    if (isStarting) return true;
    VideoPlayer* p = mPlayer.Get();
    return p && p->isPlaying();
}

bool MoviePlayer::IsLooping() const {
    VideoPlayer* p = mPlayer.Get();
    return p && p->isLooping();
}

void MoviePlayer::SetLooping(bool on) {
    if (VideoPlayer* p = mPlayer.Get()) p->SetLooping(on);
}

void MoviePlayer::SetAlpha(float a) {
    alpha = a;
    if (VideoPlayer* p = mPlayer.Get()) p->SetTargetCameraAlpha(a);
}

void MoviePlayer::Hide(bool isSoft) {
    if (isSoft) {
        softHide = true;
        // Update fades only when both flags are set, so this lets a soft hide work even before the
        // video has started.
        isStarted = true;
        return;
    }
    sceneObject()->SetActive(false);
    softHide = false;
    isStarted = false;
    isStarting = false;
}

// ---- occasions ------------------------------------------------------------------------------

void MoviePlayer::Awake() {
    mPlayer = sceneObject()->GetComponent<VideoPlayer>();
    if (!mPlayer) mPlayer = sceneObject()->AddComponent<VideoPlayer>();
    // A clip already set on the player is kept, so OnEnable can play it without loading anything.
    mClip = mPlayer->clip();
    // The object's address with 1 or 2 gives the two handlers distinct keys.
    const auto key = static_cast<const void*>(this);
    mPlayer->started.Add(VideoPlayer::Handler::Keyed([this](VideoPlayer* p) { OnStarted(p); },
                                                     corelib::DelegateKey::Of(key, 1)));
    mPlayer->loopPointReached.Add(VideoPlayer::Handler::Keyed([this](VideoPlayer* p) { OnLoopPointReached(p); },
                                                              corelib::DelegateKey::Of(key, 2)));
    mPlayer->SetLooping(true);
}

void MoviePlayer::OnEnable() {
    count = 0;
    isStarting = softHide = isStarted = false;
    VideoPlayer* p = mPlayer.Get();
    if (p) p->SetLooping(true);
    SetAlpha(1.0f);
    sceneObject()->SetActive(true);
    // A clip in hand goes first, then the asset name, and the URL is used only when both are
    // absent.
    if (p && mClip) {
        p->SetSource(torvex::VideoSource::VideoClip);
        p->SetClip(mClip);
        p->SetEnabled(true);
        p->Play();
        isStarting = true;
    } else if (!mVideoName.empty()) {
        // Compression is switched off just around the load request and on again straight after it.
        torvex::BundleCaching::SetCompressionEnabled(false);
        if (p) p->SetSource(torvex::VideoSource::VideoClip);
        // The completion runs these steps again with the loaded clip.
        AssetManager::LoadAsset(mVideoName, Self());
        torvex::BundleCaching::SetCompressionEnabled(true);
    } else if (!mUrl.empty() && p) {
        p->SetSource(torvex::VideoSource::Url);
        p->SetUrl(mUrl);
        p->SetEnabled(true);
        isStarting = true;
    }
}

void MoviePlayer::Update() {
    if (!isStarted || !softHide) return;
    if (mFadeTime > 0) {
        // With a fade time of 2 and a frame of 0.25 s, alpha drops by 0.125 a frame and reaches 0
        // after 8 frames. A fade time of 0 skips this and hides at the next update.
        alpha = std::max(0.0f, alpha - torvex::Time::deltaTime() / mFadeTime);
        SetAlpha(alpha);
        if (alpha > 0) return;
    }
    sceneObject()->SetActive(false);
    softHide = false;
    isStarted = false;
}

void MoviePlayer::OnDestroy() {
    if (mAsset) mAsset->RemoveLoader(Self());
    // Storing an empty value releases a Lua handle still held in mParam.
    SetParam(corelib::Value());
}

// ---- the player's events --------------------------------------------------------------------

void MoviePlayer::OnStarted(VideoPlayer* p) {
    EngineLog::Info("VideoPlayer OnStarted " + std::to_string(p->frame()));
    isStarted = true;
    isStarting = false;
    if (!mOnVideoStart.empty()) CallLua(mOnVideoStart, nullptr);
}

void MoviePlayer::OnLoopPointReached(VideoPlayer* p) {
    const int64_t frame = p->frame();
    EngineLog::Info("OnLoopPointReached " + std::to_string(frame));
    // A loop point reported at frame 1 is not counted, and a loop limit of 0 or less means no
    // limit. With a limit of 3, the third counted event pauses the video and, if mAutoHide is set,
    // starts the fade.
    if (frame != 1 && mLoopTimes > 0) {
        ++count;
        if (count == mLoopTimes) {
            p->Pause();
            softHide = mAutoHide;
            EngineLog::Info(std::string("change1 softHide=") + (softHide ? "True" : "False"));
        }
    }
    // Called for each loop point, including those left out of the count.
    if (!mOnLoopStart.empty()) CallLua(mOnLoopStart, &frame);
}

void MoviePlayer::CallLua(const std::string& name, const int64_t* frame) {
    if (!LuaManager::isStart()) return;
    std::shared_ptr<luart::LuaFunction> fn;
    if (!LuaManager::GetFunction(name, fn) || !fn) return;
    // Declared before EndOnExit and so destroyed after it: the call is ended first and the
    // function released second, even when something throws.
    struct DisposeOnExit {
        std::shared_ptr<luart::LuaFunction>& fn;
        ~DisposeOnExit() { LuaManager::SafeDisposeFunction(fn); }
    } dispose{fn};
    fn->BeginPCall();
    struct EndOnExit {
        luart::LuaFunction& fn;
        ~EndOnExit() { fn.EndPCall(); }
    } end{*fn};
    // Push order is argument order: the transform, then the frame for loop events, then Param if
    // it is set. A Lua function must therefore expect Param second on a start and third on a loop.
    fn->Push(transform());
    if (frame) fn->Push(static_cast<double>(*frame));
    if (!mParam.IsNone()) fn->Push(mParam);
    fn->PCall();
}

// ---- asset loader ---------------------------------------------------------------------------

void MoviePlayer::OnAssetAdd(Asset* asset) {
    if (!asset || asset->name() != mVideoName) return;
    // When the name has changed, the player leaves the earlier asset before it holds the new one.
    if (mAsset && mAsset.get() != asset) mAsset->RemoveLoader(Self());
    mAsset = std::static_pointer_cast<Asset>(asset->shared_from_this());
}

void MoviePlayer::OnAssetComplete(Asset* asset) {
    // A late completion of an asset that is no longer held is ignored.
    if (!asset || asset != mAsset.get() || !asset->isDone()) return;
    Ref<torvex::Object> res = asset->res();
    // An empty result passes this test and simply starts nothing; a result of another type throws.
    if (res && !dynamic_cast<VideoClip*>(res.Get()))
        throw corelib::InvalidCastException("Unable to cast object of type '" + res->GetType()->FullName() +
                                            "' to type 'Torvex.VideoClip'.");
    mClip = res.As<VideoClip>();
    if (mPlayer && mClip) {
        mPlayer->SetClip(mClip);
        OnEnable();
    }
}

bool MoviePlayer::Contains(Asset* asset) { return asset && asset == mAsset.get(); }

}  // namespace vask
