#pragma once
// The maker's Android tool class, modelled in process: its static methods under their Java
// names, with answers from the Linux machine where they mean something, scripted answers for
// tests, and the persistent values in a file under the persistent data path.
//
// The model's own answers never throw: a failure is logged and the method answers its neutral
// value ("", 0, false, null). Scripted failures do throw, as the Java side would.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/JavaBridge.h"

namespace device {

class AndroidTool {
public:
    static constexpr const char* kClassName = "net.ostrel.sdk.util.AndroidTool";
    // Under the persistent data path.
    static constexpr const char* kPersistFile = "AndroidTool/persist.dat";

    // The static methods, in the class's order.
    static const std::vector<std::string>& MethodNames();

    // Registers the class with the bridge (again after a Reset of the bridge).
    static void Install();
    static void Uninstall();
    // A new run of the player: drops what the Java side held in memory (clipboard, stream path,
    // loaded values) and installs again; the persistent values come back from their file.
    static void Restart();

    // Scripted answers, checked before the model's own.
    static void Script(const std::string& method, StaticMethod fn);
    static void ScriptAnswer(const std::string& method, JavaValue answer);
    // The method throws JavaException(message).
    static void ScriptFailure(const std::string& method, std::string message);
    static void ClearScript(const std::string& method);
    static void ClearScripts();

    // The memory string source ("total,avail,appUse" in bytes); empty restores /proc/meminfo.
    static void SetMemorySource(std::function<std::string()> source);
    static void SetVersionCode(int32_t code);
    static void SetAppMetaData(const std::string& key, const std::string& value);
    static void SetActivityMetaData(const std::string& key, const std::string& value);

    // What the calls left behind.
    static std::string clipboardText();
    static std::string clipboardTip();
    static std::vector<std::string> installedPackages();
    static std::string streamAssetPath();
    static std::string persistFilePath();
};

}  // namespace device
