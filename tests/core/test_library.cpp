// The core library's registration: the root's module starts and every core component class,
// known by name and made by type before its first instance exists.

#include <gtest/gtest.h>

#include "core/CoreLibrary.h"
#include "core/ModuleStart.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace vask::test {
namespace {

TEST(CoreLibrary, PutsTheRootsModuleStartsAndEveryComponentClass) {
    torvex::Player player;
    ModuleStart::Reset();
    CoreLibrary::Register();
    CoreLibrary::Register();
    EXPECT_EQ(ModuleStart::Slots(), (std::vector<std::string>{"ThreadManager"}));
    for (const char* name : {"Main", "ThreadManager", "HUD", "DebugCmp", "ProgressHub", "ScreenEvent",
                             "EmptyCmp", "SceneRoot", "Page"}) {
        const torvex::ComponentClasses::Entry* e = torvex::ComponentClasses::Find(name);
        ASSERT_TRUE(e) << name;
        auto go = torvex::SceneObject::Create(name);
        go->SetActive(false);
        auto made = go->AddComponent(*e->type);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(go->GetComponent(name), made) << name;
    }
    ModuleStart::Reset();
}

}  // namespace
}  // namespace vask::test
