/*
 * Queues events under a mutex and hands them to listeners registered by kind. Push wakes waiters;
 * Pump takes events off one at a time and calls the matching listeners with the lock released. A
 * generation counter, raised by each removal, tells a running Pump that its copied listener list
 * is stale.
 */
#include "platform/netclient/Events.h"

namespace netclient {

const char* EventKindName(EventKind kind) {
    switch (kind) {
        case EventKind::Connection: return "Connection";
        case EventKind::ConnectionRetry: return "ConnectionRetry";
        case EventKind::ConnectionResume: return "ConnectionResume";
        case EventKind::ConnectionLost: return "ConnectionLost";
        case EventKind::Login: return "Login";
        case EventKind::Logout: return "Logout";
        case EventKind::LoginError: return "LoginError";
        case EventKind::ExtensionResponse: return "ExtensionResponse";
        case EventKind::UdpInit: return "UdpInit";
    }
    return "?";
}

void EventQueue::Push(Event ev) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(ev));
    }
    // Sent after unlocking, so a woken waiter does not run into a mutex still held here.
    cv_.notify_all();
}

size_t EventQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

bool EventQueue::WaitForEvents(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return !events_.empty(); });
}

void EventQueue::AddListener(EventKind kind, EventListener fn) {
    // An empty std::function would throw std::bad_function_call when Pump calls it.
    if (!fn) return;
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(kind, std::make_shared<EventListener>(std::move(fn)));
}

void EventQueue::RemoveAllListeners() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
    ++generation_;
}

void EventQueue::Pump() {
    size_t n;
    {
        std::lock_guard lock(mutex_);
        // Counted once, so events pushed by listeners wait for a later round: with 3 queued and 1
        // pushed meanwhile, this call takes at most 3.
        n = events_.size();
    }
    std::vector<std::shared_ptr<EventListener>> targets;
    for (; n > 0; --n) {
        Event ev;
        uint64_t generation;
        targets.clear();
        {
            std::lock_guard lock(mutex_);
            // A listener that itself calls Pump may have emptied the queue.
            if (events_.empty()) return;
            ev = std::move(events_.front());
            events_.pop_front();
            generation = generation_;
            for (const auto& [kind, fn] : listeners_)
                if (kind == ev.kind) targets.push_back(fn);
        }
        // Runs unlocked, so listeners may push events or change the listeners; the shared pointers
        // keep a function alive even if it removes itself.
        for (const auto& fn : targets) {
            {
                std::lock_guard lock(mutex_);
                if (generation != generation_) break;
            }
            (*fn)(ev);
        }
    }
}

}  // namespace netclient
