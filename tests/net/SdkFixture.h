#pragma once
// The device SDK bridge's fixture: the Lua host's fixture on a stepped clock (real time follows
// the frames), with the net library registered and the SDK class model installed fresh.

#include <string>

#include "lua_host/GameMain.h"
#include "lua_host/LuaHostTestUtil.h"
#include "net/LuaSDK.h"
#include "net/NetLibrary.h"
#include "platform/device/Sdk.h"
#include "platform/engine/FrameClock.h"

namespace vask::test {

// A base so that the clock is made before the fixture's player.
struct ClockFirst {
    torvex::FrameClock clock;
};

class SdkTest : protected ClockFirst, public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        NetLibrary::Register();
        LuaSDK::ResetForTest();
        device::JavaBridge::Reset();
        device::Sdk::Restart();
    }
    void TearDown() override {
        LuaSDK::ResetForTest();
        GameMain::SetSdkStart(nullptr);
        device::Sdk::Uninstall();
        device::JavaBridge::Reset();
        HostTest::TearDown();
    }

    // Starts the host on `entry`, then the bridge as the game's root does.
    void Start(const std::string& entry = "") {
        Script("entry.lua", "-- entry\n" + entry);
        CreateHost();
        LuaSDK::Init();
        Frame();
        Frame();
        ASSERT_TRUE(LuaManager::isStart());
        ASSERT_EQ(log->CountContaining("cannot open entry"), 0u);
    }
    void Frame() { clock.Frame(player, kDt); }
    // Frames until `seconds` of real time have passed.
    void Wait(float seconds) {
        for (int n = static_cast<int>(seconds / kDt + 0.5f); n > 0; --n) Frame();
    }

    // How many calls of the SDK class named `method` were made.
    static size_t CallsOf(const std::string& method) {
        size_t n = 0;
        for (const auto& c : device::Sdk::Calls()) n += c.method == method;
        return n;
    }

    static constexpr float kDt = 0.1f;
};

}  // namespace vask::test
