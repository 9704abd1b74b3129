#pragma once
// The Lua-facing device SDK bridge: every answer of the SDK goes on to the function of the same
// name of the scripts' "ext" table, called with the table first and the text (through the
// state's entry guard). The start-up and exit answers take the function's result in place of
// the SDK's text. Answers that can carry a token are logged by kind and length only.

#include <memory>
#include <optional>
#include <string>

#include "net/SDK.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/LuaTable.h"

namespace vask {

class LuaSDK : public SDK {
public:
    static const corelib::Type& StaticType();

    // Creates the module as a LuaSDK on the object "LuaSDK" (the start of the game's root).
    static void Init();
    // Adds "GetExt" and "SetExt" to the class being registered (the Lua class "SDK").
    static void Register(luart::LuaState& state);

    // The ext table, or null when none is set or its state is gone.
    static std::shared_ptr<luart::LuaTable> ext();
    static void SetExt(std::shared_ptr<luart::LuaTable> table);
    // Calls ext[name](ext, text) in protected mode; with `wantResult` its first result when it is
    // a string. None when no table is set, its state is gone or the field is no function. A Lua
    // error throws LuaException (reported to the host) with the stack restored.
    static std::optional<std::string> CallExt(const char* name, const std::optional<std::string>& text,
                                              bool wantResult);

    void OnEnabledChange() override;
    void OnSdkInit(const std::string& ret) override;
    void OnSdkExit(const std::string& ret) override;
    void OnSdkLogin(const std::string& ret) override;
    void OnSdkLogout(const std::string& ret) override;
    void OnSdkRelogin(const std::string& ret) override;
    void OnSdkPay(const std::string& ret) override;
    void OnSdkVerified(const std::string& ret) override;
    void OnSdkPermissionRequest(const std::string& msg) override;
    void OnSdkMessage(const std::string& msg) override;

    // Drops the ext table (tests).
    static void ResetForTest();

private:
    static inline std::shared_ptr<luart::LuaTable> _Ext;
};

}  // namespace vask
