// The Lua classes "AudioManager" (with its enumeration "AudioManager.BgmMode") and
// "MoviePlayer", and the effect-set classes "SoeSet", "SoeSetPlayer" and "UIButtonSoe".

#include <string>
#include <vector>

#include "audio/AudioLibrary.h"
#include "audio/AudioManager.h"
#include "audio/MoviePlayer.h"
#include "audio/SoeSet.h"
#include "audio/SoeSetPlayer.h"
#include "audio/UIButtonSoe.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

namespace {

using Clip = torvex::Ref<torvex::AudioClip>;
using Name = std::optional<std::string>;
using Mode = AudioManager::BgmMode;

// Each wrapper has a single signature, so its address names exactly one PlaySoe overload. The
// binding takes functions as template arguments and could not choose from an overloaded name.
void SoeByName(const Name& n) { AudioManager::PlaySoe(n); }
void SoeByNameVol(const Name& n, float v) { AudioManager::PlaySoe(n, v); }
void SoeByNameVolPitch(const Name& n, float v, float p) { AudioManager::PlaySoe(n, v, p); }
// The clip forms mirror the name forms, so (clip, 0.5) and ("x", 0.5) differ only in the kind of
// the first argument.
void SoeByClip(const Clip& c) { AudioManager::PlaySoe(c); }
void SoeByClipVol(const Clip& c, float v) { AudioManager::PlaySoe(c, v); }
void SoeByClipVolPitch(const Clip& c, float v, float p) { AudioManager::PlaySoe(c, v, p); }

// The two forms differ in their argument count: two for a track in any album, three when the album
// is named.
void BgmInAnyAlbum(const Name& bgm, Mode mode) { AudioManager::PlayBgm(bgm, mode); }
void BgmInAlbum(const Name& bgm, const Name& album, Mode mode) { AudioManager::PlayBgm(bgm, album, mode); }

// AddAlbum(name, bgms): bgms is a Lua array of track names (nil: none).
VASK_LUA_FN(AmAddAlbum) {
    luart::CheckArgsCount(L, 2);
    Name name = luart::CheckString(L, 1);
    std::vector<std::string> bgms;
    // A nil list leaves bgms empty, and the album is still added.
    if (!lua_isnil(L, 2)) {
        if (!lua_istable(L, 2)) luart::ThrowArgError(L, "AudioManager.AddAlbum");
        // For a table with holes Lua may report any border as its length, so entries after a nil
        // are not certain to be reached.
        const int n = static_cast<int>(lua_objlen(L, 2));
        // Lua arrays start at 1, so the loop runs from 1 up to and including n.
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            // lua_type is used because lua_isstring would also accept numbers. A nil entry becomes
            // an empty string, which keeps later tracks in position: with a length of 3, {"a",
            // nil, "c"} gives "a", "", "c".
            if (lua_type(L, -1) == LUA_TSTRING) bgms.emplace_back(lua_tostring(L, -1));
            else if (lua_isnil(L, -1)) bgms.emplace_back();
            else luart::ThrowArgError(L, "AudioManager.AddAlbum");
            // Removes the entry pushed by lua_rawgeti, so the stack does not grow with the length
            // of the list. The string was copied before this point.
            lua_pop(L, 1);
        }
    }
    AudioManager::AddAlbum(name, bgms);
    return 0;
}

// The two events: ev + fn adds a handler, ev - fn removes it.
template <corelib::Event<void()>* E>
struct VolumeEvent {
    // Carries out the assignment that ends a script's ev + fn or ev - fn. The change object tells
    // which of the two it was and holds the function.
    static void Apply(lua_State* L, const char* text) {
        bind::EventChange change = bind::CheckEventChange(L, bind::SetterValue(L), text);
        // The handler captures this shared pointer, so the Lua function stays alive for as long as
        // the handler is stored in the event.
        std::shared_ptr<luart::LuaFunction> fn = change.fn;
        // Two separately built lambdas cannot be compared, so the handler is matched by a key made
        // from the function object and its reference. That is how a removal, which builds a new
        // handler, can find the one added earlier.
        auto h = corelib::Event<void()>::Handler::Keyed([fn] { fn->Invoke(); },
                                                        corelib::DelegateKey::Of(fn.get(), fn->GetReference()));
        if (change.add) E->Add(std::move(h));
        else E->Remove(h);
    }
};

constexpr const char* kOnBgm = "AudioManager.onBgmVolumeChange";
constexpr const char* kOnSoe = "AudioManager.onSoeVolumeChange";
VASK_LUA_FN(AmGetOnBgm) {
    // Reading the variable gives the script a value that stands for the event, for use in ev + fn
    // or ev - fn; the result then comes back through the setter.
    bind::PushEventValue(L, kOnBgm);
    return 1;
}
VASK_LUA_FN(AmSetOnBgm) {
    VolumeEvent<&AudioManager::onBgmVolumeChange>::Apply(L, kOnBgm);
    return 0;
}
VASK_LUA_FN(AmGetOnSoe) {
    bind::PushEventValue(L, kOnSoe);
    return 1;
}
VASK_LUA_FN(AmSetOnSoe) {
    VolumeEvent<&AudioManager::onSoeVolumeChange>::Apply(L, kOnSoe);
    return 0;
}

// MoviePlayer.Param: any Lua value (tables and functions are kept as handles).
VASK_LUA_FN(MpGetParam) {
    luart::Push(L, bind::Self<MoviePlayer>(L, "Param").Param());
    return 1;
}
VASK_LUA_FN(MpSetParam) {
    MoviePlayer& self = bind::Self<MoviePlayer>(L, "Param");
    // Hands the converted value to the player, which disposes of a Lua handle it held before.
    self.SetParam(luart::ToValue(L, bind::SetterValue(L)));
    return 0;
}

// Effect sets: lookups by index and by trimmed name, plays by name and by index.
Clip SetGetIndex(SoeSet& s, int index) { return s.Get(index); }
// Paired with the index form above, so one Lua name can serve both kinds of key.
Clip SetGetName(SoeSet& s, const Name& name) { return s.Get(name); }
int SetCount(const SoeSet& s) { return s.Count(); }
// Sets are engine data objects and are made through the engine's factory instead of a constructor.
torvex::Ref<SoeSet> SetNew() { return torvex::DataObject::CreateInstance<SoeSet>(); }
void SspPlayName(SoeSetPlayer& p, const Name& n) { p.Play(n); }
void SspPlayIndex(SoeSetPlayer& p, int i) { p.Play(i); }
void SspOnceName(SoeSetPlayer& p, const Name& n) { p.PlayOnce(n); }
void SspOnceIndex(SoeSetPlayer& p, int i) { p.PlayOnce(i); }
void SspLoad(SoeSetPlayer& p, const Name& n) { p.Load(n); }
void SspLoadImmediate(SoeSetPlayer& p, const Name& n) { p.LoadImmediate(n); }
// Passes the bare pointer, because Contains compares identity and takes no share in the asset.
bool SspContains(SoeSetPlayer& p, const AssetPtr& a) { return p.Contains(a.get()); }
void SspDispose(SoeSetPlayer& p) { p.Dispose(); }
std::string SspName(const SoeSetPlayer& p) { return p.soeSetName(); }
AssetPtr SspAsset(const SoeSetPlayer& p) { return p.asset(); }
torvex::Ref<torvex::AudioSource> SspAudio(const SoeSetPlayer& p) { return p.audio(); }
torvex::Ref<SoeSet> SspSet(const SoeSetPlayer& p) { return p.soeSet(); }
std::string BtnName(const UIButtonSoe& b) { return b.soeName(); }
void BtnSetName(UIButtonSoe& b, const Name& n) { b.SetSoeName(n); }

}  // namespace

// Registers the audio classes with a Lua state. Each class is closed with End before the next
// module or class is opened, and each BeginModule has its own EndModule.
void AudioLibrary::Bind(luart::LuaState& state) {
    state.BeginModule(nullptr);
    // PlaySoe and PlayBgm list several wrappers under one Lua name, and the call's arguments
    // select among them. The two event variables use raw functions because assigning to them adds
    // or removes a handler instead of storing a value.
    bind::BindClass<"AudioManager", AudioManager, torvex::ScriptComponent>(state)
        .Fn<"Quite", &AudioManager::Quite>()
        .Fns<"PlaySoe", &SoeByClip, &SoeByClipVol, &SoeByClipVolPitch, &SoeByName, &SoeByNameVol,
             &SoeByNameVolPitch>()
        .Fn<"StopSoe", &AudioManager::StopSoe>()
        .Raw("AddAlbum", AmAddAlbum)
        .Fns<"PlayBgm", &BgmInAnyAlbum, &BgmInAlbum>()
        .Fn<"PlayAlbum", &AudioManager::PlayAlbum>()
        .StaticVar<"bgmMute", &AudioManager::bgmMute, &AudioManager::SetBgmMute>()
        .StaticVar<"bgmVolume", &AudioManager::bgmVolume, &AudioManager::SetBgmVolume>()
        .StaticVar<"soeMute", &AudioManager::soeMute, &AudioManager::SetSoeMute>()
        .StaticVar<"soeVolume", &AudioManager::soeVolume, &AudioManager::SetSoeVolume>()
        .RawVar("onBgmVolumeChange", AmGetOnBgm, AmSetOnBgm)
        .RawVar("onSoeVolumeChange", AmGetOnSoe, AmSetOnSoe)
        .End();

    // Opened under the same name as the class, so scripts reach the enumeration as
    // AudioManager.BgmMode.
    state.BeginModule("AudioManager");
    luart::Enum<Mode>(state, "BgmMode")
        .Value("SingleOnce", Mode::SingleOnce)
        .Value("SingleLoop", Mode::SingleLoop)
        .Value("AlbumOnce", Mode::AlbumOnce)
        .Value("AlbumLoop", Mode::AlbumLoop)
        .Value("AlbumRandom", Mode::AlbumRandom)
        .End();
    state.EndModule();

    // IsPlaying has no setter, as it is worked out from the player's state. Param is raw because
    // it can hold any kind of Lua value.
    bind::BindClass<"MoviePlayer", MoviePlayer, torvex::ScriptComponent>(state)
        .RawVar("Param", MpGetParam, MpSetParam)
        .Var<"Cam", &MoviePlayer::Cam, &MoviePlayer::SetCam>()
        .Var<"Url", &MoviePlayer::Url, &MoviePlayer::SetUrl>()
        .Var<"VideoName", &MoviePlayer::VideoName, &MoviePlayer::SetVideoName>()
        .ReadOnly<"IsPlaying", &MoviePlayer::IsPlaying>()
        .Var<"IsLooping", &MoviePlayer::IsLooping, &MoviePlayer::SetLooping>()
        .Var<"Alpha", &MoviePlayer::Alpha, &MoviePlayer::SetAlpha>()
        .Var<"FadeTime", &MoviePlayer::FadeTime, &MoviePlayer::SetFadeTime>()
        .Var<"LoopCount", &MoviePlayer::LoopCount, &MoviePlayer::SetLoopCount>()
        .Var<"AutoHide", &MoviePlayer::AutoHide, &MoviePlayer::SetAutoHide>()
        .Method<"Hide", &MoviePlayer::Hide>()
        .End();

    // get_Item and Get share the same two functions, so both accept an index or a name.
    bind::BindClass<"SoeSet", SoeSet, torvex::DataObject>(state)
        .Methods<"get_Item", &SetGetIndex, &SetGetName>()
        .Methods<"Get", &SetGetIndex, &SetGetName>()
        .Fn<"New", &SetNew>()
        .ReadOnly<"Count", &SetCount>()
        .End();

    // The index and name forms of Play and PlayOnce are told apart by the kind of their argument.
    // The sources and assets can be read but not replaced from Lua.
    bind::BindClass<"SoeSetPlayer", SoeSetPlayer, AssetLoader>(state)
        .Methods<"Play", &SspPlayIndex, &SspPlayName>()
        .Methods<"PlayOnce", &SspOnceIndex, &SspOnceName>()
        .Method<"LoadImmediate", &SspLoadImmediate>()
        .Method<"Load", &SspLoad>()
        .Method<"Contains", &SspContains>()
        .Method<"Dispose", &SspDispose>()
        .Field<"speed", &SoeSetPlayer::speed>()
        .ReadOnly<"soeSetName", &SspName>()
        .ReadOnly<"asset", &SspAsset>()
        .ReadOnly<"audio", &SspAudio>()
        .ReadOnly<"soeSet", &SspSet>()
        .End();

    bind::BindClass<"UIButtonSoe", UIButtonSoe, torvex::ScriptComponent>(state)
        .Var<"soeName", &BtnName, &BtnSetName>()
        .End();
    state.EndModule();
}

}  // namespace vask
