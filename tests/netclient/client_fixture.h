#pragma once
// A real client against the in-process loopback game server, and a recorder of its events.
// Waits block on the client's event queue or the server's records, never on a fixed sleep.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameServer.h"
#include "platform/netclient/Client.h"

namespace netclient::test {

using namespace std::chrono_literals;

inline constexpr auto kWait = 10s;

class ClientFixture : public ::testing::Test {
protected:
    void StartServer(gameserver::Scenario sc = {}) {
        server = std::make_unique<gameserver::GameServer>(std::move(sc));
        server->Start();
    }

    // A new client whose every event lands in `events`.
    std::shared_ptr<Client> NewClient() {
        auto c = CreateClient();
        for (size_t k = 0; k < kEventKindCount; ++k)
            c->AddEventListener(static_cast<EventKind>(k), [this](const Event& e) { events.push_back(e); });
        return c;
    }

    // Pumps until `done` holds; false after kWait.
    bool PumpUntil(Client& c, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + kWait;
        while (true) {
            c.ProcessEvents();
            if (done()) return true;
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= 0s) return false;
            c.WaitForEvents(std::chrono::duration_cast<std::chrono::milliseconds>(left) + 1ms);
        }
    }

    // Pumps until an event of `kind` arrived after the first `from` events; that event.
    const Event* WaitFor(Client& c, EventKind kind, size_t from = 0) {
        const Event* found = nullptr;
        PumpUntil(c, [&] {
            for (size_t i = from; i < events.size(); ++i)
                if (events[i].kind == kind) return (found = &events[i]) != nullptr;
            return false;
        });
        return found;
    }

    // Connected (and logged in when `login`) to the server.
    std::shared_ptr<Client> Connected(bool login = true) {
        auto c = NewClient();
        c->Connect("127.0.0.1", server->TcpPort());
        const Event* ev = WaitFor(*c, EventKind::Connection);
        EXPECT_TRUE(ev && ev->success) << (ev ? ev->errorMessage : "no connection event");
        if (login) {
            c->SendLogin("", "", "game", TypedObject::Create());
            EXPECT_NE(WaitFor(*c, EventKind::Login), nullptr);
        }
        events.clear();
        return c;
    }

    std::vector<Event> Of(EventKind kind) const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    std::unique_ptr<gameserver::GameServer> server;
    std::vector<Event> events;
};

}  // namespace netclient::test
