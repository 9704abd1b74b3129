#pragma once
// The gateway to facts that only the Android side knows: package identity, meta-data, locale,
// device state, memory, package install, clipboard, packaged and device files, and the
// device-side persistent values. Every operation is a static call on the device tool class.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/JavaBridge.h"

namespace vask {

class ENV {
public:
    static constexpr const char* JAVA_CLASS_NAME = "net.ostrel.sdk.util.AndroidTool";

    // Memory figures in MiB (bytes / 2^20, truncated) and fractions of the total.
    struct MemoryInfo {
        int32_t totalMem = 0;
        int32_t availMem = 0;
        int32_t appUseMem = 0;
        float availPercent = 0.0f;
        float appUsePercent = 0.0f;

        MemoryInfo() = default;
        // From three byte counts, with no fallbacks.
        MemoryInfo(int64_t total, int64_t avail, int64_t appUse);
        // From the device's memory text "total,avail,appUse" in bytes; missing or bad items
        // fall back (the total to the engine's figure, the available memory to
        // GetSystemAvailableMemory()). Null or empty gives all zero.
        explicit MemoryInfo(const std::optional<std::string>& memStr);

        // "totalMem:{0}MB  availMem:{1}MB  appUseMem:{2}MB"
        std::string ToString() const;
        // 9999 -> "9999B", 10000 -> "9.77KB", 1024000 -> "0.98MB", 1048576000 -> "0.98GB".
        static std::string GetMemoryStr(int64_t memByte);
    };

    // The opened class; opened (and told the streaming-assets path) on first use.
    static const device::JavaClass& JavaClass();

    // Operations that call the Java side raise device::JavaException when the call fails. A
    // text that the Java side answers with null reads as "".
    static std::string BundleIdentifier();
    static std::string BundleVersion();
    static int32_t BundleVersionCode();
    static std::string GetAppMetaData(const std::string& key);
    static std::string GetActivityMetaData(const std::string& key);
    static std::string GetDownloadPath();
    static std::string GetCountryCode();
    static std::string GetLanguage();
    static std::string DeviceId();
    static std::string GetPhoneNum();
    // The engine's operating-system description, cut to 48 characters. Never fails.
    static std::string DeviceInfo();
    static bool WifiEnabled();
    static int32_t GetBatteryLevel();
    static int64_t GetSystemAvailableMemory();
    static MemoryInfo GetMemoryInfo();
    static void InstallAPK(const std::string& path);
    // A null tip is passed as "".
    static void CopyToClipboard(const std::string& txt, const std::optional<std::string>& tip);
    static int32_t GetAssetsDataLength(const std::string& fileName);
    static int32_t GetFileLength(const std::string& path);
    // A null path sets the engine's streaming-assets path.
    static void SetStreamAssetPath(const std::optional<std::string>& path);
    // 0 or less: absent.
    static int32_t GetStreamAssetLength(const std::string& name);

    // Byte reads never raise: any failure gives null.
    static std::optional<std::vector<uint8_t>> GetAssetsData(const std::string& fileName);
    static std::optional<std::vector<uint8_t>> GetFileData(const std::string& path);
    static std::optional<std::vector<uint8_t>> LoadStreamAsset(const std::string& name);

    // Native callers only: it reads any address it is given, so no script may reach it.
    // Null gives null; otherwise the UTF-8 bytes up to the first zero.
    static std::optional<std::string> IntPtrToUTF8String(const char* ptr);

    static std::string GetPersistString(const std::string& name);
    static int32_t GetPersistInt(const std::string& name);
    static int64_t GetPersistLong(const std::string& name);
    static float GetPersistFloat(const std::string& name);
    static bool SetPersistString(const std::string& name, const std::string& value);
    static bool SetPersistInt(const std::string& name, int32_t value);
    static bool SetPersistLong(const std::string& name, int64_t value);
    static bool SetPersistFloat(const std::string& name, float value);

    // Forgets the class handle (a new run of the player; tests).
    static void Reset();
};

}  // namespace vask
