/*
 * Routes data loads, the sub-pack directory and memory releases through replaceable operations,
 * with a built-in default for each one left empty. A load picks its operation from a snapshot of
 * the shared store; the default tries the sub-pack's directory, then the base one, and unpacks the
 * result if asked. The default release ends in RaiseRelease, which tells the registered listeners.
 * One mutex guards operations and listeners, and it is not held while either runs.
 */
#include "lua_host/HostAssets.h"

#include <mutex>
#include <utility>

#include "core/CoreLog.h"
#include "lua_host/LuaConst.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/TextAsset.h"
#include "util/Encryption.h"
#include "util/VFile.h"

namespace vask {

namespace {

struct Listener {
    uint64_t id;
    std::function<void(int32_t)> fn;
};

struct Store {
    std::mutex mutex;
    HostAssets::Ops ops;
    std::vector<Listener> listeners;
    uint64_t lastId = 0;
};

// The store is never deleted, so it remains usable by code that runs during static destruction.
Store& S() {
    static Store* s = new Store();
    return *s;
}

// Returns a copy so that operations run unlocked; the default loads call subDir, which takes the
// same non-recursive mutex again.
HostAssets::Ops Current() {
    std::lock_guard lock(S().mutex);
    return S().ops;
}

std::optional<HostAssets::Bytes> Unpack(std::optional<HostAssets::Bytes> bytes, bool isEnc) {
    if (!bytes || !isEnc) return bytes;
    return util::Encryption::Decompress(*bytes, util::Encryption::EN_SKIP);
}

std::optional<HostAssets::Bytes> DefaultLoadExtData(const std::string& fileName, bool isEnc) {
    const std::string dir = LuaConst::luaResDir();
    const std::string sub = HostAssets::subDir();
    std::optional<HostAssets::Bytes> bytes;
    if (!sub.empty()) bytes = io::VFile::ReadFile(dir + sub + fileName);
    // The fallback depends only on the read, before unpacking: a sub-pack file that is found but
    // fails to unpack is not replaced by the base one.
    if (!bytes) bytes = io::VFile::ReadFile(dir + fileName);
    return Unpack(std::move(bytes), isEnc);
}

std::optional<HostAssets::Bytes> ReadResource(const std::string& path) {
    auto asset = torvex::BuiltinResources::Load<torvex::TextAsset>(path);
    if (!asset) return std::nullopt;
    // The bytes are taken into a local before the asset is unloaded, so the result does not depend
    // on it.
    HostAssets::Bytes bytes = asset->bytes();
    torvex::BuiltinResources::UnloadAsset(asset.Get());
    return bytes;
}

std::optional<HostAssets::Bytes> DefaultLoadInData(const std::string& path, bool isEnc) {
    const std::string sub = HostAssets::subDir();
    std::optional<HostAssets::Bytes> bytes;
    if (!sub.empty()) bytes = ReadResource(sub + path);
    if (!bytes) bytes = ReadResource(path);
    return Unpack(std::move(bytes), isEnc);
}

void DefaultReleaseAsset(int32_t level) {
    corelog::Info("asset release level = " + std::to_string(level));
    // In the background a request for level 2 is logged as 2 but reaches the listeners as 100.
    HostAssets::RaiseRelease(torvex::Application::isInBackground() ? 100 : level);
}

}  // namespace

void HostAssets::Set(Ops ops) {
    std::lock_guard lock(S().mutex);
    // Replaces the whole set without merging, so a member left empty drops any operation plugged
    // in earlier.
    S().ops = std::move(ops);
}

void HostAssets::Reset() { Set(Ops{}); }

std::optional<HostAssets::Bytes> HostAssets::LoadExtData(const std::string& fileName, bool isEnc) {
    Ops ops = Current();
    return ops.loadExtData ? ops.loadExtData(fileName, isEnc) : DefaultLoadExtData(fileName, isEnc);
}

std::optional<HostAssets::Bytes> HostAssets::LoadInData(const std::string& path, bool isEnc) {
    Ops ops = Current();
    return ops.loadInData ? ops.loadInData(path, isEnc) : DefaultLoadInData(path, isEnc);
}

std::string HostAssets::subDir() {
    Ops ops = Current();
    return ops.subDir ? ops.subDir() : std::string();
}

void HostAssets::ReleaseAsset(int32_t level) {
    Ops ops = Current();
    // A plugged-in operation replaces the default entirely, so listeners hear of the release only
    // if that operation leads to RaiseRelease.
    if (ops.releaseAsset) ops.releaseAsset(level);
    else DefaultReleaseAsset(level);
}

uint64_t HostAssets::AddReleaseListener(std::function<void(int32_t)> listener) {
    std::lock_guard lock(S().mutex);
    uint64_t id = ++S().lastId;
    S().listeners.push_back({id, std::move(listener)});
    return id;
}

void HostAssets::RemoveReleaseListener(uint64_t id) {
    std::lock_guard lock(S().mutex);
    std::erase_if(S().listeners, [id](const Listener& l) { return l.id == id; });
}

void HostAssets::RaiseRelease(int32_t level) {
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(S().mutex);
        // Calling from a copy lets a listener add or remove listeners without deadlock; one
        // removed during the round may still be called once.
        listeners = S().listeners;
    }
    // Each subscriber runs isolated: one failing does not keep the others from hearing it.
    for (const Listener& l : listeners) {
        try {
            l.fn(level);
        } catch (...) {
            corelog::Exception(std::current_exception());
        }
    }
}

}  // namespace vask
