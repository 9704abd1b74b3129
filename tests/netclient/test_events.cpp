// The event queue between the IO threads and the main thread's pump.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/netclient/Events.h"

namespace netclient {
namespace {

// Builds the event most tests here push; the command string tells the events apart in the recorded
// results.
Event Ext(const std::string& cmd) {
    Event ev;
    ev.kind = EventKind::ExtensionResponse;
    ev.cmd = cmd;
    return ev;
}

TEST(EventQueue, DeliversInQueueOrderToTheListenersOfEachKind) {
    EventQueue q;
    std::vector<std::string> seen;
    q.AddListener(EventKind::ExtensionResponse, [&](const Event& e) { seen.push_back("ext " + e.cmd); });
    q.AddListener(EventKind::ConnectionLost, [&](const Event& e) { seen.push_back("lost " + e.reason); });
    q.AddListener(EventKind::ExtensionResponse, [&](const Event& e) { seen.push_back("ext2 " + e.cmd); });
    // Pushed from other threads one after another: the order is the push order.
    for (int i = 0; i < 3; ++i) std::thread([&, i] { q.Push(Ext(std::to_string(i))); }).join();
    Event lost;
    lost.kind = EventKind::ConnectionLost;
    lost.reason = "kick";
    q.Push(lost);
    Event login;
    login.kind = EventKind::Login;  // nobody listens: dropped quietly
    q.Push(login);
    q.Pump();
    // Each event goes to all listeners of its kind, in the order they were added, before the next
    // event is taken: "ext 0", "ext2 0", then "ext 1". The login event leaves no trace here but is
    // still consumed, hence nothing pending.
    EXPECT_EQ(seen, (std::vector<std::string>{"ext 0", "ext2 0", "ext 1", "ext2 1", "ext 2", "ext2 2", "lost kick"}));
    EXPECT_EQ(q.Pending(), 0u);
}

TEST(EventQueue, RemovalInsideAListenerStopsEveryLaterDelivery) {
    EventQueue q;
    std::vector<std::string> seen;
    q.AddListener(EventKind::ExtensionResponse, [&](const Event& e) {
        seen.push_back("first " + e.cmd);
        // Runs while the pump is in the middle of delivering "a". The second listener must miss
        // even that event, and "b" is used up with nobody to receive it, so the listener added
        // later does not see it either.
        q.RemoveAllListeners();
    });
    q.AddListener(EventKind::ExtensionResponse, [&](const Event& e) { seen.push_back("second " + e.cmd); });
    q.Push(Ext("a"));
    q.Push(Ext("b"));
    q.Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"first a"}));
    // A listener added afterwards gets only what arrives from then on.
    q.AddListener(EventKind::ExtensionResponse, [&](const Event& e) { seen.push_back("new " + e.cmd); });
    q.Push(Ext("c"));
    q.Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"first a", "new c"}));
}

TEST(EventQueue, AThrowingListenerLeavesThePumpAndTheRestStaysQueued) {
    EventQueue q;
    std::vector<std::string> seen;
    q.AddListener(EventKind::ExtensionResponse, [&](const Event& e) {
        seen.push_back(e.cmd);
        if (e.cmd == "boom") throw std::runtime_error("listener failed");
    });
    q.Push(Ext("a"));
    q.Push(Ext("boom"));
    q.Push(Ext("b"));
    q.Push(Ext("c"));
    // The event whose listener threw counts as delivered and is not retried; "b" and "c" keep
    // their places for the next pump. A caller that catches the exception can simply pump again.
    EXPECT_THROW(q.Pump(), std::runtime_error);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "boom"}));
    EXPECT_EQ(q.Pending(), 2u);
    q.Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "boom", "b", "c"}));
}

TEST(EventQueue, APumpDeliversOnlyWhatWasQueuedWhenItStarted) {
    EventQueue q;
    int calls = 0;
    q.AddListener(EventKind::ExtensionResponse, [&](const Event&) {
        ++calls;
        // Push is called while Pump is still running, so holding a non-recursive lock that both
        // take across the listener call would deadlock. A pump that ran until the queue was empty
        // would never return here. The new event waits for the next pump.
        q.Push(Ext("again"));  // a listener that always causes another event
    });
    q.Push(Ext("x"));
    q.Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(q.Pending(), 1u);
}

}  // namespace
}  // namespace netclient
