#pragma once
// Packet frames of the game-server connection, and the envelopes they carry.
//
// A frame is a flags byte (kFlagEncrypted, kFlagCompressed; the other bits are zero), a
// 32-bit big-endian body length and the body. The body is an encoded typed object, the
// envelope, which carries the message kind. On the way out a body longer than the compression
// threshold is deflated; then, when a crypto key is set (even an empty one), it is flagged
// encrypted and passes through the packet encrypter with its compressed flag. On the way in a
// body flagged encrypted passes through the encrypter's Decrypt before it is inflated,
// whatever the local key.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/netclient/Codec.h"
#include "platform/netclient/TypedValue.h"

namespace netclient {

inline constexpr uint8_t kFlagEncrypted = 0x40;
inline constexpr uint8_t kFlagCompressed = 0x20;

// Only the two known flag bits may be set, in frames and datagrams alike.
inline constexpr bool KnownFlags(uint8_t flags) { return (flags & ~(kFlagEncrypted | kFlagCompressed)) == 0; }
// "bad flags 0x9f" as the refusals say it.
std::string BadFlagsText(uint8_t flags);
inline constexpr size_t kFrameHeaderSize = 5;
// The handshake's protocol version; a peer of another version is refused.
inline constexpr int32_t kProtocolVersion = 1;
// The default compression threshold: bodies up to this size go out plain.
inline constexpr uint32_t kDefaultCompressionThreshold = 2000000;

// A packet body on its way through the encrypter, scrambled in place.
struct PacketBody {
    std::vector<uint8_t> bytes;
    bool compressed = false;
};

// Called on socket threads; touches only the body it is given.
class PacketEncrypter {
public:
    virtual ~PacketEncrypter() = default;
    virtual void Encrypt(PacketBody& body) = 0;
    virtual void Decrypt(PacketBody& body) = 0;
};

// The library's own encrypter: leaves the bytes unchanged.
class DefaultPacketEncrypter final : public PacketEncrypter {
public:
    void Encrypt(PacketBody&) override {}
    void Decrypt(PacketBody&) override {}
};

// Its presence switches scrambling on; its contents are not used by the frames.
struct CryptoKey {
    std::vector<uint8_t> key;
    std::vector<uint8_t> iv;
};

enum class MessageKind : uint8_t {
    Handshake = 1,   // {"ver": INT protocol version}, both ways, first
    Login = 2,       // client: {"user", "pass", "zone": UTF_STRING, "params": OBJECT}
    LoginOk = 3,     // server: {"zone": UTF_STRING, "data": OBJECT}
    LoginError = 4,  // server: {"code": SHORT, "msg": UTF_STRING}
    Logout = 5,      // client request, server answer
    Extension = 6,   // {"cmd": UTF_STRING, "params": OBJECT}, request and response
    Disconnect = 7,  // server: {"reason": UTF_STRING} before it closes
    UdpInit = 8,     // UDP channel set-up, both ways
};
inline constexpr uint8_t kMessageKindMax = 8;

struct Envelope {
    MessageKind kind = MessageKind::Extension;
    std::shared_ptr<TypedObject> data = TypedObject::Create();
};

// The envelope as a typed object: {"k": BYTE kind, "d": OBJECT data}.
std::shared_ptr<TypedObject> EnvelopeToObject(const Envelope& env);
// Refuses a missing or unknown kind and missing data with corelib::InvalidDataException.
Envelope EnvelopeFromObject(const TypedObject& obj);

Envelope MakeHandshake(int32_t version = kProtocolVersion);
// Throws corelib::InvalidDataException unless `env` is a handshake of kProtocolVersion.
void CheckHandshake(const Envelope& env);

struct FrameLimits {
    uint32_t maxBody = 16u << 20;  // body bytes on the wire and after inflation
    DecodeLimits codec;
};

class FrameCodec {
public:
    FrameCodec();

    // Bodies longer than this many bytes are compressed.
    void SetCompressionThreshold(uint32_t bytes);
    uint32_t CompressionThreshold() const;
    // A key (even an empty one) scrambles every outgoing body; none sends them plain.
    void SetCryptoKey(std::optional<CryptoKey> key);
    bool HasCryptoKey() const;
    // nullptr puts the default encrypter back.
    void SetPacketEncrypter(std::shared_ptr<PacketEncrypter> encrypter);
    std::shared_ptr<PacketEncrypter> GetPacketEncrypter() const;
    void SetLimits(const FrameLimits& limits);
    FrameLimits Limits() const;

    std::vector<uint8_t> WriteFrame(const Envelope& env) const;
    // A frame around already encoded body bytes.
    std::vector<uint8_t> WriteBody(std::vector<uint8_t> body) const;

    // The size of the frame that begins `bytes`, once its header is there (none before).
    // Bad flags and a body over the limit throw corelib::InvalidDataException.
    std::optional<size_t> FrameSize(std::span<const uint8_t> bytes) const;
    // One whole frame: its body descrambled and inflated, i.e. the encoded envelope.
    std::vector<uint8_t> ReadBody(std::span<const uint8_t> frame) const;
    Envelope ReadFrame(std::span<const uint8_t> frame) const;

    // Shared by frames and datagrams: compress and scramble an encoded body, giving its flags.
    uint8_t SealBody(PacketBody& body) const;
    // The reverse for a body that arrived with `flags`, inflated up to `limit` bytes.
    void OpenBody(uint8_t flags, PacketBody& body, size_t limit) const;

private:
    mutable std::mutex mutex_;
    uint32_t threshold_ = kDefaultCompressionThreshold;
    bool encrypt_ = false;
    std::shared_ptr<PacketEncrypter> encrypter_;
    FrameLimits limits_;
};

// Splits a byte stream into frames.
class FrameReader {
public:
    explicit FrameReader(const FrameCodec& codec) : codec_(codec) {}
    void Append(std::span<const uint8_t> bytes);
    // The next whole frame's envelope, or none until more bytes arrive. A corrupt frame throws
    // corelib::InvalidDataException; the stream cannot go on after that.
    std::optional<Envelope> Next();
    size_t Buffered() const { return buffer_.size() - start_; }

private:
    const FrameCodec& codec_;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
};

}  // namespace netclient
