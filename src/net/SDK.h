#pragma once
// The device SDK bridge: the module that calls the device's SDK class and guards start-up,
// login, logout and payment against repeats with one shared real-time deadline. The bridge is
// switched on and off with the module component's enabled flag; it starts off. The SDK answers
// by messages of one text to the module's object (its name goes to "Init" as the address).
//
// The class handle is opened when the bridge is switched on and reused until it is switched off
// (or the module goes); the calls that work while it is off open one for the call and close it.
// Main thread only (the answers arrive there as messages).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/CoreModule.h"
#include "platform/device/JavaBridge.h"

namespace vask {

class SDK : public CoreModule<SDK> {
public:
    using Text = std::optional<std::string>;

    static constexpr const char* JAVA_CLASS_NAME = "net.ostrel.sdk.SDK";
    // Seconds a login or logout blocks the next guarded call.
    static constexpr float LOGIN_BLOCK = 5.0f;

    static const corelib::Type& StaticType();

    SDK();
    ~SDK() override;

    // Seconds a start-up or payment blocks the next guarded call; settable from Lua.
    static inline int32_t shortTimeOut = 3;

    // The module exists and its component is enabled.
    static bool isEnabled();
    // On: creates the module when missing, opens the class, enables the component (a failure is
    // logged as an error and the bridge stays off). Off: disables it and closes the class.
    // OnEnabledChange runs when the flag really changed.
    static void SetIsEnabled(bool on);
    // 0 not started or starting, 1 started (or switched off), -1 start-up failed.
    static int32_t status() noexcept { return _Status; }
    // Whether start-up, login, logout and payment are blocked now.
    static bool isBlocked();
    // Whether the class handle is open (the bridge is on).
    static bool hasJavaClass() noexcept { return static_cast<bool>(_JavaClass); }

    static void SdkInit(const Text& arg);
    static Text GetAllSdk();
    static int32_t GetSdkId(const Text& name);
    static Text GetPermissions();
    static bool CheckPermission(const Text& permission);
    static void RequestPermissions(const Text& permissions);
    static Text GetConfig(int32_t sdkId);
    static bool SetConfig(int32_t sdkId, const Text& arg);
    static Text GetChannel(int32_t sdkId, const Text& arg);
    static bool Login(int32_t sdkId, const Text& arg);
    static bool Logout(int32_t sdkId, const Text& arg);
    static bool Pay(int32_t sdkId, const Text& arg);
    static bool ShowAccountCenter(int32_t sdkId, const Text& arg);
    static bool ShowExitView(int32_t sdkId, const Text& arg);
    static void Share(int32_t sdkId, const Text& arg);
    static void Invite(int32_t sdkId, const Text& arg);
    // A failing call is logged as a warning and gives none.
    static Text Invoke(int32_t sdkId, const Text& func, const Text& arg);

    // Switches the component off: the bridge starts off.
    void OnInit() override;
    void OnDestroy() override;

    // The answers of the SDK (messages of one text), and the switch's notice.
    virtual void OnEnabledChange() {}
    virtual void OnSdkInit(const std::string& ret);
    virtual void OnSdkExit(const std::string& ret);
    virtual void OnSdkLogin(const std::string&) {}
    virtual void OnSdkLogout(const std::string&) {}
    virtual void OnSdkRelogin(const std::string&) {}
    virtual void OnSdkPay(const std::string&) {}
    virtual void OnSdkVerified(const std::string&) {}
    virtual void OnSdkPermissionRequest(const std::string&) {}
    virtual void OnSdkMessage(const std::string&) {}

    // Back to the state of a new process (tests).
    static void ResetForTest();

protected:
    // Lifts the block.
    static void Unblock() noexcept { _NextCallTime = 0; }
    // The start-up answer: unblocks, status 1 for exactly "0", else -1.
    static void HandleInit(const Text& ret);
    // The exit answer: quits the application for exactly "0".
    static void HandleExit(const Text& ret);

private:
    static bool Guarded(const char* method, int32_t sdkId, const Text& arg, float blockSeconds);
    static void Close() noexcept;

    static inline int32_t _Status = 0;
    static inline float _NextCallTime = 0;
    static inline std::unique_ptr<device::JavaClass> _JavaClass;
};

}  // namespace vask
