/*
 * Starts LuaManager when the application root initialises, then runs a process-wide start callback
 * if SetSdkStart stored one beforehand.
 */
#include "lua_host/GameMain.h"

#include <mutex>

#include "lua_host/LuaManager.h"

namespace vask {

namespace {

std::mutex& StartMutex() {
    static std::mutex m;
    return m;
}

GameMain::Start& SdkStart() {
    static GameMain::Start start;
    return start;
}

}  // namespace

void GameMain::SetSdkStart(Start start) {
    std::lock_guard lock(StartMutex());
    SdkStart() = std::move(start);
}

bool GameMain::hasSdkStart() {
    std::lock_guard lock(StartMutex());
    return static_cast<bool>(SdkStart());
}

void GameMain::OnInit() {
    CoreModule<LuaManager>::Init();
    Start sdk;
    {
        // The callback is copied and then called outside the lock; one that used SetSdkStart or
        // hasSdkStart would otherwise deadlock on the non-recursive mutex.
        std::lock_guard lock(StartMutex());
        sdk = SdkStart();
    }
    if (sdk) sdk();
}

const corelib::Type& GameMain::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<GameMain>("GameMain", "Vask")
                                        .Base<Main>()
                                        .Done();
    return t;
}

}  // namespace vask
