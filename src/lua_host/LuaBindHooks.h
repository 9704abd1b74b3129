#pragma once
// Class-open extension hooks: the library whose binder opens a class declares a hook name and
// runs it while the class is open; any library above fills it with members of its own. Fills of
// one hook run in the order their libraries first filled it. A filled name that nobody declared
// stops the host's start-up with an error that names it.
//
//   LuaBindHooks::Declare("TransformExtend.Register");                   // the opening library
//   LuaBindHooks::Fill("TransformExtend.Register", "LuaComponents", fn);  // a library above
//   LuaBindHooks::Run("TransformExtend.Register", state);                 // its binder, class open

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/LuaState.h"

namespace vask {

class LuaBindHooks {
public:
    using Hook = std::function<void(luart::LuaState&)>;

    static void Declare(std::string_view name);
    static bool IsDeclared(std::string_view name);
    // Declared names in the order first declared.
    static std::vector<std::string> Declared();
    // Puts `hook` as the fill of `library` (replacing that library's earlier fill); an empty
    // hook removes it. The name need not be declared yet: CheckDeclared() judges that.
    static void Fill(std::string_view name, std::string_view library, Hook hook);
    // Runs the fills of a declared hook; an undeclared name throws ArgumentException.
    static void Run(std::string_view name, luart::LuaState& state);
    // Throws InvalidOperationException naming the first filled hook that nobody declared.
    static void CheckDeclared();
    // Nothing declared, nothing filled.
    static void Reset();
};

}  // namespace vask
