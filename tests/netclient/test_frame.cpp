// Packet frames, their compression and scrambling points, the handshake and UDP datagrams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/netclient/Compression.h"
#include "platform/netclient/Datagram.h"
#include "platform/netclient/Frame.h"

namespace netclient {
namespace {

using Bytes = std::vector<uint8_t>;

// Records what it is given and flips every byte, so a missed or misplaced call shows.
class RecordingEncrypter : public PacketEncrypter {
public:
    struct Call {
        bool encrypt;
        Bytes bytes;
        bool compressed;
    };
    void Encrypt(PacketBody& body) override { Record(true, body); }
    void Decrypt(PacketBody& body) override { Record(false, body); }
    std::vector<Call> calls;

private:
    // Copies the body before changing it, so a call holds the bytes as the codec handed them over.
    // Flipping all bits twice gives the original back, so the same step serves both directions and
    // a round trip restores the body.
    void Record(bool encrypt, PacketBody& body) {
        calls.push_back({encrypt, body.bytes, body.compressed});
        for (auto& b : body.bytes) b = static_cast<uint8_t>(~b);
    }
};

// Returns the message of whatever corelib exception the callable throws, or an empty string if it
// returns normally. Exceptions from outside that hierarchy pass through and fail the test.
std::string ErrorOf(auto&& fn) {
    try {
        fn();
    } catch (const corelib::Exception& e) {
        return e.what();
    }
    return "";
}

// An extension envelope whose encoded body is exactly `size` bytes.
Envelope EnvelopeOfBodySize(size_t size) {
    Envelope env;
    env.data->PutUtfString("cmd", "");
    const size_t base = EncodeObject(*EnvelopeToObject(env)).size();
    env.data->PutUtfString("cmd", std::string(size - base, 'x'));
    EXPECT_EQ(EncodeObject(*EnvelopeToObject(env)).size(), size);
    return env;
}

TEST(NetclientFrame, PlainFrameLayout) {
    FrameCodec codec;
    Envelope env{MessageKind::Logout, TypedObject::Create()};
    const Bytes frame = codec.WriteFrame(env);
    const Bytes body = EncodeObject(*EnvelopeToObject(env));
    // The header is 5 bytes: one for the flags and four for the big-endian body length. The body
    // here has 22 bytes, so the length fits in frame[4] and the three bytes before it are zero.
    ASSERT_EQ(frame.size(), 5 + body.size());
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 0);
    EXPECT_EQ(frame[2], 0);
    EXPECT_EQ(frame[3], 0);
    EXPECT_EQ(frame[4], body.size());
    EXPECT_EQ(Bytes(frame.begin() + 5, frame.end()), body);
    // {"k": BYTE 5, "d": OBJECT {}}
    EXPECT_EQ(body, (Bytes{0x12, 0, 0, 0, 2, 0, 0, 0, 1, 'k', 2, 5, 0, 0, 0, 1, 'd', 0x12, 0, 0, 0, 0}));
    const Envelope back = codec.ReadFrame(frame);
    EXPECT_EQ(back.kind, MessageKind::Logout);
    EXPECT_EQ(back.data->Size(), 0u);
}

TEST(NetclientFrame, CompressesOnlyBodiesLongerThanTheThreshold) {
    FrameCodec codec;
    codec.SetCompressionThreshold(128);
    // The sizes sit on both sides of the limit: a body of exactly 128 bytes goes out plain, and
    // 129 is the first to be compressed.
    for (size_t size : {127u, 128u, 129u}) {
        const Envelope env = EnvelopeOfBodySize(size);
        const Bytes frame = codec.WriteFrame(env);
        const bool compressed = size > 128;
        EXPECT_EQ(frame[0], compressed ? kFlagCompressed : 0) << size;
        const Bytes body(frame.begin() + 5, frame.end());
        const Bytes encoded = EncodeObject(*EnvelopeToObject(env));
        // Compares the inflated body, so the test does not depend on the exact bytes the
        // compressor produces. The 1000 caps the inflated size.
        EXPECT_EQ(compressed ? Inflate(body, 1000) : body, encoded) << size;
        EXPECT_EQ(*codec.ReadFrame(frame).data, *env.data) << size;
    }
}

TEST(NetclientFrame, ScramblesAfterCompressionOnTheWayOut) {
    FrameCodec codec;
    codec.SetCompressionThreshold(128);
    auto rec = std::make_shared<RecordingEncrypter>();
    codec.SetPacketEncrypter(rec);
    // Whether a key is set decides, not what it contains; clearing it with nullopt at the end of
    // the test turns scrambling off again.
    codec.SetCryptoKey(CryptoKey{});  // an empty key is enough
    const Envelope small = EnvelopeOfBodySize(100), big = EnvelopeOfBodySize(300);
    // The two initialisers run left to right, so the first recorded call belongs to the small
    // frame and the second to the big one.
    const Bytes f1 = codec.WriteFrame(small), f2 = codec.WriteFrame(big);
    EXPECT_EQ(f1[0], kFlagEncrypted);
    EXPECT_EQ(f2[0], kFlagEncrypted | kFlagCompressed);
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_TRUE(rec->calls[0].encrypt);
    EXPECT_FALSE(rec->calls[0].compressed);
    EXPECT_EQ(rec->calls[0].bytes, EncodeObject(*EnvelopeToObject(small)));
    EXPECT_TRUE(rec->calls[1].compressed);
    EXPECT_EQ(Inflate(rec->calls[1].bytes, 1000), EncodeObject(*EnvelopeToObject(big)));
    // The wire carries the scrambled bytes.
    Bytes wire(f2.begin() + 5, f2.end());
    // The recorder kept its copy before flipping, so flipping the wire bytes back must give
    // exactly that copy.
    for (auto& b : wire) b = static_cast<uint8_t>(~b);
    EXPECT_EQ(wire, rec->calls[1].bytes);
    // Without a key nothing passes through the encrypter.
    codec.SetCryptoKey(std::nullopt);
    EXPECT_EQ(codec.WriteFrame(small)[0], 0);
    EXPECT_EQ(rec->calls.size(), 2u);
}

TEST(NetclientFrame, DescramblesBeforeInflationWhateverTheLocalKey) {
    FrameCodec sender;
    sender.SetCompressionThreshold(128);
    sender.SetPacketEncrypter(std::make_shared<RecordingEncrypter>());
    sender.SetCryptoKey(CryptoKey{{1, 2}, {3}});
    const Envelope big = EnvelopeOfBodySize(300);
    const Bytes frame = sender.WriteFrame(big);

    FrameCodec receiver;  // no key set here
    // A recorder separate from the sender's, so its calls show only what the receiving side did.
    auto rec = std::make_shared<RecordingEncrypter>();
    receiver.SetPacketEncrypter(rec);
    // The flags in the frame tell the reader what to undo, so it descrambles without a key of its
    // own. The recorded bytes below equal the wire body, which shows that descrambling comes
    // before inflation.
    EXPECT_EQ(*receiver.ReadFrame(frame).data, *big.data);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_FALSE(rec->calls[0].encrypt);
    EXPECT_TRUE(rec->calls[0].compressed);
    EXPECT_EQ(rec->calls[0].bytes, Bytes(frame.begin() + 5, frame.end()));
    // The default encrypter leaves bytes as they are: the scrambled body no longer inflates.
    receiver.SetPacketEncrypter(nullptr);
    EXPECT_NE(ErrorOf([&] { receiver.ReadFrame(frame); }).find("frame: compressed data is corrupt"),
              std::string::npos);
}

TEST(NetclientFrame, DefaultEncrypterLeavesBytesUnchanged) {
    FrameCodec codec;
    codec.SetCryptoKey(CryptoKey{});
    const Envelope env = EnvelopeOfBodySize(50);
    const Bytes frame = codec.WriteFrame(env);
    // The flag follows from the key being set, even though the default encrypter changes nothing.
    EXPECT_EQ(frame[0], kFlagEncrypted);
    EXPECT_EQ(Bytes(frame.begin() + 5, frame.end()), EncodeObject(*EnvelopeToObject(env)));
    EXPECT_EQ(*codec.ReadFrame(frame).data, *env.data);
}

TEST(NetclientFrame, RefusesBadFramesWithTheirErrors) {
    FrameCodec codec;
    FrameLimits limits;
    limits.maxBody = 1000;
    codec.SetLimits(limits);
    // A 5-byte header and a 40-byte body, 45 bytes in all, which is why the frame cut by one byte
    // reports 44.
    const Bytes good = codec.WriteFrame(EnvelopeOfBodySize(40));
    auto with = [&](size_t at, uint8_t b) {
        Bytes f = good;
        f[at] = b;
        return f;
    };
    Bytes longer = good;
    longer.push_back(0);
    // 2000 zeros shrink to so few bytes that one length byte holds the size. The frame itself is
    // far below the 1000-byte limit, so only the check on the inflated size can refuse it.
    const Bytes bomb = [] {
        Bytes zeros(2000, 0);
        Bytes f{kFlagCompressed, 0, 0, 0, 0};
        Bytes z = Deflate(zeros);
        f[4] = static_cast<uint8_t>(z.size());
        f.insert(f.end(), z.begin(), z.end());
        return f;
    }();
    struct Case {
        const char* name;
        Bytes frame;
        const char* error;
    };
    // The body starts at frame byte 5, so byte 15 is the type code of "k" and byte 16 its value.
    // Turning that code from BYTE into SHORT makes the value swallow one byte of the next key
    // length. That length is then read as 00 00 01 64, or 356, far more than is left. The
    // over-limit case has a header only (0x03E9 is 1001), so the length is refused before the body
    // is asked for.
    const Case cases[] = {
        {"flag 0x80", with(0, 0x80), "frame: bad flags 0x80"},
        {"flag 0x01 with known ones", with(0, 0x61), "frame: bad flags 0x61"},
        {"over the limit", Bytes{0, 0, 0, 0x03, 0xE9}, "frame: body of 1001 bytes exceeds the limit of 1000"},
        {"header cut", Bytes{0, 0, 0}, "frame: truncated (3 bytes)"},
        {"body cut", Bytes(good.begin(), good.end() - 1), "frame: truncated (44 bytes)"},
        {"bytes after", longer, "frame: 1 bytes after the body"},
        {"not compressed", with(0, kFlagCompressed), "frame: compressed data is corrupt"},
        {"inflates too far", bomb, "frame: inflated data exceeds the limit of 1000 bytes"},
        {"unknown kind", with(16, 9), "envelope: unknown message kind 9"},
        {"kind of another type", with(15, 3), "typed data: truncated"},
    };
    for (const auto& c : cases) {
        const std::string err = ErrorOf([&] { codec.ReadFrame(c.frame); });
        // Compares only the start of the message, so a case may leave out details such as offsets.
        EXPECT_EQ(err.substr(0, std::string(c.error).size()), c.error) << c.name << ": " << err;
    }
}

TEST(NetclientFrame, ReaderSplitsAStreamFedByteByByte) {
    FrameCodec codec;
    codec.SetCompressionThreshold(128);
    Bytes stream;
    for (size_t size : {40u, 200u, 60u}) {
        const Bytes f = codec.WriteFrame(EnvelopeOfBodySize(size));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    FrameReader reader(codec);
    std::vector<size_t> got;
    // With one byte per step, Next has to give nothing until a frame is complete and must not lose
    // the part already buffered. The 200-byte body passes the threshold, so the stream mixes plain
    // and compressed frames.
    for (uint8_t b : stream) {
        reader.Append(std::span(&b, 1));
        while (auto env = reader.Next()) got.push_back(EncodeObject(*EnvelopeToObject(*env)).size());
    }
    EXPECT_EQ(got, (std::vector<size_t>{40, 200, 60}));
    EXPECT_EQ(reader.Buffered(), 0u);
}

TEST(NetclientHandshake, OtherVersionsAreRefused) {
    FrameCodec codec;
    // Goes through a frame and back, so the check sees a decoded handshake as it would arrive from
    // a peer.
    const Envelope mine = codec.ReadFrame(codec.WriteFrame(MakeHandshake()));
    EXPECT_EQ(ErrorOf([&] { CheckHandshake(mine); }), "");
    const Envelope other = codec.ReadFrame(codec.WriteFrame(MakeHandshake(kProtocolVersion + 1)));
    EXPECT_EQ(ErrorOf([&] { CheckHandshake(other); }), "protocol version 2 is not supported (this side speaks 1)");
    Envelope none{MessageKind::Handshake, TypedObject::Create()};
    EXPECT_EQ(ErrorOf([&] { CheckHandshake(none); }), "handshake without a protocol version");
    // A default envelope is of another kind, and that is what gets reported, not the version.
    EXPECT_EQ(ErrorOf([&] { CheckHandshake(Envelope{}); }), "handshake expected");
}

TEST(NetclientDatagram, HeaderAndLengths) {
    // The header is 3 bytes: the flags and a 2-byte big-endian payload length. The largest payload
    // is therefore 65535 bytes, and the 65536 tried at the end must be refused.
    EXPECT_EQ(WriteDatagram(kFlagEncrypted, Bytes{7}), (Bytes{0x40, 0, 1, 7}));
    struct Case {
        Bytes packet;
        const char* error;  // empty: accepted
        size_t payload;
    };
    // The length must match the rest of the packet exactly, too long being as bad as too short. An
    // empty payload is valid at this level.
    const Case cases[] = {
        {{0, 0}, "datagram: 2 bytes, shorter than its header", 0},
        {{0, 0, 0}, "", 0},
        {{0x40, 0, 1, 9}, "", 1},
        {{0x20, 0, 3, 1, 2, 3}, "", 3},
        {{0, 0, 2, 1}, "datagram: length 2 does not match its 1 payload bytes", 0},
        {{0, 0, 0, 1}, "datagram: length 0 does not match its 1 payload bytes", 0},
        {{0x10, 0, 0}, "datagram: bad flags 0x10", 0},
    };
    for (const auto& c : cases) {
        Datagram d;
        const std::string err = ErrorOf([&] { d = ParseDatagram(c.packet); });
        EXPECT_EQ(err, c.error);
        if (err.empty()) {
            EXPECT_EQ(d.flags, c.packet[0]);
            EXPECT_EQ(d.payload.size(), c.payload);
        }
    }
    EXPECT_NE(ErrorOf([] { WriteDatagram(0, Bytes(65536)); }).find("too long"), std::string::npos);
}

TEST(NetclientDatagram, EnvelopeRoundTripThroughTheEncrypter) {
    FrameCodec codec;
    codec.SetCompressionThreshold(128);
    codec.SetCryptoKey(CryptoKey{});
    auto rec = std::make_shared<RecordingEncrypter>();
    codec.SetPacketEncrypter(rec);
    const Envelope env = EnvelopeOfBodySize(400);
    const Bytes packet = EncodeDatagram(env, codec);
    EXPECT_EQ(packet[0], kFlagEncrypted | kFlagCompressed);
    // Rebuilds the big-endian length from its two bytes; the 3 is the header.
    EXPECT_EQ((size_t{packet[1]} << 8 | packet[2]), packet.size() - 3);
    EXPECT_EQ(*DecodeDatagram(packet, codec).data, *env.data);
    // One codec does both directions, so the first call is the encryption and the second the
    // decryption, which must see the payload exactly as it was sent.
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_TRUE(rec->calls[1].compressed);
    EXPECT_EQ(rec->calls[1].bytes, Bytes(packet.begin() + 3, packet.end()));
    // An empty payload passes the header check, so the refusal has to come from the typed data
    // decoder, which finds no type code to read.
    EXPECT_NE(ErrorOf([&] { DecodeDatagram(Bytes{0, 0, 0}, codec); }).find("typed data: truncated"),
              std::string::npos);
}

}  // namespace
}  // namespace netclient
