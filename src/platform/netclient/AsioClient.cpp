// The client over Asio: one io_context and one IO thread per client.
#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include <asio.hpp>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Client.h"
#include "platform/netclient/Codec.h"
#include "platform/netclient/Datagram.h"

namespace netclient {

namespace {

using asio::ip::tcp;
using asio::ip::udp;

// Declared ahead because AsioUdp keeps a weak reference to its client. AsioUdp::Disconnect is
// defined below the client's class body, where the full type is known.
class AsioClient;

// A handle that carries the data handler and the way back to the client. It owns no socket: the
// UDP socket, its resolver and the receive loop belong to AsioClient, which asks the handle for
// its handler once per datagram.
class AsioUdp final : public UdpChannel {
public:
    // default_ is declared before handler_, so it is already set when handler_ copies it. Swapping
    // the two members would leave handler_ null.
    AsioUdp(std::weak_ptr<AsioClient> owner, DataHandler defaultHandler)
        : owner_(std::move(owner)), default_(std::make_shared<const DataHandler>(std::move(defaultHandler))),
          handler_(default_) {}

    // Does nothing once the client is gone.
    void Disconnect() override;
    std::shared_ptr<const DataHandler> GetDataHandler() const override {
        std::lock_guard lock(mutex_);
        return handler_;
    }
    void SetDataHandler(DataHandler handler) override {
        // Built before the lock is taken, so the lock covers only the swap. A datagram already
        // being handled holds its own reference to the old handler, which therefore lives until
        // that call returns.
        auto next = handler ? std::make_shared<const DataHandler>(std::move(handler)) : default_;
        std::lock_guard lock(mutex_);
        handler_ = std::move(next);
    }

private:
    // Weak because the client holds the channel in udp_; a strong reference back would form a
    // cycle and neither would be destroyed.
    std::weak_ptr<AsioClient> owner_;
    std::shared_ptr<const DataHandler> default_;
    mutable std::mutex mutex_;
    // Guarded by mutex_ and never null: it starts as default_ and an empty replacement falls back
    // to it, so Receive calls through it without a check.
    std::shared_ptr<const DataHandler> handler_;
};

// Public calls change the guarded state under mutex_ and then post the socket work to the IO
// thread. Connection work carries the generation it was started under and stops when that is no
// longer current. For example, Connect makes it 1, Disconnect 2 and a new Connect 3; a late
// resolve handler from the first attempt holds 1, sees 3 and returns without touching the new
// connection.
class AsioClient final : public Client, public std::enable_shared_from_this<AsioClient> {
public:
    // The work guard keeps io_.run() from returning while nothing is pending. The thread starts in
    // the body, after all members are constructed, including those declared below thread_.
    explicit AsioClient(bool debug)
        : debug_(debug), work_(asio::make_work_guard(io_)), resolver_(io_), socket_(io_), udpResolver_(io_),
          udpSocket_(io_) {
        thread_ = std::thread([this] { io_.run(); });
    }

    ~AsioClient() override {
        {
            // Moving both generations first makes handlers that are still to run return early
            // instead of reporting a failure or starting more work.
            std::lock_guard lock(mutex_);
            ++generation_;
            ++udpGeneration_;
            SetState(State::Idle);
        }
        // Posted while the guard is still held, so the loop is there to take it. Closing cancels
        // the pending operations; once their handlers have drained and the guard is gone, run()
        // can return.
        asio::post(io_, [this] {
            CloseTcp();
            CloseUdp();
        });
        work_.reset();
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Dropped from a handler on its own IO thread: the thread cannot join itself.
            io_.stop();
            thread_.detach();
        } else {
            thread_.join();
        }
    }

    void AddEventListener(EventKind kind, EventListener fn) override { queue_.AddListener(kind, std::move(fn)); }
    void RemoveAllEventListeners() override { queue_.RemoveAllListeners(); }
    void ProcessEvents() override {
        auto keep = shared_from_this();
        queue_.Pump();
    }
    bool WaitForEvents(std::chrono::milliseconds timeout) const override { return queue_.WaitForEvents(timeout); }

    // Works only from Idle. The state changes before the post, so IsConnecting() is true on return
    // and a second call throws. Resolve and connect errors are not thrown here; they arrive as a
    // Connection event with success false.
    void Connect(const std::string& host, int port) override {
        uint64_t gen;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Idle)
                throw corelib::InvalidOperationException("the client is already connecting or connected");
            SetState(State::Connecting);
            gen = ++generation_;
            zone_.clear();
        }
        Trace("connect to " + host + ":" + std::to_string(port));
        asio::post(io_, [this, gen, host, port] { BeginConnect(gen, host, port); });
    }

    bool IsConnecting() const override { return connecting_.load(); }
    bool IsConnected() const override { return connected_.load(); }

    // Disconnect and Fail both decide under mutex_, so a connection that is closed and fails at
    // the same moment is reported lost once: whichever comes second finds the state or the
    // generation already moved. From Connecting or Idle no event is queued.
    void Disconnect() override {
        {
            std::lock_guard lock(mutex_);
            if (state_ == State::Connected) {
                Event ev;
                ev.kind = EventKind::ConnectionLost;
                ev.reason = LostReason::MANUAL;
                queue_.Push(std::move(ev));
            }
            ++generation_;
            ++udpGeneration_;
            udpInited_ = false;
            SetState(State::Idle);
            zone_.clear();
        }
        Trace("disconnect");
        // Posts run in order on the one IO thread, so a Connect made right after this has its old
        // sockets closed before BeginConnect uses them.
        asio::post(io_, [this] {
            CloseTcp();
            CloseUdp();
        });
    }

    std::string CurrentZone() const override {
        std::lock_guard lock(mutex_);
        return zone_;
    }

    void SendLogin(const std::string& user, const std::string& password, const std::string& zone,
                   std::shared_ptr<TypedObject> params) override {
        Envelope env{MessageKind::Login, TypedObject::Create()};
        env.data->PutUtfString("user", user);
        env.data->PutUtfString("pass", password);
        env.data->PutUtfString("zone", zone);
        // Null params go out as an empty object, so the key is present in every login message.
        env.data->PutObject("params", params ? std::move(params) : TypedObject::Create());
        Send(env);
    }

    void SendLogout() override { Send(Envelope{MessageKind::Logout, TypedObject::Create()}); }

    void SendExtension(const std::string& cmd, std::shared_ptr<TypedObject> params) override {
        Envelope env{MessageKind::Extension, TypedObject::Create()};
        env.data->PutUtfString("cmd", cmd);
        env.data->PutObject("params", params ? std::move(params) : TypedObject::Create());
        Send(env);
    }

    void SetCompressionThreshold(uint32_t bytes) override { codec_.SetCompressionThreshold(bytes); }
    uint32_t CompressionThreshold() const override { return codec_.CompressionThreshold(); }
    void SetCryptoKey(std::optional<CryptoKey> key) override { codec_.SetCryptoKey(std::move(key)); }
    bool HasCryptoKey() const override { return codec_.HasCryptoKey(); }
    std::shared_ptr<PacketEncrypter> GetPacketEncrypter() const override { return codec_.GetPacketEncrypter(); }
    void SetPacketEncrypter(std::shared_ptr<PacketEncrypter> encrypter) override {
        codec_.SetPacketEncrypter(std::move(encrypter));
    }

    bool UdpAvailable() const override { return connected_.load(); }
    bool UdpInited() const override { return udpInited_.load(); }

    // Throws unless connected. The new channel, its generation and the sid are taken under one
    // lock, so they belong to the same connection. A second call replaces the channel, and the
    // first set-up's pending handlers stop at the moved UDP generation.
    void InitUdp(const std::string& host, int port) override {
        std::shared_ptr<AsioUdp> channel;
        uint64_t gen;
        int32_t sid;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Connected) throw corelib::InvalidOperationException("UDP needs a connected client");
            channel = std::make_shared<AsioUdp>(weak_from_this(),
                                                [this](std::vector<uint8_t>& datagram) { DefaultUdpData(datagram); });
            udp_ = channel;
            gen = ++udpGeneration_;
            sid = sid_;
            udpInited_ = false;
        }
        Trace("UDP to " + host + ":" + std::to_string(port));
        asio::post(io_, [this, gen, host, port, sid] { BeginUdp(gen, host, port, sid); });
    }

    std::shared_ptr<UdpChannel> Udp() const override {
        std::lock_guard lock(mutex_);
        return udp_;
    }

    // Leaves the TCP connection alone, since only the UDP generation moves. udp_ is kept, so Udp()
    // still returns the closed channel.
    void DisconnectUdp() {
        {
            std::lock_guard lock(mutex_);
            ++udpGeneration_;
            udpInited_ = false;
        }
        asio::post(io_, [this] { CloseUdp(); });
    }

private:
    enum class State { Idle, Connecting, Connected };

    // Under mutex_.
    void SetState(State s) {
        // The two atomics mirror state_, which lets IsConnecting and IsConnected answer without
        // the lock. Change the state only through here or they drift apart.
        state_ = s;
        connecting_ = s == State::Connecting;
        connected_ = s == State::Connected;
    }
    // Takes mutex_, which is not recursive, so it must not be called with the lock held; Handle
    // and Fail compare the generation directly for that reason. The answer may be outdated as soon
    // as it returns, so those two check again under their own lock before changing anything.
    bool Current(uint64_t gen) const {
        std::lock_guard lock(mutex_);
        return gen == generation_;
    }

    void Trace(const std::string& line) const {
        if (debug_) std::fprintf(stderr, "[netclient] %s\n", line.c_str());
    }

    // Checks and encodes on the caller's thread, so a wrong state, an unencodable object or an
    // oversized message throws to the caller. Framing and writing follow on the IO thread.
    void Send(const Envelope& env) {
        uint64_t gen;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Connected) throw corelib::InvalidOperationException("the client is not connected");
            // Ties the message to this connection: if the client reconnects before the posted work
            // runs, the message is dropped rather than sent to the new server session.
            gen = generation_;
        }
        // Encoded here, so the caller's object may change as soon as this returns.
        auto body = EncodeObject(*EnvelopeToObject(env), codec_.Limits().codec.maxDepth);
        // Compared with the encoded size before WriteBody sees it, so a body over the limit is
        // refused even if compression would have shrunk it.
        const uint32_t limit = codec_.Limits().maxBody;
        if (body.size() > limit)
            throw corelib::InvalidOperationException("a message of " + std::to_string(body.size()) +
                                                     " bytes exceeds the frame limit of " + std::to_string(limit));
        // The lambda is mutable so that the body can be moved on into the codec instead of copied.
        // Posts run in order, so messages are framed and queued in the order they were sent.
        asio::post(io_, [this, gen, body = std::move(body)]() mutable {
            if (!Current(gen)) return;
            Write(gen, codec_.WriteBody(std::move(body)));
        });
    }

    // IO thread from here on.

    void BeginConnect(uint64_t gen, const std::string& host, int port) {
        // A Disconnect may have come between the post and this call.
        if (!Current(gen)) return;
        // A fresh reader, so that an incomplete frame left by the previous connection is not
        // joined to the first bytes of this one.
        reader_.emplace(codec_);
        writes_.clear();
        notice_.clear();
        resolver_.async_resolve(
            host, std::to_string(port), [this, gen](const asio::error_code& ec, tcp::resolver::results_type results) {
                // Looked at before ec: a cancelled attempt completes with an error too, but its
                // generation has moved, so it ends here without an event.
                if (!Current(gen)) return;
                if (ec) return Fail(gen, "cannot resolve the server: " + ec.message());
                asio::async_connect(socket_, results, [this, gen](const asio::error_code& ec2, const tcp::endpoint&) {
                    if (!Current(gen)) return;
                    if (ec2) return Fail(gen, "cannot connect: " + ec2.message());
                    // Failing to turn off send coalescing costs only latency, so the error is
                    // ignored.
                    asio::error_code ignored;
                    socket_.set_option(tcp::no_delay(true), ignored);
                    // The handshake is the first frame written. The state stays Connecting until
                    // Handle sees the answer, and until then Send refuses messages.
                    Write(gen, codec_.WriteFrame(MakeHandshake()));
                    Read(gen);
                });
            });
    }

    // Keeps one read outstanding, because all reads share readBuf_. The next one starts only after
    // the current bytes have been passed to reader_.
    void Read(uint64_t gen) {
        socket_.async_read_some(asio::buffer(readBuf_), [this, gen](const asio::error_code& ec, size_t n) {
            if (!Current(gen)) return;
            if (ec) return Fail(gen, ec == asio::error::eof ? "the server closed the connection" : ec.message());
            try {
                reader_->Append({readBuf_.data(), n});
                // One read may bring part of a frame or several frames, so the reader is drained
                // before more is read. When Handle returns false the loop ends without starting
                // another read.
                while (auto env = reader_->Next())
                    if (!Handle(gen, *env)) return;
            } catch (const std::exception& e) {
                // Drops a notice the server sent earlier, so that a connection lost to a protocol
                // error is reported as UNKNOWN and not with that reason.
                notice_.clear();
                return Fail(gen, std::string("protocol error: ") + e.what());
            }
            Read(gen);
        });
    }

    // False when the connection ended.
    bool Handle(uint64_t gen, const Envelope& env) {
        Trace(std::string("<- kind ") + std::to_string(static_cast<int>(env.kind)) + " " + env.data->Dump());
        // Held for the whole switch, so a zone or state change and its event happen together as
        // seen from a Disconnect on another thread. An exception thrown below releases the lock
        // before Read's catch calls Fail, which locks it again.
        std::lock_guard lock(mutex_);
        // Closes the gap between Read's check and this lock, in which the main thread may have
        // disconnected.
        if (gen != generation_) return false;
        // The first message, whatever its kind, goes to CheckHandshake. An exception from it
        // reaches Fail while still Connecting and becomes a failed Connection event.
        if (state_ == State::Connecting) {
            CheckHandshake(env);
            sid_ = env.data->GetInt("sid");
            // Set before the event is queued, so a listener finds the client connected and may
            // send at once.
            SetState(State::Connected);
            Event ev;
            ev.kind = EventKind::Connection;
            ev.success = true;
            queue_.Push(std::move(ev));
            return true;
        }
        Event ev;
        switch (env.kind) {
            case MessageKind::LoginOk: {
                const std::string* zone = env.data->GetText("zone");
                zone_ = zone ? *zone : "";
                ev.kind = EventKind::Login;
                ev.zone = zone_;
                ev.data = env.data->GetObject("data");
                // Listeners get an object even when the server sent none.
                if (!ev.data) ev.data = TypedObject::Create();
                break;
            }
            case MessageKind::LoginError: {
                ev.kind = EventKind::LoginError;
                ev.errorCode = env.data->GetInt("code");
                const std::string* msg = env.data->GetText("msg");
                ev.errorMessage = msg ? *msg : "";
                break;
            }
            case MessageKind::Logout:
                zone_.clear();
                ev.kind = EventKind::Logout;
                break;
            case MessageKind::Extension: {
                ev.kind = EventKind::ExtensionResponse;
                const std::string* cmd = env.data->GetText("cmd");
                ev.cmd = cmd ? *cmd : "";
                ev.data = env.data->GetObject("params");
                if (!ev.data) ev.data = TypedObject::Create();
                break;
            }
            case MessageKind::Disconnect: {
                const std::string* reason = env.data->GetText("reason");
                // Only remembered; no event yet. If the server sends "kick" and then closes, Fail
                // reports ConnectionLost with "kick"; without this message the reason would be
                // UNKNOWN.
                notice_ = reason ? *reason : "";
                return true;
            }
            case MessageKind::Handshake:
                throw corelib::InvalidDataException("a second handshake");
            case MessageKind::Login:
            case MessageKind::UdpInit:
                return true;  // not sent by servers over TCP
        }
        queue_.Push(std::move(ev));
        return true;
    }

    // The connection attempt failed, or the connection ended.
    void Fail(uint64_t gen, const std::string& message) {
        {
            std::lock_guard lock(mutex_);
            // Compared under the same lock that moves it below, so when a read and a write of one
            // connection both fail, only the first is reported.
            if (gen != generation_) return;
            Event ev;
            if (state_ == State::Connecting) {
                ev.kind = EventKind::Connection;
                ev.success = false;
                ev.errorMessage = message;
            } else {
                ev.kind = EventKind::ConnectionLost;
                ev.reason = notice_.empty() ? LostReason::UNKNOWN : notice_;
            }
            // The state first: a listener of the event reads it already changed.
            ++generation_;
            // UDP ends with the TCP connection and gets no event of its own.
            ++udpGeneration_;
            udpInited_ = false;
            SetState(State::Idle);
            zone_.clear();
            queue_.Push(std::move(ev));
        }
        Trace(message);
        CloseTcp();
        CloseUdp();
    }

    // Starts a write only when the queue was empty, because overlapping async_write calls on one
    // socket could mix their bytes. With three frames pushed in a row, the first starts the chain
    // and the other two wait for WriteNext.
    void Write(uint64_t gen, std::vector<uint8_t> frame) {
        writes_.push_back(std::move(frame));
        if (writes_.size() == 1) WriteNext(gen);
    }

    // The frame stays at the front until it is written, since asio::buffer only points at its
    // bytes. Pushing further frames onto the deque does not move it.
    void WriteNext(uint64_t gen) {
        asio::async_write(socket_, asio::buffer(writes_.front()), [this, gen](const asio::error_code& ec, size_t) {
            // Must come before pop_front: after a close, writes_ is empty or already holds frames
            // of the next connection.
            if (!Current(gen)) return;
            if (ec) return Fail(gen, "write failed: " + ec.message());
            writes_.pop_front();
            if (!writes_.empty()) WriteNext(gen);
        });
    }

    // Works in any state, even on a socket that was never opened, because errors are ignored. The
    // same socket object is used again by the next BeginConnect.
    void CloseTcp() {
        asio::error_code ignored;
        resolver_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        writes_.clear();
    }

    // UDP counts separately so that it can be restarted or closed alone; Disconnect and Fail move
    // both counters.
    bool CurrentUdp(uint64_t gen) const {
        std::lock_guard lock(mutex_);
        return gen == udpGeneration_;
    }

    void BeginUdp(uint64_t gen, const std::string& host, int port, int32_t sid) {
        // Closing first leaves the socket ready for open() when InitUdp is called again.
        CloseUdp();
        if (!CurrentUdp(gen)) return;
        udpResolver_.async_resolve(
            udp::v4(), host, std::to_string(port),
            [this, gen, sid](const asio::error_code& ec, udp::resolver::results_type results) {
                if (!CurrentUdp(gen)) return;
                asio::error_code err = ec;
                // Guards results.begin() below, which must not be dereferenced on an empty result.
                if (!err && results.empty()) err = asio::error::host_not_found;
                if (!err) udpSocket_.open(udp::v4(), err);
                // Connecting a UDP socket sends nothing; it fixes the peer, so sends need no
                // address and datagrams from other endpoints are not delivered.
                if (!err) udpSocket_.connect(results.begin()->endpoint(), err);
                if (err) return UdpFailed(gen, err.message());
                Envelope init{MessageKind::UdpInit, TypedObject::Create()};
                init.data->PutInt("sid", sid);
                // Shared with the send handler, which keeps the bytes alive until the asynchronous
                // send is done.
                auto datagram = std::make_shared<std::vector<uint8_t>>();
                try {
                    *datagram = EncodeDatagram(init, codec_);
                } catch (const std::exception& e) {
                    return UdpFailed(gen, e.what());
                }
                udpSocket_.async_send(asio::buffer(*datagram), [this, gen, datagram](const asio::error_code& ec2, size_t) {
                    // A completed send does not show that the datagram arrived, so only errors are
                    // handled here. Success is reported when DefaultUdpData sees the server's
                    // answer.
                    if (ec2 && CurrentUdp(gen)) UdpFailed(gen, ec2.message());
                });
                Receive(gen);
            });
    }

    // Reports the failure as a UdpInit event and leaves the TCP connection as it is. The
    // generation stays; a pending receive ends because the socket is closed.
    void UdpFailed(uint64_t gen, const std::string& message) {
        if (!CurrentUdp(gen)) return;
        Trace("UDP: " + message);
        Event ev;
        ev.kind = EventKind::UdpInit;
        ev.success = false;
        ev.errorMessage = message;
        queue_.Push(std::move(ev));
        CloseUdp();
    }

    void Receive(uint64_t gen) {
        udpSocket_.async_receive(asio::buffer(udpBuf_), [this, gen](const asio::error_code& ec, size_t n) {
            if (!CurrentUdp(gen)) return;
            if (ec) {
                // A refused datagram (no one listening) reports here and the channel stays; a
                // closed socket ends the loop (receiving again would fail at once, forever).
                if (ec == asio::error::operation_aborted || !udpSocket_.is_open()) return;
                Trace("UDP receive: " + ec.message());
                return Receive(gen);
            }
            // A copy, so the handler may change or resize the datagram while udpBuf_ stays ready
            // for the next one.
            std::vector<uint8_t> datagram(udpBuf_.begin(), udpBuf_.begin() + static_cast<long>(n));
            std::shared_ptr<AsioUdp> channel;
            {
                std::lock_guard lock(mutex_);
                channel = udp_;
            }
            if (channel) {
                // Called without any lock held, so a handler may swap itself through
                // SetDataHandler or call the client. The local reference keeps it alive for the
                // call.
                const auto handler = channel->GetDataHandler();
                try {
                    (*handler)(datagram);
                } catch (const std::exception& e) {
                    Trace(std::string("UDP data handler: ") + e.what());
                }
            }
            Receive(gen);
        });
    }

    // Runs on the IO thread as the channel's default handler. A datagram that cannot be decoded is
    // dropped and the channel goes on, whereas a bad frame over TCP ends the connection.
    void DefaultUdpData(std::vector<uint8_t>& datagram) {
        Envelope env;
        try {
            env = DecodeDatagram(datagram, codec_);
        } catch (const std::exception& e) {
            Trace(std::string("UDP datagram dropped: ") + e.what());
            return;
        }
        Event ev;
        if (env.kind == MessageKind::UdpInit) {
            // Set before the event is queued, so a listener finds it already changed.
            udpInited_ = true;
            ev.kind = EventKind::UdpInit;
            ev.success = true;
        } else if (env.kind == MessageKind::Extension) {
            ev.kind = EventKind::ExtensionResponse;
            const std::string* cmd = env.data->GetText("cmd");
            ev.cmd = cmd ? *cmd : "";
            ev.data = env.data->GetObject("params");
            if (!ev.data) ev.data = TypedObject::Create();
        } else {
            Trace("UDP datagram of an unexpected kind dropped");
            return;
        }
        queue_.Push(std::move(ev));
    }

    // Closing cancels a pending receive with operation_aborted, which is what ends the Receive
    // loop.
    void CloseUdp() {
        asio::error_code ignored;
        udpResolver_.cancel();
        udpSocket_.close(ignored);
    }

    const bool debug_;
    // Declared before the guard, resolvers and sockets, which are built on it and must be
    // destroyed before it.
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    tcp::resolver resolver_;
    tcp::socket socket_;
    udp::resolver udpResolver_;
    udp::socket udpSocket_;
    std::thread thread_;

    FrameCodec codec_;
    EventQueue queue_;

    mutable std::mutex mutex_;
    State state_ = State::Idle;     // guarded
    uint64_t generation_ = 0;       // guarded; every connect, disconnect and failure moves it
    uint64_t udpGeneration_ = 0;    // guarded
    std::string zone_;              // guarded
    // Taken from the server's handshake and sent back in the UDP set-up message.
    int32_t sid_ = 0;               // guarded
    // Null until the first InitUdp; closing the channel does not reset it.
    std::shared_ptr<AsioUdp> udp_;  // guarded
    std::atomic<bool> connecting_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> udpInited_{false};

    // IO thread only.
    std::optional<FrameReader> reader_;
    std::array<uint8_t, 65536> readBuf_{};
    std::array<uint8_t, kDatagramHeaderSize + kMaxDatagramPayload> udpBuf_{};
    std::deque<std::vector<uint8_t>> writes_;
    // The reason from the server's Disconnect message, kept until Fail reads it; cleared when a
    // new connect begins.
    std::string notice_;
};

// The locked pointer keeps the client alive until the call returns.
void AsioUdp::Disconnect() {
    if (auto owner = owner_.lock()) owner->DisconnectUdp();
}

}  // namespace

// The client must be owned by a shared_ptr: ProcessEvents calls shared_from_this and InitUdp calls
// weak_from_this.
std::shared_ptr<Client> CreateClient(bool debugLogging) { return std::make_shared<AsioClient>(debugLogging); }

}  // namespace netclient
