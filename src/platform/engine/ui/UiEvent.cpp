/*
 * Delivers a control's event to the calls stored in a shared list and to the listeners added at
 * run time. Invoke works on copies of both lists, sending stored calls through RunCall, which
 * picks between a script's method and the target's registered one. Listeners sit behind shared
 * pointers, so that identity can be tested and an entry outlives its own removal.
 */
#include "platform/engine/ui/UiEvent.h"

#include <algorithm>

#include "platform/engine/EngineModule.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScriptComponent.h"

namespace torvex {

namespace {

// Script components take the call by name (registered or reflected methods); other targets
// through their registered type.
void RunCall(const PersistentCall& c, const corelib::Value& eventValue) {
    // The event's value takes the place of the stored argument only for calls flagged to receive
    // it.
    const corelib::Value& arg = c.passEventValue ? eventValue : c.argument;
    if (auto* sc = dynamic_cast<ScriptComponent*>(c.target.Get()); sc && Alive(c.target) && sc->HasMethod(c.method)) {
        try {
            sc->CallMethod(c.method, arg);
        } catch (const std::exception& e) {
            EngineLog::Error("Persistent call '" + c.method + "' failed: " + e.what(), sc);
        }
        return;
    }
    if (!c.passEventValue) {
        c.Invoke();
        return;
    }
    // A temporary call carries the event's value, leaving the stored call and its own argument
    // unchanged.
    PersistentCall(c.target, c.method, arg).Invoke();
}

}  // namespace

UiEvent::UiEvent() : persistent_(std::make_shared<PersistentCallList>()) {}

const corelib::Type& UiEvent::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UiEvent>("Torvex.UiEvent", kEngineModule).Done();
    return t;
}
const corelib::Type* UiEvent::GetType() const noexcept { return &StaticType(); }

uint64_t UiEvent::AddListener(Listener fn, std::shared_ptr<const void> key) {
    // Ids count up from 1 and removal does not free them, so an old id cannot hit a newer
    // listener.
    const uint64_t id = nextId_++;
    listeners_.push_back(std::make_shared<Entry>(Entry{id, std::move(fn), std::move(key)}));
    return id;
}

void UiEvent::RemoveListener(uint64_t id) {
    std::erase_if(listeners_, [id](const std::shared_ptr<Entry>& e) { return e->id == id; });
}

void UiEvent::RemoveListener(const std::shared_ptr<const void>& key) {
    // Listeners added without a key hold a null one, so a null argument would otherwise remove
    // them all.
    if (!key) return;
    std::erase_if(listeners_, [&key](const std::shared_ptr<Entry>& e) { return e->key == key; });
}

void UiEvent::RemoveAllListeners() { listeners_.clear(); }

void UiEvent::SetPersistent(std::shared_ptr<PersistentCallList> list) {
    // Null becomes an empty list because Invoke, empty and the persistent count dereference the
    // pointer unchecked.
    persistent_ = list ? std::move(list) : std::make_shared<PersistentCallList>();
}

void UiEvent::Invoke(const corelib::Value& value) {
    // A listener may change either list: run what was there when the event came.
    const std::vector<std::shared_ptr<PersistentCall>> calls = persistent_->calls;
    for (const auto& c : calls)
        if (c) RunCall(*c, value);
    // Copied after the persistent calls, so a listener they add still runs now, while one added by
    // a listener waits for the next event.
    const std::vector<std::shared_ptr<Entry>> now = listeners_;
    for (const auto& e : now) {
        // One removed by an earlier listener of this invocation does not run.
        if (std::find(listeners_.begin(), listeners_.end(), e) == listeners_.end()) continue;
        try {
            e->fn(value);
        } catch (const std::exception& ex) {
            Log::Exception(ex);
        } catch (...) {
            Log::Error("A listener of a control's event threw.");
        }
    }
}

}  // namespace torvex
