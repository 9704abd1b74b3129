/*
 * Runs a scripted message server on the loopback address over TCP and UDP, recording what clients
 * send and answering as the current Scenario says. One IO thread runs the sockets, timers and
 * sessions: Read cuts the stream into frames, AddRecord stores each message, Handle answers it,
 * and replies leave through a write queue per session. The public methods post their work to that
 * thread, and share the scenario, records and flags with it under one mutex, with a condition
 * variable for the waiting calls. Start arms everything before the thread runs; Stop, the message
 * limit or the time limit closes it all.
 */
#include "GameServer.h"

#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <asio.hpp>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Codec.h"
#include "platform/netclient/Datagram.h"
#include "util/Encryption.h"

namespace gameserver {

using netclient::Envelope;
using netclient::MessageKind;
using netclient::TypedObject;
using vask::util::Encryption;
using asio::ip::tcp;
using asio::ip::udp;

// The short names are the only spelling of each form, as PackFromName compares against them. The
// "p" names carry the number that PutPackedDat writes under "p".
const char* PackName(Pack p) {
    switch (p) {
        case Pack::Text: return "text";
        case Pack::Bytes: return "bytes";
        case Pack::BytesP0: return "p0";
        case Pack::Gzip: return "p1";
        case Pack::Scramble: return "p2";
        case Pack::GzipScramble: return "p3";
    }
    return "?";
}

// Searches this list, so a new Pack value has to be added here as well as in PackName to be found
// by name.
std::optional<Pack> PackFromName(const std::string& name) {
    for (Pack p : {Pack::Text, Pack::Bytes, Pack::BytesP0, Pack::Gzip, Pack::Scramble, Pack::GzipScramble})
        if (name == PackName(p)) return p;
    return std::nullopt;
}

// An empty name means no action, while an unknown one gives nullopt, so the caller can tell a
// missing setting from a misspelt one.
std::optional<Action> ActionFromName(const std::string& name) {
    if (name.empty() || name == "none") return Action::None;
    if (name == "kick") return Action::Kick;
    if (name == "ban") return Action::Ban;
    if (name == "idle") return Action::Idle;
    if (name == "close") return Action::Close;
    if (name == "logout") return Action::Logout;
    return std::nullopt;
}

// Stores `text` under "dat" in the chosen form, with "p" as the tag that says how to unpack it.
// Text and Bytes write no tag at all; BytesP0 carries the same bytes as Bytes but with an explicit
// 0.
void PutPackedDat(TypedObject& obj, const std::string& text, Pack pack) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // Shared by the two compressed forms, which differ only in the stride handed to Compress: 0
    // for Gzip and EN_SKIP for GzipScramble. Unlike Scramble, they make no separate Encrypt call.
    auto packed = [&](int32_t stride) {
        auto c = Encryption::Compress(std::string_view(text), stride, 1);
        if (!c) throw corelib::InvalidOperationException("cannot pack the reply's dat");
        return std::move(*c);
    };
    switch (pack) {
        case Pack::Text: obj.PutUtfString("dat", text); return;
        case Pack::Bytes: obj.PutByteArray("dat", std::move(bytes)); return;
        case Pack::BytesP0:
            obj.PutByteArray("dat", std::move(bytes));
            obj.PutInt("p", 0);
            return;
        case Pack::Gzip:
            obj.PutByteArray("dat", packed(0));
            obj.PutInt("p", 1);
            return;
        case Pack::Scramble:
            Encryption::Encrypt(std::span<uint8_t>(bytes));
            obj.PutByteArray("dat", std::move(bytes));
            obj.PutInt("p", 2);
            return;
        case Pack::GzipScramble:
            obj.PutByteArray("dat", packed(Encryption::EN_SKIP));
            obj.PutInt("p", 3);
            return;
    }
}

namespace {

// The scramble the sessions mirror: strided for compressed bodies, whole otherwise.
class ScrambleEncrypter final : public netclient::PacketEncrypter {
public:
    void Encrypt(netclient::PacketBody& body) override {
        if (body.compressed)
            Encryption::Encrypt(std::span<uint8_t>(body.bytes), Encryption::EN_SKIP);
        else
            Encryption::Encrypt(std::span<uint8_t>(body.bytes));
    }
    // Has to choose the stride by the same flag as Encrypt; with a different stride the bytes
    // would not come back as they were.
    void Decrypt(netclient::PacketBody& body) override {
        if (body.compressed)
            Encryption::Decrypt(std::span<uint8_t>(body.bytes), Encryption::EN_SKIP);
        else
            Encryption::Decrypt(std::span<uint8_t>(body.bytes));
    }
};

// Names for the "kind" field of the record file; whatever reads that file depends on these
// spellings.
const char* KindName(MessageKind k) {
    switch (k) {
        case MessageKind::Handshake: return "handshake";
        case MessageKind::Login: return "login";
        case MessageKind::LoginOk: return "login_ok";
        case MessageKind::LoginError: return "login_error";
        case MessageKind::Logout: return "logout";
        case MessageKind::Extension: return "extension";
        case MessageKind::Disconnect: return "disconnect";
        case MessageKind::UdpInit: return "udp_init";
    }
    return "?";
}

}  // namespace

// Everything the IO thread works on. It is held by shared_ptr because posted work and pending
// handlers keep it alive through their own copies. Members marked guarded need the mutex; the
// sockets, sessions and udpCodec belong to the IO thread once it runs.
struct GameServer::Impl : std::enable_shared_from_this<GameServer::Impl> {
    // One TCP client. The sessions map holds it while it is open, and pending handlers hold it
    // too, so it outlives its removal from the map until they have finished.
    struct Session : std::enable_shared_from_this<Session> {
        // `socket` is declared before pushTimer and so is initialised first, which is why the
        // timer can take its executor from it.
        Session(Impl& server, tcp::socket s, int32_t sessionId)
            : owner(server), socket(std::move(s)), id(sessionId), pushTimer(socket.get_executor()) {
            codec.SetPacketEncrypter(std::make_shared<ScrambleEncrypter>());
        }
        Impl& owner;
        tcp::socket socket;
        int32_t id;
        netclient::FrameCodec codec;
        // Bytes received but not yet cut into frames; the tail of an incomplete frame waits here
        // for the next read.
        std::vector<uint8_t> buffer;
        std::array<uint8_t, 65536> readBuf{};
        // The front item is the one being written and must stay in place until its write
        // completes. push_back on a deque does not move the existing items.
        std::deque<std::vector<uint8_t>> writes;
        // Set once the handshake has been answered. Until then each message is treated as a
        // handshake, and the pushes made through OnEverySession pass this session by.
        bool shook = false;
        bool closed = false;
        // Asks WriteNext to drop the session once the queue is empty, so that a last notice is
        // sent before the socket closes.
        bool closeAfterWrites = false;
        std::optional<udp::endpoint> udpPeer;
        asio::steady_timer pushTimer;
    };

    explicit Impl(Scenario s) : scenario(std::move(s)), acceptor(io), udpSocket(io), limitTimer(io) {}

    // Declared ahead of the sockets and timers built on it, so it is constructed before them and
    // destroyed after them.
    asio::io_context io;
    std::thread thread;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Mutable, with the condition variable, so that the const queries and waits can lock it.
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    Scenario scenario;  // guarded
    std::vector<Record> records;  // guarded
    uint64_t received = 0;        // guarded
    bool stopped = false;         // guarded
    // Read and written only by Start and Stop, without the mutex, so those two must not run at the
    // same time.
    bool started = false;
    std::ofstream recordFile;     // guarded
    // Written by Start before the thread exists and unchanged afterwards, so they are read without
    // the mutex. Both are 0 until then.
    uint16_t tcpPort = 0, udpPort = 0;
    // A copy of sessions.size() for other threads, which may not touch the map itself.
    size_t sessionCount = 0;  // guarded
    bool udpSeen = false;  // guarded

    // IO thread only.
    tcp::acceptor acceptor;
    udp::socket udpSocket;
    asio::steady_timer limitTimer;
    std::array<uint8_t, 65535 + 3> udpBuf{};
    udp::endpoint udpFrom;
    std::map<int32_t, std::shared_ptr<Session>> sessions;
    // Counts up with each accepted connection, so an id is not handed out again while the server
    // runs. Clients get it as "sid" and send it back over UDP.
    int32_t nextId = 1;
    // OnDatagram opens incoming datagrams and seals its UdpInit answer with this codec;
    // PushDatagram builds one of its own for each push.
    netclient::FrameCodec udpCodec;  // sealing of pushed datagrams

    // Needed after each change to `sessions`, or WaitForSessions would go on waiting on an old
    // count.
    void CountSessions() {
        {
            std::lock_guard lock(mutex);
            sessionCount = sessions.size();
        }
        cv.notify_all();
    }

    // Returns a copy, so a handler works from one consistent scenario even if SetScenario replaces
    // it meanwhile.
    Scenario GetScenario() {
        std::lock_guard lock(mutex);
        return scenario;
    }

    // Seconds since the server object was constructed, not since Start. The steady clock keeps
    // record times from jumping when the system time is changed.
    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // False when the message limit is reached (the server stops).
    bool AddRecord(Record r) {
        // Decided under the lock but acted on after it, because StopOnIo takes the same mutex,
        // which is not recursive.
        bool stop;
        {
            std::lock_guard lock(mutex);
            if (recordFile.is_open()) {
                recordFile << "{\"t\": " << r.time << ", \"session\": " << r.session << ", \"channel\": \""
                           << (r.udp ? "udp" : "tcp") << "\", \"flags\": " << int(r.flags) << ", \"kind\": \""
                           << KindName(r.kind) << "\", \"cmd\": " << netclient::QuotedText(r.cmd)
                           << ", \"data\": " << netclient::QuotedText(r.data ? r.data->Dump() : "") << "}\n";
                // Flushed before the record becomes visible in `records`, so a thread that has
                // waited for a record also finds its line in the file.
                recordFile.flush();
            }
            records.push_back(std::move(r));
            ++received;
            // The message that reaches the limit is still recorded but not answered: with a limit
            // of 3, the third one is stored, the server stops, and the false result keeps the
            // caller from handling it.
            stop = received >= scenario.messageLimit;
        }
        cv.notify_all();
        if (stop) StopOnIo();
        return !stop;
    }

    // Keeps one accept pending and starts the next when it completes. Closing the acceptor
    // completes it with an error, which ends the chain.
    void Accept() {
        acceptor.async_accept([self = shared_from_this()](const asio::error_code& ec, tcp::socket s) {
            if (ec) return;
            asio::error_code ignored;
            s.set_option(tcp::no_delay(true), ignored);
            auto session = std::make_shared<Session>(*self, std::move(s), self->nextId++);
            // Read once per connection, so a later SetScenario changes the threshold only for
            // clients that connect after it.
            session->codec.SetCompressionThreshold(self->GetScenario().compressionThreshold);
            self->sessions[session->id] = session;
            self->CountSessions();
            self->Read(session);
            self->Accept();
        });
    }

    // Keeps one read pending per session. Each completion handles all the whole frames received so
    // far and then reads again, unless the session was closed or the server stopped. Capturing `s`
    // keeps the buffers alive while the read is pending.
    void Read(const std::shared_ptr<Session>& s) {
        s->socket.async_read_some(asio::buffer(s->readBuf), [this, s](const asio::error_code& ec, size_t n) {
            // Drop may have run while this read was pending; the session is then already out of
            // the map.
            if (s->closed) return;
            if (ec) return Drop(s);
            s->buffer.insert(s->buffer.end(), s->readBuf.begin(), s->readBuf.begin() + static_cast<long>(n));
            try {
                while (true) {
                    const auto size = s->codec.FrameSize(s->buffer);
                    // TCP keeps no message borders. With frames of 24 bytes and 50 bytes buffered,
                    // two frames are handled and 2 bytes stay for the next read.
                    if (!size || s->buffer.size() < *size) break;
                    // Copied out before the erase, since the record keeps the frame's bytes.
                    std::vector<uint8_t> frame(s->buffer.begin(), s->buffer.begin() + static_cast<long>(*size));
                    s->buffer.erase(s->buffer.begin(), s->buffer.begin() + static_cast<long>(*size));
                    // Mirror the client: scrambled frames in, scrambled frames out.
                    if (frame[0] & netclient::kFlagEncrypted) s->codec.SetCryptoKey(netclient::CryptoKey{});
                    Envelope env = s->codec.ReadFrame(frame);
                    Record r;
                    r.time = Now();
                    r.session = s->id;
                    // Taken before `frame` is moved into the record a few lines down; after that
                    // move its first byte can no longer be read.
                    r.flags = frame[0];
                    r.kind = env.kind;
                    if (const std::string* cmd = env.data->GetText("cmd")) r.cmd = *cmd;
                    r.data = env.data;
                    r.wire = std::move(frame);
                    // On false StopOnIo has already dropped this session, so there is nothing left
                    // to answer or read.
                    if (!AddRecord(std::move(r))) return;
                    Handle(s, env);
                    if (s->closed) return;
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vask-gameserver: session %d: %s\n", s->id, e.what());
                return Drop(s);
            }
            Read(s);
        });
    }

    // Answers one recorded message. The handshake has to come first; after it the message kind
    // selects the reply, and kinds not listed are recorded but get no answer.
    void Handle(const std::shared_ptr<Session>& s, const Envelope& env) {
        const Scenario sc = GetScenario();
        if (!s->shook) {
            // An exception from here reaches the catch in Read, which logs it and drops the
            // session.
            netclient::CheckHandshake(env);
            // Leaves `shook` false, so the next message is checked as a handshake again.
            if (!sc.answerHandshake) return;
            s->shook = true;
            Envelope answer = netclient::MakeHandshake();
            answer.data->PutInt("sid", s->id);
            return Send(s, answer);
        }
        switch (env.kind) {
            case MessageKind::Login: {
                if (sc.login == Scenario::Login::Silent) return;
                if (sc.login == Scenario::Login::Reject) {
                    Envelope e{MessageKind::LoginError, TypedObject::Create()};
                    e.data->PutShort("code", sc.rejectCode);
                    e.data->PutUtfString("msg", sc.rejectMessage);
                    return Send(s, e);
                }
                Envelope ok{MessageKind::LoginOk, TypedObject::Create()};
                ok.data->PutUtfString("zone", sc.zone);
                auto data = sc.loginData;
                if (!data) {
                    data = TypedObject::Create();
                    data->PutInt("uid", 1);
                }
                ok.data->PutObject("data", data);
                Send(s, ok);
                // Started after the login answer is queued, so the client gets that answer ahead
                // of the first push.
                if (sc.pushEvery > 0) SchedulePush(s, sc.pushEvery);
                return;
            }
            case MessageKind::Logout:
                return Send(s, Envelope{MessageKind::Logout, TypedObject::Create()});
            case MessageKind::Extension: {
                const std::string* cmdp = env.data->GetText("cmd");
                const std::string cmd = cmdp ? *cmdp : "";
                auto params = env.data->GetObject("params");
                if (!params) params = TypedObject::Create();
                // An entry in `replies` for the heartbeat command takes precedence over the
                // built-in answer, which allows a script to change it.
                if (cmd == sc.heartbeatCmd && !sc.replies.count(cmd)) {
                    if (!sc.answerHeartbeat) return;
                    auto p = TypedObject::Create();
                    p->PutInt("ret", 0);
                    return SendExtension(s, cmd, p);
                }
                const auto it = sc.replies.find(cmd);
                // Refers into the local copy `sc`, so it stays valid to the end of this call
                // whatever SetScenario does.
                const Reply& reply = it != sc.replies.end() ? it->second : sc.reply;
                if (!reply.silent) {
                    auto p = TypedObject::Create();
                    // Copied back with its original type, so the client can match the reply to its
                    // request.
                    if (const netclient::TypedValue* tid = params->Get("tid")) p->Put("tid", *tid);
                    p->PutInt("ret", reply.ret);
                    // The text is the scripted dat if there is one, else the request's own dat
                    // sent back, else "ok".
                    std::string text = "ok";
                    if (reply.dat)
                        text = *reply.dat;
                    else if (const std::string* d = params->GetText("dat"))
                        text = *d;
                    PutPackedDat(*p, text, reply.pack);
                    SendExtension(s, cmd, p);
                }
                // Runs for a silent reply too, so a command can close or kick without being
                // answered.
                return Act(s, reply.action);
            }
            default:
                return;
        }
    }

    // Kick, ban and idle send a notice and close once the queue has drained. Close drops the
    // session without waiting for queued writes, and Logout only sends its message and leaves the
    // connection open.
    void Act(const std::shared_ptr<Session>& s, Action a) {
        switch (a) {
            case Action::None: return;
            case Action::Kick: return SendNotice(s, "kick");
            case Action::Ban: return SendNotice(s, "ban");
            case Action::Idle: return SendNotice(s, "idle");
            case Action::Close: return Drop(s);
            case Action::Logout: return Send(s, Envelope{MessageKind::Logout, TypedObject::Create()});
        }
    }

    void SendNotice(const std::shared_ptr<Session>& s, const std::string& reason) {
        Envelope e{MessageKind::Disconnect, TypedObject::Create()};
        e.data->PutUtfString("reason", reason);
        Send(s, e);
        // Setting this after Send is in time, as asio does not run a completion handler inside the
        // call that starts the operation. If other frames are queued, the session closes after
        // those as well.
        s->closeAfterWrites = true;
    }

    void SchedulePush(const std::shared_ptr<Session>& s, double every) {
        // Setting a new expiry cancels a wait still pending, and the cancelled handler ends on its
        // error. A second login therefore replaces the running push chain and does not add
        // another.
        s->pushTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(every)));
        s->pushTimer.async_wait([this, s, every](const asio::error_code& ec) {
            if (ec || s->closed) return;
            // Read afresh for each push, so a new scenario changes the command and text. The
            // interval stays the one captured at login.
            const Scenario sc = GetScenario();
            auto p = TypedObject::Create();
            p->PutUtfString("dat", sc.pushDat);
            SendExtension(s, sc.pushCmd, p);
            SchedulePush(s, every);
        });
    }

    void SendExtension(const std::shared_ptr<Session>& s, const std::string& cmd, std::shared_ptr<TypedObject> p) {
        Envelope e{MessageKind::Extension, TypedObject::Create()};
        e.data->PutUtfString("cmd", cmd);
        e.data->PutObject("params", std::move(p));
        Send(s, e);
    }

    void Send(const std::shared_ptr<Session>& s, const Envelope& env) { SendBytes(s, s->codec.WriteFrame(env)); }

    // Queues the bytes and starts writing only if the queue was empty. A larger size means a write
    // is already in flight, and its handler will take this item in turn; two writes at once could
    // mix their bytes on the stream.
    void SendBytes(const std::shared_ptr<Session>& s, std::vector<uint8_t> bytes) {
        if (s->closed) return;
        s->writes.push_back(std::move(bytes));
        if (s->writes.size() == 1) WriteNext(s);
    }

    void WriteNext(const std::shared_ptr<Session>& s) {
        asio::async_write(s->socket, asio::buffer(s->writes.front()), [this, s](const asio::error_code& ec, size_t) {
            if (s->closed) return;
            if (ec) return Drop(s);
            // Popped only now, because asio reads from this buffer until the write completes.
            s->writes.pop_front();
            if (!s->writes.empty()) return WriteNext(s);
            if (s->closeAfterWrites) Drop(s);
        });
    }

    // Closes a session once; further calls return at the first line. `closed` is set before the
    // socket is shut so that handlers still to complete see it and do nothing more.
    void Drop(const std::shared_ptr<Session>& s) {
        if (s->closed) return;
        s->closed = true;
        asio::error_code ignored;
        s->pushTimer.cancel();
        s->socket.shutdown(tcp::socket::shutdown_both, ignored);
        s->socket.close(ignored);
        // Removes the map's reference, so `s` must not refer to the map's own element; callers
        // that loop over sessions use a copy of the map.
        sessions.erase(s->id);
        CountSessions();
    }

    // Keeps one receive pending. udpBuf and udpFrom are shared by all receives, so the next one
    // starts only after OnDatagram has finished with them.
    void ReceiveUdp() {
        udpSocket.async_receive_from(asio::buffer(udpBuf), udpFrom, [self = shared_from_this()](
                                                                     const asio::error_code& ec, size_t n) {
            if (ec == asio::error::operation_aborted) return;
            if (!ec) self->OnDatagram(std::vector<uint8_t>(self->udpBuf.begin(), self->udpBuf.begin() + long(n)));
            // OnDatagram may have reached the message limit and closed the socket. Errors other
            // than an abort do not end the loop.
            if (self->udpSocket.is_open()) self->ReceiveUdp();
        });
    }

    // Records one datagram and, for a UdpInit, ties the sender's address to the TCP session named
    // by "sid". Datagrams of other kinds are recorded but not answered, and one that fails to
    // decode is logged without a record.
    void OnDatagram(std::vector<uint8_t> bytes) {
        Envelope env;
        try {
            env = netclient::DecodeDatagram(bytes, udpCodec);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vask-gameserver: datagram dropped: %s\n", e.what());
            return;
        }
        Record r;
        r.time = Now();
        r.udp = true;
        r.flags = bytes[0];
        r.kind = env.kind;
        r.session = env.data->GetInt("sid");
        r.data = env.data;
        r.wire = bytes;
        if (!AddRecord(std::move(r))) return;
        if (env.kind != MessageKind::UdpInit) return;
        const auto it = sessions.find(env.data->GetInt("sid"));
        // An unknown sid stays in the records but gets no answer and does not count as UDP being
        // set up.
        if (it == sessions.end()) return;
        it->second->udpPeer = udpFrom;
        // Shared with the completion handler, which keeps the bytes alive until the send is done.
        auto answer = std::make_shared<std::vector<uint8_t>>(
            netclient::EncodeDatagram(Envelope{MessageKind::UdpInit, TypedObject::Create()}, udpCodec));
        udpSocket.async_send_to(asio::buffer(*answer), udpFrom, [answer](const asio::error_code&, size_t) {});
        {
            std::lock_guard lock(mutex);
            // Set after the session's udpPeer, so a datagram pushed once WaitForUdp returns true
            // finds an address to go to.
            udpSeen = true;
        }
        cv.notify_all();
    }

    void SendDatagram(std::vector<uint8_t> bytes) {
        auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        // Sessions that have not sent a UdpInit have no address and are passed over. The sends
        // share one buffer, freed when the last of them completes.
        for (auto& [id, s] : sessions)
            if (s->udpPeer)
                udpSocket.async_send_to(asio::buffer(*shared), *s->udpPeer, [shared](const asio::error_code&, size_t) {});
    }

    // Runs on the IO thread, or in Stop once that thread has ended. Closing the sockets, timer and
    // sessions leaves the loop without work, so run returns. A second run changes nothing, since
    // Drop has emptied the map and closing again is ignored.
    void StopOnIo() {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        cv.notify_all();
        asio::error_code ignored;
        acceptor.close(ignored);
        udpSocket.close(ignored);
        limitTimer.cancel();
        // Drop erases from `sessions`, which would invalidate the iterator and the reference of a
        // loop over the map itself.
        auto all = sessions;
        for (auto& [id, s] : all) Drop(s);
    }

    template <class Fn>
    void OnEverySession(Fn fn) {
        // Posted because sessions belong to the IO thread; the calling method returns before
        // anything is sent. The copied map lets `fn` drop sessions during the loop.
        asio::post(io, [self = shared_from_this(), fn] {
            auto all = self->sessions;
            for (auto& [id, s] : all)
                if (s->shook && !s->closed) fn(*self, s);
        });
    }
};

GameServer::GameServer(Scenario scenario) : impl_(std::make_shared<Impl>(std::move(scenario))) {}

// Waits for the IO thread, because destroying a std::thread that is still joinable ends the
// program.
GameServer::~GameServer() {
    Stop();
}

// Opens both sockets and arms the timer, the accept and the UDP receive, then starts the thread.
// `started` is never cleared, so a server that was stopped cannot be started again.
void GameServer::Start() {
    Impl& m = *impl_;
    if (m.started) throw corelib::InvalidOperationException("the game server is already started");
    m.started = true;
    const auto loopback = asio::ip::make_address("127.0.0.1");
    m.acceptor.open(tcp::v4());
    m.acceptor.set_option(tcp::acceptor::reuse_address(true));
    // Port 0 lets the system pick a free port, which is read back below for TcpPort.
    m.acceptor.bind(tcp::endpoint(loopback, 0));
    m.acceptor.listen();
    m.udpSocket.open(udp::v4());
    // UDP on the TCP port's number when it is free (a client that sends its UDP set-up to the
    // address it connected to finds it), else on any port.
    asio::error_code same;
    m.udpSocket.bind(udp::endpoint(loopback, m.acceptor.local_endpoint().port()), same);
    if (same) m.udpSocket.bind(udp::endpoint(loopback, 0));
    m.tcpPort = m.acceptor.local_endpoint().port();
    m.udpPort = m.udpSocket.local_endpoint().port();
    m.udpCodec.SetPacketEncrypter(std::make_shared<ScrambleEncrypter>());
    const Scenario sc = m.GetScenario();
    // Counted in seconds from this call. A later SetScenario does not move it, whereas the message
    // limit is read again for each record.
    m.limitTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(sc.timeLimit)));
    m.limitTimer.async_wait([self = impl_](const asio::error_code& ec) {
        if (!ec) self->StopOnIo();
    });
    m.Accept();
    m.ReceiveUdp();
    // Started last: run returns at once when nothing is pending, and until here the members could
    // be set up without sharing them. The captured pointer keeps the state alive for as long as
    // the loop runs.
    m.thread = std::thread([self = impl_] { self->io.run(); });
}

uint16_t GameServer::TcpPort() const { return impl_->tcpPort; }
uint16_t GameServer::UdpPort() const { return impl_->udpPort; }

// Writes one JSON line for other processes to find the server, so call it after Start; before that
// both ports are 0. An httpPort of 0 or less leaves out the "http" key.
void GameServer::WritePortFile(const std::string& path, int httpPort) const {
    const std::string http = httpPort > 0 ? ", \"http\": " + std::to_string(httpPort) : "";
    const std::string text = "{\"host\": \"127.0.0.1\", \"tcp\": " + std::to_string(TcpPort()) +
                             ", \"udp\": " + std::to_string(UdpPort()) + http + ", \"pid\": " +
                             std::to_string(::getpid()) + "}\n";
    corelib::AtomicFile::Replace(path, std::string_view(text));
}

// Appends to what the file already holds. Only messages that arrive after this call are written,
// so call it before Start to have them all.
void GameServer::RecordTo(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->recordFile.open(path, std::ios::out | std::ios::app);
    if (!impl_->recordFile) throw corelib::IOException("cannot write the record file " + path);
}

// Closes everything and waits for the IO thread. It must not be called on that thread, which would
// be joining itself. Before Start it does nothing.
void GameServer::Stop() {
    Impl& m = *impl_;
    if (!m.started) return;
    asio::post(m.io, [self = impl_] { self->StopOnIo(); });
    // Everything is closed there, so the IO loop runs out of work and ends.
    if (m.thread.joinable()) m.thread.join();
    // The loop may have ended by itself before the post: run what is left here.
    m.io.restart();
    m.io.run();
    std::lock_guard lock(m.mutex);
    m.stopped = true;
}

// Also true when the message or time limit ended the server, not just after Stop.
bool GameServer::Stopped() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stopped;
}

// Checks the flag before waiting, so a stop that has already happened returns true at once; false
// means the timeout passed first.
bool GameServer::WaitStopped(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->stopped; });
}

// Takes effect from the next message or push, since handlers copy the scenario as they begin.
void GameServer::SetScenario(Scenario scenario) {
    std::lock_guard lock(impl_->mutex);
    impl_->scenario = std::move(scenario);
}

std::vector<Record> GameServer::Records() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

// Satisfied by `count` or more, as the records only grow; they include the handshakes and the
// datagrams.
bool GameServer::WaitForRecords(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->records.size() >= count; });
}

size_t GameServer::SessionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessionCount;
}

bool GameServer::WaitForSessions(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // Waits for the exact number, so it works for sessions leaving, down to 0, as well as for
    // sessions arriving.
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->sessionCount == count; });
}

// The flag is never cleared, so after the first set-up by a session this returns true at once.
bool GameServer::WaitForUdp(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->udpSeen; });
}

// Null params are sent as an empty object. The object is shared, not copied, and read later on the
// IO thread, so the caller should not change it after this call.
void GameServer::PushExtension(const std::string& cmd, std::shared_ptr<TypedObject> params) {
    impl_->OnEverySession([cmd, params](Impl& m, const std::shared_ptr<Impl::Session>& s) {
        m.SendExtension(s, cmd, params ? params : TypedObject::Create());
    });
}

void GameServer::Notice(const std::string& reason) {
    impl_->OnEverySession([reason](Impl& m, const std::shared_ptr<Impl::Session>& s) { m.SendNotice(s, reason); });
}

void GameServer::CloseAll() {
    impl_->OnEverySession([](Impl& m, const std::shared_ptr<Impl::Session>& s) { m.Drop(s); });
}

// Sends the message without closing, unlike Notice, so the client is left to end the connection.
void GameServer::Logout() {
    impl_->OnEverySession([](Impl& m, const std::shared_ptr<Impl::Session>& s) {
        m.Send(s, Envelope{MessageKind::Logout, TypedObject::Create()});
    });
}

// Passes the codec by: the bytes go out as given, which allows broken or partial frames. They
// still wait their turn in each session's queue.
void GameServer::SendRaw(std::vector<uint8_t> bytes) {
    impl_->OnEverySession([bytes](Impl& m, const std::shared_ptr<Impl::Session>& s) { m.SendBytes(s, bytes); });
}

void GameServer::PushDatagram(const std::string& cmd, std::shared_ptr<TypedObject> params, bool compress,
                              bool encrypt) {
    asio::post(impl_->io, [self = impl_, cmd, params, compress, encrypt] {
        // A codec for this push alone, so its compression and encryption choices leave udpCodec as
        // it was.
        netclient::FrameCodec codec;
        codec.SetPacketEncrypter(std::make_shared<ScrambleEncrypter>());
        // `compress` lowers the threshold to 0; without it the default threshold decides, so false
        // does not switch compression off.
        codec.SetCompressionThreshold(compress ? 0 : netclient::kDefaultCompressionThreshold);
        if (encrypt) codec.SetCryptoKey(netclient::CryptoKey{});
        Envelope e{MessageKind::Extension, TypedObject::Create()};
        e.data->PutUtfString("cmd", cmd);
        e.data->PutObject("params", params ? params : TypedObject::Create());
        self->SendDatagram(netclient::EncodeDatagram(e, codec));
    });
}

void GameServer::PushRawDatagram(std::vector<uint8_t> bytes) {
    // The lambda is mutable because its captured bytes are const otherwise and could not be moved
    // on.
    asio::post(impl_->io, [self = impl_, bytes]() mutable { self->SendDatagram(std::move(bytes)); });
}

}  // namespace gameserver
