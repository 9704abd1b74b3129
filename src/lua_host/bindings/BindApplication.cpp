// Application: paths and system facts as static variables, with the RuntimePlatform and
// NetworkReachability enums.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Application.h"

namespace vask::bind {

// Each entry pairs a literal Lua name with an enumerator or with the address of a static accessor.
// The literals are what scripts see, so renaming one changes the script interface even if the C++
// name stays the same.
void BindApplication(luart::LuaState& state) {
    using torvex::Application;
    using torvex::NetworkReachability;
    using torvex::RuntimePlatform;
    // Scripts get names only for the enumerators listed here; one added to the C++ enum needs its
    // own Value line to be reachable by name.
    luart::Enum<RuntimePlatform>(state, "RuntimePlatform")
        .Value("Linux", RuntimePlatform::Linux)
        .Value("Android", RuntimePlatform::Android)
        .Value("IPhone", RuntimePlatform::IPhone)
        .Value("Windows", RuntimePlatform::Windows)
        .End();
    luart::Enum<NetworkReachability>(state, "NetworkReachability")
        .Value("NotReachable", NetworkReachability::NotReachable)
        .Value("ViaCarrierDataNetwork", NetworkReachability::ViaCarrierDataNetwork)
        .Value("ViaLocalAreaNetwork", NetworkReachability::ViaLocalAreaNetwork)
        .End();

    // The accessors are template arguments, so each binding is fixed at compile time. Only read
    // access is registered, which leaves scripts no setter for these values.
    luart::StaticLib<"Application">(state)
        .StaticReadOnly<"persistentDataPath", &Application::persistentDataPath>()
        .StaticReadOnly<"temporaryCachePath", &Application::temporaryCachePath>()
        .StaticReadOnly<"packagedFilesPath", &Application::packagedFilesPath>()
        .StaticReadOnly<"version", &Application::version>()
        .StaticReadOnly<"operatingSystem", &Application::operatingSystem>()
        .StaticReadOnly<"gameName", &Application::gameName>()
        .StaticReadOnly<"platform", &Application::platform>()
        .StaticReadOnly<"systemMemorySize", &Application::systemMemorySize>()
        .StaticReadOnly<"internetReachability", &Application::internetReachability>()
        .StaticReadOnly<"isFocused", &Application::isFocused>()
        .StaticReadOnly<"isInBackground", &Application::isInBackground>()
        .End();
}

}  // namespace vask::bind
