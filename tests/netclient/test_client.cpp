// The client over Asio against the loopback game server: connection, login, extension
// replies in every pack style, pushes, notices, large and scrambled bodies, broken frames.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Compression.h"
#include "util/Encryption.h"

namespace netclient::test {
namespace {

using gameserver::Pack;
using gameserver::Scenario;
using vask::util::Encryption;

// A port nobody listens on: bound once, then closed.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the system for any free one; getsockname then reads back
    // which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::shared_ptr<TypedObject> Params(int tid, const std::string& dat) {
    auto p = TypedObject::Create();
    // A tid of zero or less is left out, which gives a request without one.
    if (tid > 0) p->PutInt("tid", tid);
    p->PutUtfString("dat", dat);
    return p;
}

// The "dat" text of a reply, unpacked by its "p" as the component will.
std::string DatText(const TypedObject& obj) {
    // Text is returned as it is. Only a byte array is unpacked, and a missing "p" counts as 0,
    // meaning the bytes are the text itself. The work is done on a copy because the reply is
    // const.
    if (const std::string* s = obj.GetText("dat")) return *s;
    const auto* raw = obj.GetByteArray("dat");
    if (!raw) return "<no dat>";
    std::vector<uint8_t> b = *raw;
    switch (obj.Contains("p") ? obj.GetInt("p") : 0) {
        case 1: return Encryption::DecompressStr(b, 0);
        case 2: return Encryption::DecryptStr(b);
        case 3: return Encryption::DecompressStr(b, Encryption::EN_SKIP);
        default: return std::string(b.begin(), b.end());
    }
}

using ClientTest = ClientFixture;

TEST_F(ClientTest, ConnectsOnTheHandshakeLogsInAndGetsRepliesWithTheTidUnchanged) {
    StartServer();
    auto c = NewClient();
    EXPECT_FALSE(c->IsConnecting());
    EXPECT_EQ(c->CurrentZone(), "");
    bool connectedInHandler = false;
    // Runs inside the event, to show that the client already counts as connected when its
    // listeners hear of it.
    c->AddEventListener(EventKind::Connection, [&](const Event&) { connectedInHandler = c->IsConnected(); });
    c->Connect("127.0.0.1", server->TcpPort());
    // The handshake may be answered at any moment after Connect, so both states are accepted.
    EXPECT_TRUE(c->IsConnecting() || c->IsConnected());
    // WaitFor returns a pointer into `events`. A later pump may grow that vector and move its
    // elements, so use the pointer before waiting for anything else.
    const Event* conn = WaitFor(*c, EventKind::Connection);
    ASSERT_NE(conn, nullptr);
    EXPECT_TRUE(conn->success);
    EXPECT_TRUE(connectedInHandler);
    EXPECT_FALSE(c->IsConnecting());

    c->SendLogin("", "", "game", TypedObject::Create());
    const Event* login = WaitFor(*c, EventKind::Login);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->zone, "game");
    EXPECT_EQ(login->data->GetInt("uid"), 1);
    EXPECT_EQ(c->CurrentZone(), "game");

    // "tid" comes back as it went, whatever its type.
    auto p = TypedObject::Create();
    // A short where Params would put an int: the comparison below includes the type, so a server
    // or client that widened the number would fail it.
    p->PutShort("tid", 5);
    p->PutUtfString("dat", "hello");
    // Marks where the new events begin, so that WaitFor cannot return one recorded before the
    // request.
    const size_t before = events.size();
    c->SendExtension("echo", p);
    const Event* reply = WaitFor(*c, EventKind::ExtensionResponse, before);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->cmd, "echo");
    ASSERT_NE(reply->data->Get("tid"), nullptr);
    EXPECT_EQ(*reply->data->Get("tid"), TypedValue::Short(5));
    EXPECT_EQ(reply->data->GetInt("ret"), 0);
    EXPECT_EQ(DatText(*reply->data), "hello");

    const auto records = server->Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, MessageKind::Handshake);
    EXPECT_EQ(records[1].kind, MessageKind::Login);
    EXPECT_EQ(*records[1].data->GetText("zone"), "game");
    EXPECT_EQ(records[2].cmd, "echo");
    EXPECT_LE(records[0].time, records[2].time);
}

TEST_F(ClientTest, SendsAreRefusedWhileTheLinkIsDown) {
    auto c = NewClient();
    EXPECT_THROW(c->SendExtension("x", nullptr), corelib::InvalidOperationException);
    EXPECT_THROW(c->SendLogin("", "", "z", nullptr), corelib::InvalidOperationException);
    EXPECT_THROW(c->InitUdp("127.0.0.1", 1), corelib::InvalidOperationException);
    EXPECT_FALSE(c->UdpAvailable());
    // Without a link there is nothing to lose, so this neither throws nor queues a ConnectionLost
    // event.
    c->Disconnect();  // in any state
    c->ProcessEvents();
    EXPECT_TRUE(events.empty());
}

TEST_F(ClientTest, AClosedPortGivesAFailedConnectionEvent) {
    auto c = NewClient();
    // Connect does not throw for a refused port; the failure comes through the event queue. The
    // message is only required not to be empty, as its wording may depend on the system.
    c->Connect("127.0.0.1", ClosedPort());
    const Event* conn = WaitFor(*c, EventKind::Connection);
    ASSERT_NE(conn, nullptr);
    EXPECT_FALSE(conn->success);
    EXPECT_NE(conn->errorMessage, "");
    EXPECT_FALSE(c->IsConnected());
    EXPECT_FALSE(c->IsConnecting());
}

TEST_F(ClientTest, DisconnectWhileConnectingCancelsTheAttemptAndClosesTheSocket) {
    Scenario sc;
    // Without an answer to the handshake the client stays in the connecting state, which is the
    // state this test has to interrupt.
    sc.answerHandshake = false;
    StartServer(sc);
    auto c = NewClient();
    c->Connect("127.0.0.1", server->TcpPort());
    ASSERT_TRUE(server->WaitForRecords(1, kWait));  // the handshake arrived, unanswered
    EXPECT_TRUE(c->IsConnecting());
    c->Disconnect();
    EXPECT_FALSE(c->IsConnecting());
    EXPECT_FALSE(c->IsConnected());
    // No sessions left on the server shows that the socket was really closed and not just
    // forgotten by the client.
    EXPECT_TRUE(server->WaitForSessions(0, kWait));
    c->ProcessEvents();
    // An attempt that is cancelled before it succeeds gives neither a failed Connection nor a
    // ConnectionLost event; compare the Disconnect of a connected client, which does queue one.
    EXPECT_TRUE(events.empty());
}

TEST_F(ClientTest, LoginRejectedOrSilent) {
    Scenario reject;
    reject.login = Scenario::Login::Reject;
    reject.rejectCode = 7;
    reject.rejectMessage = "bad ticket";
    StartServer(reject);
    auto c = Connected(false);
    c->SendLogin("", "", "game", nullptr);
    const Event* err = WaitFor(*c, EventKind::LoginError);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->errorCode, 7);
    EXPECT_EQ(err->errorMessage, "bad ticket");
    EXPECT_EQ(c->CurrentZone(), "");

    Scenario silent;
    silent.login = Scenario::Login::Silent;
    // The scenario is swapped on the running server and the same client logs in again, so a
    // rejected login must leave the connection open.
    server->SetScenario(silent);
    events.clear();
    c->SendLogin("", "", "game", nullptr);
    // Sent after the login on the same connection, so once its reply is here the login has been
    // passed over. That proves the silence without waiting for a time-out.
    c->SendExtension("after", nullptr);  // the server answers this, not the login
    ASSERT_NE(WaitFor(*c, EventKind::ExtensionResponse), nullptr);
    EXPECT_TRUE(Of(EventKind::Login).empty());
    EXPECT_TRUE(Of(EventKind::LoginError).empty());
}

TEST_F(ClientTest, RepliesCarryDatInEveryPackStyle) {
    const struct {
        Pack pack;
        bool bytes;
        std::optional<int> p;
    } cases[] = {
        {Pack::Text, false, std::nullopt}, {Pack::Bytes, true, std::nullopt}, {Pack::BytesP0, true, 0},
        {Pack::Gzip, true, 1},             {Pack::Scramble, true, 2},        {Pack::GzipScramble, true, 3},
    };
    Scenario sc;
    // Holds characters outside ASCII, so a pack style that damages multi-byte text would show.
    const std::string text = "奖励 x3, reward ×3";
    // Each pack style is registered as a command of its own, named after the style; the 4 is the
    // "ret" checked below.
    for (const auto& k : cases) sc.replies[gameserver::PackName(k.pack)] = {false, 4, k.pack, text, {}};
    StartServer(sc);
    auto c = Connected();
    for (const auto& k : cases) {
        SCOPED_TRACE(gameserver::PackName(k.pack));
        const size_t before = events.size();
        // The scenario's text answers this command, so the "dat" sent here must not come back.
        c->SendExtension(gameserver::PackName(k.pack), Params(9, "ignored"));
        const Event* r = WaitFor(*c, EventKind::ExtensionResponse, before);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->data->GetInt("tid"), 9);
        EXPECT_EQ(r->data->GetInt("ret"), 4);
        EXPECT_EQ(r->data->GetByteArray("dat") != nullptr, k.bytes);
        // Tells a missing "p" from "p" = 0: both carry plain bytes and would unpack to the same
        // text.
        EXPECT_EQ(r->data->Contains("p"), k.p.has_value());
        if (k.p) {
            EXPECT_EQ(r->data->GetInt("p"), *k.p);
        }
        EXPECT_EQ(DatText(*r->data), text);
    }
    // The scrambled styles really are scrambled.
    const size_t before = events.size();
    c->SendExtension("p2", nullptr);
    const Event* r = WaitFor(*c, EventKind::ExtensionResponse, before);
    ASSERT_NE(r, nullptr);
    const auto* raw = r->data->GetByteArray("dat");
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(std::string(raw->begin(), raw->end()), text);
}

TEST_F(ClientTest, PushedEventsComeWithoutTidOnATimer) {
    Scenario sc;
    sc.pushEvery = 0.02;
    sc.pushCmd = "tick";
    sc.pushDat = "t";
    StartServer(sc);
    auto c = Connected();
    // Three arrivals without a single request show a repeating timer rather than one push at
    // login.
    ASSERT_TRUE(PumpUntil(*c, [&] { return Of(EventKind::ExtensionResponse).size() >= 3; }));
    for (const auto& e : Of(EventKind::ExtensionResponse)) {
        EXPECT_EQ(e.cmd, "tick");
        EXPECT_FALSE(e.data->Contains("tid"));
        EXPECT_EQ(*e.data->GetText("dat"), "t");
    }
}

TEST_F(ClientTest, HeartbeatsAreAnsweredOrMetWithSilence) {
    StartServer();
    auto c = Connected();
    c->SendExtension("hb", nullptr);
    const Event* r = WaitFor(*c, EventKind::ExtensionResponse);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cmd, "hb");
    EXPECT_EQ(r->data->GetInt("ret"), 0);

    Scenario silent;
    silent.answerHeartbeat = false;
    server->SetScenario(silent);
    events.clear();
    c->SendExtension("hb", nullptr);
    // Follows the heartbeat on the same connection. If the heartbeat had been answered, its reply
    // would come first and the command below would be "hb", not "probe".
    c->SendExtension("probe", nullptr);
    const Event* next = WaitFor(*c, EventKind::ExtensionResponse);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->cmd, "probe");
    EXPECT_EQ(Of(EventKind::ExtensionResponse).size(), 1u);
}

TEST_F(ClientTest, NoticesAndClosesEndTheConnectionWithTheirReason) {
    const struct {
        const char* name;
        std::function<void(gameserver::GameServer&)> act;
        const char* reason;
    } cases[] = {
        {"kick", [](auto& s) { s.Notice("kick"); }, LostReason::KICK},
        {"ban", [](auto& s) { s.Notice("ban"); }, LostReason::BAN},
        {"idle", [](auto& s) { s.Notice("idle"); }, LostReason::IDLE},
        {"abrupt", [](auto& s) { s.CloseAll(); }, LostReason::UNKNOWN},
    };
    StartServer();
    // Each case ends its connection, so each takes a new client from Connected(), which also
    // clears the events of the case before.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = Connected();
        k.act(*server);
        // The reason is taken from the notice when there was one; a close without notice leaves
        // UNKNOWN.
        const Event* lost = WaitFor(*c, EventKind::ConnectionLost);
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(lost->reason, k.reason);
        EXPECT_FALSE(c->IsConnected());
        EXPECT_EQ(c->CurrentZone(), "");
        EXPECT_THROW(c->SendExtension("x", nullptr), corelib::InvalidOperationException);
    }
    // The client's own disconnect.
    auto c = Connected();
    c->Disconnect();
    // Disconnect queues its event before it returns, so one pump without waiting is enough to see
    // it.
    c->ProcessEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::ConnectionLost);
    EXPECT_EQ(events[0].reason, LostReason::MANUAL);
    EXPECT_TRUE(server->WaitForSessions(0, kWait));
}

TEST_F(ClientTest, AReplyActionKicksAfterTheReply) {
    Scenario sc;
    // The server answers first and then ends the session with a ban, which is why BAN is the
    // reason expected below.
    sc.replies["leave"] = {false, 0, Pack::Text, "bye", gameserver::Action::Ban};
    StartServer(sc);
    auto c = Connected();
    c->SendExtension("leave", nullptr);
    ASSERT_NE(WaitFor(*c, EventKind::ConnectionLost), nullptr);
    // Connected() cleared the earlier events, so these two are the reply and the loss, in that
    // order: closing the link must not swallow a reply that was already sent.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::ExtensionResponse);
    EXPECT_EQ(events[1].reason, LostReason::BAN);
}

TEST_F(ClientTest, LogoutFromEitherSideEmptiesTheZone) {
    StartServer();
    auto c = Connected();
    c->SendLogout();
    ASSERT_NE(WaitFor(*c, EventKind::Logout), nullptr);
    EXPECT_EQ(c->CurrentZone(), "");
    // A logout ends the session in the zone but not the connection, so the next login needs no new
    // Connect.
    EXPECT_TRUE(c->IsConnected());

    c->SendLogin("", "", "game", nullptr);
    ASSERT_NE(WaitFor(*c, EventKind::Login), nullptr);
    EXPECT_EQ(c->CurrentZone(), "game");
    // WaitFor searches from the first event by default; without the clear it would find the Logout
    // of the first half at once and never wait for the server's.
    events.clear();
    server->Logout();
    ASSERT_NE(WaitFor(*c, EventKind::Logout), nullptr);
    EXPECT_EQ(c->CurrentZone(), "");
}

TEST_F(ClientTest, OneMebibyteBothWaysCompressedOrPlainByTheThreshold) {
    std::string big;
    big.reserve(1 << 20);
    // Numbered lines repeat enough to compress well, and the resize cuts the text to exactly
    // 1,048,576 bytes.
    for (int i = 0; big.size() < (1u << 20); ++i) big += "line " + std::to_string(i) + ";";
    big.resize(1 << 20);
    // The text is far above 128 and below 2,000,000, so the first pass compresses it and the
    // second sends it plain. The threshold is set on the server and on the client because each
    // side decides for what it sends.
    for (uint32_t threshold : {128u, 2000000u}) {
        SCOPED_TRACE(threshold);
        Scenario sc;
        sc.compressionThreshold = threshold;
        StartServer(sc);
        auto c = Connected();
        c->SetCompressionThreshold(threshold);
        EXPECT_EQ(c->CompressionThreshold(), threshold);
        c->SendExtension("big", Params(1, big));
        const Event* r = WaitFor(*c, EventKind::ExtensionResponse);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(*r->data->GetText("dat"), big);
        const auto records = server->Records();
        // The request was the last message sent, so its record is the last one; the flags and wire
        // size are those of the client's own frame.
        const auto& sent = records.back();
        EXPECT_EQ(*sent.data->GetObject("params")->GetText("dat"), big);
        const bool compressed = sent.flags & kFlagCompressed;
        EXPECT_EQ(compressed, threshold == 128u);
        EXPECT_EQ(sent.wire.size() < big.size(), threshold == 128u);
        // The next pass starts a server of its own with the other threshold.
        server.reset();
    }
}

// The server's scramble, recording the order of its calls.
class RecordingScrambler : public PacketEncrypter {
public:
    // The flag chooses between the two forms of the scramble, and Decrypt chooses by the same
    // flag. If the two branches ever disagreed, bodies would not come back as they went.
    void Encrypt(PacketBody& body) override {
        Log("encrypt", body);
        if (body.compressed)
            Encryption::Encrypt(std::span<uint8_t>(body.bytes), Encryption::EN_SKIP);
        else
            Encryption::Encrypt(std::span<uint8_t>(body.bytes));
    }
    void Decrypt(PacketBody& body) override {
        // Before inflation: a compressed body is still deflated (and scrambled) here.
        if (body.compressed) {
            // The trial runs on a copy, so it cannot change the body that is about to be
            // decrypted.
            std::vector<uint8_t> copy = body.bytes;
            bool inflates = true;
            try {
                Inflate(copy, 1 << 24);
            } catch (const std::exception&) {
                inflates = false;
            }
            // Set to false and never back, so a single body that already inflates here is enough
            // to fail the test at its end.
            if (inflates) beforeInflate = false;
        }
        Log("decrypt", body);
        if (body.compressed)
            Encryption::Decrypt(std::span<uint8_t>(body.bytes), Encryption::EN_SKIP);
        else
            Encryption::Decrypt(std::span<uint8_t>(body.bytes));
    }
    // Hands out a copy made under the lock, because the client may call the encrypter on its IO
    // thread while the test reads.
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::atomic<bool> beforeInflate{true};

private:
    void Log(const char* what, const PacketBody& body) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::string(what) + (body.compressed ? " compressed" : " plain"));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

TEST_F(ClientTest, AKeyScramblesEveryBodyAndTheWireNeverHoldsThePlaintext) {
    // 17 characters of marker and 300 of filler make 317 bytes, above the threshold of 128, so the
    // request and its echo are compressed as well as scrambled.
    const std::string secret = "PLAINTEXT-MARKER-" + std::string(300, 'q');
    Scenario sc;
    sc.compressionThreshold = 128;
    StartServer(sc);
    auto c = NewClient();
    auto enc = std::make_shared<RecordingScrambler>();
    // The key and the encrypter are set before Connect, so that the handshake is scrambled too;
    // the loop over all records below counts on it.
    c->SetCryptoKey(CryptoKey{});
    EXPECT_TRUE(c->HasCryptoKey());
    c->SetPacketEncrypter(enc);
    EXPECT_EQ(c->GetPacketEncrypter(), enc);
    c->SetCompressionThreshold(128);
    c->Connect("127.0.0.1", server->TcpPort());
    ASSERT_TRUE(WaitFor(*c, EventKind::Connection)->success);
    c->SendLogin("", "", "game", nullptr);
    ASSERT_NE(WaitFor(*c, EventKind::Login), nullptr);
    c->SendExtension("echo", Params(3, secret));
    const Event* r = WaitFor(*c, EventKind::ExtensionResponse);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r->data->GetText("dat"), secret);  // decrypted, then inflated

    for (const auto& rec : server->Records()) {
        // Covers every message the client sent, the handshake included, not just the one that
        // holds the marker.
        EXPECT_TRUE(rec.flags & kFlagEncrypted);
        const std::string wire(rec.wire.begin(), rec.wire.end());
        EXPECT_EQ(wire.find("PLAINTEXT-MARKER"), std::string::npos);
    }
    const auto calls = enc->Calls();
    // The handshake, the login and the request went out plain-sized, scrambled; the request
    // (over 128 bytes) compressed; the answers came back the same way.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "encrypt compressed"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "decrypt compressed"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "decrypt plain"), calls.end());
    // Shows the order on arrival: the encrypter was handed bodies that could not yet be inflated,
    // so decryption came first.
    EXPECT_TRUE(enc->beforeInflate);

    c->SetPacketEncrypter(nullptr);
    // Null does not leave the client without an encrypter: the getter still returns one.
    EXPECT_NE(c->GetPacketEncrypter(), nullptr);
    c->SetCryptoKey(std::nullopt);
    EXPECT_FALSE(c->HasCryptoKey());
}

TEST_F(ClientTest, OversizedAndCorruptFramesEndTheConnectionAsUnknown) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"over the body limit", {0x00, 0x01, 0x10, 0x00, 0x01}},
        {"bad flags", {0x9f, 0, 0, 0, 1, 0}},
        {"garbage body", {0x00, 0, 0, 0, 4, 0xde, 0xad, 0xbe, 0xef}},
        {"corrupt deflate", {kFlagCompressed, 0, 0, 0, 3, 1, 2, 3}},
        {"not an envelope", {0x00, 0, 0, 0, 2, 0x04, 0x00}},
    };
    StartServer();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each bad frame ends its connection, so each case needs a new client on the same server.
        auto c = Connected();
        server->SendRaw(k.bytes);
        const Event* lost = WaitFor(*c, EventKind::ConnectionLost);
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(lost->reason, LostReason::UNKNOWN);
        EXPECT_FALSE(c->IsConnected());
        // Waits for the old session to go before the next case connects.
        EXPECT_TRUE(server->WaitForSessions(0, kWait));
    }
}

TEST_F(ClientTest, EventsArriveInQueueOrder) {
    StartServer();
    auto c = Connected();
    for (int i = 0; i < 40; ++i) server->PushExtension("n" + std::to_string(i), nullptr);
    // Connected() left `events` empty, so index i must hold push number i.
    ASSERT_TRUE(PumpUntil(*c, [&] { return events.size() >= 40; }));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(events[i].cmd, "n" + std::to_string(i));
}

TEST_F(ClientTest, AListenerMayDisconnectAndDropTheLastReference) {
    StartServer();
    auto c = Connected();
    // The listener resets `c`, so the pump is called through a plain pointer, which must not be
    // used once ProcessEvents has returned.
    Client* raw = c.get();
    std::weak_ptr<Client> weak = c;
    int calls = 0;
    // Captures `c` by reference. A copy held by the client's own listener would keep the client
    // alive, and the weak pointer below would never expire.
    c->AddEventListener(EventKind::ExtensionResponse, [&](const Event&) {
        ++calls;
        // The second push may still be delivered in the same pump, after the first call has
        // emptied `c`.
        if (!c) return;
        c->Disconnect();
        c.reset();  // the last reference outside the pump
    });
    server->PushExtension("a", nullptr);
    server->PushExtension("b", nullptr);
    ASSERT_TRUE(raw->WaitForEvents(kWait));
    raw->ProcessEvents();  // the pump keeps the client alive until it returns
    EXPECT_EQ(c, nullptr);
    EXPECT_TRUE(weak.expired());
    // One or two calls are both right, depending on whether the second push was queued in time and
    // still delivered after the disconnect.
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(server->WaitForSessions(0, kWait));
}

TEST_F(ClientTest, UdpDatagramsReachTheDefaultHandlerOrAReplacedOneRaw) {
    StartServer();
    auto c = Connected();
    EXPECT_TRUE(c->UdpAvailable());
    EXPECT_FALSE(c->UdpInited());
    EXPECT_EQ(c->Udp(), nullptr);
    c->InitUdp("127.0.0.1", server->UdpPort());
    auto udp = c->Udp();
    ASSERT_NE(udp, nullptr);  // at once, before the answer
    const Event* init = WaitFor(*c, EventKind::UdpInit);
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(init->success);
    EXPECT_TRUE(c->UdpInited());
    // The server can send datagrams only once it has heard from the client's socket, so the pushes
    // below must wait for this.
    ASSERT_TRUE(server->WaitForUdp(kWait));

    // The default handler: each flag combination decoded into an extension response.
    const struct {
        bool compress, encrypt;
    } flags[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Set only now, after the handshake, login and UDP start have gone out without a key; the
    // encrypted datagrams below need both.
    c->SetCryptoKey(CryptoKey{});
    c->SetPacketEncrypter(std::make_shared<RecordingScrambler>());
    for (const auto& f : flags) {
        const size_t before = events.size();
        auto p = TypedObject::Create();
        p->PutUtfString("dat", std::string(200, 'u'));
        server->PushDatagram("udp", p, f.compress, f.encrypt);
        const Event* r = WaitFor(*c, EventKind::ExtensionResponse, before);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->cmd, "udp");
        EXPECT_EQ(*r->data->GetText("dat"), std::string(200, 'u'));
    }

    // A replaced handler gets every datagram raw, 3- and 4-byte ones included.
    std::mutex m;
    std::vector<std::vector<uint8_t>> raw;
    // Kept so that the handler installed later can still call the default one.
    const auto original = udp->GetDataHandler();
    std::condition_variable arrived;
    // Runs outside the test's thread, so the list is filled under the lock. The inner block
    // releases it before the notify, so the woken thread does not run straight into a held mutex.
    udp->SetDataHandler([&](std::vector<uint8_t>& d) {
        {
            std::lock_guard lock(m);
            raw.push_back(d);
        }
        arrived.notify_all();
    });
    EXPECT_NE(udp->GetDataHandler(), original);
    server->PushRawDatagram({0x40, 0, 0});
    server->PushRawDatagram({0x40, 0, 1, 0x7f});
    server->PushDatagram("raw", nullptr, false, false);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(arrived.wait_for(lock, kWait, [&] { return raw.size() >= 3; }));
    }
    EXPECT_EQ(raw[0], (std::vector<uint8_t>{0x40, 0, 0}));
    EXPECT_EQ(raw[1], (std::vector<uint8_t>{0x40, 0, 1, 0x7f}));
    EXPECT_EQ(raw[2][0], 0x00);
    c->ProcessEvents();
    // The four are those of the flag loop above. A replaced handler takes the default one's place
    // entirely, so its datagrams become events only if it passes them on.
    EXPECT_TRUE(Of(EventKind::ExtensionResponse).size() == 4u);  // nothing new went to the queue

    // The replaced handler can hand a datagram on to the one it replaced.
    udp->SetDataHandler([original](std::vector<uint8_t>& d) { (*original)(d); });
    const size_t before = events.size();
    // Sent ahead of the good datagram, so the arrival of "passed" also shows that the short one
    // did not stop the receiver.
    server->PushRawDatagram({0x00, 0, 0});  // too short to decode: dropped, no crash
    server->PushDatagram("passed", nullptr, false, false);
    const Event* r = WaitFor(*c, EventKind::ExtensionResponse, before);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cmd, "passed");

    // Closes the UDP side alone, through its own object rather than through the client.
    udp->Disconnect();
    EXPECT_FALSE(c->UdpInited());
}

// The data handler swapped over and over while datagrams arrive: each one is seen whole by the
// old or the new handler (run under the tsan preset too).
TEST_F(ClientTest, TheUdpHandlerSwapsWholeDuringTraffic) {
    StartServer();
    auto c = Connected();
    c->InitUdp("127.0.0.1", server->UdpPort());
    ASSERT_NE(WaitFor(*c, EventKind::UdpInit), nullptr);
    ASSERT_TRUE(server->WaitForUdp(kWait));
    // Atomic because the handlers count on the receiving side while this thread reads the totals
    // in its loop.
    std::atomic<int> seen{0}, torn{0};
    auto udp = c->Udp();
    auto counting = [&](std::vector<uint8_t>& d) {
        // The datagrams pushed below are 11 bytes, 3 in front of a payload of 8, with 0 and 8 as
        // the second and third byte. Any other size or value means that a handler saw a damaged
        // one.
        if (d.size() != 3 + 8 || d[1] != 0 || d[2] != 8) ++torn;
        ++seen;
    };
    constexpr int kDatagrams = 200;
    for (int i = 0; i < kDatagrams; ++i) server->PushRawDatagram({0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    // Ends early once all datagrams are counted; the limit of 2,000 turns is there because some
    // may never be.
    for (int i = 0; i < 2000 && seen < kDatagrams; ++i) {
        udp->SetDataHandler(counting);
        // Wrapping the same counter in another lambda makes every second swap install a handler of
        // a different type, while both still count into the same totals.
        udp->SetDataHandler([counting](std::vector<uint8_t>& d) mutable { counting(d); });
    }
    c.reset();  // joins the IO thread before the counters go
    EXPECT_EQ(torn.load(), 0);
    // An upper bound only: datagrams that came before the first swap went to the default handler,
    // and UDP itself may drop some.
    EXPECT_LE(seen.load(), kDatagrams);
}

}  // namespace
}  // namespace netclient::test
