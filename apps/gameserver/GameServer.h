#pragma once
// vask-gameserver: a loopback game server for tests and the demo. It speaks the client's frames
// and datagrams, answers as its scenario says, records every message it receives, and stops by
// itself after a time limit or a message limit. "dat" and "func" are opaque text to it: it
// never evaluates them.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/netclient/Frame.h"
#include "platform/netclient/TypedValue.h"

namespace gameserver {

// How a reply carries "dat".
enum class Pack {
    Text,          // a UTF string, no "p"
    Bytes,         // UTF-8 bytes, no "p"
    BytesP0,       // UTF-8 bytes, "p" 0
    Gzip,          // "p" 1: the gzip container
    Scramble,      // "p" 2: the whole-buffer scramble of the UTF-8 bytes
    GzipScramble,  // "p" 3: the container with the strided scramble
};
// "text", "bytes", "p0", "p1", "p2", "p3".
const char* PackName(Pack p);
std::optional<Pack> PackFromName(const std::string& name);

// What happens after a reply (or in place of one, for "close").
enum class Action { None, Kick, Ban, Idle, Close, Logout };
std::optional<Action> ActionFromName(const std::string& name);  // "", "kick", "ban", "idle", "close", "logout"

struct Reply {
    bool silent = false;  // no reply (an action still runs)
    int32_t ret = 0;
    Pack pack = Pack::Text;
    // none: the request's "dat" text when it has one, else "ok".
    std::optional<std::string> dat;
    Action action = Action::None;
};

struct Scenario {
    bool answerHandshake = true;
    enum class Login { Ok, Reject, Silent } login = Login::Ok;
    std::string zone = "game";
    std::shared_ptr<netclient::TypedObject> loginData;  // none: {"uid": INT 1}
    int16_t rejectCode = 2;
    std::string rejectMessage = "login rejected";
    Reply reply;                           // every extension command without an entry below
    std::map<std::string, Reply> replies;  // by command
    std::string heartbeatCmd = "hb";
    bool answerHeartbeat = true;
    double pushEvery = 0;  // seconds between pushed events after the login; 0: none
    std::string pushCmd = "push";
    std::string pushDat = "pushed";
    uint32_t compressionThreshold = netclient::kDefaultCompressionThreshold;
    double timeLimit = 300;         // seconds, then the server stops
    uint64_t messageLimit = 100000;  // received messages, then the server stops
};

// Reads a scenario file (the format is in docs/gameserver.md). Throws corelib exceptions with
// the file name and the member at fault.
Scenario LoadScenario(const std::string& path);
Scenario ParseScenario(const std::string& json);

struct Record {
    double time = 0;  // seconds since the server started
    int32_t session = 0;
    bool udp = false;
    uint8_t flags = 0;           // the frame's or datagram's flags
    netclient::MessageKind kind = netclient::MessageKind::Extension;
    std::string cmd;             // extension command
    std::shared_ptr<netclient::TypedObject> data;  // the envelope's data
    std::vector<uint8_t> wire;   // the bytes as they arrived
};

class GameServer {
public:
    explicit GameServer(Scenario scenario = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds 127.0.0.1 port 0 (TCP and UDP) and starts its IO thread.
    void Start();
    uint16_t TcpPort() const;
    uint16_t UdpPort() const;
    // {"host": "127.0.0.1", "tcp": N, "udp": N, "pid": N}, with "http": N after "udp" when an
    // HTTP port is given, written whole (a reader never sees a part of it).
    void WritePortFile(const std::string& path, int httpPort = 0) const;
    // Appends each record as a JSON line to `path` from now on.
    void RecordTo(const std::string& path);

    void Stop();
    bool Stopped() const;
    // Blocks until the server stopped (by itself or by Stop) or the time passed.
    bool WaitStopped(std::chrono::milliseconds timeout) const;

    void SetScenario(Scenario scenario);

    std::vector<Record> Records() const;
    // Blocks until at least `count` records are there or the time passed.
    bool WaitForRecords(size_t count, std::chrono::milliseconds timeout) const;
    size_t SessionCount() const;
    // Blocks until exactly `count` sessions are open or the time passed.
    bool WaitForSessions(size_t count, std::chrono::milliseconds timeout) const;
    // Blocks until a session's UDP channel is set up.
    bool WaitForUdp(std::chrono::milliseconds timeout) const;

    // To every session that passed its handshake:
    void PushExtension(const std::string& cmd, std::shared_ptr<netclient::TypedObject> params);
    void Notice(const std::string& reason);  // a disconnect notice, then the close
    void CloseAll();                          // an abrupt close
    void Logout();                            // a server-side logout
    void SendRaw(std::vector<uint8_t> bytes);  // bytes as they stand
    // To every session's UDP peer: an extension envelope sealed with the given flags, or raw bytes.
    void PushDatagram(const std::string& cmd, std::shared_ptr<netclient::TypedObject> params, bool compress,
                      bool encrypt);
    void PushRawDatagram(std::vector<uint8_t> bytes);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// "dat" of `text` packed as `pack`, with its "p" when the style has one.
void PutPackedDat(netclient::TypedObject& obj, const std::string& text, Pack pack);

}  // namespace gameserver
