#include "platform/engine/FrameServices.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"

namespace torvex {

namespace {

struct Service {
    uint64_t id = 0;
    std::string name;
    int order = 0;
    std::function<void()> fn;
    bool removed = false;
};

struct Registry {
    // Per phase, sorted by order, then by id (the order of addition).
    std::array<std::vector<std::shared_ptr<Service>>, kFramePhaseCount> phases;
    uint64_t lastId = 0;
};

Registry& R() {
    // Never destroyed: libraries may remove their services during exit.
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

const char* FramePhaseName(FramePhase phase) noexcept {
    static constexpr const char* kNames[kFramePhaseCount] = {
        "Messages",       "WebStep",     "SceneSwitch", "Starts",   "FixedStep",  "Input",
        "InputStarts",    "Update",      "DelayedCalls", "Routines", "LateUpdate", "CanvasLayout",
        "CanvasGraphics", "Render",      "Gui",         "EndOfFrame", "Destroys",  "Release",
    };
    const auto i = static_cast<size_t>(phase);
    return i < static_cast<size_t>(kFramePhaseCount) ? kNames[i] : "?";
}

uint64_t FrameServices::Add(FramePhase phase, std::string name, int order, std::function<void()> fn) {
    if (!fn) throw corelib::ArgumentNullException("fn");
    const auto i = static_cast<size_t>(phase);
    if (i >= static_cast<size_t>(kFramePhaseCount))
        throw corelib::ArgumentOutOfRangeException("phase", "Unknown frame phase.");
    auto s = std::make_shared<Service>();
    s->id = ++R().lastId;
    s->name = std::move(name);
    s->order = order;
    s->fn = std::move(fn);
    auto& list = R().phases[i];
    // After every service of the same or a lower order.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const std::shared_ptr<Service>& x) { return o < x->order; });
    list.insert(at, s);
    return s->id;
}

bool FrameServices::Remove(uint64_t id) {
    for (auto& list : R().phases) {
        auto it = std::find_if(list.begin(), list.end(), [id](const auto& s) { return s->id == id; });
        if (it == list.end()) continue;
        (*it)->removed = true;
        list.erase(it);
        return true;
    }
    return false;
}

std::vector<std::string> FrameServices::Names(FramePhase phase) {
    std::vector<std::string> out;
    for (const auto& s : R().phases.at(static_cast<size_t>(phase))) out.push_back(s->name);
    return out;
}

namespace {
std::string Failed(const Service& s, FramePhase phase) {
    return "The frame service \"" + s.name + "\" (" + FramePhaseName(phase) + ") failed: ";
}
}  // namespace

void FrameServices::RunPart(FramePhase phase, bool before) {
    const auto& list = R().phases[static_cast<size_t>(phase)];
    if (list.empty()) return;
    // A copy: services may add or remove services.
    std::vector<std::shared_ptr<Service>> run;
    for (const auto& s : list)
        if ((s->order < 0) == before) run.push_back(s);
    for (const auto& s : run) {
        if (s->removed) continue;
        try {
            s->fn();
        } catch (const std::exception& e) {
            EngineLog::Error(Failed(*s, phase) + e.what());
        } catch (...) {
            EngineLog::Error(Failed(*s, phase) + "unknown exception");
        }
    }
}

}  // namespace torvex
