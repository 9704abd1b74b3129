// The server component with the real client against the loopback game server.
#include "GameServer.h"
#include "server_fixture.h"

namespace vask::test {
namespace {

using namespace std::chrono_literals;

class ServerLoopbackTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Server::SetClientFactory(nullptr);  // the Asio client
    }
    // One frame; first, while `waiting` holds, block on the client's queue so the fake frame
    // clock never runs ahead of the network.
    bool FrameAfter(const std::function<bool()>& waiting) {
        if (waiting() && srv->client() && !srv->client()->WaitForEvents(10s)) return false;
        Frame();
        return true;
    }
};

TEST_F(ServerLoopbackTest, ConnectsLogsInAndGetsItsHeartbeatAnswered) {
    gameserver::GameServer server;
    server.Start();
    srv->heartBeatInterval = 1;
    srv->Configure("127.0.0.1", server.TcpPort(), "game", 0, true, false);
    srv->Startup();
    int frames = 0;
    while (srv->heartbeats < 3 && frames++ < 2000) {
        // Waiting for the connection, the login answer, or the answer of a sent heartbeat.
        const auto st = srv->Stat();
        ASSERT_TRUE(FrameAfter([&] {
            return st == St::Connecting || (st == St::Login && !server.Records().empty()) ||
                   (st == St::Logined && srv->heartbeats > static_cast<int>(srv->gameEvents.size()));
        }));
    }
    ASSERT_EQ(srv->heartbeats, 3);
    EXPECT_EQ(srv->Stat(), St::Logined);
    EXPECT_EQ(srv->loginSuccesses, 1);
    EXPECT_TRUE(srv->errors.empty());
    const auto records = server.Records();
    size_t hb = 0;
    for (const auto& r : records) {
        if (r.cmd == "hb") ++hb;
        EXPECT_TRUE(r.flags & netclient::kFlagEncrypted);  // "encrypt" on: scrambled frames
    }
    EXPECT_GE(hb, 2u);
    EXPECT_GE(srv->gameEvents.size(), 2u);
    EXPECT_EQ(srv->gameEvents[0], "-1 0 hb");
}

// Stopping during a connect that the server never answers: the socket is closed at once.
TEST_F(ServerLoopbackTest, StoppingDuringAHangingConnectClosesTheSocket) {
    gameserver::Scenario sc;
    sc.answerHandshake = false;
    gameserver::GameServer server(sc);
    server.Start();
    srv->Configure("127.0.0.1", server.TcpPort(), "game", 0, false, false);
    srv->Startup();
    Frame();  // the start and the connect
    ASSERT_EQ(srv->Stat(), St::Connecting);
    ASSERT_TRUE(server.WaitForRecords(1, 10s));  // the handshake arrived
    EXPECT_EQ(server.SessionCount(), 1u);
    srv->Stop(true);
    EXPECT_TRUE(server.WaitForSessions(0, 10s));
    EXPECT_EQ(srv->WasteCount(), 0u);
}

// A scrambled, compressed session: every pack style of a reply decodes to the same text, and a
// scrambled UDP push passes the hook.
TEST_F(ServerLoopbackTest, ReplyPacksAndAUdpPushDecodeThroughTheScrambledSession) {
    const std::string text = "回复 " + std::string(300, 'r');
    gameserver::Scenario sc;
    sc.compressionThreshold = 128;
    for (auto pack : {gameserver::Pack::Text, gameserver::Pack::Bytes, gameserver::Pack::BytesP0, gameserver::Pack::Gzip,
                      gameserver::Pack::Scramble, gameserver::Pack::GzipScramble})
        sc.replies[gameserver::PackName(pack)] = {false, 0, pack, text, {}};
    gameserver::GameServer server(sc);
    server.Start();
    srv->heartBeatInterval = 0;
    srv->SetUseUdp(true);
    srv->Configure("127.0.0.1", server.TcpPort(), "game", 128, true, false);
    srv->Startup();
    int answered = 0;
    std::vector<std::shared_ptr<SvrTask>> tasks;
    for (int frames = 0; frames < 500 && srv->Stat() != St::Logined; ++frames)
        ASSERT_TRUE(FrameAfter([&] { return srv->Stat() == St::Connecting || srv->Stat() == St::Login; }));
    ASSERT_EQ(srv->Stat(), St::Logined);
    for (const char* name : {"text", "bytes", "p0", "p1", "p2", "p3"})
        tasks.push_back(srv->Send(name, nullptr, SvrCallback(+[](SvrTask&) {})));
    for (int frames = 0; frames < 500 && srv->texts.size() < tasks.size(); ++frames)
        ASSERT_TRUE(FrameAfter([&] { return true; }));
    ASSERT_EQ(srv->texts.size(), tasks.size());
    for (const auto& t : srv->texts) EXPECT_EQ(t, text);
    for (const auto& t : tasks) {
        EXPECT_TRUE(t->Success());
        ++answered;
    }
    EXPECT_EQ(answered, 6);
    for (const auto& r : server.Records()) EXPECT_TRUE(r.udp || (r.flags & netclient::kFlagEncrypted));

    // UDP went to the configured address, whose port the server also holds for UDP.
    ASSERT_EQ(server.UdpPort(), server.TcpPort());
    ASSERT_TRUE(server.WaitForUdp(10s));
    auto p = netclient::TypedObject::Create();
    p->PutUtfString("dat", text);
    server.PushDatagram("udp", p, true, true);
    const size_t before = srv->gameEvents.size();
    for (int frames = 0; frames < 500 && srv->gameEvents.size() == before; ++frames)
        ASSERT_TRUE(FrameAfter([&] { return true; }));
    ASSERT_EQ(srv->gameEvents.size(), before + 1);
    EXPECT_EQ(srv->gameEvents.back(), "-1 0 udp");
    EXPECT_EQ(srv->texts.back(), text);
}

}  // namespace
}  // namespace vask::test
