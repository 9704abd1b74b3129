#pragma once
// The running application: paths, system facts, and the focus, pause, quit and memory-warning
// events. Paths default to folders under a per-game folder and may be set by the player or a
// test.

#include <string>

#include "platform/engine/Event.h"

namespace torvex {

enum class RuntimePlatform : int { Linux = 0, Android = 1, IPhone = 2, Windows = 3 };

// Numbers as the platform reports them.
enum class NetworkReachability : int { NotReachable = 0, ViaCarrierDataNetwork = 1, ViaLocalAreaNetwork = 2 };

class Application {
public:
    // The game's folder name under the data root (default "vask"); the default paths follow it.
    static const std::string& gameName();
    static void SetGameName(std::string name);
    // Root of the default folders: $XDG_DATA_HOME or ~/.local/share, else the temp folder.
    static std::string dataRoot();

    // <root>/<game>/persistent unless set.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // <root>/<game>/cache unless set.
    static std::string temporaryCachePath();
    static void SetTemporaryCachePath(std::string path);
    // The packaged raw files: <root>/<game>/packaged unless set.
    static std::string packagedFilesPath();
    static void SetPackagedFilesPath(std::string path);

    static RuntimePlatform platform() noexcept;
    static void SetPlatform(RuntimePlatform p) noexcept;
    static const std::string& version();
    static void SetVersion(std::string v);
    static const std::string& operatingSystem();
    static void SetOperatingSystem(std::string text);
    // MiB.
    static int systemMemorySize() noexcept;
    static void SetSystemMemorySize(int mib) noexcept;
    static NetworkReachability internetReachability() noexcept;
    static void SetInternetReachability(NetworkReachability r) noexcept;

    static bool isFocused() noexcept;
    static bool isInBackground() noexcept;

    // Delivered to the components (OnApplicationFocus / OnApplicationPause) and the events.
    // Pausing puts the application in the background, resuming brings it back.
    static void DeliverFocus(bool focused);
    static void DeliverPause(bool paused);
    // From any thread; raised on the main thread (at once there, else at the next frame).
    static void DeliverMemoryWarning();

    // Asks the running player to end after the current frame, as a normal quit (any thread).
    static void Quit();
    static bool quitRequested() noexcept;

    static Event<bool>& focusChanged();
    static Event<bool>& pauseChanged();
    static Event<>& quitting();
    static Event<>& lowMemory();

    // Player use.
    static void DeliverPending();
    static void RaiseQuitting();
    static void Reset();
};

}  // namespace torvex
