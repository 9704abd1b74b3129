/*
 * Starts a Lua host in a temporary folder for each chat widget test and takes it down again. SetUp
 * clears the shared registries, registers the libraries, writes the packed entry script and starts
 * LuaManager; screen, canvas and font follow once the main state runs. Run and Eval execute chunks
 * on that state under its gate, Box and TextOn build objects for the widgets, and LogCount and
 * LogWith search the messages collected since SetUp. Registries, screen size and search paths
 * outlive a test, so TearDown resets them.
 */
#pragma once
// A started Lua host (its main state gives the chat widgets their word functions), an
// 800 x 600 screen with a root canvas, the fixed-metric test font (ASCII half the size wide,
// CJK and the no-break space a whole size, lines the size high) and the engine log.
//
// The entry script defines Words.Get(sn): WORDS[sn] when set, else "w" .. sn; Words.calls
// counts its calls.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "core/ModuleStart.h"
#include "core/ThreadManager.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaManager.h"
#include "lua_host/MainStateGate.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/ScriptLoader.h"
#include "support/PlayerFolders.h"
#include "support/SteppedPlayer.h"
#include "ui_widgets/UiWidgetsLibrary.h"
#include "util/Encryption.h"

namespace vask::test {

// The test is for nil, not for truth, so a WORDS entry of false is returned as it is. Without an
// entry, Words.Get(7) gives "w7".
inline constexpr const char* kChatEntry = R"lua(
Words = { calls = 0 }
WORDS = {}
function Words.Get(sn)
    Words.calls = Words.calls + 1
    local w = WORDS[sn]
    if w == nil then return "w" .. sn end
    return w
end
)lua";

class ChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::MakeTempRoot("vask_chat_");
        testsupport::PointPlayerFoldersAt(root_);
        ThreadManager::ResetForTest();
        ModuleStart::Reset();
        // The registries are emptied before the Register calls below; the other way round, the
        // resets would wipe out what was just registered.
        LuaBindCustom::Reset();
        LuaBinders::Reset();
        LuaBindHooks::Reset();
        CoreLibrary::Register();
        LuaHostLibrary::Register();
        UiWidgetsLibrary::Register();
        HostAssets::Reset();
        LuaConst::SetSearchPaths({(root_ / "scripts").string() + "/?.lua"});
        const auto packed = *util::Encryption::Compress(std::string_view(kChatEntry), util::Encryption::EN_SKIP, 1);
        std::filesystem::create_directories(root_ / "scripts");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the host starts. Binary mode keeps the packed bytes from being changed
        // by newline translation.
        std::ofstream(root_ / "scripts" / "entry.lua", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        // Subscribed before the host starts, so start-up messages are kept too. They may arrive
        // from other threads, hence the lock.
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            std::lock_guard lock(logMutex_);
            log_.push_back(e.message);
        });
        CoreModule<LuaManager>::Init();
        Frame();
        Frame();
        // The start needs frames to finish, not just Init. If it failed, the test body is skipped
        // but TearDown still runs.
        ASSERT_TRUE(LuaManager::isStart());
        torvex::Screen::SetSize(800, 600);
        canvas_ = torvex::SceneObject::Create("Canvas");
        canvas_->AddComponent<torvex::RectTransform>();
        canvas_->AddComponent<torvex::Canvas>();
        font_ = torvex::Font::Create("chat test font");
    }
    void TearDown() override {
        // Goes first, because the handler writes to members of this fixture.
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        torvex::Screen::Reset();
        LuaBindCustom::Reset();
        LuaBinders::Reset();
        LuaBindHooks::Reset();
        HostAssets::Reset();
        ModuleStart::Reset();
        LuaConst::SetSearchPaths({});
        if (auto loader = luart::ScriptLoader::Current()) loader->Dispose();
        // The error_code form keeps a folder that cannot be removed from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void Frame() { sp_.Frame(1.0f / 60.0f); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    luart::LuaState& S() { return *LuaManager::mainState(); }
    void Run(const std::string& chunk) {
        // Held until the chunk has finished. S() dereferences the main state, so this works only
        // once SetUp has started the host.
        MainStateGate::Guard gate;
        S().DoString(chunk, "chat");
    }
    std::string Eval(const std::string& expr) {
        MainStateGate::Guard gate;
        lua_State* L = S().L();
        const int top = lua_gettop(L);
        S().DoString("__r = tostring(" + expr + ")", "chat");
        lua_getglobal(L, "__r");
        // Copied into a std::string before the stack is cut back, since Lua's pointer is only good
        // while the value is on the stack.
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        lua_settop(L, top);
        return out;
    }

    // A rect object below `parent` (the canvas when none).
    torvex::Ref<torvex::SceneObject> Box(const char* name, torvex::Vec2 size, torvex::Transform* parent = nullptr) {
        auto o = torvex::SceneObject::Create(name);
        auto rt = o->AddComponent<torvex::RectTransform>();
        rt->SetParent(parent ? parent : canvas_->transform(), false);
        rt->SetSizeDelta(size);
        return o;
    }
    // The cast is unchecked: pass only objects that have a RectTransform, such as those from Box.
    static torvex::RectTransform* RT(const torvex::Ref<torvex::SceneObject>& o) {
        return static_cast<torvex::RectTransform*>(o->transform());
    }
    // A text in the test font at `size`, left aligned from the top.
    template <class T>
    torvex::Ref<T> TextOn(const torvex::Ref<torvex::SceneObject>& o, int size = 20) {
        auto t = o->AddComponent<T>();
        t->SetFont(font_);
        t->SetFontSize(size);
        t->SetAlignment(torvex::TextAnchor::UpperLeft);
        return t;
    }

    // Counts messages that contain the part, not occurrences, so a message with it twice adds one.
    std::size_t LogCount(const std::string& part) {
        std::lock_guard lock(logMutex_);
        std::size_t n = 0;
        for (const auto& m : log_)
            if (m.find(part) != std::string::npos) ++n;
        return n;
    }
    // Returns the earliest match, or an empty string when there is none.
    std::string LogWith(const std::string& part) {
        std::lock_guard lock(logMutex_);
        for (const auto& m : log_)
            if (m.find(part) != std::string::npos) return m;
        return "";
    }

    std::filesystem::path root_;
    SteppedPlayer sp_;
    torvex::Ref<torvex::SceneObject> canvas_;
    torvex::Ref<torvex::Font> font_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    uint64_t logId_ = 0;
};

}  // namespace vask::test
