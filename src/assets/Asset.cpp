/*
 * Carries one named asset from idle through loading to done or interrupted, and back to idle for
 * another attempt. A load either advances one coroutine step per Loading() call or runs through
 * LoadImmediate(), which tries bundle files and then built-in resources. Done() closes an attempt:
 * it fixes the status, restores the loaded object, then tells the holders and the queued
 * callbacks. Disposal drops the resource and marks the asset interrupted, and InterruptRecovery()
 * makes it loadable again. The path builders refresh the meta first, because the current
 * subdirectory may have changed since it was fetched.
 */
#include "assets/Asset.h"

#include <algorithm>
#include <cctype>

#include "assets/AssetManager.h"
#include "assets/AssetPreset.h"
#include "assets/AssetStripper.h"
#include "assets/BundleFiles.h"
#include "assets/PathJoin.h"
#include "core/ENV.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "util/ObjectExtend.h"
#include "util/TypeUtil.h"
#include "util/VFile.h"

namespace vask {

using torvex::EngineLog;
using torvex::Ref;

namespace {

// A function-local static is built on first use, so the hook can be set during static
// initialization of another source file.
std::function<void(const Ref<torvex::SceneObject>&)>& RestoreHook() {
    static std::function<void(const Ref<torvex::SceneObject>&)> hook;
    return hook;
}

double Now() { return torvex::Time::realtimeSinceStartup(); }

// The object's own reported type is a second chance when the direct instance test says no.
bool Matches(torvex::Object& o, const corelib::Type* type) {
    if (type->IsInstanceOfType(o)) return true;
    const corelib::Type* actual = o.GetType();
    return actual && type->IsAssignableFrom(actual);
}

// Runs one notification; an exception is logged and does not reach the caller.
template <typename F>
void Isolated(F&& f) {
    try {
        f();
    } catch (...) {
        EngineLog::Exception(std::current_exception());
    }
}

}  // namespace

Asset::Asset(AssetMetaPtr meta) : mMeta(std::move(meta)) {
    // The member is tested because the parameter has already been moved from.
    if (!mMeta) throw corelib::ArgumentNullException("meta");
    mName = mMeta->name;
}

Asset::Asset(const std::string& name) : mName(name), mMeta(AssetMeta::Make(name)) {}

Asset::~Asset() = default;

// Orders by ascending use count, so a sort puts the least used assets first.
bool Asset::weightComp(const std::shared_ptr<Asset>& a, const std::shared_ptr<Asset>& b) {
    return a->mUseCount < b->mUseCount;
}

// ---- Derived values ----

float Asset::process() const { return std::clamp(mPercent, 0.0f, 1.0f); }

// A timeout is computed, never stored: mStatus stays STATUS_LOADING, and a later deadline makes
// the asset count as loading again.
bool Asset::isTimeOut() const { return mStatus == STATUS_LOADING && Now() > mExpiredTime; }

bool Asset::isDone() const { return mStatus == STATUS_DONE || mStatus == STATUS_INTERRUPTED || isTimeOut(); }

bool Asset::isInvalid() const { return !torvex::Alive(mBundle) && !torvex::Alive(mRes) && isDone(); }

// The tag alone is not enough here; a zero crc keeps an IsExt asset off the download path in
// LoadImmediate().
bool Asset::isExternal() const { return mMeta->HasTag(AssetMetaTag::IsExt) && mMeta->crc != 0; }

bool Asset::hasLoader() const { return mLoaders && mLoaders->Count() > 0; }

bool Asset::hasCallback() const { return mCallback && !mCallback->empty(); }

Ref<torvex::AssetBundle> Asset::bundle() const { return mBundle; }

bool Asset::HasLiveRes() const { return torvex::Alive(mRes); }

bool Asset::doneAndProcess(float& p) const {
    p = process();
    return isDone();
}

// ---- Holders and callbacks ----

void Asset::AddLoader(const std::shared_ptr<IAssetLoader>& loader) {
    if (!util::ObjectExtend::NotNull(loader.get())) return;
    // The link must hold on both sides: the loader gets one chance to list this asset and is
    // turned away if it does not. PurgeHolders() and NotifyHolders() drop holders that fail the
    // same Contains test.
    if (!loader->Contains(this)) {
        loader->OnAssetAdd(this);
        if (!loader->Contains(this)) return;
    }
    if (!mLoaders) mLoaders = std::make_unique<collections::WeakHashSet<IAssetLoader>>();
    // A loader already in the set is neither counted nor notified a second time.
    if (!mLoaders->Add(loader)) return;
    // The completion round has already passed for a finished asset, so a late holder is told at
    // once.
    if (isDone()) Isolated([&] { loader->OnAssetComplete(this); });
    ++mUseCount;
}

// mUseCount is not lowered here: it counts uses over time, not current holders, and weightComp
// ranks by it.
void Asset::RemoveLoader(const std::shared_ptr<IAssetLoader>& loader) {
    if (!mLoaders || !util::ObjectExtend::NotNull(loader.get())) return;
    mLoaders->Remove(loader);
}

void Asset::AddCallback(const AssetRequest& request) {
    if (!request.IsAvailable()) return;
    // Each available request counts as a use, even a duplicate that is not queued below.
    ++mUseCount;
    if (isDone()) {
        // shared_from_this needs the asset to be owned by a shared_ptr, so requests cannot be
        // served on a stack object.
        auto self = std::static_pointer_cast<Asset>(shared_from_this());
        Isolated([&] { request(self); });
        return;
    }
    if (!mCallback) {
        mCallback = std::make_unique<std::vector<AssetRequest>>();
        mCallback->reserve(8);
    }
    if (std::find(mCallback->begin(), mCallback->end(), request) == mCallback->end()) mCallback->push_back(request);
}

void Asset::PurgeHolders() {
    if (!mLoaders) return;
    mLoaders->RemoveWhere([this](const collections::WeakHashSet<IAssetLoader>::Member& m) {
        return !util::ObjectExtend::NotNull(m.get()) || !m->Contains(this);
    });
}

void Asset::NotifyHolders() {
    if (!mLoaders) return;
    // The members first, so that a holder changing the set does not disturb the walk.
    std::vector<std::shared_ptr<IAssetLoader>> holders;
    // The copies are shared pointers, which also keep every holder alive until its turn has come.
    for (const auto& m : *mLoaders) holders.push_back(m);
    for (const auto& h : holders) {
        Isolated([&] {
            // An earlier holder's handler may have made this one let go of the asset; it is then
            // removed instead of notified.
            if (!h->Contains(this)) {
                mLoaders->Remove(h);
                return;
            }
            h->OnAssetComplete(this);
        });
    }
}

void Asset::InvokeCallbacks() {
    if (!mCallback) return;
    // Detached before the calls: a callback runs once, whatever the others do.
    std::vector<AssetRequest> pending = std::move(*mCallback);
    // A moved-from vector has unspecified contents, so it is cleared explicitly. Requests queued
    // during the calls land in it and wait for the next completion.
    mCallback->clear();
    auto self = std::static_pointer_cast<Asset>(shared_from_this());
    for (const AssetRequest& cb : pending) {
        // Availability is tested again because it may have changed since the request was queued,
        // even through a callback earlier in this loop.
        if (cb.IsAvailable()) Isolated([&] { cb(self); });
    }
}

// ---- Completion and stepping ----

void Asset::Done(bool interrupt) {
    // Completion takes effect once per attempt. A timed-out load also counts as done, so a call
    // after the deadline changes nothing.
    if (isDone()) return;
    // The status is set before anyone is told, so a holder or callback that asks isDone() gets
    // true, and a request it adds is served at once.
    mStatus = interrupt ? STATUS_INTERRUPTED : STATUS_DONE;
    mDataNetPerm = 0;
    DropRoutine();
    // Restoring comes before the notifications so that holders receive an object ready for use.
    if (HasLiveRes()) {
        mPercent = 1.0f;
        RestoreGo(mRes);
    }
    NotifyHolders();
    InvokeCallbacks();
}

void Asset::DropRoutine() {
    // The routine may be the caller; its frame goes once its step has returned.
    if (mStepping) mDropAfterStep = true;
    else mLoadCoroutine.Reset();
}

bool Asset::Loading() {
    if (mStatus == STATUS_DONE || mStatus == STATUS_INTERRUPTED) return false;
    if (isTimeOut()) return false;
    // The routine is created on the first step of an attempt, and again after DropRoutine() has
    // discarded the old one.
    if (!mLoadCoroutine) mLoadCoroutine = OnLoad();
    bool more;
    // While this is set, a Done() called from inside the routine only requests the drop; resetting
    // at once would destroy the frame still running.
    mStepping = true;
    try {
        more = mLoadCoroutine.Step();
    } catch (...) {
        mStepping = false;
        // A stale request would throw away the next attempt's routine after its first step.
        mDropAfterStep = false;
        mLoadCoroutine.Reset();
        throw;
    }
    mStepping = false;
    if (mDropAfterStep || !more) {
        mDropAfterStep = false;
        mLoadCoroutine.Reset();
        // A new attempt may have been queued meanwhile; it steps from the next frame.
        return mStatus == STATUS_IDLE;
    }
    return true;
}

// ---- Synchronous load ----

Ref<torvex::AssetBundle> Asset::OpenBundle(const std::string& path) {
    Ref<torvex::AssetBundle> b = torvex::AssetBundle::LoadFromFile(path);
    if (!b) b = AssetManager::FindAssetBundle(mName);
    return b;
}

Ref<torvex::Object> Asset::ExtractMain() {
    // Asking for a SceneObject first makes it win when the bundle holds several objects under this
    // name.
    Ref<torvex::Object> o = mBundle->LoadAsset(mName, &torvex::SceneObject::StaticType());
    if (!o) o = mBundle->LoadAsset(mName);
    return o;
}

void Asset::UnloadBundle() {
    if (torvex::Alive(mBundle)) mBundle->Unload(true);
    mBundle = nullptr;
}

std::string Asset::LowerName() const {
    std::string s = mName;
    // tolower is undefined for negative values other than EOF, which bytes above 127 become where
    // char is signed; hence unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool Asset::SafeExternalName() {
    if (BundleFiles::IsSafeName(mName)) return true;
    EngineLog::Error("asset name refused for download [" + mName + "]");
    return false;
}

int32_t Asset::StreamLength(const std::string& relative) {
    try {
        return ENV::GetStreamAssetLength(relative);
    } catch (...) {
        EngineLog::Exception(std::current_exception());
        // Zero reads as "no such file" in LoadImmediate(), so a failed query moves on to the
        // built-in resources.
        return 0;
    }
}

// Sources are tried in order: the downloaded file, the streamed file, then built-in resources.
// Handing over to LoadAssetAsync returns without Done(), so holders and callbacks stay pending.
void Asset::LoadImmediate() {
    if (isDone()) return;
    const std::string exName = mName + AssetPreset::BUNDLE_EXTENSION;
    if (!torvex::Alive(mBundle)) {
        if (isExternal() && SafeExternalName()) {
            const std::string path = GetExtPath(AssetManager::resPath(), exName);
            if (CheckBundle(path)) {
                mBundle = OpenBundle(path);
                // Only a file the check accepted and the engine then refused is deleted.
                if (!torvex::Alive(mBundle)) {
                    io::VFile::Delete(path);
                    DeleteUnFinishedInfo(path);
                }
            }
            // With a web source, an external asset is fetched rather than taken from the streamed
            // copy, which is then not tried.
            if (!torvex::Alive(mBundle) && AssetManager::hasWebAsset()) {
                AssetManager::LoadAssetAsync(mName);
                return;
            }
        }
        if (!torvex::Alive(mBundle) && StreamLength(GetExtPath("", exName)) > 0)
            mBundle = OpenBundle(GetExtPath(AssetManager::streamPath(), exName));
    }
    if (torvex::Alive(mBundle)) {
        mBundle->SetName(LowerName());
        Ref<torvex::Object> obj = ExtractMain();
        if (obj) {
            mRes = obj;
            Done(false);
            return;
        }
        // A bundle without a main object is closed before another source is tried.
        UnloadBundle();
        if (isExternal() && AssetManager::hasWebAsset()) {
            AssetManager::LoadAssetAsync(mName);
            return;
        }
    }
    Ref<torvex::Object> r = torvex::BuiltinResources::Load(GetInPath());
    if (!r) r = torvex::BuiltinResources::Load(mName);
    mRes = r;
    // Finding nothing still completes the attempt, as interrupted, so waiting holders and
    // callbacks are told.
    Done(!r);
}

// ---- Release and re-resolution ----

void Asset::Dispose(bool force) {
    // The raw status is tested, so a timed-out load is not disposed of either until its status
    // changes.
    if (mStatus == STATUS_LOADING || mMeta->HasTag(AssetMetaTag::Fixed)) return;
    if (mCallback) mCallback->clear();
    // Purging first means hasLoader() sees only holders that still list this asset. Pending
    // callbacks are already gone by then, even if a holder keeps the asset.
    PurgeHolders();
    if (!force && hasLoader()) return;
    // The bundle stays open, so GetAsset() can still load from it.
    DoDispose(false);
}

// Ends as interrupted without notifying anyone; that status is what lets InterruptRecovery()
// return the asset to idle.
void Asset::DoDispose(bool disposeBundle) {
    mRes = nullptr;
    mPercent = 0.0f;
    mDataNetPerm = 0;
    mStatus = STATUS_INTERRUPTED;
    DropRoutine();
    if (disposeBundle) UnloadBundle();
}

void Asset::Reload() {
    DoDispose(true);
    if (hasRefer()) AssetManager::LoadAssetAsync(mName);
}

void Asset::CheckSub(bool reload) {
    // Only assets with per-subdirectory variants need a new meta, and only when theirs is for
    // another subdirectory.
    if (mMeta->sub != AssetManager::subDirIndex() && mMeta->HasTag(AssetMetaTag::HasSub)) CheckMeta(reload);
}

void Asset::CheckMeta(bool reload) {
    AssetMetaPtr m = AssetManager::GetAssetMeta(mName);
    if (m == mMeta) return;
    if (!m) m = AssetMeta::Make(mName);
    mMeta = m;
    // A check made earlier must not vouch for the file this meta describes.
    mMeta->RemoveTag(AssetMetaTag::CrcChecked);
    if (reload) Reload();
}

void Asset::InterruptRecovery() {
    // An object that was loaded and then destroyed elsewhere is loaded again.
    const bool lost = mStatus == STATUS_DONE && mRes.Raw() && !HasLiveRes();
    if (lost) {
        mRes = nullptr;
        mPercent = 0.0f;
    }
    // A running load within its deadline and a finished one with a live or unset resource are left
    // alone.
    if (mStatus != STATUS_INTERRUPTED && !isTimeOut() && !lost) return;
    mStatus = STATUS_IDLE;
    mDataNetPerm = 0;
    DropRoutine();
}

void Asset::ResetExpiredTime() { mExpiredTime = Now() + AssetManager::TIME_OUT; }

// Stores 2 for refused and 1 for allowed; the 0 written by Done(), DoDispose() and
// InterruptRecovery() clears either answer.
void Asset::SetDataNetPerm(bool refuse) { mDataNetPerm = refuse ? 2 : 1; }

// ---- Paths ----

std::string Asset::GetExtPath(const std::string& exPath, const std::string& exName) {
    // No reload is asked for, since paths are built in the middle of a load and a reload would
    // dispose of that load's state.
    CheckSub(false);
    if (mMeta->sub <= 0) return detail::JoinPath(exPath, exName);
    return detail::JoinPath(exPath, AssetManager::subDir(), exName);
}

std::string Asset::GetInPath() {
    CheckSub(false);
    std::string p = AssetManager::GetInPath(mMeta);
    if (mMeta->sub > 0) p = AssetManager::subDir() + p;
    return p;
}

std::string Asset::GetExtUrl(const std::string& extName) {
    CheckSub(false);
    std::string url = AssetManager::resUrl().value_or("");
    if (mMeta->sub > 0) url += BundleFiles::EncodeUrlPath(AssetManager::subDir());
    // Only the appended parts are encoded; the base URL goes in as it is, keeping its scheme and
    // slashes.
    return url + BundleFiles::EncodeUrlPath(extName);
}

bool Asset::IsAsync(int32_t size) const { return size > aysncDownSize || mMeta->HasTag(AssetMetaTag::Async); }

// ---- Typed access ----

void Asset::SetRestoreHook(std::function<void(const Ref<torvex::SceneObject>&)> hook) { RestoreHook() = std::move(hook); }

void Asset::RestoreGo(const Ref<torvex::Object>& obj) {
    auto go = obj.As<torvex::SceneObject>();
    if (!go) return;
    AssetStripper::RestoreGo(go);
    if (RestoreHook()) RestoreHook()(go);
}

Ref<torvex::Object> Asset::GetAsset(const corelib::Type* type) {
    if (!type) return {};
    if (torvex::Object* r = mRes.Get()) {
        if (Matches(*r, type)) return mRes;
        // A component type asked of a scene object is answered by its GetComponent alone; the
        // bundle is not searched after that.
        if (auto go = mRes.As<torvex::SceneObject>(); go && torvex::Component::StaticType().IsAssignableFrom(type))
            return Ref<torvex::Object>(go->GetComponent(*type));
    }
    if (torvex::Alive(mBundle)) {
        if (auto o = mBundle->LoadAsset(mName, type)) return o;
    }
    // The tag decides here, without the crc that isExternal() also wants: such assets never fall
    // back to built-in resources.
    if (mMeta->HasTag(AssetMetaTag::IsExt)) return {};
    return torvex::BuiltinResources::Load(GetInPath(), type);
}

Ref<torvex::Object> Asset::GetAsset(std::string_view assetName, const corelib::Type* type) {
    if (assetName.empty() || assetName == mName) return GetAsset(type);
    if (!type || !torvex::Alive(mBundle)) return {};
    Ref<torvex::Object> o = mBundle->LoadAsset(assetName, type);
    // Done() restores only the main resource, so other objects from the bundle are restored as
    // they are handed out.
    if (o) RestoreGo(o);
    return o;
}

Ref<torvex::Object> Asset::GetAsset(const std::string& typeName) {
    // If the name resolves to no type, the null type gives an empty reference.
    return GetAsset(util::TypeUtil::GetType(typeName, false));
}

Ref<torvex::Object> Asset::GetAsset(std::string_view assetName, const std::string& typeName) {
    return GetAsset(assetName, util::TypeUtil::GetType(typeName, false));
}

Ref<torvex::SceneObject> Asset::prefab() { return GetAsset<torvex::SceneObject>(); }
Ref<torvex::Texture> Asset::texture() { return GetAsset<torvex::Texture>(); }
Ref<torvex::Material> Asset::material() { return GetAsset<torvex::Material>(); }
Ref<torvex::AudioClip> Asset::audio() { return GetAsset<torvex::AudioClip>(); }
Ref<torvex::TextAsset> Asset::text() { return GetAsset<torvex::TextAsset>(); }

}  // namespace vask
