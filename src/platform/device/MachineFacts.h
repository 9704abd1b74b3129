#pragma once
// Facts of the Linux machine the device model answers from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace device::machine {

// MemTotal and MemAvailable of a /proc/meminfo image, in bytes (0 when missing).
struct MemInfo {
    int64_t total = 0;
    int64_t available = 0;
};
MemInfo ParseMemInfo(const std::string& image);
// VmRSS of a /proc/<pid>/status image, in bytes (0 when missing).
int64_t ParseResident(const std::string& image);

// Whole file, or nothing when it cannot be read.
std::optional<std::string> ReadText(const std::string& path);
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
// Size of a regular file, or -1.
int64_t FileSize(const std::string& path);
// A relative name that stays inside its folder (no root, no "..").
bool IsContainedName(const std::string& name);

// "ll" and "CC" of the locale environment ("en" and "US" when unset or "C"/"POSIX").
std::string Language();
std::string CountryCode();
std::string DownloadPath();
std::string DeviceId();
bool WifiEnabled();
int32_t BatteryLevel();

}  // namespace device::machine
