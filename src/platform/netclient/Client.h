#pragma once
// The game-server client as the server component drives it. One real implementation over Asio
// (CreateClient); tests of the component put a scripted fake of their own behind the same
// interface.
//
// Threads: socket work, frame sealing (compression, the packet encrypter) and decoding run on
// the client's own IO thread; events reach the main thread only through ProcessEvents. Every
// read marked "any thread" is safe from any thread; everything else is for the main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/netclient/Events.h"
#include "platform/netclient/Frame.h"
#include "platform/netclient/TypedValue.h"

namespace netclient {

// The UDP channel of a client. Each received datagram, raw, goes to the data handler (on the
// IO thread). The default handler decrypts through the client's packet encrypter while 0x40 is
// set, inflates when 0x20 is set, decodes the envelope and queues an extension response (or,
// for the channel's set-up answer, the UDP-initialised event).
class UdpChannel {
public:
    using DataHandler = std::function<void(std::vector<uint8_t>& datagram)>;
    virtual ~UdpChannel() = default;
    // Closes the channel; the client's UdpInited() is false afterwards.
    virtual void Disconnect() = 0;
    // The installed handler, whole (any thread).
    virtual std::shared_ptr<const DataHandler> GetDataHandler() const = 0;
    // Swaps the handler in one step: a datagram being handled sees the old or the new one
    // whole. An empty function puts the default handler back.
    virtual void SetDataHandler(DataHandler handler) = 0;
};

class Client {
public:
    virtual ~Client() = default;

    virtual void AddEventListener(EventKind kind, EventListener fn) = 0;
    virtual void RemoveAllEventListeners() = 0;
    // Delivers the queued events in queue order (see EventQueue::Pump); keeps the client alive
    // for the whole run, so a listener may drop the last reference to it.
    virtual void ProcessEvents() = 0;

    // Begins an asynchronous connect. The connection event fires on the server's handshake
    // answer (IsConnected() is already true when a success is delivered) or on a failure.
    virtual void Connect(const std::string& host, int port) = 0;
    virtual bool IsConnecting() const = 0;  // any thread
    virtual bool IsConnected() const = 0;   // any thread
    // Works in any state. While connecting it cancels the attempt: the socket is closed and
    // no connection event follows. While connected it closes and queues a connection-lost
    // event with the reason "manual".
    virtual void Disconnect() = 0;

    // "" when not logged in.
    virtual std::string CurrentZone() const = 0;  // any thread
    // Answered by a login or a login-error event. Throws corelib::InvalidOperationException
    // when not connected.
    virtual void SendLogin(const std::string& user, const std::string& password, const std::string& zone,
                           std::shared_ptr<TypedObject> params) = 0;
    virtual void SendLogout() = 0;
    // Throws corelib::InvalidOperationException when not connected, and the codec's exception
    // for an object that cannot be encoded.
    virtual void SendExtension(const std::string& cmd, std::shared_ptr<TypedObject> params) = 0;

    virtual void SetCompressionThreshold(uint32_t bytes) = 0;
    virtual uint32_t CompressionThreshold() const = 0;
    // A key (even an empty one) scrambles every outgoing body through the packet encrypter.
    virtual void SetCryptoKey(std::optional<CryptoKey> key) = 0;
    virtual bool HasCryptoKey() const = 0;
    virtual std::shared_ptr<PacketEncrypter> GetPacketEncrypter() const = 0;
    // nullptr puts the library's own (pass-through) encrypter back.
    virtual void SetPacketEncrypter(std::shared_ptr<PacketEncrypter> encrypter) = 0;

    // UDP: available while connected; initialised once the channel's set-up is answered.
    virtual bool UdpAvailable() const = 0;
    virtual bool UdpInited() const = 0;
    // Creates the channel at once (so its data handler can be replaced right after) and sends
    // its set-up to host:port; the UDP-initialised event answers later.
    virtual void InitUdp(const std::string& host, int port) = 0;
    // The channel, or nullptr before InitUdp.
    virtual std::shared_ptr<UdpChannel> Udp() const = 0;

    // Blocks until an event is queued or the time passes. For tools and tests.
    virtual bool WaitForEvents(std::chrono::milliseconds timeout) const = 0;
};

// The client over Asio, with an IO thread of its own. `debugLogging` writes a trace of its
// frames to stderr; it is off for the game.
std::shared_ptr<Client> CreateClient(bool debugLogging = false);

}  // namespace netclient
