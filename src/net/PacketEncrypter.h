#pragma once
// The packet scramble that the server component installs into its client: every outgoing body
// flagged encrypted (after compression) and every incoming encrypted body (before inflation)
// goes through the utility library's keyless scramble, strided for compressed bodies, whole
// otherwise; and every UDP datagram is de-scrambled before the client parses it.
//
// Encrypt, Decrypt and OnUDPData run on the client's IO thread; they touch only the bytes they
// are given and the handler kept at installation.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/netclient/Client.h"
#include "platform/netclient/Frame.h"

namespace vask {

class ServerPacketEncrypter final : public netclient::PacketEncrypter {
public:
    void Encrypt(netclient::PacketBody& body) override;
    void Decrypt(netclient::PacketBody& body) override;
    // A datagram: a 3-byte header (flags 0x40 scrambled, 0x20 compressed) and the payload.
    // 3 bytes or fewer: a warning, dropped. With 0x40: the flag cleared and, past 4 bytes, the
    // payload de-scrambled in place; then the kept handler gets it.
    void OnUDPData(std::vector<uint8_t>& datagram) const;

    // Installs the encrypter into the client once, and the UDP hook once per UDP channel. A
    // failure is logged; the client runs with whatever was installed.
    static void Inject(netclient::Client& client);

private:
    mutable std::mutex mMutex;  // the kept handler is read on the IO thread
    std::shared_ptr<const netclient::UdpChannel::DataHandler> mOrginUpdOnData;
    std::weak_ptr<netclient::UdpChannel> mHookedUdp;
};

}  // namespace vask
