#pragma once
// The animation interface of pages and windows. No concrete adapter is part of the system: an
// implementation overrides the abstract operations; the overloads with an index or a name do
// nothing (or answer false) unless it overrides them too.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/corelib/Flags.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"

namespace vask {

enum class PlayTag : uint32_t {
    None = 0,
    CanForward = 1,
    CanReverse = 2,
    PlayActive = 4,
    ReverseInactive = 8,
};
CORELIB_FLAG_OPERATORS(PlayTag)

class AnimationAdapter : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();

    virtual bool isForward() const = 0;
    virtual void Reset() = 0;
    virtual void Play() = 0;
    virtual void PlayReverse() {}
    virtual void Play(int32_t /*index*/, bool /*forward*/) {}
    virtual void Play(const std::string& /*name*/, bool /*forward*/) {}
    virtual void Pause() = 0;
    virtual void Pause(int32_t /*index*/) {}
    virtual void Pause(const std::string& /*name*/) {}
    virtual void Stop() = 0;
    virtual void Stop(int32_t /*index*/) {}
    virtual void Stop(const std::string& /*name*/) {}
    virtual bool isPlaying() const = 0;
    virtual bool IsPlaying(int32_t /*index*/) const { return false; }
    virtual bool IsPlaying(const std::string& /*name*/) const { return false; }
    virtual bool isPause() const = 0;
    virtual bool IsPause(int32_t /*index*/) const { return false; }
    virtual bool IsPause(const std::string& /*name*/) const { return false; }

    // The time-out in seconds; never below 1.
    float timeout() const noexcept { return mTimeOut; }
    void SetTimeout(float seconds) noexcept { mTimeOut = seconds > 1.0f ? seconds : 1.0f; }
    // One bit of mPlayTag each.
    bool Has(PlayTag bit) const noexcept { return (mPlayTag & bit) == bit; }
    void Set(PlayTag bit, bool on) noexcept { mPlayTag = on ? (mPlayTag | bit) : (mPlayTag & ~bit); }

    PlayTag mPlayTag = PlayTag::CanForward | PlayTag::CanReverse;
    float mTimeOut = 5.0f;
    float mEndTime = 0.0f;
    // For implementations to raise; scripts may set it.
    std::shared_ptr<luart::LuaFunction> onFinished;

    // The Lua class AnimationAdapter.
    static void Register(luart::LuaState& state);
};

}  // namespace vask
