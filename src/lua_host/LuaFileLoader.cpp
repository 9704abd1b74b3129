/*
 * Finds a script's bytes by trying the downloaded data, the packaged data and the search paths in
 * turn, stopping at the first non-empty result. The first two are asked by hashed key, the last by
 * plain name. Packaged reads go to the main thread when the caller is on another one.
 */
#include "lua_host/LuaFileLoader.h"

#include <algorithm>
#include <memory>

#include "core/ThreadManager.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaConst.h"
#include "lua_host/MainStateGate.h"
#include "platform/engine/Log.h"
#include "util/Encryption.h"
#include "util/MD5.h"
#include "util/VFile.h"

namespace vask {

namespace {

// Either test is enough; a caller already on the main thread reads directly instead of queueing
// work to itself.
bool OnMain() { return torvex::IsMainThread() || ThreadManager::onMainThread(); }

// A name that would leave the search folders: rooted, or with a ".." segment.
bool LeavesSearchFolders(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return true;
    // Compares whole segments split at either slash, so "a/../b" is refused while "a..b" passes.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

void LuaFileLoader::Create() {
    if (std::dynamic_pointer_cast<LuaFileLoader>(luart::ScriptLoader::Current())) return;
    // The constructor is private, which make_shared cannot reach; this local type may use it and
    // is itself constructible.
    struct Made : LuaFileLoader {};
    luart::ScriptLoader::Install(std::make_shared<Made>());
}

std::string LuaFileLoader::ScriptKey(const std::string& fileName) {
    std::string path = fileName;
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // The dot counts only after the last separator and with text behind it, so "a.b/c" and "main."
    // keep theirs.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep) && dot + 1 < path.size())
        path.resize(dot);
    std::replace(path.begin(), path.end(), '\\', '/');
    return util::MD5::GetMd5String(path);
}

std::optional<luart::Bytes> LuaFileLoader::ReadFile(const std::string& fileName) {
    if (fileName.empty()) return std::nullopt;
    const std::string key = ScriptKey(fileName);
    if (auto ext = HostAssets::LoadExtData(key, true); ext && !ext->empty()) return ext;
    if (auto in = ReadPackaged(fileName, key); in && !in->empty()) return in;
    torvex::EngineLog::Info("ThreadManager.CallOnMainThread : " + fileName + " not found!");
    auto bytes = ReadSearchPaths(fileName);
    if (!bytes || bytes->empty()) return std::nullopt;
    // The bytes come as they lie in the file, so they are unpacked here, with the default stride.
    return util::Encryption::Decompress(*bytes, util::Encryption::EN_SKIP);
}

std::optional<luart::Bytes> LuaFileLoader::ReadPackaged(const std::string& /*fileName*/, const std::string& key) {
    const std::string path = std::string(LuaConst::luaInDir) + "/" + key;
    if (OnMain()) return HostAssets::LoadInData(path, true);
    // The built-in resources are read on the main thread only; a time-out counts as a miss.
    auto result = std::make_shared<std::optional<luart::Bytes>>();
    // A run that loads a script lets the main thread into the state while it waits.
    MainStateGate::Unlocked unlocked(MainStateGate::RunThread());
    // The task shares ownership of the result, so if it runs after the wait has timed out it still
    // writes to live memory.
    ThreadManager::RunOnMainThread(
        [result, path](const ThreadManager::Args&) -> corelib::Value {
            *result = HostAssets::LoadInData(path, true);
            return corelib::Value(true);
        },
        {});
    return *result;
}

std::optional<luart::Bytes> LuaFileLoader::ReadSearchPaths(const std::string& fileName) {
    if (LeavesSearchFolders(fileName)) return std::nullopt;
    const std::string sub = HostAssets::subDir();
    // The sub-folder is joined without a separator: "v2/" and "ui/main" give "v2/ui/main". If that
    // is not found or not readable, the plain name is tried.
    if (!sub.empty()) {
        std::string path = FindFile(sub + fileName);
        if (!path.empty())
            if (auto bytes = io::VFile::ReadFile(path)) return bytes;
    }
    std::string path = FindFile(fileName);
    if (path.empty()) return std::nullopt;
    return io::VFile::ReadFile(path);
}

}  // namespace vask
