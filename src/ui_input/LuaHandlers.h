#pragma once
// Native handlers that call a Lua function: protected, through the function handle (so through
// the main state's entry guard); a failure is logged and the caller goes on. A handle whose
// state has closed is skipped.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/corelib/Value.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaRef.h"

namespace vask {

namespace lua_handler_detail {
// Objects go to Lua by address, plain values as they are.
template <class T>
decltype(auto) Pushed(T& v) {
    if constexpr (std::is_base_of_v<corelib::Object, std::remove_cvref_t<T>>) return &v;
    else return (v);
}
}  // namespace lua_handler_detail

// A handler of (A...) calling fn with the same values; a failure is logged as
// "<what> failed: <message>", with the first value as the log's object when it is an engine
// object. None for no function.
template <class... A>
std::function<void(A...)> LuaHandler(std::shared_ptr<luart::LuaFunction> fn, std::string what) {
    if (!fn) return nullptr;
    return [fn = std::move(fn), what = std::move(what)](A... args) {
        if (!fn->IsAlive()) return;
        try {
            fn->Invoke(lua_handler_detail::Pushed(args)...);
        } catch (const std::exception& e) {
            const torvex::Object* context = nullptr;
            if constexpr (sizeof...(A) > 0) {
                using First = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
                if constexpr (std::is_base_of_v<torvex::Object, First>) context = &std::get<0>(std::tie(args...));
            }
            torvex::Log::Error(what + " failed: " + e.what(), context);
        }
    };
}

// Releases the Lua handle a value holds (a function or a table), once.
inline void ReleaseLuaHandle(const corelib::Value& v) {
    using K = corelib::ValueKind;
    if (v.Kind() != K::LuaFunction && v.Kind() != K::LuaTable) return;
    if (auto* ref = dynamic_cast<luart::LuaRef*>(v.AsObject().get())) ref->Dispose();
}

}  // namespace vask
