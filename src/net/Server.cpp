/*
 * Keeps one game-server link alive as a state machine driven by Update. The usual path is
 * ReadyToConnect, Connecting, Login, Logined: Connect creates a client, its events move the status
 * on, and Login sends the credentials. Lost links and unanswered heartbeats lead back to
 * ReadyToConnect, while refusals and used-up attempts stop in a failed status. Configure must come
 * before Startup. Clients dropped while still connecting wait in mWasteZqv until they can be
 * disconnected.
 */
#include "net/Server.h"

#include <cctype>
#include <charconv>
#include <mutex>

#include "core/CoreLog.h"
#include "core/ENV.h"
#include "core/L.h"
#include "util/HashHelpers.h"
#include "net/PacketEncrypter.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"

namespace vask {

namespace {

using netclient::Event;
using netclient::EventKind;

// A function-local static, so a factory can be set before any Server exists. While it is empty,
// Connect uses the net client's own creator.
Server::ClientFactory& Factory() {
    static Server::ClientFactory f;
    return f;
}

// The zero point of RunTime, shared by all servers and fixed on first use. The constructor touches
// it so that run time counts from the first server at the latest.
std::atomic<int64_t>& LaunchTicks() {
    static std::atomic<int64_t> t{corelib::Clock::Current().SteadyTicks()};
    return t;
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

const corelib::Type& Server::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Server>("Server", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("debugTag", &Server::debugTag)
                                        .Field("stopKeepTime", &Server::stopKeepTime)
                                        .Field("heartBeatInterval", &Server::heartBeatInterval)
                                        .Field("offlineSleepTime", &Server::offlineSleepTime)
                                        .Done();
    return t;
}

const char* Server::StatusName(Status s) {
    switch (s) {
        case Status::Stop: return "Stop";
        case Status::ReadyToConnect: return "ReadyToConnect";
        case Status::Connecting: return "Connecting";
        case Status::ConnectFailed: return "ConnectFailed";
        case Status::Login: return "Login";
        case Status::Logined: return "Logined";
        case Status::LoginFailed: return "LoginFailed";
    }
    return "?";
}

// Only host, port and zone identify a server; compression, encryption and debug may differ. Two
// null pointers do not match.
bool Server::Config::Compare(const Config* a, const Config* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    return a->host == b->host && a->port == b->port && a->zone == b->zone;
}

// Case, '_' and '-' are ignored, so "Session-Key" is matched as "sessionkey". "pwd" and "pass"
// must be the whole name, which keeps a key such as "compass" readable in the dumps.
bool Server::IsSecretKey(std::string_view key) {
    std::string k;
    k.reserve(key.size());
    for (char c : key)
        if (c != '_' && c != '-') k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (k == "pwd" || k == "pass") return true;
    for (std::string_view part : {"password", "passwd", "token", "sessionkey"})
        if (k.find(part) != std::string::npos) return true;
    return false;
}

std::string Server::DebugDump(const netclient::TypedObject* obj) { return obj ? obj->Dump(&IsSecretKey) : "null"; }

void Server::SetClientFactory(ClientFactory factory) { Factory() = std::move(factory); }

Server::Server() : mReqList(32), mTasks(static_cast<size_t>(util::HashHelpers::GetPrime(32))) {
    (void)LaunchTicks();
    try {
        mVersion = ParseVer(ENV::BundleVersion());
    } catch (const std::exception&) {
        // No device bridge (a tool or a test): the lowest version.
        mVersion = 1;
    }
}

Server::~Server() = default;

float Server::RunTime() {
    // Ticks are 100 ns: 25,000,000 of them give 2.5 s. The subtraction is done on integers, since
    // large tick counts would lose their low digits as floats.
    return static_cast<float>(corelib::Clock::Current().SteadyTicks() - LaunchTicks().load()) * 1e-7f;
}

void Server::RestartRunTime() { LaunchTicks() = corelib::Clock::Current().SteadyTicks(); }

// Packs up to three parts into one comparable number, two decimal digits each: "1.2.3" gives
// 10203. Parts are clamped to 0..99, so "2.150" gives 29900; an unreadable part counts as 0, and a
// fourth is ignored. The lowest result is 1, also for an empty text.
int32_t Server::ParseVer(const std::string& ver) {
    if (ver.empty()) return 1;
    int32_t parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3 && start <= ver.size(); ++i) {
        const size_t dot = ver.find('.', start);
        const std::string_view part(ver.data() + start, (dot == std::string::npos ? ver.size() : dot) - start);
        int64_t v = 0;
        const auto r = std::from_chars(part.data(), part.data() + part.size(), v);
        if (r.ec == std::errc() && r.ptr == part.data() + part.size()) parts[i] = static_cast<int32_t>(v < 0 ? 0 : v > 99 ? 99 : v);
        else if (r.ec == std::errc::result_out_of_range) parts[i] = part.starts_with('-') ? 0 : 99;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    const int32_t v = (parts[0] * 100 + parts[1]) * 100 + parts[2];
    return v < 2 ? 1 : v;
}

void Server::Info(const std::string& text) const { corelog::Info(text); }
void Server::Warn(const std::string& text) const { corelog::Warning(text); }

std::string Server::TimeoutText() const { return L::Get(TIMEOUT_KEY).value_or(TIMEOUT_KEY); }

// Guards the settings that live in the configuration: using them before Configure throws instead
// of reading a null pointer.
Server::Config& Server::RequireConfig(const char* what) const {
    if (!mConfig)
        throw corelib::InvalidOperationException(debugTag + ": " + what + " needs a configuration: call Configure first");
    return *mConfig;
}

int32_t Server::Compress() const { return RequireConfig("Compress").compress; }
bool Server::Encrypt() const { return RequireConfig("Encrypt").encrypt; }
bool Server::debug() const { return RequireConfig("debug").debug; }

void Server::SetDebug(bool on) { RequireConfig("debug").debug = on; }

void Server::SetCompress(int32_t value) {
    RequireConfig("Compress").compress = value;
    ApplyCompress();
}

void Server::SetEncrypt(bool on) {
    RequireConfig("Encrypt").encrypt = on;
    ApplyEncrypt();
}

// Does nothing without a client; Connect applies the stored value to each new one. Zero or less
// switches compression off, and a positive value below COMPRESS_MIN is raised to it.
void Server::ApplyCompress() {
    if (!mSocketClient || !mConfig) return;
    const int32_t c = mConfig->compress;
    mSocketClient->SetCompressionThreshold(c <= 0 ? COMPRESS_OFF : static_cast<uint32_t>(c < COMPRESS_MIN ? COMPRESS_MIN : c));
}

// The client is told by the presence or absence of a key, and nullopt means none.
void Server::ApplyEncrypt() {
    if (!mSocketClient || !mConfig) return;
    if (mConfig->encrypt)
        mSocketClient->SetCryptoKey(netclient::CryptoKey{});
    else
        mSocketClient->SetCryptoKey(std::nullopt);
}

// Changes the channel at once only on a connected client. Otherwise the flag is just stored, and
// OnConnection opens UDP when the link is up.
void Server::SetUseUdp(bool on) {
    if (on == mUseUdp) return;
    mUseUdp = on;
    if (!mSocketClient || !mSocketClient->IsConnected()) return;
    if (on) {
        InitUdpIfWanted();
    } else if (mSocketClient->UdpInited()) {
        if (auto udp = mSocketClient->Udp()) udp->Disconnect();
    }
}

void Server::InitUdpIfWanted() {
    if (!mUseUdp || !mSocketClient || !mConfig) return;
    if (!mSocketClient->UdpAvailable() || mSocketClient->UdpInited()) return;
    mSocketClient->InitUdp(mConfig->host, mConfig->port);
    // Called again here because Inject returns early while the client has no UDP channel, as it
    // may when Connect calls it.
    InstallPacketHook(*mSocketClient);
}

void Server::InstallPacketHook(netclient::Client& c) { ServerPacketEncrypter::Inject(c); }

void Server::Configure(const std::string& host, int32_t port, const std::string& zone, int32_t compress, bool encrypt,
                       bool debug) {
    // For the same server the settings change in place and the link stays up. A new host, port or
    // zone closes the link and clears the tasks, leaving the status at Stop until Startup.
    if (mConfig && mConfig->host == host && mConfig->port == port && mConfig->zone == zone) {
        SetCompress(compress);
        SetEncrypt(encrypt);
        mConfig->debug = debug;
        return;
    }
    if (!mConfig) mConfig = std::make_unique<Config>();
    *mConfig = Config{host, port, zone, compress, encrypt, debug};
    Close(true);
}

// Also cancels a pending delayed stop and gives back the full number of attempts. A client that is
// still connecting or connected is kept, and the status is brought into line with it.
void Server::Startup() {
    if (!mConfig || mConfig->Invalid()) {
        corelog::Error(debugTag + ": you must Configure LuaServer before startup");
        return;
    }
    mStopTime = 0;
    mConnectCount = 0;
    SetEnabled(true);
    if (!mSocketClient || (!mSocketClient->IsConnecting() && !mSocketClient->IsConnected()))
        mStatus = Status::ReadyToConnect;
    else if (mSocketClient->IsConnecting())
        mStatus = Status::Connecting;
    else if (mStatus != Status::Login && mStatus != Status::Logined)
        mStatus = Status::Login;
}

void Server::Stop(bool instant) {
    if (instant) {
        Shut();
        return;
    }
    // A repeated stop does not push the deadline back. Update carries it out; a disabled component
    // gets no such step, so it is shut at once.
    if (mStopTime > 0) return;
    if (enabled())
        mStopTime = RunTime() + static_cast<float>(stopKeepTime);
    else
        Shut();
}

void Server::Shut() {
    SetEnabled(false);
    Close(true);
    // Disabled, the per-frame step no longer retires them: a client parked by this close must
    // not finish its connection later.
    DisconnectWaste();
}

// With `clear` the waiting tasks go too; Connect passes false so that they outlive a reconnect.
void Server::Close(bool clear) {
    if (clear) OnClearTask();
    mStatus = Status::Stop;
    if (!mSocketClient) return;
    auto c = std::move(mSocketClient);
    mSocketClient = nullptr;
    // Listeners go first, so the disconnect below cannot call back into this server and change the
    // status just set. They also hold a bare `this`, which a parked client must not keep.
    c->RemoveAllEventListeners();
    if (c->IsConnected())
        c->Disconnect();
    else if (c->IsConnecting())
        mWasteZqv.push_back(std::move(c));
}

void Server::Logout() {
    OnClearTask();
    if (mSocketClient && mSocketClient->IsConnected() && !mSocketClient->CurrentZone().empty())
        mSocketClient->SendLogout();
    // The link stays open, but LoginFailed keeps Update from logging in again by itself. A later
    // SendRequest that finds no zone moves it back to Login.
    if (mStatus == Status::Login || mStatus == Status::Logined) mStatus = Status::LoginFailed;
}

// Handles at most the front client per frame. One that is still connecting holds back those behind
// it until its attempt ends.
void Server::RetireOne() {
    if (mWasteZqv.empty()) return;
    auto& c = mWasteZqv.front();
    if (!c) {
        mWasteZqv.pop_front();
        return;
    }
    if (c->IsConnecting()) return;
    if (c->IsConnected()) c->Disconnect();
    mWasteZqv.pop_front();
}

void Server::DisconnectWaste() {
    // With the client's cancelling disconnect, none of them completes a connection later.
    for (auto& c : mWasteZqv)
        if (c) c->Disconnect();
    mWasteZqv.clear();
}

void Server::OnDisable() { DisconnectWaste(); }

void Server::OnDestroy() {
    Close(true);
    DisconnectWaste();
}

void Server::OnApplicationPause(bool paused) {
    if (paused) {
        mIsBackground = true;
        mBackgroundTime = RunTime();
        return;
    }
    mIsBackground = false;
    if (IsStop()) return;
    const float slept = RunTime() - mBackgroundTime;
    Info(debugTag + " sleep time : " + Num(slept));
    // After a long sleep the link is given up and rebuilt. After a short one a heartbeat tests it,
    // which does nothing unless the status is Logined.
    if (slept > offlineSleepTime)
        mStatus = Status::ReadyToConnect;
    else
        HeartBeat();
}

void Server::Update() {
    // Comes before the early returns, so parked clients are retired even while the server is
    // stopped or in the background.
    RetireOne();
    if (mIsBackground) return;
    if (mStatus == Status::Stop) return;
    if (mStatus == Status::ReadyToConnect) {
        Connect();
        return;
    }
    if (mSocketClient) {
        // Our own reference: a handler may Configure, Stop or Startup and drop mSocketClient.
        auto keep = mSocketClient;
        keep->ProcessEvents();
    }
    // Read after the events, so a login answer that arrives in this frame is acted on in the same
    // frame.
    switch (mStatus) {
        case Status::Connecting:
            // While connecting, this holds the attempt's timeout set by Connect. Once it has
            // passed, the next frame starts a new attempt, which counts towards the limit.
            if (mNextConnectTime <= RunTime()) {
                mStatus = Status::ReadyToConnect;
                return;
            }
            break;
        case Status::ConnectFailed:
        case Status::LoginFailed:
            OnClearTask();
            break;
        case Status::Login:
            Login();
            break;
        case Status::Logined:
            FlushQueue();
            // Limits the task check to about once a second.
            if (HasTask() && mNextCheckTaskTime < RunTime()) {
                mNextCheckTaskTime = RunTime() + 1;
                OnCheckTask();
            }
            // A send newer than the last answer means a heartbeat is outstanding. It is repeated
            // at the emergency interval until the count exceeds the limit: with a limit of 3, the
            // fourth beat without an answer leads to a reconnect.
            if (mSendTime > mReceiveTime) {
                if (mHeartBeatCount > mEmergencyCount)
                    mStatus = Status::ReadyToConnect;
                else if (RunTime() - mSendTime > static_cast<float>(mEmergencyInterval))
                    HeartBeat();
            } else if (heartBeatInterval >= 1 && RunTime() - mReceiveTime > static_cast<float>(heartBeatInterval)) {
                HeartBeat();
            }
            break;
        default:
            break;
    }
    // Comes last, so events and queued requests are still served while a delayed stop runs down.
    if (mStopTime > 0 && mStopTime <= RunTime()) Shut();
}

void Server::Connect() {
    // Too early: the status stays ReadyToConnect and Update asks again next frame.
    if (mNextConnectTime > RunTime()) return;
    mNextConnectTime = RunTime() + static_cast<float>(mConnectDeltaTime);
    if (!mConfig || mConfig->Invalid()) {
        Warn(debugTag + ": you must Configure LuaServer before start");
        return;
    }
    // With a limit of 3, three attempts are made and the fourth call reports the error. The count
    // is cleared first, so a later start has all its attempts again.
    if (mConnectCount >= mReconnectCount) {
        mConnectCount = 0;
        mStatus = Status::ConnectFailed;
        Warn(debugTag + ": [Connect] count[" + std::to_string(mReconnectCount) + "] was overrun!!!");
        OnError(ERR_CONNECT, TimeoutText());
        return;
    }
    mConnectCount += 1;
    // Replaces the short spacing set above with the longer time that this attempt may take;
    // OnConnection shortens it again when a result arrives.
    mNextConnectTime = RunTime() + static_cast<float>(mRequestTimeout);
    Close(false);
    // A login deadline belongs to the link it was sent on: the new link logs in afresh.
    mLoginExpTime = 0;
    mSocketClient = Factory() ? Factory()() : netclient::CreateClient(false);
    Subscribe(*mSocketClient);
    if (mConfig->debug)
        Info(debugTag + ": try connect to " + mConfig->host + ":" + std::to_string(mConfig->port));
    else
        Info(debugTag + ": try connect to svr");
    // Close has just set Stop, so the status is put back before the client can report anything.
    // The key, threshold and packet hook follow before Connect, so they are in place for the first
    // packet.
    mStatus = Status::Connecting;
    ApplyEncrypt();
    ApplyCompress();
    InstallPacketHook(*mSocketClient);
    mSocketClient->Connect(mConfig->host, mConfig->port);
}

// The callbacks capture `this`; Close removes them before it lets the client go.
void Server::Subscribe(netclient::Client& c) {
    c.AddEventListener(EventKind::Connection, [this](const Event& e) { OnConnection(e); });
    c.AddEventListener(EventKind::ConnectionRetry, [this](const Event& e) { OnConnectionRetry(e); });
    c.AddEventListener(EventKind::ConnectionResume, [this](const Event& e) { OnConnectionResume(e); });
    c.AddEventListener(EventKind::ConnectionLost, [this](const Event& e) { OnConnectionLost(e); });
    c.AddEventListener(EventKind::Login, [this](const Event& e) { OnLogin(e); });
    c.AddEventListener(EventKind::Logout, [this](const Event& e) { OnLogout(e); });
    c.AddEventListener(EventKind::LoginError, [this](const Event& e) { OnLoginError(e); });
    c.AddEventListener(EventKind::ExtensionResponse, [this](const Event& e) { OnExtensionResponse(e); });
    c.AddEventListener(EventKind::UdpInit, [this](const Event& e) { OnUdpInit(e); });
}

void Server::Login() {
    if (mStatus != Status::Login) {
        Warn(debugTag + " you want login, but the status[" + StatusName(mStatus) + "] not Status.Login");
        return;
    }
    // A login is on its way and its answer is not yet due. Once the deadline has passed, a value
    // still above zero means that no answer came, since both answer handlers reset it.
    if (mLoginExpTime > RunTime()) return;
    if (mLoginExpTime > 0) {
        mLoginExpTime = 0;
        mStatus = Status::LoginFailed;
        OnError(ERR_LOGIN, TimeoutText());
        return;
    }
    if (mSocketClient && mSocketClient->IsConnected()) {
        auto data = GetLoginData();
        // No login data yet: the status stays Login and the next frame asks again.
        if (!data) return;
        mLoginExpTime = RunTime() + static_cast<float>(mRequestTimeout);
        if (mConfig && mConfig->debug) Info(debugTag + " login : " + DebugDump(data.get()));
        mSocketClient->SendLogin("", "", mConfig ? mConfig->zone : "", data);
    } else if (mSocketClient && mSocketClient->IsConnecting()) {
        mStatus = Status::Connecting;
    } else if (mStopTime <= 0) {
        mStatus = Status::ReadyToConnect;
    }
}

// True means only that the client took the request, not that the server answered. A missing link
// or a failed send asks for a reconnect through `lost`, unless the server is stopped or stopping.
// While still connecting it returns false and leaves the status alone.
bool Server::SendRequest(const std::string& cmd, std::shared_ptr<netclient::TypedObject> dat) {
    auto lost = [&] {
        if (mStopTime <= 0 && mStatus != Status::Stop) mStatus = Status::ReadyToConnect;
        return false;
    };
    if (!mSocketClient || (!mSocketClient->IsConnecting() && !mSocketClient->IsConnected())) return lost();
    if (mSocketClient->IsConnecting()) return false;
    // Connected but in no zone means not logged in, so the status goes back to Login.
    if (mSocketClient->CurrentZone().empty()) {
        if (mStopTime <= 0 && (mStatus == Status::Logined || mStatus == Status::LoginFailed)) mStatus = Status::Login;
        return false;
    }
    try {
        mSocketClient->SendExtension(cmd, dat ? std::move(dat) : netclient::TypedObject::Create());
    } catch (const std::exception& e) {
        Warn(debugTag + ":send request error:\n" + e.what());
        return lost();
    }
    return true;
}

void Server::HeartBeat() {
    if (mStatus != Status::Logined) return;
    // Counted and timed before the send, so Update sees the beat as outstanding whatever
    // SendRequest returns. The response handler resets the count.
    mHeartBeatCount += 1;
    mSendTime = RunTime();
    Info("-> pp");
    SendRequest(mCmdHeartBeat, GetHeartBeatData());
}

void Server::OnConnection(const Event& e) {
    // The result is in, so the rest of the attempt's timeout is cut to the normal spacing. With a
    // 10 s timeout and a 2 s spacing, a failure after 1 s allows the next attempt at 3 s instead
    // of 10 s.
    if (mNextConnectTime - RunTime() > static_cast<float>(mConnectDeltaTime))
        mNextConnectTime = RunTime() + static_cast<float>(mConnectDeltaTime);
    const bool dbg = mConfig && mConfig->debug;
    const std::string where = dbg ? mConfig->host + ":" + std::to_string(mConfig->port) : "svr";
    if (e.success && mSocketClient && mSocketClient->IsConnected()) {
        Info(debugTag + ": connected to " + where + " success!");
        mStatus = Status::Login;
        mConnectCount = 0;
        ApplyCompress();
        InitUdpIfWanted();
        return;
    }
    if (mStatus == Status::Connecting)
        mStatus = Status::ReadyToConnect;
    else
        Warn(debugTag + ": get connected message but status[" + StatusName(mStatus) + "] not Connecting");
    Info(debugTag + ": connected to " + where + " failed! error:\n" + e.errorMessage);
}

void Server::OnConnectionRetry(const Event&) { Info(debugTag + ":connection retry!"); }

void Server::OnConnectionResume(const Event&) {
    // A resumed link has to log in again, even from the failed statuses; other statuses are left
    // to their own course.
    if (mStatus == Status::ConnectFailed || mStatus == Status::Logined || mStatus == Status::LoginFailed)
        mStatus = Status::Login;
    ApplyCompress();
    Info(debugTag + ": connection resume!");
}

void Server::OnConnectionLost(const Event& e) {
    const std::string reason = e.reason.empty() ? netclient::LostReason::UNKNOWN : e.reason;
    Info(debugTag + ": connection lost with reason : " + reason);
    if (mStatus == Status::Login || mStatus == Status::Logined || mStatus == Status::LoginFailed) {
        DisconnectReason r = DisconnectReason::None;
        // Kick, ban and manual are final: the server stays down until it is started again. Any
        // other reason, also an empty one, leads to a reconnect.
        if (reason == netclient::LostReason::KICK) r = DisconnectReason::Kick;
        else if (reason == netclient::LostReason::BAN) r = DisconnectReason::Ban;
        else if (reason == netclient::LostReason::MANUAL) r = DisconnectReason::Manual;
        if (r != DisconnectReason::None) {
            mConnectCount = 0;
            // Set before OnDisconnect, so a handler that calls Startup is not overruled
            // afterwards.
            mStatus = Status::ConnectFailed;
            OnDisconnect(r);
        } else {
            mStatus = Status::ReadyToConnect;
        }
        return;
    }
    Warn(debugTag + ":connect lost, but status[" + StatusName(mStatus) + "] not match");
}

void Server::OnLogin(const Event& e) {
    // Cleared even for a late answer, or Login would later report a timeout for it.
    mLoginExpTime = 0;
    if (mStatus != Status::Login) {
        Warn(debugTag + ":login success but status[" + StatusName(mStatus) + "] not Login");
        return;
    }
    mHeartBeatCount = 0;
    mStatus = Status::Logined;
    // With both times at zero neither is newer, so the first heartbeat goes out once run time
    // exceeds the interval.
    mSendTime = 0;
    mReceiveTime = 0;
    if (mConfig && mConfig->debug)
        Info(debugTag + " <- login  data:" + DebugDump(e.data.get()));
    else
        Info(debugTag + " <- login  success");
    OnLoginSuccess(e.data);
}

void Server::OnLogout(const Event&) { Info(debugTag + " on logout"); }

void Server::OnLoginError(const Event& e) {
    mLoginExpTime = 0;
    const std::string message = e.errorMessage;
    if (mStatus == Status::Login) {
        mStatus = Status::LoginFailed;
        OnError(ERR_LOGIN, message);
    } else {
        Warn(debugTag + ":login error but status[" + StatusName(mStatus) + "] not Login");
    }
    Info(debugTag + ": login error code " + std::to_string(e.errorCode) + ":" + message);
}

void Server::OnExtensionResponse(const Event& e) {
    // Every response counts as a sign of life, not just the answer to a heartbeat, so steady
    // traffic keeps heartbeats from being sent.
    mReceiveTime = RunTime();
    mHeartBeatCount = 0;
    auto obj = e.data ? e.data : netclient::TypedObject::Create();
    const int32_t tsn = obj->Contains(FN_TASK_SN) ? obj->GetInt(FN_TASK_SN) : -1;
    const int32_t ret = obj->GetInt(FN_RESULT);
    std::string line = debugTag + " <- taskSN=" + std::to_string(tsn) + "  ret:" + std::to_string(ret);
    if (mConfig && mConfig->debug) line += "  func:" + e.cmd + "  zqv:" + DebugDump(obj.get());
    Info(line);
    // Runs before the task is looked up. The handler may clear or add tasks, so the count is read
    // only afterwards.
    corelib::Value result = OnGameEvent(tsn, ret, e.cmd, obj);
    if (tsn > 0 && mTaskCount > 0) {
        // Taken out of the table before it completes, so the task's callback cannot find it there
        // or finish it twice. Tasks not in STARTED are removed without a callback.
        auto task = RemoveTask(tsn);
        if (task && task->Status() == SvrTask::STARTED) task->Complete(ret, std::move(result), obj);
    }
}

void Server::OnUdpInit(const Event&) { Info(debugTag + ": OnUdpInit"); }

}  // namespace vask
