/*
 * Builds the script directory from the persistent data path and guards the process-wide pattern
 * list with a mutex; readers get a copy, so later changes do not disturb them.
 */
#include "lua_host/LuaConst.h"

#include <mutex>

#include "platform/engine/Application.h"

namespace vask {

namespace {

// Function-local, so it is ready even when another static initialiser calls in.
std::mutex& PathsMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& Paths() {
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace

std::string LuaConst::luaResDir() { return torvex::Application::persistentDataPath() + "/crc/"; }

std::vector<std::string> LuaConst::SearchPaths() {
    std::lock_guard lock(PathsMutex());
    return Paths();
}

void LuaConst::SetSearchPaths(std::vector<std::string> patterns) {
    std::lock_guard lock(PathsMutex());
    Paths() = std::move(patterns);
}

void LuaConst::AddSearchPath(std::string pattern) {
    std::lock_guard lock(PathsMutex());
    Paths().push_back(std::move(pattern));
}

}  // namespace vask
