/*
 * Exposes the animation interface to the run-time type registry and to Lua. Small free functions
 * give each overload and each flag bit its own address, and Register() groups them under the
 * script names. Calls from Lua go through the virtual methods and so reach the concrete adapter's
 * overrides.
 */
#include "lua_components/AnimationAdapter.h"

#include "lua_host/bindings/BindSupport.h"

namespace vask {

namespace {

using AA = AnimationAdapter;

// Play, Pause, Stop and the two queries are overloaded, so their bare member addresses would be
// ambiguous as template arguments. One plain function for each signature avoids that.
void PlayNone(AA& a) { a.Play(); }
void PlayIndex(AA& a, int32_t index, bool forward) { a.Play(index, forward); }
void PlayName(AA& a, std::string name, bool forward) { a.Play(name, forward); }
void PauseNone(AA& a) { a.Pause(); }
void PauseIndex(AA& a, int32_t index) { a.Pause(index); }
void PauseName(AA& a, std::string name) { a.Pause(name); }
void StopNone(AA& a) { a.Stop(); }
void StopIndex(AA& a, int32_t index) { a.Stop(index); }
void StopName(AA& a, std::string name) { a.Stop(name); }
bool IsPlayingIndex(AA& a, int32_t index) { return a.IsPlaying(index); }
bool IsPlayingName(AA& a, std::string name) { return a.IsPlaying(name); }
bool IsPauseIndex(AA& a, int32_t index) { return a.IsPause(index); }
bool IsPauseName(AA& a, std::string name) { return a.IsPause(name); }

template <PlayTag Bit>
bool GetBit(const AA& a) {
    return a.Has(Bit);
}
template <PlayTag Bit>
void SetBit(AA& a, bool on) {
    // Changes one bit and leaves the others: the default mask is 1 | 2 = 3, and clearing
    // CanReverse gives 3 & ~2 = 1.
    a.Set(Bit, on);
}

}  // namespace

const corelib::Type& AnimationAdapter::StaticType() {
    // Only the two time fields are registered; the play flags and the finish callback are not part
    // of the type's field list.
    static const corelib::Type& t = corelib::Type::Register<AnimationAdapter>("AnimationAdapter", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mTimeOut", &AnimationAdapter::mTimeOut)
                                        .Field("mEndTime", &AnimationAdapter::mEndTime)
                                        .Done();
    return t;
}

void AnimationAdapter::Register(luart::LuaState& state) {
    auto cls = bind::BindClass<"AnimationAdapter", AA, torvex::ScriptComponent>(state);
    cls
        .Method<"Reset", &AA::Reset>()
        .Method<"PlayReverse", &AA::PlayReverse>()
        .Methods<"Play", &PlayNone, &PlayIndex, &PlayName>()
        .Methods<"Pause", &PauseNone, &PauseIndex, &PauseName>()
        .Methods<"Stop", &StopNone, &StopIndex, &StopName>()
        .Methods<"IsPlaying", &IsPlayingIndex, &IsPlayingName>()
        .Methods<"IsPause", &IsPauseIndex, &IsPauseName>()
        .Field<"onFinished", &AA::onFinished>()
        .Var<"timeout", &AA::timeout, &AA::SetTimeout>()
        .Var<"canForward", &GetBit<PlayTag::CanForward>, &SetBit<PlayTag::CanForward>>()
        .Var<"canReverse", &GetBit<PlayTag::CanReverse>, &SetBit<PlayTag::CanReverse>>()
        .Var<"playActive", &GetBit<PlayTag::PlayActive>, &SetBit<PlayTag::PlayActive>>()
        .Var<"reverseInactive", &GetBit<PlayTag::ReverseInactive>, &SetBit<PlayTag::ReverseInactive>>()
        .ReadOnly<"isForward", &AA::isForward>()
        .ReadOnly<"isPlaying", &AA::isPlaying>()
        .ReadOnly<"isPause", &AA::isPause>();
    // Fetched before End() closes the binding, then given to the fallback below, whose test
    // accepts any object derived from AnimationAdapter.
    const luart::ClassInfo* info = cls.Info();
    cls.End();
    // Concrete adapters come without Lua classes of their own.
    state.Context()->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const AnimationAdapter*>(&o) != nullptr; }, info);
}

}  // namespace vask
