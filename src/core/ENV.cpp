/*
 * Forwards requests to a Java tool class and turns its answers into C++ values. The calls go
 * through Call, which gets the class from JavaClass(); the first use opens it and sends the
 * packaged-files path before the requested method runs. Text turns a null answer into "", and
 * Bytes turns an exception into no value, while the remaining calls let exceptions through. The
 * class handle is the only state kept here, and Reset drops it so that the next call starts over.
 */
#include "core/ENV.h"

#include <cstring>
#include <memory>

#include "platform/corelib/Format.h"
#include "platform/corelib/Parse.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Application.h"

namespace vask {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
// Counted in UTF-16 units, not in UTF-8 bytes.
constexpr size_t kDeviceInfoMax = 48;

std::unique_ptr<device::JavaClass>& Handle() {
    static std::unique_ptr<device::JavaClass> h;
    return h;
}

// Truncates, so 1048575 bytes give 0 and 4294967296 give 4096. Zero and negative counts give 0,
// which the text constructor of MemoryInfo treats as missing.
int32_t ToMiB(int64_t bytes) { return bytes > 0 ? static_cast<int32_t>(bytes / kMiB) : 0; }

float Fraction(int32_t part, int32_t total) { return static_cast<float>(part) / static_cast<float>(total); }

// The next comma-separated item of the memory text, as MiB (0 when missing or bad).
int32_t NextItem(std::string_view s, std::ptrdiff_t& pos) {
    // A pos of -1 marks the end of the text. For "4294967296,1048576" the first call returns 4096
    // and sets pos to 11, the second returns 1 and sets pos to -1, and the third returns 0 here.
    if (pos < 0) return 0;
    std::string_view item;
    size_t comma = s.find(',', static_cast<size_t>(pos));
    if (comma != std::string_view::npos) {
        item = s.substr(static_cast<size_t>(pos), comma - static_cast<size_t>(pos));
        pos = static_cast<std::ptrdiff_t>(comma + 1);
    } else {
        // After a trailing comma pos equals the length, which substr accepts and answers with an
        // empty item.
        item = s.substr(static_cast<size_t>(pos));
        pos = -1;
    }
    int64_t v = 0;
    if (!corelib::TryParseInt64(item, v)) v = 0;
    return ToMiB(v);
}

template <typename R, typename... A>
R Call(const char* method, const A&... args) {
    return ENV::JavaClass().CallStatic<R>(method, args...);
}

std::string Text(const char* method) { return Call<std::optional<std::string>>(method).value_or(""); }

template <typename... A>
std::string Text(const char* method, const A&... args) {
    return Call<std::optional<std::string>>(method, args...).value_or("");
}

// The try block also covers opening the class on first use, so a failure there gives no value as
// well. Callers cannot tell a failure from a null answer.
std::optional<std::vector<uint8_t>> Bytes(const char* method, const std::string& arg) noexcept {
    try {
        return Call<std::optional<std::vector<uint8_t>>>(method, arg);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

ENV::MemoryInfo::MemoryInfo(int64_t total, int64_t avail, int64_t appUse)
    : totalMem(ToMiB(total)), availMem(ToMiB(avail)), appUseMem(ToMiB(appUse)) {
    // Taken from the truncated MiB figures, not from the bytes: 1024 of 4096 gives 0.25.
    availPercent = Fraction(availMem, totalMem);
    appUsePercent = Fraction(appUseMem, totalMem);
}

// The three items must be read in this order because they share pos. A fallback replaces only the
// value and leaves pos alone, so a bad total does not shift the items after it.
ENV::MemoryInfo::MemoryInfo(const std::optional<std::string>& memStr) {
    if (!memStr || memStr->empty()) return;
    std::ptrdiff_t pos = 0;
    totalMem = NextItem(*memStr, pos);
    // The engine's figure is used as MiB without conversion, whereas the available memory below
    // arrives in bytes and is divided.
    if (totalMem <= 0) totalMem = torvex::Application::systemMemorySize();
    availMem = NextItem(*memStr, pos);
    // This is a second Java call, so building the object from a text can raise.
    if (availMem <= 0) availMem = static_cast<int32_t>(GetSystemAvailableMemory() / kMiB);
    appUseMem = NextItem(*memStr, pos);
    availPercent = Fraction(availMem, totalMem);
    appUsePercent = Fraction(appUseMem, totalMem);
}

std::string ENV::MemoryInfo::ToString() const {
    return corelib::Format("totalMem:{0}MB  availMem:{1}MB  appUseMem:{2}MB", totalMem, availMem, appUseMem);
}

// Moves to the next unit at 1000 of the current one instead of 1024, except that plain bytes run
// up to 9999. The divisors remain powers of 1024, so 1536000 gives "1.46MB".
std::string ENV::MemoryInfo::GetMemoryStr(int64_t memByte) {
    if (memByte < 10000) return corelib::ToString(memByte) + "B";
    if (memByte < 1000 * 1024) return corelib::Format("{0:F2}KB", static_cast<double>(memByte) / 1024.0);
    if (memByte < 1000 * kMiB) return corelib::Format("{0:F2}MB", static_cast<double>(memByte) / static_cast<double>(kMiB));
    return corelib::Format("{0:F2}GB", static_cast<double>(memByte) / static_cast<double>(kMiB * 1024));
}

const device::JavaClass& ENV::JavaClass() {
    auto& h = Handle();
    if (!h) {
        // Kept before the path call, so a failing call is raised once and the class is not
        // opened again.
        h = std::make_unique<device::JavaClass>(JAVA_CLASS_NAME);
        h->CallStatic<void>("SetStreamAssetPath", torvex::Application::packagedFilesPath());
    }
    return *h;
}

// Nothing is cached on this side: each of these getters asks Java again, so callers that need a
// value every frame should keep it.
std::string ENV::BundleIdentifier() { return Text("GetBundleIdentifier"); }
std::string ENV::BundleVersion() { return Text("GetVersionName"); }
int32_t ENV::BundleVersionCode() { return Call<int32_t>("GetVersionCode"); }
std::string ENV::GetAppMetaData(const std::string& key) { return Text("GetApplicationMetaData", key); }
std::string ENV::GetActivityMetaData(const std::string& key) { return Text("GetActivityMetaData", key); }
std::string ENV::GetDownloadPath() { return Text("GetDownloadPath"); }
std::string ENV::GetCountryCode() { return Text("GetCountryCode"); }
std::string ENV::GetLanguage() { return Text("GetLanguage"); }
std::string ENV::DeviceId() { return Text("GetDeviceId"); }
std::string ENV::GetPhoneNum() { return Text("GetPhoneNum"); }

std::string ENV::DeviceInfo() {
    const std::string& os = torvex::Application::operatingSystem();
    // An ASCII description of 60 characters comes back as its first 48; a shorter one is returned
    // whole.
    if (corelib::Utf16Length(os) > kDeviceInfoMax) return corelib::Utf16Substr(os, 0, kDeviceInfoMax);
    return os;
}

bool ENV::WifiEnabled() { return Call<bool>("GetWifiEnabled"); }
int32_t ENV::GetBatteryLevel() { return Call<int32_t>("GetBatteryLevel"); }
int64_t ENV::GetSystemAvailableMemory() { return Call<int64_t>("GetSystemAvailableMemory"); }

ENV::MemoryInfo ENV::GetMemoryInfo() { return MemoryInfo(Call<std::optional<std::string>>("GetMemoryInfo")); }

void ENV::InstallAPK(const std::string& path) { Call<void>("InstallAPK", path); }

void ENV::CopyToClipboard(const std::string& txt, const std::optional<std::string>& tip) {
    Call<void>("CopyToClipboard", txt, tip.value_or(""));
}

int32_t ENV::GetAssetsDataLength(const std::string& fileName) { return Call<int32_t>("GetAssetsDataLength", fileName); }
int32_t ENV::GetFileLength(const std::string& path) { return Call<int32_t>("GetFileLength", path); }

// When this is the first operation, JavaClass() sends the default path before this call sends its
// own, so the given path wins. After Reset the default is sent again, and a custom path has to be
// set anew.
void ENV::SetStreamAssetPath(const std::optional<std::string>& path) {
    Call<void>("SetStreamAssetPath", path ? *path : torvex::Application::packagedFilesPath());
}

int32_t ENV::GetStreamAssetLength(const std::string& name) { return Call<int32_t>("GetStreamAssetLength", name); }

std::optional<std::vector<uint8_t>> ENV::GetAssetsData(const std::string& fileName) {
    return Bytes("GetAssetsData", fileName);
}
std::optional<std::vector<uint8_t>> ENV::GetFileData(const std::string& path) { return Bytes("GetFileData", path); }
std::optional<std::vector<uint8_t>> ENV::LoadStreamAsset(const std::string& name) {
    return Bytes("LoadStreamAsset", name);
}

// The text must end with a zero byte, since strlen reads until it finds one. The result is a
// separate string, so the caller's buffer is not needed afterwards.
std::optional<std::string> ENV::IntPtrToUTF8String(const char* ptr) {
    if (!ptr) return std::nullopt;
    size_t n = std::strlen(ptr);
    if (n == 0) return std::string();
    return corelib::ToUtf8(corelib::ToUtf16(std::string_view(ptr, n)));
}

std::string ENV::GetPersistString(const std::string& name) { return Text("GetPersistString", name); }
int32_t ENV::GetPersistInt(const std::string& name) { return Call<int32_t>("GetPersistInt", name); }
int64_t ENV::GetPersistLong(const std::string& name) { return Call<int64_t>("GetPersistLong", name); }
float ENV::GetPersistFloat(const std::string& name) { return Call<float>("GetPersistFloat", name); }
// The setters return the Java side's own boolean. A false is passed on and not raised as an
// exception, so callers that depend on the write must check it.
bool ENV::SetPersistString(const std::string& name, const std::string& value) {
    return Call<bool>("SetPersistString", name, value);
}
bool ENV::SetPersistInt(const std::string& name, int32_t value) { return Call<bool>("SetPersistInt", name, value); }
bool ENV::SetPersistLong(const std::string& name, int64_t value) { return Call<bool>("SetPersistLong", name, value); }
bool ENV::SetPersistFloat(const std::string& name, float value) { return Call<bool>("SetPersistFloat", name, value); }

// Destroys the class object, so a reference obtained earlier from JavaClass() must not be used
// after this.
void ENV::Reset() { Handle().reset(); }

}  // namespace vask
