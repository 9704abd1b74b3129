// The asset manager's per-frame step, its memory watch and the releases it drives, the pause
// notice, and the module's place in the root's start-up.

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "assets/AssetManager.h"
#include "assets/PackTexture.h"
#include "core/DebugCmp.h"
#include "core/ENV.h"
#include "core/HUD.h"
#include "core/L.h"
#include "core/ModuleStart.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"

namespace vask {

using torvex::EngineLog;

namespace {
// Unscaled time, so a change of the time scale does not stretch or stop the intervals measured
// here.
float Now() { return static_cast<float>(torvex::Time::unscaledTime()); }
}  // namespace

void AssetManager::Update() { FrameStep(); }

void AssetManager::OnApplicationPause(bool paused) { SetInBackground(paused); }

// The order matters: the memory check may raise _ReleaseLevel or clear a finished _ReleaseOpt, and
// the block after it can then act on that in the same frame.
void AssetManager::FrameStep() {
    StepLoading();
    const bool pending = static_cast<bool>(_ReleaseOpt);
    // While an unload is running the timer is ignored; the next check comes as soon as the
    // operation is done, to measure what it gained.
    if ((!pending && Now() > _NextCheckMemTime) || (pending && _ReleaseOpt->isDone())) CheckMemory();
    if (_ReleaseLevel >= 0) {
        const int32_t level = _ReleaseLevel;
        // Cleared before the call because ReleaseAsset stores the level again when it cannot run
        // yet. Clearing it afterwards would lose the pending request.
        _ReleaseLevel = -1;
        ReleaseAsset(level);
    }
}

// Compares the available share of memory with a baseline, _MemThreshold, and only asks for a
// release by raising _ReleaseLevel; FrameStep passes the request on.
void AssetManager::CheckMemory() {
    const float now = Now();
    _NextCheckMemTime = now + checkMemInterval;
    const ENV::MemoryInfo info = ENV::GetMemoryInfo();
    if (info.totalMem > 0 && info.availMem > 0) {
        const float fraction = info.availPercent;
        if (_ReleaseOpt) {
            // The first reading after a release becomes the new baseline.
            _MemThreshold = fraction;
            if (fraction < MEM_RELEASE_THRESHOLD) {
                // The last release was already a full one, so another would hardly help: warn
                // instead of asking again and again.
                if (_LastReleaseLevel >= ASSET_RELEASE_THRESHOLD)
                    EngineLog::Warning("release exhaust warning");
                else
                    _ReleaseLevel = std::max(_ReleaseLevel, ASSET_RELEASE_THRESHOLD);
            }
        } else {
            // From a baseline of 0.50, a reading of 0.34 is a drop of 0.16 below the 0.35 limit
            // and asks for level 80. From 0.60, a reading of 0.44 drops as much but stays above
            // the limit and asks for 50.
            const float drop = _MemThreshold - fraction;
            // The baseline follows a rise of at least 0.05 but not a fall, so small losses add up
            // until they reach a step. It starts at 0, so the first sizeable reading sets it
            // without asking for a release.
            if (drop <= -MEM_THRESHOLD_STEP) _MemThreshold = fraction;
            if (fraction < MEM_RELEASE_THRESHOLD) {
                if (checkMemInterval > 10.0f) _NextCheckMemTime = now + 10.0f;
                if (drop >= MEM_THRESHOLD_STEP) _ReleaseLevel = std::max(_ReleaseLevel, ASSET_RELEASE_THRESHOLD);
            } else if (drop >= MEM_THRESHOLD_STEP_CHECK) {
                _ReleaseLevel = std::max(_ReleaseLevel, 50);
            }
        }
    }
    // Cleared even when no memory reading was available; otherwise ReleaseAsset would stay blocked
    // and FrameStep would check on every frame.
    _ReleaseOpt.reset();
}

void AssetManager::ReleaseAsset(int32_t level) {
    const float now = Now();
    if (_ReleaseOpt || now < _ReleaseTime) {
        // Too early, or an unload is still running: only the highest level asked for is kept, so
        // 50 followed by 80 leaves 80 pending. Negative levels are dropped.
        if (level >= 0 && level > _ReleaseLevel) _ReleaseLevel = level;
        return;
    }
    _ReleaseTime = now + releaseInterval;
    _LastReleaseLevel = _InBackground ? 100 : level;
    EngineLog::Info("asset release level = " + std::to_string(_LastReleaseLevel));
    // Each subscriber on its own: one that fails does not keep the others from hearing.
    for (const auto& handler : onReleaseAsset.Handlers()) {
        try {
            handler(_LastReleaseLevel);
        } catch (...) {
            EngineLog::Exception(std::current_exception());
        }
    }
    if (_LastReleaseLevel >= ASSET_RELEASE_THRESHOLD) {
        // Dispose may not add assets, but a copy keeps the walk safe whatever a holder does.
        const std::vector<AssetPtr> all = _assetOrder;
        for (const auto& a : all) a->Dispose(false);
        PackTexture::ReBuild();
    } else if (_LastReleaseLevel >= 1) {
        // A partial release disposes of the front share in weightComp order. Level 50 gives 50 /
        // 80 = 0.625, so 25 of 40 assets; levels 1 to 10 give a tenth, so 4 of 40. Sorting a copy
        // leaves the registry's order intact.
        std::vector<AssetPtr> sorted = _assetOrder;
        std::sort(sorted.begin(), sorted.end(), &Asset::weightComp);
        const float f = _LastReleaseLevel <= 10 ? 0.1f : static_cast<float>(_LastReleaseLevel) / 80.0f;
        const auto k = std::min(sorted.size(), static_cast<std::size_t>(f * static_cast<float>(sorted.size())));
        for (std::size_t i = 0; i < k; ++i) sorted[i]->Dispose(false);
    }
    // Runs at every level, even 0, where no asset is disposed of. It comes after the disposals so
    // that objects they let go of can be unloaded too, and the held operation blocks further
    // releases until CheckMemory clears it.
    _ReleaseOpt = torvex::BuiltinResources::UnloadUnusedAssets();
}

void AssetManager::KeepHeldObjects() {
    // The function-local static registers the provider once, however often this is called.
    static const std::uint64_t id = torvex::BuiltinResources::AddRootProvider(&HeldObjects);
    (void)id;
}

void AssetManager::HeldObjects(std::vector<torvex::Ref<torvex::Object>>& roots) {
    for (const auto& a : _assetOrder) {
        if (torvex::Alive(a->res())) roots.push_back(a->res());
        if (torvex::Alive(a->bundle())) roots.emplace_back(a->bundle());
    }
    roots.emplace_back(_blankTexture);
    roots.emplace_back(_defaultTexture);
    roots.emplace_back(_defaultAvatar);
    roots.emplace_back(_loadingTexture);
    roots.emplace_back(_commonShader);
    roots.emplace_back(_mainFont);
}

// Also restores the two public intervals and drops every subscriber of onReleaseAsset, so
// listeners have to subscribe again.
void AssetManager::ResetRelease() {
    checkMemInterval = 60.0f;
    releaseInterval = 60.0f;
    _NextCheckMemTime = 0.0f;
    _MemThreshold = 0.0f;
    _ReleaseOpt.reset();
    _LastReleaseLevel = 0;
    _ReleaseLevel = -1;
    _ReleaseTime = 0.0f;
    _InBackground = false;
    onReleaseAsset.Clear();
}

void AssetManager::Register() {
    ModuleStart::Set("AssetManager", ModuleStart::ASSET_MANAGER, [] {
        // The hooks are set before Init, so they are in place for whatever the module's start
        // triggers.
        L::SetDataLoads({[](const std::string& sub) { SetSub(sub); },
                         [](const std::string& f, bool enc) { return LoadExtData(f, enc); },
                         [](const std::string& p, bool enc) { return LoadInData(p, enc); }});
        HUD::SetHooks({[] { return mainFont(); }});
        DebugCmp::SetHooks({[] {
                                std::vector<DebugCmp::ResWin::Entry> out;
                                for (const auto& a : GetAvailableAssets()) out.push_back({a->name(), a});
                                return out;
                            },
                            [](int32_t level) { ReleaseAsset(level); }});
        CoreModule<AssetManager>::Init();
    });
    ModuleTemplates::SetLookup([](const std::string& name) { return LoadPrefab(name); });
}

const corelib::Type& AssetManager::StaticType() {
    static const corelib::Type& t = RegisterModuleType("AssetManager");
    return t;
}

}  // namespace vask
