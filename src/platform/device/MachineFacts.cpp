/*
 * Answers questions about the machine from /proc-style text, /sys, /etc and the environment.
 * Nothing is cached: each call reads its source again, so an answer can change between calls. A
 * source that is missing or unreadable gives a fallback value or an empty result.
 */
#include "platform/device/MachineFacts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/corelib/Text.h"

namespace device::machine {

namespace fs = std::filesystem;

namespace {

// The number of a "Key:   1234 kB" line, in bytes.
int64_t FieldBytes(const std::string& image, const std::string& key) {
    std::istringstream in(image);
    std::string line;
    while (std::getline(in, line)) {
        // The colon is part of the comparison, so a longer key that merely starts with this one
        // does not match.
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        int64_t value = 0;
        std::string unit;
        if (!(fields >> value)) return 0;
        fields >> unit;
        // For example "MemTotal:   2048 kB" gives 2048 * 1024 = 2097152. A number without the kB
        // unit is taken as bytes already.
        return unit == "kB" ? value * 1024 : value;
    }
    return 0;
}

// "ll_CC.codeset@mod" of the locale environment, or "".
std::string LocaleName() {
    // The first variable that is set and not empty wins, in the POSIX order of precedence for
    // messages.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

}  // namespace

MemInfo ParseMemInfo(const std::string& image) {
    return MemInfo{FieldBytes(image, "MemTotal"), FieldBytes(image, "MemAvailable")};
}

int64_t ParseResident(const std::string& image) { return FieldBytes(image, "VmRSS"); }

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reads to the end of the stream without asking for a size, because /proc files report a size
    // of 0. An empty file gives an empty string, not nullopt.
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto text = ReadText(path);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return -1;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool IsContainedName(const std::string& name) {
    if (name.empty()) return false;
    fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Purely a test of the text, without looking at the disk. "a/../b" is refused too, although it
    // would end up inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string Language() {
    std::string loc = LocaleName();
    if (loc.empty() || loc == "C" || loc == "POSIX" || corelib::StartsWith(loc, "C.")) return "en";
    // "de_AT.UTF-8" gives "de"; a name without any of these separators is returned whole.
    return loc.substr(0, loc.find_first_of("_.@"));
}

std::string CountryCode() {
    std::string loc = LocaleName();
    size_t us = loc.find('_');
    if (us == std::string::npos) return "US";
    // In "de_AT.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters give
    // "AT". Without a dot or "@" the count is huge and substr stops at the end.
    return loc.substr(us + 1, loc.find_first_of(".@", us) - us - 1);
}

std::string DownloadPath() {
    if (const char* x = std::getenv("XDG_DOWNLOAD_DIR"); x && *x) return x;
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / "Downloads").string();
    return fs::temp_directory_path().string();
}

std::string DeviceId() {
    auto id = ReadText("/etc/machine-id");
    return id ? corelib::Trim(*id) : std::string();
}

bool WifiEnabled() {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop and so false.
    for (const auto& e : fs::directory_iterator("/sys/class/net", ec))
        if (fs::exists(e.path() / "wireless", ec)) return true;
    return false;
}

int32_t BatteryLevel() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/sys/class/power_supply", ec)) {
        auto type = ReadText((e.path() / "type").string());
        // The kernel ends these values with a newline, hence the trim. Other supplies, such as
        // mains adapters, are passed over.
        if (!type || corelib::Trim(*type) != "Battery") continue;
        auto cap = ReadText((e.path() / "capacity").string());
        if (cap) return std::atoi(cap->c_str());
    }
    // A machine without a readable battery counts as fully charged.
    return 100;
}

}  // namespace device::machine
