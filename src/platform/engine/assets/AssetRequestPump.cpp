/*
 * Keeps a static list of callbacks and runs them once per StepAll, dropping a callback when it
 * returns true. Add queues a step and, when no living pump exists, builds the hidden host object
 * whose Update drives StepAll. The list is separate from the component, so queued steps survive
 * the loss of the host and resume once Add has made another.
 */
#include "platform/engine/assets/AssetRequestPump.h"

#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace torvex {

namespace {
std::vector<std::function<bool()>>& Steps() {
    static std::vector<std::function<bool()>> s;
    return s;
}
Ref<AssetRequestPump>& Pump() {
    static Ref<AssetRequestPump> p;
    return p;
}
}  // namespace

void AssetRequestPump::Add(std::function<bool()> step) {
    Steps().push_back(std::move(step));
    if (!Alive(Pump())) {
        auto host = SceneObject::Create("[AssetRequests]");
        host->SetHideFlags(HideFlags::HideAndDontSave);
        DontDestroyOnLoad(host);
        Pump() = host->AddComponent<AssetRequestPump>();
    }
}

void AssetRequestPump::StepAll() {
    // Steps added while stepping run from the next call on.
    std::vector<std::function<bool()>> now;
    now.swap(Steps());
    std::vector<std::function<bool()>> keep;
    for (auto& s : now) {
        // Starts as true so that a step that throws is logged and dropped, not retried on every
        // frame.
        bool done = true;
        try {
            done = s();
        } catch (const std::exception& e) {
            EngineLog::Exception(e);
        }
        if (!done) keep.push_back(std::move(s));
    }
    for (auto& s : Steps()) keep.push_back(std::move(s));
    Steps().swap(keep);
}

std::size_t AssetRequestPump::pendingCount() noexcept { return Steps().size(); }

void AssetRequestPump::Update() { StepAll(); }

}  // namespace torvex
