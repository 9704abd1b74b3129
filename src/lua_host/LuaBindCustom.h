#pragma once
// The registration hub: the hand-written Lua classes and modules of the system, registered into
// a new main state in one fixed order, into the global table. Each library that brings such a
// class fills its entry from its registration function (the Lua host's own in
// LuaHostLibrary::Register); entries not filled yet are skipped.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/LuaState.h"

namespace vask {

class LuaBindCustom {
public:
    using Registration = std::function<void(luart::LuaState&)>;

    // The entries in registration order ("LuaManager.Register", ..., "LuaBaseExtend.ArrayReg").
    static const std::vector<std::string>& Order();
    // Fills (or empties) an entry; an unknown name throws ArgumentException.
    static void Set(std::string_view entry, Registration registration);
    static bool IsSet(std::string_view entry);
    // Empties every entry.
    static void Reset();

    // Opens the global module, runs the filled entries in order and closes it. An exception
    // ends the hub.
    static void Bind(luart::LuaState& state);
};

}  // namespace vask
