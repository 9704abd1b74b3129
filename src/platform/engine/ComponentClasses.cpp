/*
 * Keeps the process-wide table of component classes, which Register fills through Add and the
 * lookups search in registration order, with one mutex around each access to the table.
 */
#include "platform/engine/ComponentClasses.h"

#include <deque>
#include <mutex>

namespace torvex {

namespace {

struct Table {
    std::mutex mutex;
    std::deque<ComponentClasses::Entry> entries;  // stable addresses
};

// Allocated once and never deleted, so code that runs during static destruction still finds a live
// table.
Table& T() {
    static Table* t = new Table();
    return *t;
}

}  // namespace

void ComponentClasses::Add(const corelib::Type& type, const ComponentClass& cls, std::string luaName) {
    if (luaName.empty()) luaName = type.Name();
    std::lock_guard lock(T().mutex);
    for (Entry& e : T().entries)
        if (e.type == &type) {
            // A type registered again keeps its entry and its place in the order.
            e.cls = &cls;
            e.luaName = std::move(luaName);
            return;
        }
    T().entries.push_back({&type, &cls, std::move(luaName)});
}

const ComponentClasses::Entry* ComponentClasses::Find(std::string_view name) {
    std::lock_guard lock(T().mutex);
    // Two passes, so a full name anywhere in the table wins over an equal Lua name registered
    // earlier.
    for (const Entry& e : T().entries)
        if (e.type->FullName() == name) return &e;
    for (const Entry& e : T().entries)
        if (e.luaName == name) return &e;
    return nullptr;
}

const ComponentClasses::Entry* ComponentClasses::Find(const corelib::Type& type) {
    std::lock_guard lock(T().mutex);
    for (const Entry& e : T().entries)
        if (e.type == &type) return &e;
    return nullptr;
}

std::vector<ComponentClasses::Entry> ComponentClasses::All() {
    std::lock_guard lock(T().mutex);
    return {T().entries.begin(), T().entries.end()};
}

}  // namespace torvex
