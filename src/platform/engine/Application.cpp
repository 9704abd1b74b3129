/*
 * Holds the process-wide application state: paths, platform facts, focus and pause flags, and the
 * events raised when these change. Deliver methods store the new state, broadcast it where needed
 * and then raise the event through Raise, which logs exceptions. Memory warnings from other
 * threads are only counted until DeliverPending raises them. Quitting takes two steps: Quit sets a
 * flag, and RaiseQuitting separately notifies the handlers.
 */
#include "platform/engine/Application.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/engine/Log.h"

namespace torvex {

namespace detail {
void BroadcastFocus(bool focused);
void BroadcastPause(bool paused);
}  // namespace detail

namespace {

struct AppState {
    std::mutex mutex;  // guards the texts: paths may be read from worker threads
    std::string game = "vask";
    std::string persistent, cache, packaged;
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string version = "1.0";
    std::string os = "Linux";
    std::atomic<int> memory{4096};
    std::atomic<int> reach{static_cast<int>(NetworkReachability::ViaLocalAreaNetwork)};
    std::atomic<bool> focused{true};
    std::atomic<bool> background{false};
    std::atomic<int> memoryWarnings{0};
    std::atomic<bool> quitRequested{false};
    Event<bool> focus, pause;
    Event<> quit, lowMemory;
};

// Never destroyed, so static objects that are torn down at exit can still use it.
AppState& S() {
    static AppState* s = new AppState();
    return *s;
}

std::string Under(const std::string& leaf) {
    // Takes the state lock, so callers must have released it; locking a std::mutex twice on one
    // thread is undefined.
    std::lock_guard lock(S().mutex);
    return (std::filesystem::path(Application::dataRoot()) / S().game / leaf).string();
}

// A failing handler is logged; the delivery goes on.
void Raise(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        EngineLog::Exception(std::current_exception());
    }
}

}  // namespace

const std::string& Application::gameName() { return S().game; }
void Application::SetGameName(std::string name) {
    std::lock_guard lock(S().mutex);
    // Moves every path that has not been set explicitly, because the defaults are built from this
    // name at each call.
    S().game = std::move(name);
}

std::string Application::dataRoot() {
    // An empty variable counts as unset. The order is the XDG data folder, then its usual place
    // under the home folder, then the temporary folder.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x);
    if (const char* h = std::getenv("HOME"); h && *h) return (std::filesystem::path(h) / ".local" / "share").string();
    return std::filesystem::temp_directory_path().string();
}

// Each getter returns the path that was set, or else a default from Under. The inner block ends
// the lock before Under takes it again. With HOME=/h, no XDG_DATA_HOME and the game "vask", the
// persistent path is /h/.local/share/vask/persistent. Setting an empty path restores the default.
// No folder is created here.
#define TORVEX_PATH_PROPERTY(Getter, Setter, member, leaf) \
    std::string Application::Getter() {                    \
        {                                                  \
            std::lock_guard lock(S().mutex);               \
            if (!S().member.empty()) return S().member;    \
        }                                                  \
        return Under(leaf);                                \
    }                                                      \
    void Application::Setter(std::string path) {           \
        std::lock_guard lock(S().mutex);                   \
        S().member = std::move(path);                      \
    }
TORVEX_PATH_PROPERTY(persistentDataPath, SetPersistentDataPath, persistent, "persistent")
TORVEX_PATH_PROPERTY(temporaryCachePath, SetTemporaryCachePath, cache, "cache")
TORVEX_PATH_PROPERTY(packagedFilesPath, SetPackagedFilesPath, packaged, "packaged")
#undef TORVEX_PATH_PROPERTY

RuntimePlatform Application::platform() noexcept { return S().platform; }
void Application::SetPlatform(RuntimePlatform p) noexcept { S().platform = p; }
const std::string& Application::version() { return S().version; }
void Application::SetVersion(std::string v) { S().version = std::move(v); }
const std::string& Application::operatingSystem() { return S().os; }
void Application::SetOperatingSystem(std::string text) { S().os = std::move(text); }
int Application::systemMemorySize() noexcept { return S().memory.load(); }
void Application::SetSystemMemorySize(int mib) noexcept { S().memory.store(mib); }
NetworkReachability Application::internetReachability() noexcept {
    return static_cast<NetworkReachability>(S().reach.load());
}
void Application::SetInternetReachability(NetworkReachability r) noexcept { S().reach.store(static_cast<int>(r)); }

bool Application::isFocused() noexcept { return S().focused.load(); }
bool Application::isInBackground() noexcept { return S().background.load(); }

void Application::DeliverFocus(bool focused) {
    // Stored before anyone is told, so a handler that asks isFocused already sees the new value.
    S().focused.store(focused);
    detail::BroadcastFocus(focused);
    Raise([&] { S().focus.Raise(focused); });
}

void Application::DeliverPause(bool paused) {
    // Background state follows pause alone; focus changes leave it untouched.
    S().background.store(paused);
    detail::BroadcastPause(paused);
    Raise([&] { S().pause.Raise(paused); });
}

void Application::DeliverMemoryWarning() {
    // Handlers run at once on the main thread. Other threads only raise the count, which keeps
    // handlers off them.
    if (IsMainThread()) Raise([] { S().lowMemory.Raise(); });
    else S().memoryWarnings.fetch_add(1);
}

Event<bool>& Application::focusChanged() { return S().focus; }
Event<bool>& Application::pauseChanged() { return S().pause; }
Event<>& Application::quitting() { return S().quit; }
Event<>& Application::lowMemory() { return S().lowMemory; }

void Application::DeliverPending() {
    // The exchange takes the whole count in one step, so a warning that arrives during the loop
    // waits for the next call. Three counted warnings raise the event three times.
    for (int n = S().memoryWarnings.exchange(0); n > 0; --n) Raise([] { S().lowMemory.Raise(); });
}

// Only records the request; it neither raises the quitting event nor ends the process.
void Application::Quit() { S().quitRequested = true; }
bool Application::quitRequested() noexcept { return S().quitRequested; }

void Application::RaiseQuitting() {
    Raise([] { S().quit.Raise(); });
}

void Application::Reset() {
    // The fields are set one by one because a struct with a mutex and atomics cannot be assigned.
    // The values repeat the initializers in AppState, so a changed default must be changed in both
    // places.
    AppState& s = S();
    {
        std::lock_guard lock(s.mutex);
        s.game = "vask";
        s.persistent.clear();
        s.cache.clear();
        s.packaged.clear();
        s.version = "1.0";
        s.os = "Linux";
    }
    s.platform = RuntimePlatform::Android;
    s.memory = 4096;
    s.reach = static_cast<int>(NetworkReachability::ViaLocalAreaNetwork);
    s.focused = true;
    s.background = false;
    s.memoryWarnings = 0;
    s.quitRequested = false;
    // Drops all handlers as well, so listeners have to subscribe again after a reset.
    s.focus.Clear();
    s.pause.Clear();
    s.quit.Clear();
    s.lowMemory.Clear();
}

}  // namespace torvex
