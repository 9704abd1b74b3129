#pragma once
// A small multicast event. Handlers are called in subscription order on the raising thread;
// subscribing and unsubscribing are thread-safe and allowed from inside a handler. A handler
// subscribed under a key replaces an earlier one with the same key, so attaching twice is
// harmless and detaching by key is idempotent.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace torvex {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Unsubscribe.
    uint64_t Subscribe(Handler h) { return Insert(nullptr, std::move(h)); }
    // Keyed subscription (idempotent per key).
    uint64_t Subscribe(const void* key, Handler h) { return Insert(key, std::move(h)); }
    void Unsubscribe(uint64_t id) {
        std::lock_guard lock(mutex_);
        Erase([id](const Slot& s) { return s.id == id; });
    }
    void UnsubscribeKey(const void* key) {
        if (!key) return;
        std::lock_guard lock(mutex_);
        Erase([key](const Slot& s) { return s.key == key; });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        slots_ = std::make_shared<const std::vector<Slot>>();
    }
    bool Empty() const {
        std::lock_guard lock(mutex_);
        return slots_->empty();
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return slots_->size();
    }

    // Calls every handler subscribed when the raise began. Exceptions propagate to the caller.
    void Raise(Args... args) const {
        std::shared_ptr<const std::vector<Slot>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = slots_;
        }
        for (const Slot& s : *snapshot) s.handler(args...);
    }

private:
    struct Slot {
        uint64_t id;
        const void* key;
        Handler handler;
    };

    uint64_t Insert(const void* key, Handler h) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<std::vector<Slot>>(*slots_);
        uint64_t id = ++lastId_;
        if (key) {
            for (Slot& s : *next) {
                if (s.key == key) {
                    s.handler = std::move(h);
                    slots_ = std::move(next);
                    return s.id;
                }
            }
        }
        next->push_back(Slot{id, key, std::move(h)});
        slots_ = std::move(next);
        return id;
    }
    template <typename P>
    void Erase(P pred) {
        auto next = std::make_shared<std::vector<Slot>>();
        next->reserve(slots_->size());
        for (const Slot& s : *slots_)
            if (!pred(s)) next->push_back(s);
        slots_ = std::move(next);
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<Slot>> slots_ = std::make_shared<const std::vector<Slot>>();
    uint64_t lastId_ = 0;
};

}  // namespace torvex
