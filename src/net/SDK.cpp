/*
 * Forwards calls to the device's SDK class and takes its answers back as named messages. Most
 * calls go out only while the module component is enabled and otherwise return an empty, zero or
 * false result. Start-up, login, logout and payment share one deadline, _NextCallTime, which the
 * start-up answer lifts. The class handle, the status and the deadline are static, so they belong
 * to the process and not to one component.
 */
#include "net/SDK.h"

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace vask {

namespace {

float Now() { return static_cast<float>(torvex::Time::realtimeSinceStartup()); }

}  // namespace

// Each message name is tied to a lambda that makes a virtual call, so a derived module receives
// the answers by overriding the On... methods.
SDK::SDK() {
    // The SDK's answers arrive as messages of one text.
    RegisterMethod("OnSdkInit", [this](const std::string& s) { OnSdkInit(s); });
    RegisterMethod("OnSdkExit", [this](const std::string& s) { OnSdkExit(s); });
    RegisterMethod("OnSdkLogin", [this](const std::string& s) { OnSdkLogin(s); });
    RegisterMethod("OnSdkLogout", [this](const std::string& s) { OnSdkLogout(s); });
    RegisterMethod("OnSdkRelogin", [this](const std::string& s) { OnSdkRelogin(s); });
    RegisterMethod("OnSdkPay", [this](const std::string& s) { OnSdkPay(s); });
    RegisterMethod("OnSdkVerified", [this](const std::string& s) { OnSdkVerified(s); });
    RegisterMethod("OnSdkPermissionRequest", [this](const std::string& s) { OnSdkPermissionRequest(s); });
    RegisterMethod("OnSdkMessage", [this](const std::string& s) { OnSdkMessage(s); });
}

SDK::~SDK() = default;

const corelib::Type& SDK::StaticType() {
    static const corelib::Type& t = RegisterModuleType("SDK");
    return t;
}

void SDK::OnInit() { SetIsEnabled(false); }

void SDK::OnDestroy() {
    // Read before the base teardown, so the result does not depend on what that does to _Instance.
    // A duplicate that is destroyed leaves the live module's handle open.
    const bool live = _Instance.Raw() == this;
    CoreModule::OnDestroy();
    // A module that goes leaves no handle open.
    if (live) Close();
}

bool SDK::isEnabled() {
    SDK* m = Instance().Get();
    return m && m->enabled();
}

void SDK::Close() noexcept { _JavaClass.reset(); }

namespace {

// Opens the class on first use and reuses it afterwards. If the constructor throws, the handle
// stays empty and the next call tries again.
device::JavaClass& OpenClass(std::unique_ptr<device::JavaClass>& handle) {
    if (!handle) handle = std::make_unique<device::JavaClass>(SDK::JAVA_CLASS_NAME);
    return *handle;
}

}  // namespace

// Switching on returns early only on full success. An exception, or no module after Init, falls
// through to the switch-off part, so a failed start also disables the component and closes the
// handle.
void SDK::SetIsEnabled(bool on) {
    if (on) {
        try {
            if (!torvex::Alive(Instance())) Init();
            SDK* m = Instance().Get();
            if (m) {
                // The class first: a failing open leaves the component as it was.
                OpenClass(_JavaClass);
                const bool was = m->enabled();
                m->torvex::Behaviour::SetEnabled(true);
                // Runs inside the try: an exception thrown by the notice also ends in the
                // switch-off part.
                if (!was) m->OnEnabledChange();
                return;
            }
        } catch (const std::exception& e) {
            torvex::EngineLog::Error(e.what());
        }
    }
    SDK* m = Instance().Get();
    const bool was = m && m->enabled();
    if (m) m->torvex::Behaviour::SetEnabled(false);
    // Closed before the notice, so OnEnabledChange already sees hasJavaClass() as false.
    Close();
    if (was) m->OnEnabledChange();
}

bool SDK::isBlocked() { return Now() < _NextCallTime; }

// The order of the checks matters: a started SDK is reported as such even while the block runs,
// and a blocked call leaves the status alone.
void SDK::SdkInit(const Text& arg) {
    if (_Status == 1) {
        torvex::EngineLog::Warning("SDK was inited!!");
        return;
    }
    if (isBlocked()) {
        torvex::EngineLog::Warning("invoke to fast!!");
        return;
    }
    if (!isEnabled()) {
        // With the bridge off there is nothing to start, so it counts as started at once and no
        // answer will follow.
        _Status = 1;
        return;
    }
    _Status = 0;
    // Set before the device call, so it holds even if that call throws. At 10 s with a
    // shortTimeOut of 3, guarded calls are blocked until 13 s or until the answer arrives.
    _NextCallTime = Now() + static_cast<float>(shortTimeOut);
    // The module's object is the address of the answers.
    const std::string address = Instance()->sceneObject()->name();
    OpenClass(_JavaClass).CallStatic<void>("Init", address, arg);
}

// Works with the bridge off too, through a handle of its own that leaves _JavaClass untouched.
SDK::Text SDK::GetAllSdk() {
    if (isEnabled()) return OpenClass(_JavaClass).CallStatic<Text>("GetAllSdk");
    device::JavaClass once(JAVA_CLASS_NAME);  // closed when the call returns
    return once.CallStatic<Text>("GetAllSdk");
}

int32_t SDK::GetSdkId(const Text& name) {
    return isEnabled() ? OpenClass(_JavaClass).CallStatic<int32_t>("getSdkId", name) : 0;
}

SDK::Text SDK::GetPermissions() {
    return isEnabled() ? OpenClass(_JavaClass).CallStatic<Text>("GetPermissions") : std::nullopt;
}

bool SDK::CheckPermission(const Text& permission) {
    return isEnabled() && OpenClass(_JavaClass).CallStatic<bool>("CheckPermission", permission);
}

void SDK::RequestPermissions(const Text& permissions) {
    if (isEnabled()) OpenClass(_JavaClass).CallStatic<void>("RequestPermissions", permissions);
}

// Reading and writing go through the same device method: no text reads, a text writes. That is why
// SetConfig refuses an absent argument, which would otherwise be a read.
SDK::Text SDK::GetConfig(int32_t sdkId) {
    return isEnabled() ? OpenClass(_JavaClass).CallStatic<Text>("SdkConfig", sdkId, Text()) : std::nullopt;
}

bool SDK::SetConfig(int32_t sdkId, const Text& arg) {
    if (!arg || !isEnabled()) return false;
    return OpenClass(_JavaClass).CallStatic<Text>("SdkConfig", sdkId, arg).has_value();
}

SDK::Text SDK::GetChannel(int32_t sdkId, const Text& arg) {
    return isEnabled() ? OpenClass(_JavaClass).CallStatic<Text>("GetChannel", sdkId, arg) : std::nullopt;
}

// True means accepted or still blocked, so it does not prove that the device was called. A login
// accepted at 20 s blocks until 25 s, and a payment at 22 s returns true without reaching the
// device. A refused call sets no deadline and can be repeated at once.
bool SDK::Guarded(const char* method, int32_t sdkId, const Text& arg, float blockSeconds) {
    // The earlier call is taken to be still in progress.
    if (isBlocked()) return true;
    if (!isEnabled()) return false;
    if (!OpenClass(_JavaClass).CallStatic<bool>(method, sdkId, arg)) return false;
    _NextCallTime = Now() + blockSeconds;
    return true;
}

bool SDK::Login(int32_t sdkId, const Text& arg) { return Guarded("Login", sdkId, arg, LOGIN_BLOCK); }

bool SDK::Logout(int32_t sdkId, const Text& arg) { return Guarded("Logout", sdkId, arg, LOGIN_BLOCK); }

bool SDK::Pay(int32_t sdkId, const Text& arg) {
    return Guarded("Pay", sdkId, arg, static_cast<float>(shortTimeOut));
}

bool SDK::ShowAccountCenter(int32_t sdkId, const Text& arg) {
    return isEnabled() && OpenClass(_JavaClass).CallStatic<bool>("ShowAccountCenter", sdkId, arg);
}

bool SDK::ShowExitView(int32_t sdkId, const Text& arg) {
    return isEnabled() && OpenClass(_JavaClass).CallStatic<bool>("ShowExitView", sdkId, arg);
}

void SDK::Share(int32_t sdkId, const Text& arg) {
    if (isEnabled()) OpenClass(_JavaClass).CallStatic<void>("Share", sdkId, arg);
}

void SDK::Invite(int32_t sdkId, const Text& arg) {
    if (isEnabled()) OpenClass(_JavaClass).CallStatic<void>("Invite", sdkId, arg);
}

SDK::Text SDK::Invoke(int32_t sdkId, const Text& func, const Text& arg) {
    if (!isEnabled()) return std::nullopt;
    // Only Java exceptions are turned into an empty result; others reach the caller.
    try {
        return OpenClass(_JavaClass).CallStatic<Text>("Invoke", sdkId, func, arg);
    } catch (const device::JavaException& e) {
        torvex::EngineLog::Warning("Invoke " + std::to_string(sdkId) + "." + func.value_or("") + " failed!" + e.what());
        return std::nullopt;
    }
}

void SDK::HandleInit(const Text& ret) {
    torvex::EngineLog::Info("OnSdkInit = " + ret.value_or(""));
    Unblock();
    // An absent text differs from "0" too and gives -1.
    _Status = ret == "0" ? 1 : -1;
}

void SDK::HandleExit(const Text& ret) {
    torvex::EngineLog::Info("OnSdkExit = " + ret.value_or(""));
    if (ret == "0") torvex::Application::Quit();
}

void SDK::OnSdkInit(const std::string& ret) { HandleInit(ret); }

void SDK::OnSdkExit(const std::string& ret) { HandleExit(ret); }

// Resets the static state only; an existing module keeps its component and enabled flag.
void SDK::ResetForTest() {
    Close();
    shortTimeOut = 3;
    _Status = 0;
    _NextCallTime = 0;
}

}  // namespace vask
