/*
 * Keeps a mutex-guarded table of start functions sorted by rank, and the root component that runs
 * them. When a root awakes it takes over the shared _Instance from an older root, installs the
 * logger, runs the starts and ends with its own OnInit. Starts must therefore be set before the
 * root awakes to be run by it.
 */
#include "core/Main.h"

#include <algorithm>
#include <mutex>

#include "core/CoreLog.h"
#include "core/ModuleStart.h"
#include "core/VLogger.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace vask {

namespace {

struct Slot {
    std::string name;
    int rank;
    ModuleStart::Start start;
};

std::mutex& SlotsLock() {
    static std::mutex m;
    return m;
}
std::vector<Slot>& SlotTable() {
    static std::vector<Slot> slots;
    return slots;
}

}  // namespace

void ModuleStart::Set(const std::string& name, int rank, Start start) {
    std::lock_guard lk(SlotsLock());
    auto& slots = SlotTable();
    auto it = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.name == name; });
    // A name set again gives up its old place and may change rank. The position is searched only
    // after this erase, which invalidates iterators. With ranks 100, 200 and 300, a new 200 lands
    // just before the 300.
    if (it != slots.end()) slots.erase(it);
    // After every slot of the same or a lower rank.
    auto pos = std::find_if(slots.begin(), slots.end(), [rank](const Slot& s) { return s.rank > rank; });
    slots.insert(pos, Slot{name, rank, std::move(start)});
}

ModuleStart::Start ModuleStart::Get(const std::string& name) {
    std::lock_guard lk(SlotsLock());
    for (const auto& s : SlotTable())
        if (s.name == name) return s.start;
    return nullptr;
}

std::vector<std::string> ModuleStart::Slots() {
    std::lock_guard lk(SlotsLock());
    std::vector<std::string> out;
    for (const auto& s : SlotTable()) out.push_back(s.name);
    return out;
}

void ModuleStart::RunAll() {
    std::vector<Slot> slots;
    {
        // The starts run on a copy with the lock released, because a start that calls Set or Get
        // would otherwise lock the same non-recursive mutex again. Slots changed meanwhile do not
        // affect this run.
        std::lock_guard lk(SlotsLock());
        slots = SlotTable();
    }
    for (const auto& s : slots)
        if (s.start) s.start();
}

void ModuleStart::Reset() {
    std::lock_guard lk(SlotsLock());
    SlotTable().clear();
}

torvex::Ref<Main> Main::Instance() {
    if (torvex::Alive(_Instance)) return _Instance;
    if (auto found = torvex::FindObjectOfType<Main>()) {
        _Instance = found;
        return _Instance;
    }
    corelog::Error("main component can not find");
    return nullptr;
}

void Main::Awake() {
    if (Main* older = _Instance.Get(); older && older != this) {
        torvex::Destroy(older->transform()->root()->sceneObject());
        older->OnDispose();
    }
    // Stored before the starts run, so that a start asking for Main::Instance() gets this root.
    _Instance = torvex::Ref<Main>(this);
    torvex::DontDestroyOnLoad(transform()->root()->sceneObject());
    VLogger::Install();
    ModuleStart::RunAll();
    OnInit();
}

void Main::OnDestroy() {
    // A replaced root is destroyed after the newer one has stored itself, and must not clear that
    // reference.
    if (_Instance.Raw() == this) _Instance = nullptr;
}

const corelib::Type& Main::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Main>("Main", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

}  // namespace vask
