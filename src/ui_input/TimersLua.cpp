// The Lua class "TimerTask": its settings, Start and Stop, and its four events, which take
// Lua functions as `task.OnRun = task.OnRun + fn` (and `- fn`). A function is subscribed once
// per event however often it is added; the task's finish drops every handler.

#include <memory>
#include <string>
#include <type_traits>

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "ui_input/LuaHandlers.h"
#include "ui_input/Timers.h"
#include "ui_input/UiInputLua.h"

namespace vask {

namespace {

template <class Ev>
struct EventHandler;
template <class... A>
struct EventHandler<torvex::Event<A...>> {
    static typename torvex::Event<A...>::Handler Make(std::shared_ptr<luart::LuaFunction> fn, std::string what) {
        return LuaHandler<A...>(std::move(fn), std::move(what));
    }
};

// N is "TimerTask.<event>", E the event member.
template <luart::Name N, auto E>
int EventGet(lua_State* L) {
    luart::CheckSelf<TimerTask>(L, N.Last());
    bind::PushEventValue(L, N.text);
    return 1;
}
template <luart::Name N, auto E>
int EventSet(lua_State* L) {
    TimerTask& self = luart::CheckSelf<TimerTask>(L, N.Last());
    const bind::EventChange change = bind::CheckEventChange(L, bind::SetterValue(L), N.text);
    auto& event = self.*E;
    // The handle of a function is the same while one is alive, and the handler keeps it alive.
    const void* key = change.fn.get();
    if (change.add) event.Subscribe(key, EventHandler<std::remove_cvref_t<decltype(event)>>::Make(change.fn, N.text));
    else event.UnsubscribeKey(key);
    return 0;
}

template <luart::Name N, auto E, luart::Name Q, class T>
luart::ClassBinder<Q, T>& Event(luart::ClassBinder<Q, T>& cls) {
    return cls.RawVar(N.Last(), &luart::Protect<&EventGet<N, E>>, &luart::Protect<&EventSet<N, E>>);
}

}  // namespace

void BindTimers(luart::LuaState& state) {
    auto cls = luart::Class<"TimerTask", TimerTask>(state);
    // Timers run as routines of a scene object: every member refuses other threads.
    cls.Info()->mainThreadOnly = true;
    cls.Ctor<>()
        .Field<"Duration", &TimerTask::Duration>()
        .Field<"Looping", &TimerTask::Looping>()
        .Field<"IsRun", &TimerTask::IsRun>()
        .Method<"Start", &TimerTask::Start>()
        .Method<"Stop", &TimerTask::Stop>();
    Event<"TimerTask.OnStart", &TimerTask::OnStart>(cls);
    Event<"TimerTask.OnRun", &TimerTask::OnRun>(cls);
    Event<"TimerTask.OnExpiry", &TimerTask::OnExpiry>(cls);
    Event<"TimerTask.OnFinish", &TimerTask::OnFinish>(cls);
    cls.End();
}

}  // namespace vask
