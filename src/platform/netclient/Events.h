#pragma once
// The client's events and the queue that carries them from the IO threads to the main thread.
//
// IO threads append events to a locked first-in-first-out queue; the main thread's pump
// delivers them in queue order to the listeners of their kind. Listeners are added one by one
// and removed all at once; an event still queued is never delivered to a removed listener.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <chrono>
#include <string>
#include <vector>

#include "platform/netclient/TypedValue.h"

namespace netclient {

enum class EventKind : uint8_t {
    Connection = 0,         // success, errorMessage
    ConnectionRetry = 1,    // nothing; this library never raises it
    ConnectionResume = 2,   // nothing; this library never raises it
    ConnectionLost = 3,     // reason
    Login = 4,              // data, zone
    Logout = 5,             // nothing
    LoginError = 6,         // errorCode, errorMessage
    ExtensionResponse = 7,  // cmd, data
    UdpInit = 8,            // success
};
inline constexpr size_t kEventKindCount = 9;

// "Connection", "ConnectionLost", ...
const char* EventKindName(EventKind kind);

// The reasons of a lost connection.
namespace LostReason {
inline constexpr const char* IDLE = "idle";
inline constexpr const char* KICK = "kick";
inline constexpr const char* BAN = "ban";
inline constexpr const char* MANUAL = "manual";    // the client's own Disconnect
inline constexpr const char* UNKNOWN = "unknown";  // a loss without a notice, or a protocol error
}  // namespace LostReason

struct Event {
    EventKind kind = EventKind::Connection;
    bool success = false;
    std::string errorMessage;
    int32_t errorCode = 0;
    std::string reason;
    std::string zone;
    std::string cmd;
    std::shared_ptr<TypedObject> data;  // login data, extension parameters
};

using EventListener = std::function<void(const Event&)>;

class EventQueue {
public:
    // Any thread.
    void Push(Event ev);
    size_t Pending() const;
    // Blocks until an event is queued or `timeout` passes; whether one is queued. For tools and
    // tests: the game never waits on it.
    bool WaitForEvents(std::chrono::milliseconds timeout) const;

    // Main thread.
    void AddListener(EventKind kind, EventListener fn);
    void RemoveAllListeners();
    // Delivers the events queued when it starts, in order. Before each call it looks at the
    // listeners again, so a listener removed by an earlier call gets nothing more. An exception
    // from a listener leaves the pump; the events not yet taken stay queued.
    void Pump();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::deque<Event> events_;
    std::vector<std::pair<EventKind, std::shared_ptr<EventListener>>> listeners_;
    uint64_t generation_ = 0;  // bumped by every removal
};

}  // namespace netclient
