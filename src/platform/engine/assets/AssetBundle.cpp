/*
 * Opens bundles in two stages: bytes are read and checked into a ReadResult, then Open turns the
 * contents into an engine object. The asynchronous variants use the same stages but leave Open to
 * a request pump step on the main thread. Entries are decoded one at a time on demand, and the
 * decoder calls back into the bundle for the assets an entry names, so one load can recurse
 * through several entries. Refusals of all bundles share one last-error text.
 */
#include "platform/engine/assets/AssetBundle.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/ThreadPool.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/AssetRequestPump.h"
#include "platform/engine/assets/AssetTypes.h"
#include "platform/engine/assets/SceneTemplate.h"

namespace torvex {

namespace {

std::string& LastError() {
    static std::string e;
    return e;
}

// Sets the last error before the text is moved into the log, and returns an empty reference so
// that callers can return the refusal directly.
Ref<AssetBundle> Refuse(std::string text) {
    LastError() = text;
    EngineLog::Error(std::move(text));
    return {};
}

// Throws corelib exceptions only, with texts of ours: a missing file, a folder, a file that
// cannot be opened or read (with the system's reason).
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // With an error code, status does not throw std::filesystem_error, which callers catching only
    // corelib exceptions would let through.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw corelib::FileNotFoundException("Could not find file '" + path + "'.");
    if (std::filesystem::is_directory(status)) throw corelib::IOException("'" + path + "' is a folder, not a file.");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw corelib::IOException("Could not open '" + path + "': " + std::generic_category().message(errno) + ".");
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    // A completely filled buffer means more data may follow; a short read ends the loop, at the
    // end of the file or on an error. A file of 70000 bytes fills 65536, then adds 4464 of the
    // next 65536, and is trimmed to 70000 below.
    do {
        bytes.resize(got + (std::size_t{1} << 16));
        got += std::fread(bytes.data() + got, 1, bytes.size() - got, f.get());
    } while (got == bytes.size());
    if (std::ferror(f.get()))
        throw corelib::IOException("Could not read '" + path + "': " + std::generic_category().message(errno) + ".");
    bytes.resize(got);
    return bytes;
}

// The result of the checked read: contents, or the refusal text.
struct ReadResult {
    std::optional<BundleContents> contents;
    std::string error;
};

ReadResult ReadChecked(std::span<const std::uint8_t> bytes, const std::string& source) {
    ReadResult r;
    try {
        r.contents = BundleFile::Read(bytes);
    } catch (const corelib::Exception& e) {
        r.error = "Unable to open asset bundle " + source + ": " + e.Message();
    }
    return r;
}


}  // namespace

// The asynchronous steps, run by the request pump on the main thread.
struct BundleRequests {
    static void OpenWhenRead(std::shared_ptr<AssetBundleCreateRequest> req, std::shared_future<ReadResult> fut) {
        // The zero wait polls the read without blocking the main thread; false means the request
        // is not finished yet.
        AssetRequestPump::Add([req, fut]() {
            if (fut.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            // A shared_future gives out a const reference, so r is a separate copy whose contents
            // can be moved into Open.
            ReadResult r = fut.get();
            if (!r.contents) {
                req->error_ = r.error;
                Refuse(r.error);
            } else {
                req->bundle_ = AssetBundle::Open(std::move(*r.contents));
                // Open has already logged its refusal, so only the text is copied here.
                if (!req->bundle_) req->error_ = LastError();
            }
            // Completed last, so that whoever sees the request done also finds its bundle or error
            // set.
            req->Complete();
            return true;
        });
    }
};

const corelib::Type& AssetBundle::StaticType() {
    static const corelib::Type& t = RegisterAssetType<AssetBundle>("Torvex.AssetBundle").Done();
    return t;
}

const std::string& AssetBundle::lastError() noexcept { return LastError(); }

// The base is initialized first, so the name is read before contents is moved. contents_ must stay
// declared before loaded_ and loading_, which take their sizes from it.
AssetBundle::AssetBundle(BundleContents contents)
    : Object(contents.name), contents_(std::move(contents)), loaded_(contents_.entries.size()),
      loading_(contents_.entries.size(), false) {}

Ref<AssetBundle> AssetBundle::Open(BundleContents contents) {
    // Identity comes from the contents, not the path, so a copy of an open bundle under another
    // file name is refused too.
    for (const auto& b : GetAllLoadedAssetBundles())
        if (b->identity() == contents.identity)
            return Refuse("The asset bundle '" + contents.name +
                          "' cannot be opened because another bundle with the same content ('" + b->name() +
                          "') is already open.");
    LastError().clear();
    SceneTemplate::UseBundleScenes();
    StorageLoadScope stored;
    return New<AssetBundle>(std::move(contents));
}

Ref<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const corelib::Exception& e) {
        return Refuse("Unable to open asset bundle '" + path + "': " + e.Message());
    }
    ReadResult r = ReadChecked(bytes, "'" + path + "'");
    if (!r.contents) return Refuse(r.error);
    return Open(std::move(*r.contents));
}

Ref<AssetBundle> AssetBundle::LoadFromMemory(std::span<const std::uint8_t> bytes) {
    ReadResult r = ReadChecked(bytes, "from memory");
    if (!r.contents) return Refuse(r.error);
    return Open(std::move(*r.contents));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto req = std::make_shared<AssetBundleCreateRequest>();
    // Runs on a pool thread, so it captures the path by value and only reports failure in its
    // result; logging and the last error are left to the main thread step.
    auto task = [path]() -> ReadResult {
        try {
            auto bytes = ReadWholeFile(path);
            return ReadChecked(bytes, "'" + path + "'");
        } catch (const corelib::Exception& e) {
            return ReadResult{std::nullopt, "Unable to open asset bundle '" + path + "': " + e.Message()};
        }
    };
    std::shared_future<ReadResult> fut;
    try {
        fut = corelib::ThreadPool::Shared().Submit(task).share();
    } catch (const corelib::Exception&) {
        // The pool refused the task: read on this thread instead.
        std::promise<ReadResult> p;
        p.set_value(task());
        fut = p.get_future().share();
    }
    BundleRequests::OpenWhenRead(req, fut);
    return req;
}

// The bytes are checked before this returns, so the future is ready from the start and only Open
// waits for the pump.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    auto req = std::make_shared<AssetBundleCreateRequest>();
    std::promise<ReadResult> p;
    p.set_value(ReadChecked(bytes, "from memory"));
    BundleRequests::OpenWhenRead(req, p.get_future().share());
    return req;
}

std::vector<Ref<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() { return ObjectTable::All<AssetBundle>(); }

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Iterates over a separate list of references, so unloading cannot disturb the loop; each
    // bundle is checked again in case an earlier unload destroyed it.
    for (auto& b : GetAllLoadedAssetBundles())
        if (Alive(b)) b->Unload(unloadAllObjects);
}

bool AssetBundle::Contains(std::string_view name) const {
    for (const auto& e : contents_.entries)
        if (e.name == name) return true;
    return false;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : contents_.entries) out.push_back(e.name);
    return out;
}

// Gives the cached object while it is alive and decodes the entry again once it has been
// destroyed.
Ref<Object> AssetBundle::LoadEntry(std::size_t i) {
    if (Alive(loaded_[i])) return loaded_[i];
    // Decoding can come back here through the callbacks. If template A refers to B and B to A, the
    // second request for A finds its flag set and gets none instead of recursing forever.
    if (loading_[i]) {
        EngineLog::Error("Asset '" + contents_.entries[i].name + "' of bundle '" + name() + "' refers to itself.");
        return {};
    }
    loading_[i] = true;
    Ref<Object> obj;
    try {
        StorageLoadScope stored;
        obj = AssetCodec::Decode(
            contents_.entries[i], [this](std::string_view n, AssetKind k) { return FindDependency(n, k); },
            [this](std::string_view n, const corelib::Type* t) { return ResolveAsset(n, t); });
    } catch (const corelib::Exception& e) {
        EngineLog::Error("Unable to load asset '" + contents_.entries[i].name + "' from bundle '" + name() + "': " +
                         e.Message());
        // A failure is not remembered: the slot stays empty, so the next request decodes and logs
        // again.
        obj = {};
    }
    loading_[i] = false;
    loaded_[i] = obj;
    return obj;
}

// Matches the kind as well as the name: a sprite "hero" cut from a texture "hero" must reach the
// texture, not the sprite entry that is being loaded.
Ref<Object> AssetBundle::FindDependency(std::string_view n, AssetKind kind) {
    for (std::size_t i = 0; i < contents_.entries.size(); ++i)
        if (contents_.entries[i].kind == kind && contents_.entries[i].name == n) return LoadEntry(i);
    return {};
}

// The type is known only after loading, so earlier entries of the same name are loaded too, even
// when their type does not match.
Ref<Object> AssetBundle::ResolveAsset(std::string_view n, const corelib::Type* fieldType) {
    for (std::size_t i = 0; i < contents_.entries.size(); ++i) {
        if (contents_.entries[i].name != n) continue;
        Ref<Object> o = LoadEntry(i);
        if (Alive(o) && IsOfType(*o, fieldType)) return o;
    }
    return {};
}

Ref<Object> AssetBundle::LoadAsset(std::string_view n, const corelib::Type* type) {
    if (IsDestroyed()) return {};
    return ResolveAsset(n, type);
}

std::vector<Ref<Object>> AssetBundle::LoadAllAssets(const corelib::Type* type) {
    std::vector<Ref<Object>> out;
    for (std::size_t i = 0; i < contents_.entries.size(); ++i) {
        Ref<Object> o = LoadEntry(i);
        if (Alive(o) && IsOfType(*o, type)) out.push_back(o);
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string n, const corelib::Type* type) {
    auto req = std::make_shared<AssetBundleRequest>();
    // The reference is held until the step runs; if the bundle is destroyed before that, the
    // request completes with no asset.
    Ref<AssetBundle> self(this);
    AssetRequestPump::Add([req, self, n = std::move(n), type]() {
        if (Alive(self)) req->asset_ = self->LoadAsset(n, type);
        req->Complete();
        return true;
    });
    return req;
}

std::vector<Ref<Object>> AssetBundle::LoadedObjects() const {
    std::vector<Ref<Object>> out;
    for (const auto& o : loaded_)
        if (Alive(o)) out.push_back(o);
    return out;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (IsDestroyed()) return;
    if (unloadAllLoadedObjects) {
        // Dependents first (a sprite before its texture): reverse entry order is not enough in
        // general, but destruction order does not matter for correctness here.
        for (auto& o : loaded_)
            if (Alive(o)) DestroyImmediate(o.Get());
    }
    // Without the flag the loaded objects stay alive and only the bundle's references to them are
    // dropped.
    loaded_.assign(loaded_.size(), Ref<Object>());
    DestroyImmediate(this);
}

bool AssetBundle::OnDestroyNow() {
    // Drops references without destroying the objects. The size is kept, since LoadEntry indexes
    // this vector by entry number.
    loaded_.assign(loaded_.size(), Ref<Object>());
    return true;
}

}  // namespace torvex
