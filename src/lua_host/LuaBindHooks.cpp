/*
 * Holds two independent lists behind one mutex: hook names that were declared, and fills keyed by
 * hook name and library. Declaring and filling may happen in either order, because Fill accepts
 * unknown names and CheckDeclared compares the lists later. Run picks the fills of one name and
 * calls them on the state.
 */
#include "lua_host/LuaBindHooks.h"

#include <algorithm>
#include <mutex>

#include "platform/corelib/Exceptions.h"

namespace vask {

namespace {

struct FillEntry {
    std::string name;
    std::string library;
    LuaBindHooks::Hook hook;
};

struct Table {
    std::mutex mutex;
    std::vector<std::string> declared;
    std::vector<FillEntry> fills;

    bool IsDeclared(std::string_view name) const {
        return std::find(declared.begin(), declared.end(), name) != declared.end();
    }
};

Table& T() {
    // Never deleted, so calls made during static destruction still find it.
    static Table* t = new Table();
    return *t;
}

}  // namespace

void LuaBindHooks::Declare(std::string_view name) {
    std::lock_guard lock(T().mutex);
    if (!T().IsDeclared(name)) T().declared.emplace_back(name);
}

bool LuaBindHooks::IsDeclared(std::string_view name) {
    std::lock_guard lock(T().mutex);
    return T().IsDeclared(name);
}

std::vector<std::string> LuaBindHooks::Declared() {
    std::lock_guard lock(T().mutex);
    return T().declared;
}

void LuaBindHooks::Fill(std::string_view name, std::string_view library, Hook hook) {
    std::lock_guard lock(T().mutex);
    auto& fills = T().fills;
    auto it = std::find_if(fills.begin(), fills.end(),
                           [&](const FillEntry& f) { return f.name == name && f.library == library; });
    if (!hook) {
        // Erasing gives up the place in the order: a library that fills the hook again afterwards
        // runs last.
        if (it != fills.end()) fills.erase(it);
    } else if (it != fills.end()) {
        // Replacing in place keeps the library's position among the fills.
        it->hook = std::move(hook);
    } else {
        fills.push_back({std::string(name), std::string(library), std::move(hook)});
    }
}

void LuaBindHooks::Run(std::string_view name, luart::LuaState& state) {
    std::vector<Hook> hooks;
    {
        std::lock_guard lock(T().mutex);
        if (!T().IsDeclared(name))
            throw corelib::ArgumentException("the binding hook \"" + std::string(name) + "\" is not declared");
        // Hooks are copied under the lock and called after it is released, so a hook may itself
        // call Declare or Fill without deadlocking.
        for (const FillEntry& f : T().fills)
            if (f.name == name) hooks.push_back(f.hook);
    }
    for (const Hook& h : hooks) h(state);
}

void LuaBindHooks::CheckDeclared() {
    std::lock_guard lock(T().mutex);
    for (const FillEntry& f : T().fills)
        if (!T().IsDeclared(f.name))
            throw corelib::InvalidOperationException("the binding hook \"" + f.name + "\" filled by " + f.library +
                                                     " is declared by no library");
}

void LuaBindHooks::Reset() {
    std::lock_guard lock(T().mutex);
    T().declared.clear();
    T().fills.clear();
}

}  // namespace vask
