// ENV (the device facts bridge) and ENV.MemoryInfo. JavaClass, GetAssetsDataLength and
// GetAssetsData are not offered to scripts, nor IntPtrToUTF8String, which reads any address it
// is given.

#include "core/ENV.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"

namespace vask::bind {

namespace {

// ENV.MemoryInfo as a Lua object (read-only members).
class MemoryInfoObject : public corelib::Object {
public:
    // Stores a copy, so the object is a snapshot: its numbers stay as they were when it was made,
    // and a script calls GetMemoryInfo again for fresh ones.
    explicit MemoryInfoObject(const ENV::MemoryInfo& info) : info(info) {}
    // Serves C++ callers that hold a corelib::Object. Scripts reach the same text through
    // InfoText, which is bound as ToString.
    std::string ToString() const override { return info.ToString(); }
    ENV::MemoryInfo info;
};
using InfoPtr = std::shared_ptr<MemoryInfoObject>;

// Functions whose first argument is a name that must not be nil.
template <auto F>
constexpr auto ByName = luart::NonNullFirst<"name", F>;

InfoPtr GetMemoryInfo() { return std::make_shared<MemoryInfoObject>(ENV::GetMemoryInfo()); }
// Backs New() without arguments and wraps a default-constructed MemoryInfo, not a reading of the
// device.
InfoPtr NewInfo() { return std::make_shared<MemoryInfoObject>(ENV::MemoryInfo()); }
// New(total, avail, appUse) in bytes
InfoPtr NewInfoOf(int64_t total, int64_t avail, int64_t appUse) {
    // All three arguments have the same type, so swapping two would still compile. The order must
    // match the MemoryInfo constructor: total, avail, appUse.
    return std::make_shared<MemoryInfoObject>(ENV::MemoryInfo(total, avail, appUse));
}
std::string InfoText(MemoryInfoObject& m) { return m.info.ToString(); }
// Taking the member pointer as a template argument produces a separate plain function for each
// field, which is what ReadOnly needs. The auto return type hands back a copy, never a reference
// into the object.
template <auto Field>
auto InfoField(const MemoryInfoObject& m) {
    return m.info.*Field;
}

}  // namespace

void BindEnv(luart::LuaState& state) {
    // The ENV library stays open until the end of the function, so that MemoryInfo is registered
    // while it is the enclosing table.
    auto env = luart::StaticLib<"ENV">(state);
    // These entries are properties that scripts read without parentheses, and that includes
    // GetDownloadPath and GetPhoneNum despite their names. The Fn entries after them are called;
    // those wrapped in ByName check the first argument for nil before ENV is reached.
    env.StaticReadOnly<"BundleIdentifier", &ENV::BundleIdentifier>()
        .StaticReadOnly<"BundleVersion", &ENV::BundleVersion>()
        .StaticReadOnly<"BundleVersionCode", &ENV::BundleVersionCode>()
        .StaticReadOnly<"GetDownloadPath", &ENV::GetDownloadPath>()
        .StaticReadOnly<"DeviceId", &ENV::DeviceId>()
        .StaticReadOnly<"GetPhoneNum", &ENV::GetPhoneNum>()
        .StaticReadOnly<"DeviceInfo", &ENV::DeviceInfo>()
        .StaticReadOnly<"WifiEnabled", &ENV::WifiEnabled>()
        .Fn<"GetAppMetaData", ByName<&ENV::GetAppMetaData>>()
        .Fn<"GetActivityMetaData", ByName<&ENV::GetActivityMetaData>>()
        .Fn<"GetCountryCode", &ENV::GetCountryCode>()
        .Fn<"GetLanguage", &ENV::GetLanguage>()
        .Fn<"GetBatteryLevel", &ENV::GetBatteryLevel>()
        .Fn<"GetSystemAvailableMemory", &ENV::GetSystemAvailableMemory>()
        .Fn<"GetMemoryInfo", &GetMemoryInfo>()
        .Fn<"InstallAPK", ByName<&ENV::InstallAPK>>()
        .Fn<"CopyToClipboard", &ENV::CopyToClipboard>()
        .Fn<"GetFileLength", ByName<&ENV::GetFileLength>>()
        .Fn<"GetFileData", ByName<&ENV::GetFileData>>()
        .Fn<"SetStreamAssetPath", &ENV::SetStreamAssetPath>()
        .Fn<"GetStreamAssetLength", ByName<&ENV::GetStreamAssetLength>>()
        .Fn<"LoadStreamAsset", ByName<&ENV::LoadStreamAsset>>()
        .Fn<"GetPersistString", ByName<&ENV::GetPersistString>>()
        .Fn<"GetPersistInt", ByName<&ENV::GetPersistInt>>()
        .Fn<"GetPersistLong", ByName<&ENV::GetPersistLong>>()
        .Fn<"GetPersistFloat", ByName<&ENV::GetPersistFloat>>()
        .Fn<"SetPersistString", ByName<&ENV::SetPersistString>>()
        .Fn<"SetPersistInt", ByName<&ENV::SetPersistInt>>()
        .Fn<"SetPersistLong", ByName<&ENV::SetPersistLong>>()
        .Fn<"SetPersistFloat", ByName<&ENV::SetPersistFloat>>();

    using Info = ENV::MemoryInfo;
    // BeginClass takes the short name because ENV is already open, while the binder below carries
    // the full name ENV.MemoryInfo.
    state.BeginClass<MemoryInfoObject, corelib::Object>("MemoryInfo");
    // New picks its form by arguments: none gives the default record, three give the stated byte
    // counts. GetMemoryStr is bound with Fn since it belongs to the class and needs no instance.
    luart::ClassBinder<"ENV.MemoryInfo", MemoryInfoObject>(state)
        .Fns<"New", &NewInfo, &NewInfoOf>()
        .Method<"ToString", &InfoText>()
        .Fn<"GetMemoryStr", &ENV::MemoryInfo::GetMemoryStr>()
        .ReadOnly<"totalMem", &InfoField<&Info::totalMem>>()
        .ReadOnly<"availMem", &InfoField<&Info::availMem>>()
        .ReadOnly<"appUseMem", &InfoField<&Info::appUseMem>>()
        .ReadOnly<"availPercent", &InfoField<&Info::availPercent>>()
        .ReadOnly<"appUsePercent", &InfoField<&Info::appUsePercent>>()
        .End();
    // Closes the outer library last, after the nested class has been ended. Swapping the two would
    // break the nesting.
    env.End();
}

}  // namespace vask::bind
