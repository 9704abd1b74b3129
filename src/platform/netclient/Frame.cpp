/*
 * Builds and parses the frames of a byte stream. Outgoing envelopes become typed objects, are
 * encoded, sealed and given a header; incoming bytes collect in FrameReader, which asks the codec
 * for the frame size and decodes once the whole frame is there. Settings sit behind the codec's
 * mutex and are copied out before use, so the slow work on bodies runs unlocked. Malformed input
 * throws InvalidDataException, while an outgoing body over the limit throws
 * InvalidOperationException.
 */
#include "platform/netclient/Frame.h"

#include <cstdio>
#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Compression.h"

namespace netclient {

namespace {

[[noreturn]] void Bad(const std::string& what) { throw corelib::InvalidDataException(what); }

}  // namespace

std::string BadFlagsText(uint8_t flags) {
    char buf[8];
    // Two digits with zero padding, so 5 reads 0x05; with its terminator the text takes 5 of the 8
    // bytes.
    std::snprintf(buf, sizeof buf, "0x%02x", flags);
    return std::string("bad flags ") + buf;
}

std::shared_ptr<TypedObject> EnvelopeToObject(const Envelope& env) {
    auto obj = TypedObject::Create();
    obj->PutByte("k", static_cast<uint8_t>(env.kind));
    // Null data goes out as an empty object, because EnvelopeFromObject refuses an envelope
    // without "d".
    obj->PutObject("d", env.data ? env.data : TypedObject::Create());
    return obj;
}

Envelope EnvelopeFromObject(const TypedObject& obj) {
    const TypedValue* k = obj.Get("k");
    // The type code must be exactly BYTE; a kind stored as INT counts as missing.
    const uint8_t* kind = k && k->code() == TypeCode::BYTE ? k->If<uint8_t>() : nullptr;
    if (!kind) Bad("envelope: no message kind");
    // Message kinds run from 1 to 8 without gaps, so after this check the cast below yields a
    // declared enumerator. A new kind needs kMessageKindMax raised too, or it is refused here.
    if (*kind == 0 || *kind > kMessageKindMax) Bad("envelope: unknown message kind " + std::to_string(*kind));
    auto data = obj.GetObject("d");
    if (!data) Bad("envelope: no data object");
    return Envelope{static_cast<MessageKind>(*kind), std::move(data)};
}

Envelope MakeHandshake(int32_t version) {
    Envelope env{MessageKind::Handshake, TypedObject::Create()};
    env.data->PutInt("ver", version);
    return env;
}

void CheckHandshake(const Envelope& env) {
    if (env.kind != MessageKind::Handshake) Bad("handshake expected");
    // env.data must not be null here; envelopes from EnvelopeFromObject meet this.
    const TypedValue* v = env.data->Get("ver");
    const int32_t* ver = v && v->code() == TypeCode::INT ? v->If<int32_t>() : nullptr;
    if (!ver) Bad("handshake without a protocol version");
    if (*ver != kProtocolVersion)
        Bad("protocol version " + std::to_string(*ver) + " is not supported (this side speaks " +
            std::to_string(kProtocolVersion) + ")");
}

// encrypter_ is never null: it is set here, and SetPacketEncrypter replaces null with the default.
// Sealing and opening rely on this and call it without a test.
FrameCodec::FrameCodec() : encrypter_(std::make_shared<DefaultPacketEncrypter>()) {}

void FrameCodec::SetCompressionThreshold(uint32_t bytes) {
    std::lock_guard lock(mutex_);
    threshold_ = bytes;
}
uint32_t FrameCodec::CompressionThreshold() const {
    std::lock_guard lock(mutex_);
    return threshold_;
}
void FrameCodec::SetCryptoKey(std::optional<CryptoKey> key) {
    std::lock_guard lock(mutex_);
    encrypt_ = key.has_value();
}
bool FrameCodec::HasCryptoKey() const {
    std::lock_guard lock(mutex_);
    return encrypt_;
}
void FrameCodec::SetPacketEncrypter(std::shared_ptr<PacketEncrypter> encrypter) {
    std::lock_guard lock(mutex_);
    encrypter_ = encrypter ? std::move(encrypter) : std::make_shared<DefaultPacketEncrypter>();
}
// Hands out shared ownership, so an encrypter replaced in the middle of a call lives until that
// call ends.
std::shared_ptr<PacketEncrypter> FrameCodec::GetPacketEncrypter() const {
    std::lock_guard lock(mutex_);
    return encrypter_;
}
void FrameCodec::SetLimits(const FrameLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}
FrameLimits FrameCodec::Limits() const {
    std::lock_guard lock(mutex_);
    return limits_;
}

// Takes all three settings under one lock, so a change from another thread applies to a body
// wholly or not at all.
uint8_t FrameCodec::SealBody(PacketBody& body) const {
    uint32_t threshold;
    bool encrypt;
    std::shared_ptr<PacketEncrypter> encrypter;
    {
        std::lock_guard lock(mutex_);
        threshold = threshold_;
        encrypt = encrypt_;
        encrypter = encrypter_;
    }
    uint8_t flags = 0;
    body.compressed = false;
    // Strictly greater: at the default threshold a body of 2000000 bytes stays plain and one of
    // 2000001 is deflated. This comes before encryption because OpenBody decrypts first and
    // inflates second.
    if (body.bytes.size() > threshold) {
        body.bytes = Deflate(body.bytes);
        body.compressed = true;
        flags |= kFlagCompressed;
    }
    if (encrypt) {
        // A body both compressed and encrypted gets 0x20 | 0x40 = 0x60.
        flags |= kFlagEncrypted;
        encrypter->Encrypt(body);
    }
    return flags;
}

// The flags that arrived decide what is undone, not the local threshold or key. The limit bounds
// inflated output only; plain bodies were already bounded by the callers' header checks.
void FrameCodec::OpenBody(uint8_t flags, PacketBody& body, size_t limit) const {
    body.compressed = (flags & kFlagCompressed) != 0;
    if (flags & kFlagEncrypted) GetPacketEncrypter()->Decrypt(body);
    // Reads the body's field rather than the flags, so a change made by Decrypt takes effect.
    if (body.compressed) {
        body.bytes = Inflate(body.bytes, limit);
        body.compressed = false;
    }
}

std::vector<uint8_t> FrameCodec::WriteFrame(const Envelope& env) const {
    return WriteBody(EncodeObject(*EnvelopeToObject(env), Limits().codec.maxDepth));
}

std::vector<uint8_t> FrameCodec::WriteBody(std::vector<uint8_t> bytes) const {
    PacketBody body{std::move(bytes), false};
    const uint8_t flags = SealBody(body);
    const size_t n = body.bytes.size();
    // Checked after sealing, so the limit applies to the bytes on the wire, not to the encoded
    // size.
    if (n > Limits().maxBody)
        throw corelib::InvalidOperationException("frame body of " + std::to_string(n) + " bytes exceeds the limit");
    std::vector<uint8_t> frame;
    frame.reserve(kFrameHeaderSize + n);
    frame.push_back(flags);
    // Most significant byte first: 300 is written as 00 00 01 2c.
    for (int s = 24; s >= 0; s -= 8) frame.push_back(static_cast<uint8_t>(n >> s));
    frame.insert(frame.end(), body.bytes.begin(), body.bytes.end());
    return frame;
}

std::optional<size_t> FrameCodec::FrameSize(std::span<const uint8_t> bytes) const {
    if (bytes.empty()) return std::nullopt;
    const uint8_t flags = bytes[0];
    // Tested as soon as one byte is there, so a bad stream fails without waiting for the full
    // header.
    if (!KnownFlags(flags)) Bad("frame: " + BadFlagsText(flags));
    if (bytes.size() < kFrameHeaderSize) return std::nullopt;
    const uint32_t n = (uint32_t{bytes[1]} << 24) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 8) | bytes[4];
    const uint32_t limit = Limits().maxBody;
    // Refused from the header alone, before a reader buffers the announced body.
    if (n > limit)
        Bad("frame: body of " + std::to_string(n) + " bytes exceeds the limit of " + std::to_string(limit));
    // Header included: a length of 300 gives 305.
    return kFrameHeaderSize + size_t{n};
}

std::vector<uint8_t> FrameCodec::ReadBody(std::span<const uint8_t> frame) const {
    // The span must hold exactly one frame; an incomplete header and a short body are both
    // reported as truncated.
    const auto size = FrameSize(frame);
    if (!size || frame.size() < *size)
        Bad("frame: truncated (" + std::to_string(frame.size()) + " bytes)");
    if (frame.size() > *size) Bad("frame: " + std::to_string(frame.size() - *size) + " bytes after the body");
    PacketBody body{{frame.begin() + kFrameHeaderSize, frame.end()}, false};
    try {
        OpenBody(frame[0], body, Limits().maxBody);
    } catch (const corelib::InvalidDataException& e) {
        Bad(std::string("frame: ") + e.what());
    }
    // The move is needed because a member of a local is not moved implicitly on return; without it
    // the body would be copied.
    return std::move(body.bytes);
}

Envelope FrameCodec::ReadFrame(std::span<const uint8_t> frame) const {
    const auto body = ReadBody(frame);
    return EnvelopeFromObject(*DecodeObject(body, Limits().codec));
}

void FrameReader::Append(std::span<const uint8_t> bytes) {
    // Once everything is consumed the buffer can restart at zero without moving a byte.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Returns none with the buffer untouched while a frame is incomplete. start_ advances only after
// decoding succeeds, so a corrupt frame stays at the front.
std::optional<Envelope> FrameReader::Next() {
    std::span<const uint8_t> pending(buffer_.data() + start_, buffer_.size() - start_);
    const auto size = codec_.FrameSize(pending);
    if (!size || pending.size() < *size) return std::nullopt;
    Envelope env = codec_.ReadFrame(pending.first(*size));
    start_ += *size;
    // Drops consumed bytes only when they exceed 65536 and half the buffer, so fewer bytes are
    // moved than freed. With 70000 of 100000 consumed, 30000 move; with 70000 of 200000, nothing
    // happens. The erase invalidates pending, which must not be used afterwards.
    if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start_));
        start_ = 0;
    }
    return env;
}

}  // namespace netclient
