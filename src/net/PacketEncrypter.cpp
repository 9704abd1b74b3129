/*
 * Scrambles and de-scrambles packet bodies for the game client, and puts itself in front of the
 * client's UDP data handler. Inject sets the encrypter, keeps the channel's current handler and
 * installs its own; from then on each datagram passes through OnUDPData and on to the kept one.
 * The mutex covers only that kept pointer, which installation writes and the IO thread reads.
 */
#include "net/PacketEncrypter.h"

#include <span>
#include <string>

#include "core/CoreLog.h"
#include "platform/netclient/Datagram.h"
#include "util/Encryption.h"

namespace vask {

using util::Encryption;

void ServerPacketEncrypter::Encrypt(netclient::PacketBody& body) {
    // The compressed flag picks the stride, so Decrypt must see the same flag value as Encrypt did
    // or the bytes do not come back.
    if (body.compressed)
        Encryption::Encrypt(std::span<uint8_t>(body.bytes), Encryption::EN_SKIP);
    else
        Encryption::Encrypt(std::span<uint8_t>(body.bytes));
}

void ServerPacketEncrypter::Decrypt(netclient::PacketBody& body) {
    if (body.compressed)
        Encryption::Decrypt(std::span<uint8_t>(body.bytes), Encryption::EN_SKIP);
    else
        Encryption::Decrypt(std::span<uint8_t>(body.bytes));
}

void ServerPacketEncrypter::OnUDPData(std::vector<uint8_t>& datagram) const {
    if (datagram.size() <= netclient::kDatagramHeaderSize) {
        corelog::Warning("Too small UDP packet. Len: " + std::to_string(datagram.size()));
        return;
    }
    if (datagram[0] & netclient::kFlagEncrypted) {
        // Cleared before handing on, so the next handler does not take the payload for still
        // scrambled. 0x60 becomes 0x20, and the compressed bit still chooses the stride below.
        datagram[0] = static_cast<uint8_t>(datagram[0] & ~netclient::kFlagEncrypted);
        // A 4-byte datagram has one payload byte, which is passed on as it came.
        if (datagram.size() > 4) {
            std::span<uint8_t> payload(datagram.data() + netclient::kDatagramHeaderSize,
                                       datagram.size() - netclient::kDatagramHeaderSize);
            if (datagram[0] & netclient::kFlagCompressed)
                Encryption::Decrypt(payload, Encryption::EN_SKIP);
            else
                Encryption::Decrypt(payload);
        }
    }
    // The pointer is copied under the lock and called outside it, so a slow handler never holds up
    // Inject.
    std::shared_ptr<const netclient::UdpChannel::DataHandler> next;
    {
        std::lock_guard lock(mMutex);
        next = mOrginUpdOnData;
    }
    if (next && *next) (*next)(datagram);
}

void ServerPacketEncrypter::Inject(netclient::Client& client) {
    try {
        auto enc = std::dynamic_pointer_cast<ServerPacketEncrypter>(client.GetPacketEncrypter());
        if (!enc) {
            enc = std::make_shared<ServerPacketEncrypter>();
            client.SetPacketEncrypter(enc);
        }
        auto udp = client.Udp();
        if (!udp) return;
        // Hooking the same channel twice would keep our own handler as the next one, and a
        // datagram would then loop.
        if (!enc->mHookedUdp.expired() && enc->mHookedUdp.lock() == udp) return;
        // The kept handler first: a datagram arriving during the swap sees the old handler or
        // the new one, and the new one already has what it hands on to.
        {
            std::lock_guard lock(enc->mMutex);
            enc->mOrginUpdOnData = udp->GetDataHandler();
        }
        enc->mHookedUdp = udp;
        // Weak, so the channel does not keep the encrypter alive; once that is gone, datagrams
        // reaching this handler are dropped.
        std::weak_ptr<ServerPacketEncrypter> weak = enc;
        udp->SetDataHandler([weak](std::vector<uint8_t>& datagram) {
            if (auto e = weak.lock()) e->OnUDPData(datagram);
        });
    } catch (const std::exception& e) {
        corelog::Exception(e);
    }
}

}  // namespace vask
