/*
 * Runs a player and checks the services around it: preferences on disk, scene changes, focus,
 * pause and quit delivery, paths, log events, and screen and input state. The preference tests
 * make their own Player objects, because they check what one player leaves for the next. The
 * Scenes and AppEvents tests use the player, frames and log of the EngineTest fixture. Work handed
 * over asynchronously or from another thread shows on the main thread only after the next Frame(),
 * so several tests check both sides of that call.
 */
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/engine_fixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/engine/PreferenceStore.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"

namespace torvex::test {
namespace {

namespace fs = std::filesystem;

// Empties the folder first, so files of an earlier run cannot affect the test. Callers need
// distinct names, as a second call with the same name deletes the first one's files.
fs::path TempDir(const std::string& name) {
    fs::path p = fs::path(VASK_BINARY_DIR) / "engine-test-tmp" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The players live one after another in their own scopes, since ending the first is what writes
// the file. Every run sets the path before it touches a key, so that the store works on this
// test's folder.
TEST(Preferences, PersistAcrossTwoPlayerRuns) {
    fs::path dir = TempDir("prefs-runs");
    {
        Player run1;
        Application::SetPersistentDataPath(dir.string());
        EXPECT_EQ(PreferenceStore::GetString("language", "en"), "en");
        PreferenceStore::SetString("language", "de");
        PreferenceStore::SetInt("BGM", 1);
        PreferenceStore::SetFloat("BGM_VOL", 0.75f);
        // An empty string is a stored value, not a missing key: the second run must read "" here
        // even though it passes "x" as the default.
        PreferenceStore::SetString("empty", "");
        PreferenceStore::SetInt("gone", 5);
        PreferenceStore::DeleteKey("gone");
        run1.Frame(0.02f);
    }  // the player saves when it ends
    EXPECT_FALSE(fs::exists(dir / "preferences.dat.tmp"));
    {
        Player run2;
        Application::SetPersistentDataPath(dir.string());
        EXPECT_EQ(PreferenceStore::GetString("language"), "de");
        EXPECT_EQ(PreferenceStore::GetInt("BGM"), 1);
        EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("BGM_VOL"), 0.75f);
        EXPECT_TRUE(PreferenceStore::HasKey("empty"));
        EXPECT_EQ(PreferenceStore::GetString("empty", "x"), "");
        EXPECT_FALSE(PreferenceStore::HasKey("gone"));
        // Another kind under the key gives the default.
        EXPECT_EQ(PreferenceStore::GetInt("language", -1), -1);
        PreferenceStore::DeleteAll();
        PreferenceStore::Save();
    }
    {
        Player run3;
        Application::SetPersistentDataPath(dir.string());
        EXPECT_FALSE(PreferenceStore::HasKey("language"));
    }
}

// One way to damage a saved file. The cases use either cutTo or flipAt and leave the other at its
// "off" value.
struct DamageCase {
    const char* name;
    size_t cutTo;        // truncate to this many bytes (0: keep)
    long flipAt;         // flip a byte at this offset (-1: none)
};

class PreferenceDamage : public ::testing::TestWithParam<DamageCase> {};

// Saves a good file, damages its bytes, then opens it with a new player. The load must fall back
// to defaults and log a single warning instead of throwing.
TEST_P(PreferenceDamage, DamagedFileLoadsEmptyWithAWarning) {
    fs::path dir = TempDir(std::string("prefs-") + GetParam().name);
    {
        Player p;
        Application::SetPersistentDataPath(dir.string());
        PreferenceStore::SetString("language", "fr");
        PreferenceStore::SetInt("SOE", 3);
        PreferenceStore::Save();
    }
    fs::path file = dir / "preferences.dat";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Both values must lie inside the saved file: resize() would pad a shorter file with zero
    // bytes, and an offset past the end would write outside the string.
    if (GetParam().cutTo) bytes.resize(GetParam().cutTo);
    // XOR with a non-zero mask changes the byte whatever it held, for example 0x01 becomes 0x5B.
    if (GetParam().flipAt >= 0) bytes[static_cast<size_t>(GetParam().flipAt)] ^= 0x5A;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    Player p;
    std::vector<LogEntry> log;
    // Subscribes before the path is set, so a warning raised while the file loads is not missed.
    EngineLog::mainThreadMessage().Subscribe([&](const LogEntry& e) { log.push_back(e); });
    Application::SetPersistentDataPath(dir.string());
    EXPECT_EQ(PreferenceStore::GetString("language", "none"), "none");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, LogType::Warning);
}

// The case name becomes both the test name and the folder name, so it must be unique and hold only
// characters that gtest accepts.
INSTANTIATE_TEST_SUITE_P(Cases, PreferenceDamage,
                         ::testing::Values(DamageCase{"truncatedHeader", 10, -1}, DamageCase{"truncatedBody", 30, -1},
                                           DamageCase{"badMagic", 0, 0}, DamageCase{"badVersion", 0, 4},
                                           DamageCase{"flippedKey", 0, 22}, DamageCase{"flippedCount", 0, 8}),
                         [](const auto& i) { return std::string(i.param.name); });

using Scenes = EngineTest;

// The active scene changes before the loaded event is raised. At boot there is no earlier scene,
// so the first event has an empty name before the ">".
TEST_F(Scenes, LoadDestroysUnkeptObjectsAndRaisesEvents) {
    std::vector<std::string> events;
    SceneManager::AddScene("Start", [] { SceneObject::Create("inStart"); });
    SceneManager::AddScene("Battle", [] { SceneObject::Create("inBattle"); });
    SceneManager::sceneLoaded().Subscribe([&](const Scene& s) { events.push_back("loaded:" + s.name); });
    SceneManager::activeSceneChanged().Subscribe(
        [&](const Scene& a, const Scene& b) { events.push_back("changed:" + a.name + ">" + b.name); });
    // Boot comes after the subscriptions, or the events of the start scene would be lost.
    player_->SetStartScene("Start");
    player_->Boot();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Start");
    auto kept = SceneObject::Create("[TimerManager]");
    DontDestroyOnLoad(kept);
    auto child = SceneObject::Create("child");
    // Its parent belongs to the scene, so the child goes with it when "Battle" loads, despite the
    // call below.
    child->transform()->SetParent(SceneObject::Find("inStart")->transform());
    DontDestroyOnLoad(child);  // not top-level: warning, no effect
    EXPECT_EQ(CountLog(LogType::Warning), 1u);
    auto dropped = SceneObject::Find("inStart");
    SceneManager::LoadScene("Battle");
    EXPECT_TRUE(dropped == nullptr);
    EXPECT_TRUE(child == nullptr);
    EXPECT_TRUE(kept != nullptr);
    EXPECT_TRUE(SceneObject::Find("inBattle"));
    EXPECT_EQ(events, (std::vector<std::string>{"changed:>Start", "loaded:Start", "changed:Start>Battle",
                                                "loaded:Battle"}));
    // The one root is "inBattle"; the kept object survives the load but does not count as a root
    // of the new scene.
    EXPECT_EQ(SceneManager::GetActiveScene().GetRootObjects().size(), 1u);
    EXPECT_THROW(SceneManager::LoadScene("Nope"), corelib::ArgumentException);
}

TEST_F(Scenes, AsyncLoadCompletesNextFrame) {
    SceneManager::AddScene("Next", [] { SceneObject::Create("n"); });
    // The call only queues the load: the scene's builder has not run and the operation is not done
    // until a frame passes.
    auto op = SceneManager::LoadSceneAsync("Next");
    EXPECT_FALSE(op->isDone());
    EXPECT_FALSE(SceneObject::Find("n"));
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(SceneObject::Find("n"));
}

using AppEvents = EngineTest;

TEST_F(AppEvents, FocusPauseQuitReachComponents) {
    struct App : ScriptComponent {
        std::vector<std::string> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto app = SceneObject::Create("app")->AddComponent<App>();
    auto* raw = app.Get();
    std::vector<std::string> copy;
    // The list is copied inside the handler because Quit() destroys the component, after which raw
    // must not be read. That the copy holds "quit" shows that components are told before this
    // event is raised.
    Application::quitting().Subscribe([&] { copy = raw->seen; });
    Application::DeliverFocus(false);
    Application::DeliverPause(true);
    EXPECT_TRUE(Application::isInBackground());
    Application::DeliverPause(false);
    player_->Quit();
    EXPECT_EQ(copy, (std::vector<std::string>{"blur", "pause", "resume", "quit"}));
    EXPECT_TRUE(app == nullptr);
}

TEST_F(AppEvents, MemoryWarningFromAnotherThreadIsRaisedOnTheMainThread) {
    int raised = 0;
    bool onMain = false;
    Application::lowMemory().Subscribe([&] {
        ++raised;
        onMain = IsMainThread();
    });
    // Joining first makes sure the warning was delivered, so the zero below means it is waiting
    // for the main thread.
    std::thread([] { Application::DeliverMemoryWarning(); }).join();
    EXPECT_EQ(raised, 0);
    Frame();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(onMain);
}

TEST_F(AppEvents, PathsDefaultUnderTheGameFolder) {
    Application::SetGameName("demo");
    fs::path p(Application::persistentDataPath());
    EXPECT_EQ(p.filename(), "persistent");
    EXPECT_EQ(p.parent_path().filename(), "demo");
    EXPECT_EQ(fs::path(Application::temporaryCachePath()).parent_path(), p.parent_path());
    Application::SetPersistentDataPath("/data/x");
    EXPECT_EQ(Application::persistentDataPath(), "/data/x");
    EXPECT_EQ(PreferenceStore::FilePath(), "/data/x/preferences.dat");
}

TEST_F(AppEvents, LogEventsOnLoggingAndMainThread) {
    std::vector<std::string> threaded;
    std::mutex m;
    std::thread::id logger;
    EngineLog::threadedMessage().Subscribe(this, [&](const LogEntry& e) {
        std::lock_guard lock(m);
        threaded.push_back(e.message);
        logger = std::this_thread::get_id();
    });
    // Had both subscriptions stayed, "from worker" would be recorded twice.
    EngineLog::threadedMessage().Subscribe(this, [&](const LogEntry& e) {  // same key: replaces
        std::lock_guard lock(m);
        threaded.push_back(e.message);
        logger = std::this_thread::get_id();
    });
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        EngineLog::Warning("from worker");
    });
    t.join();
    EXPECT_EQ(threaded, std::vector<std::string>{"from worker"});
    EXPECT_EQ(logger, worker);
    // The threaded event has already fired on the worker, while the fixture's main-thread log gets
    // the entry in the next frame.
    EXPECT_EQ(CountLog(LogType::Warning), 0u);
    Frame();
    EXPECT_EQ(CountLog(LogType::Warning), 1u);
    auto o = SceneObject::Create("ctx");
    // Logged on the main thread, the entry reaches both events at once, without a frame.
    EngineLog::Assert(false, "checked", o.Get());
    EXPECT_EQ(log_.back().type, LogType::Assert);
    EXPECT_TRUE(log_.back().context == o);
    EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
    EngineLog::threadedMessage().UnsubscribeKey(this);
    // Removing a key that is already gone must do no harm.
    EngineLog::threadedMessage().UnsubscribeKey(this);
    EngineLog::Info("after");
    EXPECT_EQ(threaded, (std::vector<std::string>{"from worker", "checked"}));
}

TEST_F(AppEvents, ScreenAndInputAreSettable) {
    Screen::SetSize(1080, 1920);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::orientation(), 1);
    EXPECT_THROW(Screen::SetOrientation(6), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(Screen::SetOrientation(0), corelib::ArgumentOutOfRangeException);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1080, 1920));
    Screen::SetSafeArea(Rect(0, 60, 1080, 1800));
    EXPECT_EQ(Screen::safeArea().y, 60.0f);

    struct EscapeWatch : ScriptComponent {
        int seen = 0;
        // Adds 1 in a frame where the key went down. Two frames follow one press, and the total of
        // 1 shows that the state lasts a single frame.
        void Update() override { seen += Input::GetKeyDown(KeyCode::Escape); }
    };
    auto w = SceneObject::Create("w")->AddComponent<EscapeWatch>();
    Input::PressKey(KeyCode::Escape);
    Frame();
    Frame();
    EXPECT_EQ(w->seen, 1);
    Input::SetTouches({Touch{0, {10, 20}, {}, TouchPhase::Began}});
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 20));
    EXPECT_THROW(Input::GetTouch(1), corelib::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace torvex::test
