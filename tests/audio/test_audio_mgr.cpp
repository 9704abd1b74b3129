// The scripts' audio player: the start-up binder, the sound gate and its effect volume, the
// master volume scale, the music and loop fade-outs on scaled time, the free sources and the loop
// pool, and every Lua function with its argument rules, read from the mix and from Lua.

#include "audio/AudioMgr.h"
#include "audio_fixture.h"
#include "audio_lua_host.h"

namespace audio_test {
namespace {

using vask::AudioMgr;

constexpr float kClick = 0.2f;  // soe_click's level
constexpr float kPop = 0.3f;    // soe_pop's level

class AudioMgrTest : public AudioManagerTest {
protected:
    void SetUp() override {
        AudioManagerTest::SetUp();
        RegisterLuaLibraries(root_);
    }
    void TearDown() override {
        ResetLuaLibraries();
        AudioManagerTest::TearDown();
    }

    // The root, a listener, and the Lua host started on them (the binders made the instance).
    AudioMgr& StartHost() {
        Ready();
        StartLuaHost(root_, R"(
function Try(f)
    local ok, e = pcall(f)
    if ok then return "ok" end
    return tostring(e)
end
)", [this] { Frame(); });
        EXPECT_TRUE(AudioMgr::instance());
        return AudioMgr::Instance();
    }
    static void Run(const std::string& code) { RunLua(code); }
    static std::string Eval(const std::string& expr) { return EvalLua(expr); }
    // "ok", or the error the statement raised.
    static std::string Try(const std::string& statement) { return Eval("Try(function() " + statement + " end)"); }

    // A registered instance on the root without the Lua host.
    AudioMgr& Native() {
        Ready();
        auto m = vask::Main::Instance()->sceneObject()->AddComponent<AudioMgr>();
        m->RegisterInstance();
        return *m.Get();
    }
    int SourcesOn(const AudioMgr& m) { return static_cast<int>(m.sceneObject()->GetComponents<AudioSource>().size()); }
    void Step(float dt, int n = 1) {
        for (int i = 0; i < n; ++i) sp_->Frame(dt);
    }
};

TEST_F(AudioMgrTest, TheBinderRunsFirstOfTheLibraryAndLeavesTheGateClosed) {
    const auto names = vask::LuaBinders::Names();
    const auto mgr = std::find(names.begin(), names.end(), "AudioMgr");
    const auto audio = std::find(names.begin(), names.end(), "Audio");
    ASSERT_NE(mgr, names.end());
    EXPECT_EQ(mgr + 1, audio);
    AudioMgr& m = StartHost();
    EXPECT_EQ(m.sceneObject(), vask::Main::Instance()->sceneObject());
    EXPECT_FALSE(m.isMute);
    // The music source and the effect source, silenced, its volume kept; one pooled loop source.
    EXPECT_EQ(SourcesOn(m), 3);
    EXPECT_TRUE(m.bgm->playOnAwake());
    EXPECT_FALSE(m.effectAS->playOnAwake());
    EXPECT_FLOAT_EQ(m.effectAS->volume(), 0.0f);
    EXPECT_FLOAT_EQ(m.tempVolume, 1.0f);
    ASSERT_TRUE(m.asp);
    EXPECT_EQ(m.asp->pool.size(), 1u);
    EXPECT_NE(Try("return AudioMgr.volumeScale").find("attempt to index volumeScale"), std::string::npos);
    Run("mgr = SceneObject.Find('Main'):GetComponent('AudioMgr')");
    EXPECT_EQ(Eval("mgr.volumeScale"), "1");
}

TEST_F(AudioMgrTest, SoundsWaitForTheGateAndMusicPlaysAtOnce) {
    AudioMgr& m = StartHost();
    Run("AudioMgr.PlayAudioEffect('soe_click') src = AudioMgr.PlayAudio('soe_pop', false) "
        "loop = AudioMgr.GetAudioEffectLoop('soe_pop')");
    EXPECT_EQ(Eval("src"), "nil");
    EXPECT_EQ(Eval("loop"), "nil");
    Frame();
    EXPECT_NEAR(Level(), 0.0f, 1e-6f);
    EXPECT_EQ(m.effectAS->oneShotCount(), 0);
    // Music passes the gate, at the volume scale.
    Run("AudioMgr.PlayBGM('bgm_a', true)");
    Frame();
    EXPECT_NEAR(Level(), kLevelA, 1e-3f);
    EXPECT_TRUE(m.bgm->loop());
    // A given source passes it too.
    Run("AudioMgr.StopBGM()");
    Frames(2);
    Run("AudioMgr.PlayAudio(SceneObject.Find('Main'):GetComponent('AudioSource'), 0.5)");
    EXPECT_FLOAT_EQ(m.bgm->volume(), 0.5f);
    m.bgm->Stop();
    // Opened, the effect plays at the volume kept for it.
    Run("AudioMgr.Mute(true)");
    EXPECT_FLOAT_EQ(m.effectAS->volume(), 1.0f);
    Run("AudioMgr.PlayAudioEffect('soe_click', 0.5)");
    Frame();
    EXPECT_NEAR(Level(), 0.5f * kClick, 1e-3f);
}

TEST_F(AudioMgrTest, MuteFalseTwiceSilencesThenRestoresTheEffectSource) {
    AudioMgr& m = Native();
    m.SetIsMute(true);
    m.effectAS->SetVolume(0.6f);
    m.SetIsMute(false);
    EXPECT_FLOAT_EQ(m.effectAS->volume(), 0.0f);
    EXPECT_FLOAT_EQ(m.tempVolume, 0.6f);
    m.SetIsMute(false);
    EXPECT_FLOAT_EQ(m.effectAS->volume(), 0.6f);
    EXPECT_FALSE(m.isMute);
    m.PlayAudioEffect(std::string("soe_click"), 1.0f);
    EXPECT_EQ(m.effectAS->oneShotCount(), 0);  // the gate stays closed
    m.SetIsMute(true);
    EXPECT_FLOAT_EQ(m.effectAS->volume(), 0.6f);
}

TEST_F(AudioMgrTest, TheVolumeScaleIsClampedAndMovesTheMasterVolumeOnlyWhileTheGateRefuses) {
    AudioMgr& m = StartHost();
    Run("mgr = SceneObject.Find('Main'):GetComponent('AudioMgr')");
    struct Case {
        bool open;
        const char* value;
        const char* stored;
        float master;
    } cases[] = {
        {false, "1.4", "1", 1.0f},   {false, "0.25", "0.25", 0.25f}, {false, "-2", "0", 0.0f},
        {true, "0.5", "0.5", 0.0f},  {true, "1.4", "1", 0.0f},       {false, "0/0", "1", 0.0f},
        {false, "0.75", "0.75", 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open ? "open " : "closed ") + c.value);
        m.SetIsMute(c.open);
        Run(std::string("mgr.volumeScale = ") + c.value);
        EXPECT_EQ(Eval("mgr.volumeScale"), c.stored);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.master);
    }
    // The forms without a volume use the stored scale.
    m.SetIsMute(true);
    Run("AudioMgr.PlayBGM('bgm_b', false) AudioMgr.PlayAudio('soe_pop', true)");
    EXPECT_FLOAT_EQ(m.bgm->volume(), 0.75f);
    auto sources = m.sceneObject()->GetComponents<AudioSource>();
    EXPECT_FLOAT_EQ(sources.back()->volume(), 0.75f);
    EXPECT_EQ(sources.back()->clip()->name(), "soe_pop");
}

TEST_F(AudioMgrTest, MusicOverMusicFadesAtThreePerSecondThenTheNewClipStartsAtItsVolume) {
    AudioMgr& m = Native();
    m.PlayBGM(std::string("bgm_a"), true);
    Step(0.1f);
    EXPECT_NEAR(Level(), kLevelA, 1e-3f);
    m.PlayBGM(std::string("bgm_b"), 0.8f, false);  // the first step of the fade runs now
    std::vector<float> volumes;
    for (int i = 0; i < 5; ++i) {
        volumes.push_back(m.bgm->volume());
        Step(0.1f);
    }
    EXPECT_NEAR(volumes[0], 0.7f, 1e-4f);
    EXPECT_NEAR(volumes[1], 0.4f, 1e-4f);
    EXPECT_NEAR(volumes[2], 0.1f, 1e-4f);
    EXPECT_EQ(m.bgm->clip()->name(), "bgm_b");
    EXPECT_FLOAT_EQ(m.bgm->volume(), 0.8f);
    EXPECT_FALSE(m.bgm->loop());
    EXPECT_NEAR(Level(), 0.8f * kLevelB, 1e-3f);
    // A stop fades out the same way and leaves the source stopped.
    m.StopBGM();
    Step(0.1f, 4);
    EXPECT_FALSE(m.bgm->isPlaying());
    // A missing clip changes nothing.
    m.PlayBGM(std::string("bgm_none"), true);
    EXPECT_FALSE(m.bgm->isPlaying());
}

TEST_F(AudioMgrTest, TheLatestMusicRequestWinsDuringAFade) {
    AudioMgr& m = Native();
    m.PlayBGM(std::string("bgm_a"), true);
    Step(0.1f);
    m.PlayBGM(std::string("bgm_b"), true);
    Step(0.1f);
    m.PlayBGM(std::string("bgm_c"), true);  // the fade goes on at the same speed toward bgm_c
    EXPECT_NEAR(m.bgm->volume(), 0.1f, 1e-4f);
    std::vector<std::string> heard;
    for (int i = 0; i < 4; ++i) {
        Step(0.1f);
        heard.push_back(m.bgm->isPlaying() && Level() > 0 ? m.bgm->clip()->name() : "-");
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"-", "bgm_c", "bgm_c", "bgm_c"}));
    EXPECT_FLOAT_EQ(m.bgm->volume(), 1.0f);
    // A stop during a fade is the last word.
    m.PlayBGM(std::string("bgm_a"), true);
    m.StopBGM();
    Step(0.1f, 5);
    EXPECT_FALSE(m.bgm->isPlaying());
}

TEST_F(AudioMgrTest, FadesRunOnScaledTimeAndWaitAtTimeScaleZero) {
    AudioMgr& m = Native();
    m.PlayBGM(std::string("bgm_a"), true);
    Step(0.1f);
    torvex::Time::SetTimeScale(0.0f);
    Step(0.1f);
    m.PlayBGM(std::string("bgm_b"), true);
    Step(0.1f, 10);
    EXPECT_EQ(m.bgm->clip()->name(), "bgm_a");
    EXPECT_FLOAT_EQ(m.bgm->volume(), 1.0f);
    torvex::Time::SetTimeScale(2.0f);  // twice as fast: 0.6 a frame of 0.1 s
    Step(0.1f);
    EXPECT_NEAR(m.bgm->volume(), 0.4f, 1e-4f);
    Step(0.1f, 2);
    EXPECT_EQ(m.bgm->clip()->name(), "bgm_b");
    torvex::Time::SetTimeScale(1.0f);
}

TEST_F(AudioMgrTest, DestroyStopsTheFadesAndInitAudioSourceResetsASource) {
    AudioMgr& m = Native();
    m.SetIsMute(true);
    m.PlayBGM(std::string("bgm_a"), true);
    Step(0.1f);
    m.PlayBGM(std::string("bgm_b"), true);
    auto loop = m.GetAudioEffectLoop(std::string("soe_pop"), 1.0f);
    AudioMgr::PlayAudio(loop);
    m.StopAudioLoop(loop);
    m.Destroy();
    Step(0.1f, 5);
    EXPECT_NEAR(m.bgm->volume(), 0.7f, 1e-4f);  // where the fades stood
    EXPECT_EQ(m.bgm->clip()->name(), "bgm_a");
    EXPECT_NEAR(loop->volume(), 0.5f, 1e-4f);
    EXPECT_TRUE(m.asp->pool.empty());

    auto o = SceneObject::Create("Pooled");
    auto s = o->AddComponent<AudioSource>();
    s->SetClip(m.bgm->clip());
    s->SetLoop(true);
    s->SetVolume(0.3f);
    s->Play();
    AudioMgr::InitAudioSource(s);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->loop());
    EXPECT_FALSE(s->playOnAwake());
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    EXPECT_FALSE(s->clip());
    EXPECT_EQ(o->name(), "AudioObjectPool");
    AudioMgr::InitAudioSource(nullptr);
}

TEST_F(AudioMgrTest, LoopSourcesComeFromThePoolAndGoBackOldestFirst) {
    AudioMgr& m = Native();
    m.SetIsMute(true);
    // With a name: stopped, looping, the clip set, at the volume given.
    auto a = m.GetAudioEffectLoop(std::string("soe_pop"), 0.5f);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->loop());
    EXPECT_EQ(a->clip()->name(), "soe_pop");
    EXPECT_FLOAT_EQ(a->volume(), 0.5f);
    AudioMgr::PlayAudio(a);
    Step(0.1f);
    EXPECT_NEAR(Level(), 0.5f * kPop, 1e-3f);
    // A missing clip still gives a looping source, with the clip it had.
    auto b = m.GetAudioEffectLoop(std::string("soe_none"), 1.0f);
    EXPECT_NE(b.Get(), a.Get());
    EXPECT_TRUE(b->loop());
    EXPECT_EQ(LogCount(torvex::LogType::Log, "找不到声音文件"), 1u);
    auto c = m.GetAudioEffectLoop(std::string("soe_click"), 1.0f);
    EXPECT_EQ(SourcesOn(m), 5);
    // Faded out at 5 per second, then back in the pool: a (0.5) is back before c and b (1).
    AudioMgr::PlayAudio(c);
    m.StopAudioLoop(b);
    m.StopAudioLoop(c);
    m.StopAudioLoop(a);
    m.StopAudioLoop(a);  // a second request for the same source changes nothing
    EXPECT_TRUE(c->isPlaying());
    EXPECT_NEAR(c->volume(), 0.5f, 1e-4f);  // the first step ran with the request
    Step(0.1f);
    EXPECT_FLOAT_EQ(c->volume(), 0.0f);
    ASSERT_EQ(m.asp->pool.size(), 1u);  // a started at 0.5: down in one step
    Step(0.1f);
    ASSERT_EQ(m.asp->pool.size(), 3u);
    EXPECT_EQ(m.asp->pool[0].Get(), a.Get());
    EXPECT_EQ(m.asp->pool[1].Get(), b.Get());
    EXPECT_EQ(m.asp->pool[2].Get(), c.Get());
    EXPECT_FALSE(c->isPlaying());
    // Without a name: the first pooled source as it is.
    auto first = m.GetAudioEffectLoop(std::nullopt, 1.0f);
    EXPECT_EQ(first.Get(), a.Get());
    EXPECT_EQ(first->clip()->name(), "soe_pop");
    EXPECT_FLOAT_EQ(first->volume(), 0.0f);
    EXPECT_EQ(m.GetAudioEffectLoop(std::nullopt, 1.0f).Get(), b.Get());
    // A pooled source destroyed meanwhile is passed over.
    torvex::DestroyImmediate(c);
    auto d = m.GetAudioEffectLoop(std::string("soe_click"), 1.0f);
    ASSERT_TRUE(d);
    EXPECT_NE(d.Get(), c.Get());
    EXPECT_TRUE(m.asp->pool.empty());
    // Closed, the gate lends nothing.
    m.SetIsMute(false);
    EXPECT_FALSE(m.GetAudioEffectLoop(std::nullopt, 1.0f));
    EXPECT_FALSE(m.GetAudioEffectLoop(std::string("soe_click"), 1.0f));
}

TEST_F(AudioMgrTest, FreeSourcePlaysReturnTheirSourceAndTakeFinishedOnesAgain) {
    AudioMgr& m = Native();
    m.SetIsMute(true);
    const int base = SourcesOn(m);
    // A looping sound stopped by the script through the source it got back.
    auto loop = m.PlayAudio(std::string("soe_pop"), 0.5f, true);
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->isPlaying());
    m.StopAudio(loop);
    m.StopAudio(loop);  // pooled once
    EXPECT_EQ(m.asPool.size(), 1u);
    EXPECT_FALSE(loop->isPlaying());
    // The pooled one first, then finished ones again: ten short plays in turn need one source.
    for (int i = 0; i < 10; ++i) {
        auto s = m.PlayAudio(std::string("soe_click"), false);
        EXPECT_EQ(s.Get(), loop.Get());
        Step(0.25f, 3);  // half a second: the clip ended
    }
    EXPECT_EQ(SourcesOn(m), base + 1);
    // Playing, paused or looping sources are not taken.
    auto playing = m.PlayAudio(std::string("soe_click"), false);
    auto paused = m.PlayAudio(std::string("soe_click"), false);
    AudioMgr::PauseAudio(paused);
    auto looping = m.PlayAudio(std::string("soe_pop"), true);
    AudioMgr::PauseAudioLoop(looping);
    auto fresh = m.PlayAudio(std::string("soe_click"), false);
    for (const auto& s : {paused, looping, fresh}) EXPECT_NE(s.Get(), playing.Get());
    EXPECT_NE(paused.Get(), looping.Get());
    EXPECT_NE(fresh.Get(), paused.Get());
    EXPECT_NE(fresh.Get(), looping.Get());
    EXPECT_EQ(SourcesOn(m), base + 4);
    AudioMgr::ResumeAudio(paused);
    EXPECT_TRUE(paused->isPlaying());
    // A missing clip: nothing, logged.
    EXPECT_FALSE(m.PlayAudio(std::string("soe_none"), false));
    EXPECT_EQ(LogCount(torvex::LogType::Log, "找不到声音文件"), 1u);
    // A pooled source destroyed meanwhile is passed over.
    m.StopAudio(fresh);
    torvex::Destroy(fresh.Get());
    Step(0.1f);
    auto next = m.PlayAudio(std::string("soe_click"), false);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isPlaying());
}

TEST_F(AudioMgrTest, EveryLuaFunctionWithItsArgumentRules) {
    StartHost();
    Run("AudioMgr.Mute(true) src = AudioMgr.GetAudioEffectLoop() mgr = SceneObject.Find('Main'):GetComponent('AudioMgr') "
        "dead = SceneObject.New('Gone'):AddComponent('AudioSource')");
    torvex::DestroyImmediate(SceneObject::Find("Gone"));
    const std::string playAudio = "invalid arguments to method: AudioMgr.PlayAudio";
    const std::string playEffect = "invalid arguments to method: AudioMgr.PlayAudioEffect";
    struct Case {
        const char* call;
        std::string error;  // empty: it succeeds
    } cases[] = {
        {"AudioMgr.PlayBGM('bgm_a', true)", ""},
        {"AudioMgr.PlayBGM('bgm_a', 0.5, false)", ""},
        {"AudioMgr.PlayBGM('bgm_a')", playAudio},
        {"AudioMgr.PlayBGM('bgm_a', 1)", playAudio},
        {"AudioMgr.PlayBGM('bgm_a', true, 1)", playAudio},
        {"AudioMgr.PlayBGM('bgm_a', 0.5, true, 1)", playAudio},
        {"AudioMgr.PlayBGM(src, true)", playAudio},
        {"AudioMgr.StopBGM()", ""},
        {"AudioMgr.PlayAudio(src)", ""},
        {"AudioMgr.PlayAudio(src, 0.5)", ""},
        {"AudioMgr.PlayAudio('soe_click', false)", ""},
        {"AudioMgr.PlayAudio('soe_click', 0.5, false)", ""},
        {"AudioMgr.PlayAudio(src, 'soe_click', false)", ""},
        {"AudioMgr.PlayAudio(src, 'soe_click', 0.5, false)", ""},
        {"AudioMgr.PlayAudio()", playAudio},
        {"AudioMgr.PlayAudio('soe_click')", playAudio},
        {"AudioMgr.PlayAudio(src, 'soe_click')", playAudio},
        {"AudioMgr.PlayAudio('soe_click', src)", playAudio},
        {"AudioMgr.PlayAudio(src, 0.5, false)", playAudio},
        {"AudioMgr.PlayAudio(1, 2, 3, 4)", playAudio},
        {"AudioMgr.PlayAudio(src, 'soe_click', 0.5, false, 1)", playAudio},
        {"AudioMgr.PlayAudio(dead)", playAudio},
        {"AudioMgr.PlayAudio(nil)", "Object reference not set"},
        {"AudioMgr.PlayAudioEffect('soe_click')", ""},
        {"AudioMgr.PlayAudioEffect('soe_click', 0.5)", ""},
        {"AudioMgr.PlayAudioEffect()", playEffect},
        {"AudioMgr.PlayAudioEffect(1)", playEffect},
        {"AudioMgr.PlayAudioEffect('soe_click', 'loud')", playEffect},
        {"AudioMgr.PlayAudioEffect('soe_click', 1, 2)", playEffect},
        {"AudioMgr.GetAudioEffectLoop()", ""},
        {"AudioMgr.GetAudioEffectLoop('soe_click')", ""},
        {"AudioMgr.GetAudioEffectLoop('soe_click', 0.5)", ""},
        {"AudioMgr.GetAudioEffectLoop(1)", playEffect},
        {"AudioMgr.GetAudioEffectLoop('soe_click', true)", playEffect},
        {"AudioMgr.GetAudioEffectLoop('soe_click', 1, 2)", playEffect},
        {"AudioMgr.Mute(true)", ""},
        {"AudioMgr.Mute()", "bad argument #1"},
        {"AudioMgr.Mute(1)", "bad argument #1"},
        {"mgr.volumeScale = 0.5", ""},
        {"mgr.volumeScale = 'loud'", "bad argument"},
        {"local m = nil; m.volumeScale = 1", "attempt to index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string r = Try(c.call);
        if (c.error.empty()) EXPECT_EQ(r, "ok");
        else EXPECT_NE(r.find(c.error), std::string::npos) << r;
    }
    // The functions of one source: exactly one argument, a source.
    for (const char* fn : {"StopAudioEffectLoop", "StopAudio", "PauseAudio", "PauseAudioLoop", "ResumeAudio"}) {
        SCOPED_TRACE(fn);
        const std::string f = std::string("AudioMgr.") + fn;
        EXPECT_EQ(Try(f + "(AudioMgr.GetAudioEffectLoop())"), "ok");
        EXPECT_NE(Try(f + "()").find("no overload for method takes '0' arguments"), std::string::npos);
        EXPECT_NE(Try(f + "(src, 1)").find("no overload for method takes '2' arguments"), std::string::npos);
        EXPECT_NE(Try(f + "('x')").find("bad argument #1"), std::string::npos);
        EXPECT_NE(Try(f + "(nil)").find("Object reference not set"), std::string::npos);
        EXPECT_NE(Try(f + "(dead)").find("Object reference not set"), std::string::npos);
    }
    // "PlayAudio" by name gives its source; the given-source forms give nothing.
    Run("played = AudioMgr.PlayAudio('soe_pop', 0.25, true)");
    AudioSource* played = nullptr;
    {
        vask::MainStateGate::Guard gate;
        lua_State* L = vask::LuaManager::mainState()->L();
        lua_getglobal(L, "played");
        played = luart::ToObjectAs<AudioSource>(L, -1);
        lua_pop(L, 1);
    }
    ASSERT_TRUE(played);
    EXPECT_EQ(played->clip()->name(), "soe_pop");
    EXPECT_TRUE(played->loop() && played->isPlaying());
    EXPECT_EQ(Try("AudioMgr.StopAudio(played)"), "ok");
    EXPECT_FALSE(played->isPlaying());
    EXPECT_EQ(Eval("select('#', AudioMgr.PlayAudio(src, 'soe_click', false))"), "0");
    Run("AudioMgr.Mute(false)");
    EXPECT_EQ(Eval("AudioMgr.PlayAudio('soe_pop', true)"), "nil");
}

TEST_F(AudioMgrTest, WithoutItsInstanceEveryFunctionFails) {
    AudioMgr& m = StartHost();
    Run("src = AudioMgr.GetAudioEffectLoop()");
    torvex::DestroyImmediate(&m);
    EXPECT_FALSE(AudioMgr::instance());
    for (const char* call :
         {"AudioMgr.PlayBGM('bgm_a', true)", "AudioMgr.StopBGM()", "AudioMgr.PlayAudio('soe_click', false)",
          "AudioMgr.PlayAudioEffect('soe_click')", "AudioMgr.GetAudioEffectLoop()", "AudioMgr.StopAudio(src)",
          "AudioMgr.StopAudioEffectLoop(src)", "AudioMgr.PauseAudio(src)", "AudioMgr.Mute(true)"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Try(call).find("AudioMgr has no registered instance"), std::string::npos);
    }
}

}  // namespace
}  // namespace audio_test
