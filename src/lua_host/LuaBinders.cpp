/*
 * Keeps named binders sorted by rank at insertion, so RunAll only has to walk the list. It works
 * on a copy taken under the lock, which lets a binder call Add without deadlocking.
 */
#include "lua_host/LuaBinders.h"

#include <algorithm>
#include <mutex>

#include "util/VLogger.h"

namespace vask {

namespace {

struct Entry {
    std::string name;
    int rank;
    LuaBinders::Binder binder;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Table& T() {
    static Table* t = new Table();
    return *t;
}

}  // namespace

void LuaBinders::Add(const std::string& name, int rank, Binder binder) {
    std::lock_guard lock(T().mutex);
    auto& entries = T().entries;
    // Removing first also gives up the old place: with A and B both at 300, adding A again yields
    // B, A.
    std::erase_if(entries, [&](const Entry& e) { return e.name == name; });
    // After every binder of the same or a lower rank.
    auto pos = std::find_if(entries.begin(), entries.end(), [rank](const Entry& e) { return e.rank > rank; });
    entries.insert(pos, Entry{name, rank, std::move(binder)});
}

std::vector<std::string> LuaBinders::Names() {
    std::lock_guard lock(T().mutex);
    std::vector<std::string> out;
    for (const Entry& e : T().entries) out.push_back(e.name);
    return out;
}

void LuaBinders::RunAll(luart::LuaState& state) {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(T().mutex);
        entries = T().entries;
    }
    for (const Entry& e : entries) {
        // An entry with an empty binder still shows in Names() but is passed over here.
        if (!e.binder) continue;
        try {
            e.binder(state);
        } catch (const std::exception& ex) {
            util::VLogger::LogError("binder " + e.name + ": " + util::VLogger::FailureText(ex));
        }
    }
}

void LuaBinders::Reset() {
    std::lock_guard lock(T().mutex);
    T().entries.clear();
}

}  // namespace vask
