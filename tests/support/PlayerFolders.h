#pragma once
// The folders a test player works in: a fresh temporary root and the application's
// persistent, cache, packaged and built-in resource folders placed under it.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/assets/BuiltinResources.h"

namespace testsupport {

// An empty folder under the temporary directory, named <prefix><pid>_<serial>.
inline std::filesystem::path MakeTempRoot(const std::string& prefix) {
    namespace fs = std::filesystem;
    static std::atomic<int> serial{0};
    const fs::path root =
        fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

// Points the persistent, cache and packaged paths at root/persistent, root/cache and
// root/packaged (made), and the built-in resources at root/Resources.
inline void PointPlayerFoldersAt(const std::filesystem::path& root) {
    torvex::Application::SetPersistentDataPath((root / "persistent").string());
    torvex::Application::SetTemporaryCachePath((root / "cache").string());
    torvex::Application::SetPackagedFilesPath((root / "packaged").string());
    std::filesystem::create_directories(root / "packaged");
    torvex::BuiltinResources::SetRoot((root / "Resources").string());
}

}  // namespace testsupport
