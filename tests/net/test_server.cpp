// The server component's connection state machine against a scripted client, on the frame
// clock: timelines of connects, logins, heartbeats, pauses and stops.
#include <algorithm>
#include <cmath>

#include "platform/corelib/Exceptions.h"
#include "server_fixture.h"

namespace vask::test {
namespace {

using netclient::EventKind;
using ServerTest = ServerFixture;

// Attempts at about 0, 10 and 20 s (each attempt's deadline), then OnError(1001) and a rest.
TEST_F(ServerTest, AnUnreachableServerIsTriedThreeTimesThenFails) {
    // An address must be set before Startup, which otherwise leaves the component in Stop.
    Configure();
    srv->Startup();
    EXPECT_EQ(srv->Stat(), St::ReadyToConnect);
    Run(40);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(madeAt[0], 0.1f, 0.15f);
    EXPECT_NEAR(madeAt[1], 10.1f, 0.25f);
    EXPECT_NEAR(madeAt[2], 20.2f, 0.35f);
    ASSERT_EQ(srv->errors.size(), 1u);
    EXPECT_EQ(srv->errors[0].code, 1001);
    EXPECT_EQ(srv->errors[0].msg, "timed out (localised)");
    // The error falls due when the third attempt's own deadline ends: 20.2 + 10 s, plus a frame or
    // so. Each timeout is noticed on a frame boundary, so the slack grows by 0.1 s per step, from
    // 0.25 at the second attempt to 0.45 here.
    EXPECT_NEAR(srv->errors[0].at, 30.3f, 0.45f);
    EXPECT_EQ(srv->Stat(), St::ConnectFailed);
    EXPECT_TRUE(Warned("[svr]: [Connect] count[3] was overrun!!!"));
    EXPECT_TRUE(Logged("[svr]: try connect to svr"));
    // Resting: every frame voids the tasks, nothing more is tried.
    const int clears = srv->clears;
    Run(5);
    EXPECT_GT(srv->clears, clears);
    EXPECT_EQ(made.size(), 3u);
}

// A refused attempt is answered at once: the next one follows 3 s later.
TEST_F(ServerTest, RefusedAnswersAreRetriedThreeSecondsApart) {
    Configure();
    srv->Startup();
    Run(15, [&] {
        // The empty check comes first because there is no client to ask before the first connect.
        // The connecting check limits the answer to an attempt still in progress.
        if (!made.empty() && fake().connecting) fake().Answer(false, "refused");
    });
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(madeAt[1] - madeAt[0], 3.0f, 0.25f);
    EXPECT_NEAR(madeAt[2] - madeAt[1], 3.0f, 0.25f);
    ASSERT_EQ(srv->errors.size(), 1u);
    EXPECT_EQ(srv->errors[0].code, 1001);
    // Giving up also waits out the retry gap. With attempts near 0, 3 and 6 s, the error comes
    // near 9 s, well inside the 15 s run.
    EXPECT_NEAR(srv->errors[0].at - madeAt[2], 3.0f, 0.25f);
    EXPECT_TRUE(Logged("[svr]: connected to svr failed! error:\nrefused"));
}

// Both failures end in LoginFailed with code 1002, and the message tells them apart: the localised
// timeout text or the server's own. The link survives the first failure, so the second login goes
// out on the same client.
TEST_F(ServerTest, ASilentLoginTimesOutAndARejectedOneGivesTheServersMessage) {
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
    EXPECT_EQ(fake().logins[0], "game");
    // Taken on the frame where the login is first seen, so the 10 s below run from the send and
    // not from the connect.
    const float sent = Now();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::LoginFailed; }));
    EXPECT_NEAR(Now() - sent, 10.0f, 0.25f);
    ASSERT_EQ(srv->errors.size(), 1u);
    EXPECT_EQ(srv->errors[0].code, 1002);
    EXPECT_EQ(srv->errors[0].msg, "timed out (localised)");

    srv->Startup();  // connected: log in again
    EXPECT_EQ(srv->Stat(), St::Login);
    ASSERT_TRUE(RunUntil([&] { return fake().logins.size() == 2; }));
    netclient::Event err;
    err.kind = EventKind::LoginError;
    err.errorCode = 5;
    err.errorMessage = "bad ticket";
    // Raise queues the event; the state changes when the next frame pumps it.
    fake().Raise(err);
    Frame();
    EXPECT_EQ(srv->Stat(), St::LoginFailed);
    ASSERT_EQ(srv->errors.size(), 2u);
    EXPECT_EQ(srv->errors[1].code, 1002);
    EXPECT_EQ(srv->errors[1].msg, "bad ticket");
    EXPECT_TRUE(Logged("[svr]: login error code 5:bad ticket"));
}

// A login outstanding when the link drops: the reconnect logs in afresh instead of waiting for
// the old deadline and failing without a try.
TEST_F(ServerTest, AReconnectDuringALoginLogsInAfresh) {
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
    // Uses up part of the first login's 10 s deadline, so a deadline carried over to the new link
    // would still be running after the reconnect.
    Run(2);
    fake().Lost("idle");  // unanswered login, then the link drops
    ASSERT_TRUE(RunUntil([&] { return made.size() == 2 && srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    Run(1);
    // This count belongs to the second client, so 1 is the fresh login and not the one sent before
    // the drop.
    EXPECT_EQ(fake().logins.size(), 1u);
    EXPECT_EQ(srv->Stat(), St::Login);
    EXPECT_TRUE(srv->errors.empty());
}

TEST_F(ServerTest, NoLoginDataRetriesTheLoginNextFrame) {
    srv->giveLoginData = false;
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    // Many frames pass without login data. The component stays in Login, and the missing data is
    // not treated as a failure.
    Run(2);
    EXPECT_TRUE(fake().logins.empty());
    EXPECT_EQ(srv->Stat(), St::Login);
    srv->giveLoginData = true;
    // One frame is enough once data exists, so no retry delay sits between the tries.
    Frame();
    EXPECT_EQ(fake().logins.size(), 1u);
}

// Heartbeats at about 20, 23 and 26 s; the first frame after the third reconnects.
TEST_F(ServerTest, ASilentServerGetsThreeHeartbeatsThenAReconnect) {
    LoggedIn();
    // Silence is counted from run time 0 and not from the login. A login at 0.5 s puts the first
    // beat at 20 s, not 20.5; a login at 25 s would be overdue at once, hence the max below.
    const float login = Now();
    std::vector<float> beats;
    Run(40, [&] {
        // Recording stops at the reconnect, because the new client starts its own heartbeat count.
        // Comparing with beats.size() stores one time per new beat, however many frames pass in
        // between.
        if (made.size() == 1 && fake().Count("hb") > beats.size()) beats.push_back(Now());
    });
    ASSERT_GE(beats.size(), 3u);
    // Login zeroes the send and receive times: the first idle beat goes once RunTime > 20.
    EXPECT_NEAR(beats[0], std::max(20.0f, login), 0.25f);
    EXPECT_NEAR(beats[1] - beats[0], 3.0f, 0.25f);
    EXPECT_NEAR(beats[2] - beats[1], 3.0f, 0.25f);
    // At least two, not exactly two: nobody answers the new client, so its 10 s deadline ends near
    // 36 s and another attempt can start inside the 40 s run.
    ASSERT_GE(made.size(), 2u);
    EXPECT_NEAR(madeAt[1], beats[2] + 0.2f, 0.15f);  // the reconnect frame, then the connect
    EXPECT_TRUE(Logged("-> pp"));
}

TEST_F(ServerTest, AnyResponseResetsTheProbe) {
    LoggedIn();
    ASSERT_TRUE(RunUntil([&] { return fake().Count("hb") == 1; }));
    // The answer comes 1 s after the beat, inside the 3 s probe interval. Without a reset, the
    // next beat would follow about 2 s after the answer instead of 20.
    Run(1);
    fake().Reply("hb");
    Frame();
    const float answered = Now();
    ASSERT_TRUE(RunUntil([&] { return fake().Count("hb") == 2; }));
    EXPECT_NEAR(Now() - answered, 20.0f, 0.25f);  // the idle interval again, no emergency beat
    EXPECT_EQ(made.size(), 1u);
    // The parts are the task number, the return code and the command. A heartbeat answer belongs
    // to no task, so its number is -1.
    EXPECT_EQ(srv->gameEvents, (std::vector<std::string>{"-1 0 hb"}));
    EXPECT_TRUE(Logged("[svr] <- taskSN=-1  ret:0"));
}

TEST_F(ServerTest, AShortPauseSendsOneHeartbeatALongOneReconnects) {
    LoggedIn();
    srv->OnApplicationPause(true);
    // 5 s counts as a short pause and the 15 s further down as a long one; the limit between them
    // is not pinned here.
    Run(5);
    EXPECT_EQ(fake().Count("hb"), 0u);
    srv->OnApplicationPause(false);
    // The beat goes out inside the resume call itself, with no frame in between.
    EXPECT_EQ(fake().Count("hb"), 1u);
    EXPECT_EQ(srv->Stat(), St::Logined);

    // Answers the outstanding beat, so the second pause starts without a probe pending.
    fake().Reply("hb");
    Frame();
    srv->OnApplicationPause(true);
    EXPECT_TRUE(srv->IsBackground());
    Run(15);
    EXPECT_EQ(made.size(), 1u);  // nothing pumped or tried while paused
    srv->OnApplicationPause(false);
    // Resuming just changes the state; the new client is made on the following frame.
    EXPECT_EQ(srv->Stat(), St::ReadyToConnect);
    Frame();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->calls.back(), "disconnect");  // the old one closed, tasks kept
}

TEST_F(ServerTest, ADelayedStopKeepsTheLinkForItsGracePeriod) {
    LoggedIn();
    // Kept outside the lambda so that both runs continue one count and no beat is answered twice.
    size_t answered = 0;
    auto answer = [&] {  // a server that answers every heartbeat
        for (; answered < fake().Count("hb"); ++answered) fake().Reply("hb");
    };
    // IsStop turns true at once while Stat stays Logined: it reports the pending stop, not the
    // state of the link.
    srv->Stop(false);
    EXPECT_TRUE(srv->IsStop());
    Run(60, answer);
    EXPECT_EQ(srv->Stat(), St::Logined);
    srv->Startup();  // within 120 s: the connection stays
    EXPECT_FALSE(srv->IsStop());
    EXPECT_EQ(srv->Stat(), St::Logined);
    EXPECT_EQ(made.size(), 1u);

    fake().Reply("keep");  // keep the heartbeat idle
    srv->heartBeatInterval = 0;
    srv->Stop(false);
    const float stop = Now();
    Run(60, answer);
    srv->Stop(false);  // does not extend the grace period
    // Bounds the wait so that an extended grace period shows. 60 s have passed, so 100 more reach
    // 160 s; a period restarted by the second Stop would end at 180 s.
    for (float t = 0; t < 100 && srv->Stat() != St::Stop; t += kDt) {
        Frame();
        answer();
    }
    EXPECT_NEAR(Now() - stop, 120.0f, 0.25f);
    // When the grace period ends the component disables itself and closes the link, with no
    // further call from outside.
    EXPECT_FALSE(srv->enabled());
    EXPECT_FALSE(fake().connected);
}

TEST_F(ServerTest, IsStopInEveryState) {
    EXPECT_TRUE(srv->IsStop());
    Configure();
    srv->Startup();
    EXPECT_FALSE(srv->IsStop());
    srv->Stop(true);
    EXPECT_TRUE(srv->IsStop());
    EXPECT_EQ(srv->Stat(), St::Stop);
    LoggedIn();
    EXPECT_FALSE(srv->IsStop());
    srv->Stop(false);
    EXPECT_TRUE(srv->IsStop());
    // A pending stop does not block requests, and a request does not cancel the stop.
    EXPECT_TRUE(srv->SendRequest("x", nullptr));  // still connected: a send goes
    EXPECT_TRUE(srv->IsStop());
}

TEST_F(ServerTest, ConfigureTheSameAddressAppliesSettingsElseCloses) {
    LoggedIn();
    const struct {
        int32_t compress;
        uint32_t threshold;
    } cases[] = {{0, 2000000}, {-5, 2000000}, {50, 128}, {4096, 4096}};
    // Host, port and zone match, so the settings reach the live client and the login survives. A
    // compress value of 0 or below gives a threshold of 2000000, 50 is raised to 128, and 4096
    // passes unchanged.
    for (const auto& k : cases) {
        srv->Configure("127.0.0.1", 4000, "game", k.compress, true, true);
        EXPECT_EQ(fake().threshold, k.threshold) << k.compress;
        EXPECT_TRUE(fake().key);
        EXPECT_TRUE(srv->debug());
        EXPECT_EQ(srv->Stat(), St::Logined);
    }
    // One different port makes it another server: the client is closed and dropped, and the new
    // address waits for a Startup. The test can still read the old client's calls because made
    // holds a reference.
    srv->Configure("127.0.0.1", 4001, "game", 0, false, false);
    EXPECT_EQ(srv->Stat(), St::Stop);
    EXPECT_EQ(fake().calls.back(), "disconnect");
    EXPECT_EQ(srv->client(), nullptr);
    Run(2);
    EXPECT_EQ(made.size(), 1u);  // until Startup
}

TEST_F(ServerTest, ConnectClosesTheOldClientThenSetsUpTheNewOneInOrder) {
    Configure();
    // Replaces the first settings before a client exists, so the one made below gets encryption
    // and a threshold of 300.
    srv->Configure("127.0.0.1", 4000, "game", 300, true, false);
    srv->Startup();
    Frame();
    ASSERT_EQ(made.size(), 1u);
    // Comparing the whole list also catches extra calls. Listeners, key, threshold and encrypter
    // must all be in place before the connect, or early events and frames would miss them.
    EXPECT_EQ(fake().calls,
              (std::vector<std::string>{"listen Connection", "listen ConnectionRetry", "listen ConnectionResume",
                                        "listen ConnectionLost", "listen Login", "listen Logout", "listen LoginError",
                                        "listen ExtensionResponse", "listen UdpInit", "key on", "threshold 300",
                                        "encrypter", "connect 127.0.0.1:4000"}));
    // The attempt runs out: the connecting client is retired, not dropped.
    Run(10.5f);
    ASSERT_EQ(made.size(), 2u);
    // A client still connecting loses its listeners but gets no disconnect yet. It is parked in
    // the waste list until it stops connecting, so its late events cannot reach the component.
    EXPECT_EQ(made[0]->calls.back(), "unlisten");
    EXPECT_EQ(srv->WasteCount(), 1u);
    made[0]->connecting = false;  // it gave up: the next frame lets it go
    Frame();
    EXPECT_EQ(srv->WasteCount(), 0u);
}

TEST_F(ServerTest, EveryTransitionOfTheStateTable) {
    // Logined -> ConnectFailed by kick, ban or manual; -> ReadyToConnect otherwise.
    const struct {
        const char* reason;
        St to;
        std::optional<Server::DisconnectReason> hook;
    } lost[] = {
        {"kick", St::ConnectFailed, Server::DisconnectReason::Kick},
        {"ban", St::ConnectFailed, Server::DisconnectReason::Ban},
        {"manual", St::ConnectFailed, Server::DisconnectReason::Manual},
        {"idle", St::ReadyToConnect, std::nullopt},
        {"unknown", St::ReadyToConnect, std::nullopt},
    };
    for (const auto& k : lost) {
        SCOPED_TRACE(k.reason);
        LoggedIn();
        // Earlier rounds leave entries behind; clearing them makes the count below belong to this
        // loss alone.
        srv->disconnects.clear();
        fake().Lost(k.reason);
        Frame();
        if (k.to == St::ReadyToConnect) {
            // Both states are accepted because the frame that pumps the loss may already start the
            // new connect.
            EXPECT_TRUE(srv->Stat() == St::ReadyToConnect || srv->Stat() == St::Connecting);
        } else {
            EXPECT_EQ(srv->Stat(), k.to);
        }
        ASSERT_EQ(srv->disconnects.size(), k.hook ? 1u : 0u);
        if (k.hook) {
            EXPECT_EQ(srv->disconnects[0], *k.hook);
        }
        EXPECT_TRUE(Logged(std::string("[svr]: connection lost with reason : ") + k.reason));
        // A full stop brings every row back to the same start, so LoggedIn can build a new
        // session.
        srv->Stop(true);
    }

    // Connection resume: ConnectFailed -> Login.
    LoggedIn();
    fake().Lost("kick");
    Frame();
    ASSERT_EQ(srv->Stat(), St::ConnectFailed);
    // Set by hand because a resume event finds the client connected again. Even with the zone
    // filled in, the component logs in anew instead of going straight to Logined.
    fake().connected = true;
    fake().zone = "game";
    const size_t logins = fake().logins.size();
    fake().RaiseKind(EventKind::ConnectionResume);
    Frame();
    EXPECT_EQ(srv->Stat(), St::Login);
    EXPECT_EQ(fake().logins.size(), logins + 1);  // it logs in again
    EXPECT_TRUE(Logged("[svr]: connection resume!"));

    // Logined -> Login: a send finds the client outside a zone.
    srv->Stop(true);
    LoggedIn();
    fake().zone.clear();
    // The send returns false and moves the state within the call, without waiting for a frame. The
    // two failing sends below do the same.
    EXPECT_FALSE(srv->SendRequest("x", nullptr));
    EXPECT_EQ(srv->Stat(), St::Login);

    // any -> ReadyToConnect: a send finds the client gone.
    srv->Stop(true);
    LoggedIn();
    fake().connected = false;
    EXPECT_FALSE(srv->SendRequest("x", nullptr));
    EXPECT_EQ(srv->Stat(), St::ReadyToConnect);

    // A throwing send: logged, treated as a lost link.
    srv->Stop(true);
    LoggedIn();
    fake().throwOnSend = true;
    EXPECT_FALSE(srv->SendRequest("x", nullptr));
    EXPECT_EQ(srv->Stat(), St::ReadyToConnect);
    EXPECT_TRUE(Warned("[svr]:send request error:\nlink down"));

    // Logined -> LoginFailed: Logout, with the logout request while in a zone.
    srv->Stop(true);
    LoggedIn();
    // Logging out keeps the connection, so a later Startup can go straight to Login, as it does
    // after a failed login.
    srv->Logout();
    EXPECT_EQ(srv->Stat(), St::LoginFailed);
    EXPECT_EQ(fake().calls.back(), "logout");
    EXPECT_TRUE(fake().connected);

    // Login -> Connecting / ReadyToConnect as the client says.
    srv->Stop(true);
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    Frame();  // Login, login sent
    // Puts the client back into connecting behind the component's back. Startup goes by the
    // client's flags and not by its own Stat.
    fake().connected = false;
    fake().connecting = true;
    srv->Startup();  // connecting client: Connecting
    EXPECT_EQ(srv->Stat(), St::Connecting);
}

TEST_F(ServerTest, EventsInTheWrongStateWarnWithTheirTexts) {
    LoggedIn();
    fake().LoginOk();
    netclient::Event err;
    err.kind = EventKind::LoginError;
    err.errorCode = 3;
    err.errorMessage = "late";
    fake().Raise(err);
    // Kind and message are the only fields set, and the component takes that as a failed connect:
    // it logs the text besides warning about the state.
    fake().Raise([] {
        netclient::Event e;
        e.kind = EventKind::Connection;
        e.errorMessage = "late answer";
        return e;
    }());
    fake().RaiseKind(EventKind::ConnectionRetry);
    fake().RaiseKind(EventKind::Logout);
    fake().RaiseKind(EventKind::UdpInit);
    // A single frame drains everything queued above, and none of it moves the state.
    Frame();
    EXPECT_TRUE(Warned("[svr]:login success but status[Logined] not Login"));
    EXPECT_TRUE(Warned("[svr]:login error but status[Logined] not Login"));
    EXPECT_TRUE(Warned("[svr]: get connected message but status[Logined] not Connecting"));
    EXPECT_TRUE(Logged("[svr]: connected to svr failed! error:\nlate answer"));
    EXPECT_TRUE(Logged("[svr]:connection retry!"));
    EXPECT_TRUE(Logged("[svr] on logout"));
    EXPECT_TRUE(Logged("[svr]: OnUdpInit"));
    EXPECT_EQ(srv->Stat(), St::Logined);
    // The one success is from LoggedIn; the stray LoginOk warns without running the hook again.
    EXPECT_EQ(srv->loginSuccesses, 1);

    fake().Lost("kick");
    Frame();
    fake().Lost("idle");
    Frame();
    EXPECT_TRUE(Warned("[svr]:connect lost, but status[ConnectFailed] not match"));
}

TEST_F(ServerTest, UnconfiguredStartsAreRefused) {
    // Starting without an address is refused quietly, whereas the setting accessors below throw.
    srv->Startup();
    EXPECT_EQ(srv->Stat(), St::Stop);
    EXPECT_THROW(srv->Compress(), corelib::InvalidOperationException);
    EXPECT_THROW(srv->SetCompress(1), corelib::InvalidOperationException);
    EXPECT_THROW(srv->Encrypt(), corelib::InvalidOperationException);
    EXPECT_THROW(srv->SetEncrypt(true), corelib::InvalidOperationException);
    EXPECT_THROW(srv->debug(), corelib::InvalidOperationException);
    // Port 254 is refused and 255 is the lowest accepted. Configure takes either one; the check
    // shows at Startup.
    srv->Configure("127.0.0.1", 254, "game", 0, false, false);
    srv->Startup();
    EXPECT_EQ(srv->Stat(), St::Stop);
    srv->Configure("127.0.0.1", 255, "game", 0, false, false);
    srv->Startup();
    EXPECT_EQ(srv->Stat(), St::ReadyToConnect);
}

TEST_F(ServerTest, ConfigValidityAndComparison) {
    const struct {
        Server::Config c;
        bool invalid;
    } cases[] = {
        {{"h", 254, "z"}, true}, {{"h", 255, "z"}, false}, {{"", 4000, "z"}, true}, {{"h", 4000, ""}, true},
    };
    for (const auto& k : cases) EXPECT_EQ(k.c.Invalid(), k.invalid) << k.c.port << k.c.host << k.c.zone;
    // a and b differ in compression and both flags yet compare equal: host, port and zone decide.
    // c differs from a in its port.
    Server::Config a{"h", 1, "z", 5, true, true}, b{"h", 1, "z", 0, false, false}, c{"h", 2, "z"};
    EXPECT_TRUE(Server::Config::Compare(&a, &b));
    EXPECT_TRUE(Server::Config::Compare(&a, &a));
    EXPECT_FALSE(Server::Config::Compare(&a, &c));
    EXPECT_FALSE(Server::Config::Compare(&a, nullptr));
    // Two nulls do not count as equal, so a missing config never passes for the same address.
    EXPECT_FALSE(Server::Config::Compare(nullptr, nullptr));
}

TEST_F(ServerTest, ParseVerAndTheSetterFloors) {
    const struct {
        const char* text;
        int32_t v;
    } vers[] = {{"1.2.3", 10203}, {"1.2", 10200}, {"1.200.3", 19903}, {"0.0.1", 1}, {"0.0.2", 2},
                {"x.y", 1},       {"", 1},        {"2.5.7.9", 20507}, {"1.-4.2", 10002}};
    // The result is major * 10000 + minor * 100 + patch, and at least 1. In "1.200.3" the minor
    // part is cut to 99: 10000 + 9900 + 3 = 19903. A negative minor counts as 0, text that is no
    // number as 0, and a fourth part is ignored.
    for (const auto& k : vers) EXPECT_EQ(Server::ParseVer(k.text), k.v) << k.text;

    // Values below a setter's floor are raised to it, not rejected: 0 becomes 1 here, and a
    // timeout of 1 becomes 3.
    srv->SetReconnectCount(0);
    EXPECT_EQ(srv->ReconnectCount(), 1);
    srv->SetConnectDeltaTime(0);
    EXPECT_EQ(srv->ConnectDeltaTime(), 1);
    srv->SetRequestTimeout(1);
    EXPECT_EQ(srv->RequestTimeout(), 3);
    srv->SetEmergencyInterval(2);
    EXPECT_EQ(srv->EmergencyInterval(), 3);
    srv->SetEmergencyCount(0);
    EXPECT_EQ(srv->EmergencyCount(), 2);
    // An empty command does not take effect, so heartbeats keep a usable name.
    srv->SetCmdHeartBeat("");
    EXPECT_EQ(srv->CmdHeartBeat(), "hb");
    srv->SetCmdHeartBeat("ping");
    EXPECT_EQ(srv->CmdHeartBeat(), "ping");
    srv->SetReconnectCount(7);
    EXPECT_EQ(srv->ReconnectCount(), 7);
}

// The timers count the steady clock: moving the wall clock by an hour changes none of them.
TEST_F(ServerTest, AWallClockJumpMovesNoTimer) {
    for (int64_t jump : {int64_t{3600000}, int64_t{-3600000}}) {
        SCOPED_TRACE(jump);
        made.clear();
        madeAt.clear();
        Configure();
        srv->Startup();
        Run(2);
        ASSERT_EQ(srv->Stat(), St::Connecting);
        // On the wall clock, an hour forward would end the 10 s deadline at once and an hour back
        // would stretch it by an hour. On the steady clock, 2 + 5 = 7 s have passed either way.
        sp.clock().SetUnixMilliseconds(sp.clock().UnixMilliseconds() + jump);
        Run(5);
        EXPECT_EQ(srv->Stat(), St::Connecting);  // the 10 s deadline still ahead
        fake().Answer(true);
        ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
        fake().LoginOk();
        Frame();
        ASSERT_EQ(srv->Stat(), St::Logined);
        // Any answer restarts the idle interval, which gives the 20 s below a known starting
        // point.
        fake().Reply("r");
        Frame();
        const float answered = Now();
        const size_t beats = fake().Count("hb");
        sp.clock().SetUnixMilliseconds(sp.clock().UnixMilliseconds() + jump);
        ASSERT_TRUE(RunUntil([&] { return fake().Count("hb") == beats + 1; }));
        EXPECT_NEAR(Now() - answered, 20.0f, 0.25f);
        srv->Stop(true);
    }
}

// A hook that stops the component from inside the pump: the pump's client stays alive.
TEST_F(ServerTest, AHookThatStopsTheComponentInsideThePump) {
    srv->onLoginSuccess = [&] {
        srv->Stop(true);
        made.clear();  // the factory's references go too: only the pump's is left
    };
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    // A weak reference watches the client without keeping it alive. A shared one held here would
    // hide whether the pump lets go.
    std::weak_ptr<FakeClient> weak = made.back();
    fake().Answer(true);
    ASSERT_TRUE(RunUntil([&] { return !made.back()->logins.empty(); }));
    made.back()->LoginOk();
    made.back()->RaiseKind(EventKind::Logout);  // queued behind: never delivered to the removed listeners
    Frame();
    EXPECT_EQ(srv->Stat(), St::Stop);
    EXPECT_EQ(srv->loginSuccesses, 1);
    // The pump's own reference carried the client through the hook and ended with the frame, so
    // nothing leaks.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(Logged("[svr] on logout"));
}

TEST_F(ServerTest, ParkedClientsAreDisconnectedWhenTheComponentIsDisabledOrDestroyed) {
    Configure();
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    // The test's own reference keeps the client's call list readable after the component has let
    // it go.
    auto first = made.back();
    srv->Stop(true);  // still connecting: parked, then disconnected at once
    EXPECT_EQ(first->calls.back(), "disconnect");
    EXPECT_FALSE(first->connecting);
    EXPECT_EQ(srv->WasteCount(), 0u);

    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return made.size() == 2 && srv->Stat() == St::Connecting; }));
    auto second = made.back();
    srv->Configure("127.0.0.1", 4002, "game", 0, false, false);  // parks it, still enabled
    EXPECT_EQ(srv->WasteCount(), 1u);
    // Destroys the component along with its object, so srv must not be used from here on; second
    // stays valid through its own reference.
    torvex::DestroyImmediate(obj);
    EXPECT_EQ(second->calls.back(), "disconnect");
}

TEST_F(ServerTest, UdpFollowsTheSettingOnceConnected) {
    Configure();
    // Before the connection exists this just records the wish; the channel is opened on the frame
    // that handles the answer, to the same host and port as TCP.
    srv->SetUseUdp(true);
    srv->Startup();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    Frame();
    ASSERT_NE(fake().udp, nullptr);
    EXPECT_NE(std::find(fake().calls.begin(), fake().calls.end(), "udp 127.0.0.1:4000"), fake().calls.end());
    EXPECT_EQ(fake().udp->installs, 1);  // the packet hook on the new channel
    // Marks the channel as ready by hand. Turning the setting off then closes it within the call,
    // without a frame.
    fake().udpInited = true;
    srv->SetUseUdp(false);
    EXPECT_TRUE(fake().udp->disconnected);
}

}  // namespace
}  // namespace vask::test
