// The movie player: loop counting and the pause at the limit, the soft hide over scaled time,
// the three sources (clip, video asset by name, URL), the hide calls, IsPlaying before the
// start, and the Lua calls by dotted name with a started host.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/AssetManager.h"
#include "audio/AudioLibrary.h"
#include "audio/MoviePlayer.h"
#include "audio_lua_host.h"
#include "core/ModuleStart.h"
#include "lua_host/LuaManager.h"
#include "lua_host/MainStateGate.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/lua/LuaState.h"
#include "support/PlayerFolders.h"
#include "support/SteppedPlayer.h"

namespace movie_test {
namespace {

using audio_test::EvalLua;
using audio_test::RegisterLuaLibraries;
using audio_test::ResetLuaLibraries;
using audio_test::StartLuaHost;

namespace fs = std::filesystem;
using torvex::Ref;
using torvex::SceneObject;
using torvex::VideoClip;
using vask::MoviePlayer;

// One step equals one frame of a clip at 8 frames per second, and 0.125 is exact in binary, so
// repeated steps add no rounding error.
constexpr float kDt = 0.125f;

// Missing parent folders are created and an existing file is replaced. Binary mode keeps the line
// ends as written on every platform.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::MakeTempRoot("vask_movie_");
        // The folders must point at the new root before anything is loaded, so that assets come
        // from this test's files.
        testsupport::PointPlayerFoldersAt(root_);
        vask::ModuleStart::Reset();
        vask::AssetManager::ResetStatic();
        RegisterLuaLibraries(root_);
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            // The subscription is to the threaded log event, so a message may arrive off the test
            // thread while LogCount reads the list.
            std::lock_guard lock(logMutex_);
            log_.push_back(e.message);
        });
        // 4 frames at 8 per second: half a second, four frames of the test.
        WriteFile(root_ / "Resources" / "Prefab" / "vid_a.video", "frames 4\nrate 8\n");
        // Its size is given so that a test can tell from the width that this file was really read.
        WriteFile(root_ / "Resources" / "Prefab" / "vid_b.video", "frames 8\nrate 8\nwidth 320\nheight 180\n");
        WriteFile(root_ / "Resources" / "Prefab" / "vid_text.txt", "not a movie");
        clip_ = VideoClip::Create("movie", 4, 8.0);
    }
    void TearDown() override {
        // The handler captures this fixture, so it is removed before the fixture goes away.
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        // URL clips are registered statically and would otherwise stay for the next test.
        torvex::VideoPlayer::ClearUrlClips();
        ResetLuaLibraries();
        vask::AssetManager::ResetStatic();
        vask::ModuleStart::Reset();
        std::error_code ec;
        // Passing an error code keeps a folder that cannot be removed from throwing out of the
        // teardown.
        fs::remove_all(root_, ec);
    }

    // A started host whose entry script is `entry`.
    void StartHost(const std::string& entry) { StartLuaHost(root_, entry, [this] { Frame(); }); }
    static std::string Eval(const std::string& expr) { return EvalLua(expr); }

    // An inactive object with a video player and a movie player; `setup` runs on both before
    // the object is activated (the movie player's creation step runs then).
    template <class F>
    Ref<MoviePlayer> Movie(F&& setup) {
        auto go = SceneObject::Create("Movie");
        go->SetActive(false);
        auto p = go->AddComponent<torvex::VideoPlayer>();
        auto m = go->AddComponent<MoviePlayer>();
        setup(*m, *p);
        go->SetActive(true);
        return m;
    }

    void Frame() { sp_.Frame(kDt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Counts messages that contain the text, not occurrences within a message. A match can be a
    // prefix: "OnLoopPointReached " with its trailing space finds the message for any frame
    // number.
    std::size_t LogCount(const std::string& part) {
        std::lock_guard lock(logMutex_);
        std::size_t n = 0;
        for (const auto& m : log_)
            if (m.find(part) != std::string::npos) ++n;
        return n;
    }

    fs::path root_;
    // Members are destroyed in reverse order, so the log and its mutex are gone before the player.
    // TearDown has unsubscribed the handler by then.
    vask::test::SteppedPlayer sp_;
    Ref<VideoClip> clip_;
    std::uint64_t logId_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(MovieTest, TheLoopLimitPausesAndTheSoftHideFadesOverScaledTimeThenDeactivates) {
    auto m = Movie([&](MoviePlayer& m, torvex::VideoPlayer& p) {
        p.SetClip(clip_);
        m.mLoopTimes = 2;
        m.mAutoHide = true;
        m.mFadeTime = 0.5f;
    });
    EXPECT_EQ(m->clip(), clip_) << "taken from the player at creation";
    EXPECT_TRUE(m->IsLooping());
    // At a time scale of one half each frame is 1/16 s of scaled time: the half second of the
    // fade takes eight frames, the first of them possibly the frame of the limit itself.
    torvex::Time::SetTimeScale(0.5f);
    int frames = 0;
    // The frame bound makes a limit that is never reached fail the test instead of hanging it.
    while (m->LoopCount() < 2) {
        Frame();
        ASSERT_LT(++frames, 60);
    }
    EXPECT_TRUE(m->player()->isPaused());
    EXPECT_TRUE(m->softHiding());
    EXPECT_EQ(LogCount("change1 softHide=True"), 1u);
    EXPECT_EQ(LogCount("VideoPlayer OnStarted 0"), 1u);
    EXPECT_EQ(LogCount("OnLoopPointReached "), 2u);
    // The first sample is taken in the frame that reached the limit. It is 1.0 if the fade has not
    // moved yet, or 0.875 if its first step fell in that same frame.
    std::vector<float> alphas{m->player()->targetCameraAlpha()};
    while (m->sceneObject()->activeSelf()) {
        Frame();
        alphas.push_back(m->player()->targetCameraAlpha());
        ASSERT_LT(alphas.size(), 20u);
    }
    // The time scale is global, so it is set back before the results are checked.
    torvex::Time::SetTimeScale(1.0f);
    // Starting at 1.0 gives nine samples with eight drops between them; starting at 0.875 gives
    // eight samples, the first already after a drop. Both cases count as 8 steps.
    const std::size_t steps = alphas.front() == 1.0f ? alphas.size() - 1 : alphas.size();
    EXPECT_EQ(steps, 8u) << "half a second of scaled time";
    // Each frame removes 1/16 s of a fade of 0.5 s, which is 0.125 of the alpha.
    for (std::size_t i = 1; i < alphas.size(); ++i) EXPECT_NEAR(alphas[i - 1] - alphas[i], 0.125f, 1e-5f) << i;
    EXPECT_EQ(alphas.back(), 0.0f);
    EXPECT_FALSE(m->softHiding());
    EXPECT_FALSE(m->started());
    // A later activation plays the movie again from the start.
    m->sceneObject()->SetActive(true);
    // No frame has run since the activation, so enabling itself resets the count and the alpha.
    EXPECT_EQ(m->LoopCount(), 0);
    EXPECT_FLOAT_EQ(m->Alpha(), 1.0f);
    EXPECT_TRUE(m->IsPlaying());
}

TEST_F(MovieTest, WithoutALimitTheMovieLoopsForEverAndLuaHearsEveryLoopPoint) {
    StartHost("Movie = { loops = 0, frames = {} }\n"
              "function Movie.OnLoop(tr, frame, p) Movie.loops = Movie.loops + 1; Movie.frames[#Movie.frames + 1] = frame end\n");
    auto m = Movie([&](MoviePlayer& m, torvex::VideoPlayer& p) {
        p.SetClip(clip_);
        m.mOnLoopStart = "Movie.OnLoop";
    });
    // The first frame is the start. The other 29 cover 3.625 s, which holds seven full passes of
    // the half-second clip.
    Frames(30);
    EXPECT_EQ(Eval("Movie.loops"), "7");
    // Lua is called at each loop point whether or not there is a limit, but the counter moves only
    // when mLoopTimes is set.
    EXPECT_EQ(m->LoopCount(), 0) << "nothing counted without a limit";
    EXPECT_TRUE(m->player()->isPlaying());
}

TEST_F(MovieTest, ALoopPointAtFrameOneIsNotCounted) {
    // 10 frames at 10 per second stepped by 0.275 s: the fourth step wraps onto frame 1.
    auto ten = VideoClip::Create("ten", 10, 10.0);
    auto m = Movie([&](MoviePlayer& m, torvex::VideoPlayer& p) {
        p.SetClip(ten);
        m.mLoopTimes = 1;
    });
    Frame();  // the start
    // Three steps reach 0.825 s, which is frame 8. The fourth reaches 1.1 s, 0.1 s past the end,
    // so the loop point is reported with frame 1.
    for (int i = 0; i < 4; ++i) sp_.Frame(0.275f);
    EXPECT_EQ(LogCount("OnLoopPointReached 1"), 1u);
    EXPECT_EQ(m->LoopCount(), 0);
    EXPECT_TRUE(m->player()->isPlaying());
    // Playback stands at 0.1 s. These steps bring it to 1.05 s, which wraps to 0.05 s and so to
    // frame 0, and this loop point is counted.
    for (float dt : {0.25f, 0.25f, 0.25f, 0.2f}) sp_.Frame(dt);  // 1.05 s more: frame 0
    EXPECT_EQ(LogCount("OnLoopPointReached 0"), 1u);
    EXPECT_EQ(m->LoopCount(), 1);
    EXPECT_TRUE(m->player()->isPaused());
    // Without mAutoHide the limit only pauses the player; no soft hide begins.
    EXPECT_EQ(LogCount("change1 softHide=False"), 1u);
}

TEST_F(MovieTest, AVideoNameLoadsOnTheNextEnablingAndTheSameNameKeepsTheClip) {
    auto m = Movie([&](MoviePlayer& m, torvex::VideoPlayer&) { m.mVideoName = "vid_a"; });
    // The load happens while the object is being activated, so the clip is there before any frame
    // has run.
    ASSERT_TRUE(m->clip());
    EXPECT_EQ(m->clip()->name(), "vid_a");
    EXPECT_EQ(m->player()->clip(), m->clip());
    EXPECT_TRUE(m->IsPlaying());
    EXPECT_TRUE(torvex::BundleCaching::compressionEnabled()) << "switched on again after the load";
    Frames(2);
    EXPECT_TRUE(m->started());

    m->SetVideoName("vid_b");
    // A different name drops the movie player's own clip at once, but the video player holds on to
    // the old one.
    EXPECT_FALSE(m->clip());
    EXPECT_EQ(m->player()->clip()->name(), "vid_a") << "the player keeps playing until the next enabling";
    // Switching the object off and on is what makes the new name load.
    m->sceneObject()->SetActive(false);
    m->sceneObject()->SetActive(true);
    ASSERT_TRUE(m->clip());
    EXPECT_EQ(m->clip()->name(), "vid_b");
    EXPECT_EQ(m->clip()->width(), 320);
    EXPECT_EQ(m->asset()->name(), "vid_b");

    // The address is compared because a reloaded clip would have the same name and could not be
    // told apart by it.
    const VideoClip* kept = m->clip().Get();
    m->SetVideoName("vid_b");
    m->sceneObject()->SetActive(false);
    m->sceneObject()->SetActive(true);
    EXPECT_EQ(m->clip().Get(), kept);
}

TEST_F(MovieTest, HideAtOnceOrSoftlyWithoutAFadeOnTheNextFrame) {
    auto m = Movie([&](MoviePlayer&, torvex::VideoPlayer& p) { p.SetClip(clip_); });
    Frames(2);
    // Without the soft flag the object is deactivated inside the call.
    m->Hide(false);
    EXPECT_FALSE(m->sceneObject()->activeSelf());
    EXPECT_FALSE(m->IsPlaying());

    m->sceneObject()->SetActive(true);
    Frames(2);
    // No fade time is set, so the soft hide has nothing to fade, yet it still leaves the
    // deactivation to the next step.
    m->Hide(true);
    EXPECT_TRUE(m->sceneObject()->activeSelf());
    Frame();
    EXPECT_FALSE(m->sceneObject()->activeSelf());
}

TEST_F(MovieTest, IsPlayingFromTheEnablingUntilTheStartAndAUrlStartsByItself) {
    auto m = Movie([&](MoviePlayer&, torvex::VideoPlayer& p) { p.SetClip(clip_); });
    // Between enabling and start IsPlaying answers true although the video player is idle, so code
    // that polls it does not take the movie for finished.
    EXPECT_TRUE(m->IsPlaying());
    EXPECT_FALSE(m->player()->isPlaying()) << "the player has not begun";
    Frame();
    EXPECT_TRUE(m->started());
    EXPECT_TRUE(m->IsPlaying());

    // The address is mapped to the clip in memory, so nothing is fetched over a network.
    torvex::VideoPlayer::RegisterUrlClip("https://cdn.example/intro.mp4", clip_);
    auto u = Movie([&](MoviePlayer& m, torvex::VideoPlayer&) { m.SetUrl("https://cdn.example/intro.mp4"); });
    EXPECT_TRUE(u->IsPlaying());
    EXPECT_EQ(u->player()->source(), torvex::VideoSource::Url);
    Frame();
    EXPECT_TRUE(u->started());
    EXPECT_TRUE(u->player()->isPlaying());

    // Nothing to play: idle, nothing said.
    auto none = Movie([](MoviePlayer&, torvex::VideoPlayer&) {});
    // These frames give a late start the chance to show itself before the idle state is checked.
    Frames(2);
    EXPECT_FALSE(none->IsPlaying());
    EXPECT_FALSE(none->started());
}

TEST_F(MovieTest, LuaCallsByDottedNameWithAndWithoutParamAndAMissingFunctionSkipped) {
    StartHost(R"(
Movie = { calls = {} }
local function record(kind, ...)
    local n = select('#', ...)
    local a = { ... }
    local s = kind .. ":" .. n .. ":" .. tostring(a[1] and a[1].name)
    for i = 2, n do s = s .. ":" .. (type(a[i]) == "table" and tostring(a[i].tag) or tostring(a[i])) end
    Movie.calls[#Movie.calls + 1] = s
end
function Movie.OnStart(...) record("start", ...) end
function Movie.OnLoop(...) record("loop", ...) end
function Movie.Setup()
    local mp = SceneObject.Find("Movie"):GetComponent("MoviePlayer")
    mp.Param = { tag = "p1" }
    Movie.first = mp.Param
    mp.Param = { tag = "p2" }
    Movie.mp = mp
end
)");
    // The script records each call as its kind, its argument count, the name of the first argument
    // and then the rest, with tables shown by their tag.
    auto m = Movie([&](MoviePlayer& m, torvex::VideoPlayer& p) {
        p.SetClip(clip_);
        m.mOnVideoStart = "Movie.OnStart";
        m.mOnLoopStart = "Movie.OnLoop";
    });
    // One frame for the start and four for the four frames of the clip.
    Frames(5);  // the start and one loop point, without a parameter
    {
        // The gate is held while the script runs on the main state, and the inner scope releases
        // it before the next frames call into Lua.
        vask::MainStateGate::Guard gate;
        vask::LuaManager::mainState()->DoString("Movie.Setup()", "test");
    }
    // Assigning a second Param leaves the table read back from the first one intact.
    EXPECT_EQ(Eval("Movie.first.tag"), "p1");
    Frames(4);  // a loop point with the parameter
    m->sceneObject()->SetActive(false);
    m->sceneObject()->SetActive(true);
    Frames(1);  // the start with the parameter
    // The counts show that an unset parameter is left out and not passed as nil, since select('#')
    // would count a nil. The start goes from one argument to two and the loop from two to three.
    EXPECT_EQ(Eval("table.concat(Movie.calls, ' ')"), "start:1:Movie loop:2:Movie:0 loop:3:Movie:0:p2 start:2:Movie:p2");
    EXPECT_EQ(Eval("Movie.mp.Param.tag"), "p2");
    EXPECT_EQ(Eval("Movie.mp.IsPlaying"), "true");

    // A function that is not there is skipped; the movie plays on.
    m->mOnLoopStart = "Movie.Nope.Deeper";
    // The two names fail at different depths: Movie exists but has no Nope, while NoSuchTable is
    // missing altogether.
    m->mOnVideoStart = "NoSuchTable.Start";
    m->sceneObject()->SetActive(false);
    m->sceneObject()->SetActive(true);
    // Six frames include a start and a loop point, so both missing functions are looked up, and
    // the number of recorded calls stays at 4.
    Frames(6);
    EXPECT_TRUE(m->player()->isPlaying());
    EXPECT_EQ(Eval("#Movie.calls"), "4");
}

TEST_F(MovieTest, AnAssetThatIsNoVideoIsLoggedAndNothingPlays) {
    auto m = Movie([&](MoviePlayer& m, torvex::VideoPlayer&) { m.mVideoName = "vid_text"; });
    // The failed cast is logged once, during the activation, and does not escape as an exception.
    EXPECT_EQ(LogCount("Unable to cast object of type 'Torvex.TextAsset' to type 'Torvex.VideoClip'."), 1u);
    EXPECT_FALSE(m->clip());
    Frames(3);
    EXPECT_FALSE(m->IsPlaying());
    EXPECT_FALSE(m->player()->isPlaying());
    // A name that loads nothing leaves it idle as well.
    auto missing = Movie([&](MoviePlayer& m, torvex::VideoPlayer&) { m.mVideoName = "vid_missing"; });
    Frames(2);
    EXPECT_FALSE(missing->IsPlaying());
}

}  // namespace
}  // namespace movie_test
