/*
 * Lets a test play the remote side of a connection: calls from the component are noted and change
 * a few flags, and no answer comes until the test gives one. Answer, LoginOk and Lost change the
 * state flags at once and then queue the matching event, while listeners wait until ProcessEvents
 * pumps the queue. The usual order is therefore to raise, step a frame and then look at the
 * effects. The flags are plain unlocked members used by both sides, so one thread must do all of
 * it.
 */
#pragma once
// A scripted socket client for the server component's tests: no threads, no sockets. The test
// sets connecting, connected and the zone, raises any event, and reads back every call.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/netclient/Client.h"

namespace vask::test {

class FakeUdp final : public netclient::UdpChannel {
public:
    void Disconnect() override { disconnected = true; }
    std::shared_ptr<const DataHandler> GetDataHandler() const override { return handler; }
    // Wraps the handler in a new shared object, so a holder of the previous pointer keeps a
    // callable one. The count covers these calls and leaves out the initial handler below.
    void SetDataHandler(DataHandler h) override {
        handler = std::make_shared<const DataHandler>(std::move(h));
        ++installs;
    }
    // Starts as a function that does nothing instead of null, so the getter's result can be called
    // before any handler is installed.
    std::shared_ptr<const DataHandler> handler = std::make_shared<const DataHandler>([](std::vector<uint8_t>&) {});
    int installs = 0;
    bool disconnected = false;
};

class FakeClient final : public netclient::Client {
public:
    struct Sent {
        std::string cmd;
        std::shared_ptr<netclient::TypedObject> params;
    };

    // Every call, in order: "listen Connection", "key on", "threshold 128", "encrypter",
    // "connect host:port", "disconnect", "login zone", "logout", "send cmd", "udp host:port".
    std::vector<std::string> calls;
    // Shares the params object with the sender, so a change made to it after the send shows here
    // too.
    std::vector<Sent> sent;
    std::vector<std::string> logins;  // zones
    bool connecting = false;
    bool connected = false;
    std::string zone;
    bool throwOnSend = false;
    uint32_t threshold = 0;
    bool key = false;
    std::shared_ptr<netclient::PacketEncrypter> encrypter;
    std::shared_ptr<FakeUdp> udp;
    bool udpInited = false;
    size_t listeners = 0;

    void Raise(netclient::Event e) { queue.Push(std::move(e)); }
    void RaiseKind(netclient::EventKind k) {
        netclient::Event e;
        e.kind = k;
        Raise(e);
    }
    // The connection answer as the real client gives it.
    void Answer(bool success, const std::string& error = "") {
        // The flags change before the event is queued, so a listener that asks IsConnected while
        // handling it sees the outcome.
        connecting = false;
        connected = success;
        netclient::Event e;
        e.kind = netclient::EventKind::Connection;
        e.success = success;
        e.errorMessage = error;
        Raise(e);
    }
    void LoginOk(const std::string& z = "game") {
        zone = z;
        netclient::Event e;
        e.kind = netclient::EventKind::Login;
        e.zone = z;
        e.data = netclient::TypedObject::Create();
        e.data->PutInt("uid", 1);
        Raise(e);
    }
    // A loss from the far side: it queues an event and leaves calls alone, while Disconnect below
    // does the reverse.
    void Lost(const std::string& reason) {
        connected = false;
        zone.clear();
        netclient::Event e;
        e.kind = netclient::EventKind::ConnectionLost;
        e.reason = reason;
        Raise(e);
    }
    void Reply(const std::string& cmd, std::shared_ptr<netclient::TypedObject> params = nullptr) {
        netclient::Event e;
        e.kind = netclient::EventKind::ExtensionResponse;
        e.cmd = cmd;
        // A reply without params carries an empty object, so listeners don't get a null one from
        // here.
        e.data = params ? params : netclient::TypedObject::Create();
        Raise(e);
    }
    size_t Count(const std::string& cmd) const {
        size_t n = 0;
        for (const auto& s : sent)
            if (s.cmd == cmd) ++n;
        return n;
    }

    void AddEventListener(netclient::EventKind k, netclient::EventListener fn) override {
        calls.push_back(std::string("listen ") + netclient::EventKindName(k));
        ++listeners;
        queue.AddListener(k, std::move(fn));
    }
    void RemoveAllEventListeners() override {
        calls.push_back("unlisten");
        listeners = 0;
        queue.RemoveAllListeners();
    }
    void ProcessEvents() override {
        // Holds the client during the pump, since a listener may drop the last other reference and
        // destroy the queue being walked. This works only if the maker has set self; otherwise the
        // lock yields null.
        auto keep = self.lock();
        queue.Pump();
    }
    void Connect(const std::string& host, int port) override {
        calls.push_back("connect " + host + ":" + std::to_string(port));
        // The attempt stays open until the test calls Answer or something calls Disconnect.
        connecting = true;
    }
    bool IsConnecting() const override { return connecting; }
    bool IsConnected() const override { return connected; }
    void Disconnect() override {
        calls.push_back("disconnect");
        connecting = connected = false;
        zone.clear();
    }
    std::string CurrentZone() const override { return zone; }
    void SendLogin(const std::string&, const std::string&, const std::string& z,
                   std::shared_ptr<netclient::TypedObject>) override {
        calls.push_back("login " + z);
        logins.push_back(z);
    }
    void SendLogout() override { calls.push_back("logout"); }
    void SendExtension(const std::string& cmd, std::shared_ptr<netclient::TypedObject> params) override {
        // Throws before anything is recorded, so a failed send leaves no trace in calls or sent.
        if (throwOnSend) throw std::runtime_error("link down");
        calls.push_back("send " + cmd);
        sent.push_back({cmd, params});
    }
    void SetCompressionThreshold(uint32_t b) override {
        calls.push_back("threshold " + std::to_string(b));
        threshold = b;
    }
    uint32_t CompressionThreshold() const override { return threshold; }
    void SetCryptoKey(std::optional<netclient::CryptoKey> k) override {
        calls.push_back(k ? "key on" : "key off");
        key = k.has_value();
    }
    bool HasCryptoKey() const override { return key; }
    std::shared_ptr<netclient::PacketEncrypter> GetPacketEncrypter() const override { return encrypter; }
    void SetPacketEncrypter(std::shared_ptr<netclient::PacketEncrypter> e) override {
        calls.push_back("encrypter");
        encrypter = std::move(e);
    }
    bool UdpAvailable() const override { return connected; }
    bool UdpInited() const override { return udpInited; }
    void InitUdp(const std::string& host, int port) override {
        calls.push_back("udp " + host + ":" + std::to_string(port));
        // Leaves udpInited as it is; the test sets that flag when the channel should count as
        // ready.
        udp = std::make_shared<FakeUdp>();
    }
    std::shared_ptr<netclient::UdpChannel> Udp() const override { return udp; }
    bool WaitForEvents(std::chrono::milliseconds) const override { return queue.Pending() > 0; }

    // Weak, because a shared pointer to itself would keep the client alive for good.
    std::weak_ptr<FakeClient> self;
    netclient::EventQueue queue;
};

}  // namespace vask::test
