/*
 * Keeps one slot for each name of a fixed list. Libraries fill slots by name in whatever sequence
 * they start, and Bind runs the filled ones in list order, so the list alone decides the order of
 * registration. Set and IsSet turn the name into an index before they lock, and a misspelt name
 * throws there.
 */
#include "lua_host/LuaBindCustom.h"

#include <algorithm>
#include <mutex>

#include "platform/corelib/Exceptions.h"

namespace vask {

namespace {

struct Hub {
    std::mutex mutex;
    std::vector<LuaBindCustom::Registration> entries;
};

// Built on first use and never deleted, so it outlives static destruction. Sizing the slots from
// Order() keeps every index from IndexOf in range.
Hub& TheHub() {
    static Hub* hub = [] {
        auto* h = new Hub();
        h->entries.resize(LuaBindCustom::Order().size());
        return h;
    }();
    return *hub;
}

size_t IndexOf(std::string_view entry) {
    const auto& order = LuaBindCustom::Order();
    auto it = std::find(order.begin(), order.end(), entry);
    if (it == order.end()) throw corelib::ArgumentException("unknown registration entry: " + std::string(entry));
    return static_cast<size_t>(it - order.begin());
}

}  // namespace

const std::vector<std::string>& LuaBindCustom::Order() {
    static const std::vector<std::string> order = {
        "LuaManager.Register",      "LuaCmp.Register",        "LuaContainer.Register",
        "LuaServer.Register",       "LuaWin.Register",        "LuaPage.Register",
        "LuaSrf.Register",          "LuaButton.Register",     "LuaCmpFloat.Register",
        "LuaFuncBridge.Register",   "LuaFloatEvent.Register", "LuaThreadManagerExtend.Register",
        "LuaUtil.Register",         "LuaStr.Register",        "LuaIO.Register",
        "LuaEffect.Register",       "LuaReflect.Register",    "LuaStateThread.Register",
        "LuaBaseExtend.ArrayReg",
    };
    return order;
}

void LuaBindCustom::Set(std::string_view entry, Registration registration) {
    const size_t i = IndexOf(entry);
    std::lock_guard lock(TheHub().mutex);
    TheHub().entries[i] = std::move(registration);
}

bool LuaBindCustom::IsSet(std::string_view entry) {
    const size_t i = IndexOf(entry);
    std::lock_guard lock(TheHub().mutex);
    return static_cast<bool>(TheHub().entries[i]);
}

void LuaBindCustom::Reset() {
    std::lock_guard lock(TheHub().mutex);
    auto& entries = TheHub().entries;
    // Slots are emptied, not erased: Set and IsSet index the vector without a size check.
    std::fill(entries.begin(), entries.end(), Registration());
}

void LuaBindCustom::Bind(luart::LuaState& state) {
    std::vector<Registration> entries;
    {
        std::lock_guard lock(TheHub().mutex);
        // The copy lets registrations run unlocked, so one may call Set without deadlocking; its
        // change takes effect at the next Bind.
        entries = TheHub().entries;
    }
    state.BeginModule(nullptr);
    for (const Registration& r : entries)
        if (r) r(state);
    state.EndModule();
}

}  // namespace vask
