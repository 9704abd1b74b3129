#pragma once
// A control's event (a button's click, a toggle's or slider's value change, ...). Two kinds of
// listener: persistent calls stored with the object (its template fills them; each names a
// target, a method and either no argument, a fixed one, or the event's value) and run-time
// listeners that code adds and removes. Invoking runs the persistent calls first, then the
// run-time listeners present when it started, each on its own: one that throws is logged and
// the next still runs. Removing the run-time listeners leaves the persistent ones in place.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/corelib/Value.h"
#include "platform/engine/PersistentCalls.h"

namespace torvex {

class UiEvent : public corelib::Object {
public:
    using Listener = std::function<void(const corelib::Value& value)>;

    UiEvent();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // A run-time listener; the id removes it. `key`, when given, identifies the listener for
    // RemoveListener(key) (a script's function, say); adding a key again adds it again.
    uint64_t AddListener(Listener fn, std::shared_ptr<const void> key = {});
    void RemoveListener(uint64_t id);
    // Removes every run-time listener added with this key.
    void RemoveListener(const std::shared_ptr<const void>& key);
    void RemoveAllListeners();
    int listenerCount() const noexcept { return static_cast<int>(listeners_.size()); }
    // No listener of either kind.
    bool empty() const noexcept { return listeners_.empty() && persistent_->calls.empty(); }

    // The stored calls (the template's list; never null).
    const std::shared_ptr<PersistentCallList>& persistent() const noexcept { return persistent_; }
    void SetPersistent(std::shared_ptr<PersistentCallList> list);
    int GetPersistentEventCount() const noexcept { return persistent_->Count(); }

    // Runs the persistent calls, then the run-time listeners, with the event's value (none for a click).
    void Invoke(const corelib::Value& value = {});

private:
    struct Entry {
        uint64_t id;
        Listener fn;
        std::shared_ptr<const void> key;
    };
    std::vector<std::shared_ptr<Entry>> listeners_;
    std::shared_ptr<PersistentCallList> persistent_;
    uint64_t nextId_ = 1;
};

}  // namespace torvex
