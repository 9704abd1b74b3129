#pragma once
// The game-server connection: one scene component that owns one socket client at a time,
// connects it to the configured host, port and zone, logs in with its subclass's data, keeps
// the link alive with a heartbeat and an emergency probe, reconnects within limits, rests while
// the application is paused, and stops at once or after a grace period.
//
// Main thread only. The client does its socket work on threads of its own; its events reach
// this component only through the pump in the per-frame step, so every handler runs there.
// Clients come from a factory (the Asio client by default; tests put a scripted fake in).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/SvrTask.h"
#include "platform/corelib/Value.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/netclient/Client.h"

namespace vask {

class Server : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();

    enum class Status : int32_t { Stop = 0, ReadyToConnect = 1, Connecting = 2, ConnectFailed = 3, Login = 4, Logined = 5, LoginFailed = 6 };
    enum class DisconnectReason : int32_t { None = 0, Kick = 1, Ban = 2, Manual = 3 };
    static const char* StatusName(Status s);

    struct Config {
        std::string host;
        int32_t port = 0;
        std::string zone;
        int32_t compress = 0;
        bool encrypt = false;
        bool debug = false;
        // Port below 255, or an empty host or zone.
        bool Invalid() const { return port < 255 || host.empty() || zone.empty(); }
        // Same host, port and zone (compress, encrypt and debug are not compared); false for a null.
        static bool Compare(const Config* a, const Config* b);
    };

    // Wire keys.
    static constexpr const char* FN_FUNC = "func";
    static constexpr const char* FN_TASK_SN = "tid";
    static constexpr const char* FN_RESULT = "ret";
    static constexpr const char* FN_DATA = "dat";
    static constexpr const char* FN_PACK = "p";

    // The error codes of OnError.
    static constexpr int32_t ERR_CONNECT = 1001;
    static constexpr int32_t ERR_LOGIN = 1002;
    // The localisation key of the time-out text.
    static constexpr const char* TIMEOUT_KEY = "操作超时";
    // Compression thresholds: "off", and the floor of a set one.
    static constexpr uint32_t COMPRESS_OFF = 2000000;
    static constexpr int32_t COMPRESS_MIN = 128;

    // Whether a key names a secret, which debug logs never show: compared without case, "_"
    // and "-", a key that is "pwd" or "pass" or contains "password", "passwd", "token" or
    // "sessionkey".
    static bool IsSecretKey(std::string_view key);
    // The dump of a typed object for the debug logs, secrets as ***; "null" for none.
    static std::string DebugDump(const netclient::TypedObject* obj);

    using ClientFactory = std::function<std::shared_ptr<netclient::Client>()>;
    // The factory of every new client of every Server (the Asio client with its debug
    // logging off by default); nullptr puts that default back.
    static void SetClientFactory(ClientFactory factory);

    Server();
    ~Server() override;

    // Seconds of the class library's steady clock since the class was first used, in single
    // precision. The steady clock never follows a change of the device's wall clock.
    static float RunTime();
    // Counts the run time from now on (for tests that install a fresh clock).
    static void RestartRunTime();
    // 1 for an empty text; else the first three "."-parts as integers (missing or non-numeric
    // parts read 0), each clamped to 0..99, combined as (p1 * 100 + p2) * 100 + p3; below 2: 1.
    static int32_t ParseVer(const std::string& ver);

    void Configure(const std::string& host, int32_t port, const std::string& zone, int32_t compress, bool encrypt,
                   bool debug);
    void Startup();
    void Stop(bool instant);
    void Logout();

    // Settings.
    int32_t Version() const { return mVersion; }
    int32_t ReconnectCount() const { return mReconnectCount; }
    void SetReconnectCount(int32_t v) { mReconnectCount = v < 1 ? 1 : v; }
    int32_t ConnectDeltaTime() const { return mConnectDeltaTime; }
    void SetConnectDeltaTime(int32_t v) { mConnectDeltaTime = v < 1 ? 1 : v; }
    int32_t RequestTimeout() const { return mRequestTimeout; }
    void SetRequestTimeout(int32_t v) { mRequestTimeout = v < 3 ? 3 : v; }
    int32_t EmergencyInterval() const { return mEmergencyInterval; }
    void SetEmergencyInterval(int32_t v) { mEmergencyInterval = v < 3 ? 3 : v; }
    int32_t EmergencyCount() const { return mEmergencyCount; }
    void SetEmergencyCount(int32_t v) { mEmergencyCount = v < 2 ? 2 : v; }
    const std::string& CmdHeartBeat() const { return mCmdHeartBeat; }
    void SetCmdHeartBeat(const std::string& v) {
        if (!v.empty()) mCmdHeartBeat = v;
    }
    Status Stat() const { return mStatus; }
    bool IsBackground() const { return mIsBackground; }
    bool IsStop() const { return mStatus == Status::Stop || mStopTime > 0; }
    bool UseUdp() const { return mUseUdp; }
    void SetUseUdp(bool on);
    // Before the first Configure these throw corelib::InvalidOperationException.
    int32_t Compress() const;
    void SetCompress(int32_t value);
    bool Encrypt() const;
    void SetEncrypt(bool on);
    bool debug() const;
    void SetDebug(bool on);
    // The configuration, or nullptr before the first Configure.
    const Config* config() const { return mConfig.get(); }
    // The current client, or nullptr.
    const std::shared_ptr<netclient::Client>& client() const { return mSocketClient; }
    // Retired clients still connecting.
    size_t WasteCount() const { return mWasteZqv.size(); }

    // Requests. An empty command counts as none: nothing is sent. Refused (with a warning)
    // when stopped, stopping or failed; queued until the login in the other states.
    void Send(const std::string& cmd, std::shared_ptr<netclient::TypedObject> dat);
    // The same with a reply task; none when refused or without a callback.
    std::shared_ptr<SvrTask> Send(const std::string& cmd, std::shared_ptr<netclient::TypedObject> dat,
                                  SvrCallback callback);
    int32_t CurTaskSn() const { return mTaskSn; }
    int32_t TaskCount() const { return mTaskCount; }
    // Buckets of the task table.
    size_t TaskBuckets() const { return mTasks.size(); }
    // Entries of the request queue's array, and the queued requests from the newest.
    size_t QueueCapacity() const { return mReqList.size(); }
    std::vector<std::string> QueuedCommands() const;

    // Pack styles of a "dat" byte payload.
    enum PackStyle : int32_t { None = 0, PackCompress = 1, PackEncrypt = 2, CompressAndEncrypt = 3 };
    // The most text a compressed payload may unpack to.
    static constexpr size_t MAX_PAYLOAD_TEXT = size_t{32} << 20;
    // {"func": func, "dat": "(" + data + ");"} as UTF strings.
    static std::shared_ptr<netclient::TypedObject> CreateZqvObject(const std::string& func, const std::string& data);
    // The "dat" text: none without "dat" or with a NULL one; a string as it stands; bytes by
    // "p" (3: strided de-scramble and inflation, 2: whole de-scramble, 1: inflation, else plain
    // UTF-8, bad sequences as U+FFFD); another value's text ("True"/"False" for booleans). A
    // payload that does not unpack (or unpacks past MAX_PAYLOAD_TEXT) is logged and throws
    // corelib::InvalidDataException.
    static std::optional<std::string> ZqvObjectGetData(const netclient::TypedObject& obj);
    // "dat" = data as a UTF string, ";" for an empty one; stored plain whatever the flags say.
    static void ZqvObjectPutData(netclient::TypedObject& obj, const std::string& data, bool compress, bool encrypt);

    // Plain settings without a floor.
    std::string debugTag;
    int32_t stopKeepTime = 120;
    int32_t heartBeatInterval = 20;
    float offlineSleepTime = 10;

    // Engine occasions.
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

protected:
    void SetVersion(int32_t v) { mVersion = v; }

    // Hooks of the subclass.
    virtual bool HasTask() const { return mTaskCount > 0; }
    virtual void OnDisconnect(DisconnectReason) {}
    virtual void OnError(int32_t /*code*/, const std::string& /*msg*/) {}
    virtual std::shared_ptr<netclient::TypedObject> GetLoginData() { return nullptr; }
    virtual void OnLoginSuccess(const std::shared_ptr<netclient::TypedObject>& /*dat*/) {}
    // Drops the queue and completes every started task with 256 (unsent ones are dropped).
    virtual void OnClearTask();
    virtual void OnTaskStart(int32_t tsn);
    // Times out every started task past its deadline.
    virtual void OnCheckTask();
    virtual std::shared_ptr<netclient::TypedObject> GetHeartBeatData() { return nullptr; }
    virtual corelib::Value OnGameEvent(int32_t /*tsn*/, int32_t /*ret*/, const std::string& /*func*/,
                                       const std::shared_ptr<netclient::TypedObject>& /*obj*/) {
        return {};
    }

    std::shared_ptr<SvrTask> SendTask(const std::string& cmd, std::shared_ptr<netclient::TypedObject> dat,
                                      SvrCallback callback);
    bool NotReady() const;
    void InternalSend(const std::string& cmd, std::shared_ptr<netclient::TypedObject> dat, int32_t tsn);
    std::shared_ptr<SvrTask> GetTask(int32_t tsn) const;
    std::shared_ptr<SvrTask> RemoveTask(int32_t tsn);

    // Sends an extension request now; false (and the state moved) when the link cannot take it.
    bool SendRequest(const std::string& cmd, std::shared_ptr<netclient::TypedObject> dat);
    // In Logined: counts a heartbeat and sends it (never queued).
    void HeartBeat();

    // Run-time bookkeeping shared with the request side.
    float mSendTime = 0;
    float mReceiveTime = 0;
    int32_t mHeartBeatCount = 0;
    float mNextCheckTaskTime = 0;

private:
    struct Req {
        std::optional<std::string> cmd;
        std::shared_ptr<netclient::TypedObject> dat;
        int32_t tsn = 0;
        int32_t next = 0;
    };
    void FlushQueue();
    void Close(bool clear);
    void Shut();
    void Connect();
    void Login();
    void Subscribe(netclient::Client& c);
    void ApplyCompress();
    void ApplyEncrypt();
    void InitUdpIfWanted();
    void InstallPacketHook(netclient::Client& c);
    void RetireOne();
    void DisconnectWaste();
    std::string TimeoutText() const;
    void Info(const std::string& text) const;
    void Warn(const std::string& text) const;
    Config& RequireConfig(const char* what) const;

    void OnConnection(const netclient::Event& e);
    void OnConnectionRetry(const netclient::Event& e);
    void OnConnectionResume(const netclient::Event& e);
    void OnConnectionLost(const netclient::Event& e);
    void OnLogin(const netclient::Event& e);
    void OnLogout(const netclient::Event& e);
    void OnLoginError(const netclient::Event& e);
    void OnExtensionResponse(const netclient::Event& e);
    void OnUdpInit(const netclient::Event& e);

    int32_t mVersion = 1;
    bool mUseUdp = false;
    int32_t mReconnectCount = 3;
    int32_t mConnectDeltaTime = 3;
    int32_t mRequestTimeout = 10;
    int32_t mEmergencyInterval = 3;
    int32_t mEmergencyCount = 2;
    std::string mCmdHeartBeat = "hb";
    std::shared_ptr<netclient::Client> mSocketClient;
    std::unique_ptr<Config> mConfig;
    std::deque<std::shared_ptr<netclient::Client>> mWasteZqv;
    float mStopTime = 0;
    float mNextConnectTime = 0;
    float mLoginExpTime = 0;
    int32_t mConnectCount = 0;
    Status mStatus = Status::Stop;
    bool mIsBackground = false;
    float mBackgroundTime = 0;
    std::vector<Req> mReqList;
    int32_t mReqSize = 0;
    int32_t mReqHead = 0;
    int32_t mReqFree = 0;
    int32_t mTaskSn = 0;
    std::vector<std::shared_ptr<SvrTask>> mTasks;
    int32_t mTaskCount = 0;
};

}  // namespace vask
