/*
 * Drives the component through real frames while the test answers for the network. The factory
 * puts new clients into made, fake() gives the latest one, and the hooks of TestServer store what
 * the component reports. LoggedIn walks the normal path: configure, start, wait for the connect,
 * answer it, wait for the login, accept it. Events raised on a fake take effect in a later frame,
 * so a test must step before it checks. The factory and the log and text hooks are global, and
 * TearDown has to undo them.
 */
#pragma once
// The server component on a scene object, stepped frame by frame with the fake clock, its
// clients made by a factory of scripted fakes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "core/L.h"
#include "net/NetLibrary.h"
#include "net/Server.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "support/SteppedPlayer.h"

namespace vask::test {

// Records every hook call.
class TestServer : public Server {
public:
    struct Error {
        int32_t code;
        std::string msg;
        // The run time at which the error was reported, on the same scale as Now() and madeAt.
        float at;
    };
    std::vector<Error> errors;
    std::vector<DisconnectReason> disconnects;
    int loginSuccesses = 0;
    int heartbeats = 0;
    int clears = 0;
    std::vector<std::string> gameEvents;  // "tsn ret cmd"
    std::vector<std::string> texts;       // their "dat" texts
    // When false, GetLoginData returns null, which plays a game that has no login data yet.
    bool giveLoginData = true;
    std::function<void()> onLoginSuccess;
    std::function<void(int32_t)> onTaskStart;

    using Server::GetTask;
    using Server::HeartBeat;
    using Server::InternalSend;
    using Server::SendRequest;

protected:
    void OnDisconnect(DisconnectReason r) override { disconnects.push_back(r); }
    void OnError(int32_t code, const std::string& msg) override { errors.push_back({code, msg, RunTime()}); }
    std::shared_ptr<netclient::TypedObject> GetLoginData() override {
        if (!giveLoginData) return nullptr;
        auto o = netclient::TypedObject::Create();
        o->PutUtfString("ticket", "t");
        return o;
    }
    void OnLoginSuccess(const std::shared_ptr<netclient::TypedObject>&) override {
        ++loginSuccesses;
        if (onLoginSuccess) onLoginSuccess();
    }
    void OnTaskStart(int32_t tsn) override {
        // The base hook runs first, so the test's callback sees the state it leaves behind.
        Server::OnTaskStart(tsn);
        if (onTaskStart) onTaskStart(tsn);
    }
    void OnClearTask() override {
        ++clears;
        Server::OnClearTask();
    }
    std::shared_ptr<netclient::TypedObject> GetHeartBeatData() override {
        ++heartbeats;
        return nullptr;
    }
    corelib::Value OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                               const std::shared_ptr<netclient::TypedObject>& obj) override {
        gameEvents.push_back(std::to_string(tsn) + " " + std::to_string(ret) + " " + func);
        texts.push_back(obj ? ZqvObjectGetData(*obj).value_or("<none>") : "<none>");
        return {};
    }
};

class ServerFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 0.1f;

    void SetUp() override {
        NetLibrary::Register();
        // The function captures this fixture, so it must be taken out in TearDown before the
        // fixture goes away.
        Server::SetClientFactory([this] {
            auto c = std::make_shared<FakeClient>();
            // The fake needs this pointer to keep itself alive while it delivers events.
            c->self = c;
            made.push_back(c);
            madeAt.push_back(Server::RunTime());
            return c;
        });
        Server::RestartRunTime();
        fallback = L::AddFallback([](const std::string& key) -> L::Text {
            // Gives the timeout text a known wording; other keys return nothing.
            if (key == Server::TIMEOUT_KEY) return std::string("timed out (localised)");
            return std::nullopt;
        });
        // Entries that are not warnings go to infos, errors included, so Logged finds errors as
        // well.
        log = torvex::Log::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            (e.type == torvex::LogType::Warning ? warnings : infos).push_back(e.message);
        });
        obj = torvex::SceneObject::Create("server");
        srv = obj->AddComponent<TestServer>().Get();
        srv->debugTag = "[svr]";
    }
    void TearDown() override {
        torvex::Log::threadedMessage().Unsubscribe(log);
        L::RemoveFallback(fallback);
        Server::SetClientFactory(nullptr);
    }

    void Frame() { sp.Frame(kDt); }
    // Frames for `seconds`; after each frame `each` runs.
    void Run(float seconds, const std::function<void()>& each = {}) {
        // Adding a half rounds to the nearest frame count: 0.26 seconds is 2.6 frames, which
        // becomes 3, and 0.04 seconds runs none.
        const int n = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < n; ++i) {
            Frame();
            if (each) each();
        }
    }
    // Frames until `done` or `limit` seconds; whether it held.
    bool RunUntil(const std::function<bool()>& done, float limit = 60) {
        // The condition is tried before the first frame and once more after the last, so a
        // condition that already holds costs no frame.
        for (float t = 0; t < limit; t += kDt) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Needs at least one client made; back() on an empty vector is undefined.
    FakeClient& fake() { return *made.back(); }
    float Now() const { return Server::RunTime(); }
    using St = Server::Status;

    void Configure(int port = 4000) { srv->Configure("127.0.0.1", port, "game", 0, false, false); }
    // Configured, started, connected and logged in.
    void LoggedIn() {
        Configure();
        srv->Startup();
        Frame();  // the start
        // A failed ASSERT leaves only this helper, and the calling test carries on after it.
        ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
        fake().Answer(true);
        ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); })) << Server::StatusName(srv->Stat());
        fake().LoginOk();
        ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Logined; }));
    }
    bool Warned(const std::string& text) const {
        // Compares the whole message, tag included, not a part of it.
        for (const auto& w : warnings)
            if (w == text) return true;
        return false;
    }
    bool Logged(const std::string& text) const {
        for (const auto& w : infos)
            if (w == text) return true;
        return false;
    }

    SteppedPlayer sp;
    torvex::Ref<torvex::SceneObject> obj;
    TestServer* srv = nullptr;
    std::vector<std::shared_ptr<FakeClient>> made;
    std::vector<float> madeAt;
    std::vector<std::string> warnings, infos;
    uint64_t log = 0;
    uint64_t fallback = 0;
};

}  // namespace vask::test
