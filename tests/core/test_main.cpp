/*
 * Builds roots and modules inside a simulated player and checks the order in which modules start,
 * how one is found or created, and what happens to duplicates. Adding the root component runs the
 * registered starts by slot and then the root's OnInit; a shared trace and a list in the counting
 * modules record those calls. A module is looked for in the scene, then copied from a template,
 * then built on a new object, and a created one is placed under the root with the root's layer.
 * Starts, template lookup and thread manager are static, so the fixture resets them around a test.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestUtil.h"
#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "core/ThreadManager.h"
#include "platform/corelib/ThreadPool.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "util/VLogger.h"

namespace vask::test {
namespace {

using torvex::Ref;
using torvex::SceneObject;

// One function-local list is shared by the modules, the root and the slot lambdas, so entries from
// different sources keep their relative order.
std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

// A module that records each OnInit with its object's name at that moment.
template <class Self>
struct CountingModule : CoreModule<Self> {
    // The length gives the number of OnInit calls, and the names tell a call before a rename from
    // one after it.
    std::vector<std::string> inits;
    void OnInit() override {
        inits.push_back(this->sceneObject()->name());
        Trace().push_back(detail::PlainTypeName(typeid(Self)) + ".OnInit");
    }
};

// Stands in for the asset registry: placed in the start scene, serves the template lookup.
struct AssetManager : CountingModule<AssetManager> {};
// Stands in for the sound module a later library puts into the root's third slot.
struct AudioManager : CoreModule<AudioManager> {};
struct TemplModule : CountingModule<TemplModule> {};
struct NewModule : CountingModule<NewModule> {};
struct SceneModule : CountingModule<SceneModule> {};
struct BadModule : CountingModule<BadModule> {};
struct SDK : CoreModule<SDK> {};
struct LuaSDK : SDK {};

// The two modules are requested from OnInit, which runs after the slots, so they come last in the
// trace. The counter lets a test see when a replaced root is disposed.
struct GameRoot : Main {
    int disposed = 0;
    void OnInit() override {
        Trace().push_back("OnInit");
        CoreModule<TemplModule>::Init();
        CoreModule<NewModule>::Init();
    }
    void OnDispose() override { ++disposed; }
};

class MainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trace().clear();
        ThreadManager::ResetForTest();
        ModuleStart::Reset();
        CoreLibrary::Register();
        ModuleTemplates::SetLookup(nullptr);
        log.emplace();
        // The root's own slot, traced.
        auto start = ModuleStart::Get("ThreadManager");
        // The registered start is fetched before this call replaces it, then run from inside the
        // wrapper, so the slot is traced and still does its own work.
        ModuleStart::Set("ThreadManager", ModuleStart::THREAD_MANAGER, [start] {
            Trace().push_back("ThreadManager");
            start();
        });
        // This slot is set after the thread manager's, yet its start comes first in the expected
        // trace: the slot constant decides the order, not the registration.
        ModuleStart::Set("AssetManager", ModuleStart::ASSET_MANAGER, [] {
            Trace().push_back("AssetManager");
            CoreModule<AssetManager>::Init();
        });
        ModuleStart::Set("AudioManager", ModuleStart::AUDIO_MANAGER, [] {
            Trace().push_back("AudioManager");
            CoreModule<AudioManager>::Init();
        });
    }
    void TearDown() override {
        ModuleStart::Reset();
        ModuleTemplates::SetLookup(nullptr);
        ThreadManager::ResetForTest();
    }

    // A template "TemplModule" carrying the module and a child, serving lookups.
    Ref<SceneObject> ServeTemplate() {
        auto tmpl = SceneObject::CreateTemplate("TemplModule");
        tmpl->AddComponent<TemplModule>();
        auto child = SceneObject::CreateTemplate("Part");
        child->transform()->SetParent(tmpl->transform());
        // The name is noted before the answer, so failed lookups are listed as well. A null Ref
        // tells the caller that there is no template, and the module is then built on a new
        // object.
        ModuleTemplates::SetLookup([tmpl, this](const std::string& name) -> Ref<SceneObject> {
            lookups.push_back(name);
            return name == "TemplModule" ? tmpl : Ref<SceneObject>();
        });
        return tmpl;
    }

    Ref<GameRoot> MakeRoot(int layer = 0) {
        auto go = SceneObject::Create("Root");
        // The layer has to be set before the component is added, because adding the root starts
        // the modules and they take over its layer at that moment.
        go->SetLayer(layer);
        return go->AddComponent<GameRoot>();
    }

    // A failed ASSERT here leaves just this helper, so the calling test carries on with its next
    // statement.
    static void ExpectUnderRoot(torvex::Component* module, const Ref<GameRoot>& root) {
        ASSERT_TRUE(module);
        torvex::Transform* t = module->transform();
        EXPECT_EQ(t->parent(), root->transform());
        EXPECT_EQ(t->localPosition(), (torvex::Vec3{0, 0, 0}));
        EXPECT_EQ(t->localScale(), (torvex::Vec3{1, 1, 1}));
        EXPECT_EQ(t->localRotation(), torvex::Quat::Identity());
        EXPECT_TRUE(module->sceneObject()->activeSelf());
    }

    torvex::Player player;
    std::optional<LogCapture> log;  // after the player, which resets the engine log
    std::vector<std::string> lookups;
};

TEST_F(MainTest, StartOrderAndOnInitCountsOfEachPath) {
    ServeTemplate();
    auto assets = SceneObject::Create("AssetManager");
    assets->transform()->SetLocalPosition({3, 4, 5});
    auto am = assets->AddComponent<AssetManager>();  // placed in the start scene
    auto root = MakeRoot(5);

    // The first entry comes from the component added before the root existed. The asset slot then
    // finds that live module, so it leaves its own entry without a second OnInit. The template
    // copy and the new object show two OnInit calls each.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"AssetManager.OnInit", "AssetManager", "ThreadManager",
                                                 "AudioManager", "OnInit", "TemplModule.OnInit", "TemplModule.OnInit",
                                                 "NewModule.OnInit", "NewModule.OnInit"}));
    // Placed in the scene: once. From a template: twice, the first before the copy is renamed.
    EXPECT_EQ(am->inits.size(), 1u);
    auto tm = CoreModule<TemplModule>::Instance();
    ASSERT_TRUE(tm);
    ASSERT_EQ(tm->inits.size(), 2u);
    EXPECT_NE(tm->inits[0], "TemplModule");
    EXPECT_EQ(tm->inits[1], "TemplModule");
    EXPECT_EQ(tm->sceneObject()->name(), "TemplModule");
    EXPECT_EQ(tm->transform()->childCount(), 1);
    EXPECT_EQ(tm->transform()->GetChild(0)->sceneObject()->layer(), 5) << "the root's layer on every descendant";
    // On a new object: twice, named after the type.
    auto nm = CoreModule<NewModule>::Instance();
    ASSERT_TRUE(nm);
    // A new object has its name before the component is added, so both calls see NewModule, unlike
    // the template copy.
    EXPECT_EQ(nm->inits, (std::vector<std::string>{"NewModule", "NewModule"}));

    auto thread = CoreModule<ThreadManager>::Instance();
    auto audio = CoreModule<AudioManager>::Instance();
    ASSERT_TRUE(thread);
    ASSERT_TRUE(audio);
    EXPECT_EQ(thread->sceneObject()->name(), "ThreadManager");
    EXPECT_EQ(audio->sceneObject()->name(), "AudioManager");
    for (torvex::Component* m : std::initializer_list<torvex::Component*>{thread.Get(), audio.Get(), tm.Get(), nm.Get()}) {
        ExpectUnderRoot(m, root);
        EXPECT_EQ(m->sceneObject()->layer(), 5);
    }
    EXPECT_TRUE(ThreadManager::onMainThread());
    EXPECT_EQ(log->CountContaining("Can't find prefab for [ThreadManager]"), 1u);
    EXPECT_EQ(log->CountContaining("Can't find prefab for [AudioManager]"), 1u);
    EXPECT_EQ(log->CountContaining("Can't find prefab for [NewModule]"), 1u);
    EXPECT_EQ(log->CountContaining("Can't find prefab for [TemplModule]"), 0u);
    // AssetManager is missing from this list because a module found in the scene asks for no
    // template. The others are asked for once each, in start order.
    EXPECT_EQ(lookups, (std::vector<std::string>{"ThreadManager", "AudioManager", "TemplModule", "NewModule"}));
    EXPECT_EQ(Main::Instance(), root);
}

TEST_F(MainTest, LookupOrderIsSceneThenTemplateThenNewObject) {
    ServeTemplate();
    auto root = MakeRoot();
    // The root's start has already filled both lists, so they are emptied to leave just what the
    // following steps add.
    Trace().clear();
    lookups.clear();
    // Already in the scene: taken as it is; no template is asked for.
    auto placed = SceneObject::Create("Elsewhere");
    auto inactive = SceneObject::Create("Holder");
    placed->transform()->SetParent(inactive->transform());
    // Reading Instance while no such module exists creates nothing and asks for no template, as
    // the empty lookup list below confirms.
    CoreModule<SceneModule>::Instance();
    auto sm = placed->AddComponent<SceneModule>();
    EXPECT_EQ(sm->inits.size(), 1u);
    CoreModule<SceneModule>::Init();
    EXPECT_EQ(sm->inits.size(), 1u) << "Init on a live module does nothing";
    EXPECT_TRUE(lookups.empty());

    // A template without the component: logged, destroyed, then a new object.
    ModuleTemplates::SetLookup([this](const std::string& name) {
        // The template served here lacks the wanted component, so its copy is of no use and the
        // creation has to go on to a new object.
        lookups.push_back(name);
        return SceneObject::CreateTemplate("NotTheModule");
    });
    CoreModule<BadModule>::Init();
    EXPECT_EQ(lookups, std::vector<std::string>{"BadModule"});
    EXPECT_EQ(log->CountContaining("Prefab for [BadModule] dose not contains the component"), 1u);
    auto bad = CoreModule<BadModule>::Instance();
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->sceneObject()->name(), "BadModule");
    // The fallback behaves like a module without a template: the object is named after the type
    // and OnInit runs twice.
    EXPECT_EQ(bad->inits.size(), 2u);
    ExpectUnderRoot(bad.Get(), root);
}

TEST_F(MainTest, DeviceBridgeCreatedAsItsLuaFormIsNamedLuaSDK) {
    auto root = MakeRoot(7);
    // LuaSDK inherits from CoreModule<SDK>, so the object built as the derived type is found
    // through the SDK instance. The object's name and the template lookup use the derived name.
    CoreModule<SDK>::Init<LuaSDK>();
    auto sdk = CoreModule<SDK>::Instance();
    ASSERT_TRUE(sdk);
    EXPECT_TRUE(dynamic_cast<LuaSDK*>(sdk.Get()));
    EXPECT_EQ(sdk->sceneObject()->name(), "LuaSDK");
    EXPECT_EQ(sdk->sceneObject()->layer(), 7);
    ExpectUnderRoot(sdk.Get(), root);
    EXPECT_EQ(log->CountContaining("Can't find prefab for [LuaSDK]"), 1u);
}

TEST_F(MainTest, DuplicateModulesAndHold) {
    auto root = MakeRoot();
    auto first = CoreModule<NewModule>::Instance();
    ASSERT_TRUE(first);

    // Without mHold the newcomer replaces the older module, whose object goes at the end of the frame.
    auto second = SceneObject::Create("Second")->AddComponent<NewModule>();
    EXPECT_EQ(CoreModule<NewModule>::Instance(), second);
    // The handle is taken while the older object still exists, and it tests false once that object
    // has been destroyed.
    auto firstGo = Ref<SceneObject>(first->sceneObject());
    player.Frame(0.016f);
    EXPECT_FALSE(firstGo);
    EXPECT_EQ(CoreModule<NewModule>::Instance(), second);

    // With mHold a later duplicate is destroyed, with its object when that holds nothing else.
    second->mHold = true;
    auto third = SceneObject::Create("Third");
    third->AddComponent<NewModule>();
    auto fourth = SceneObject::Create("Fourth");
    // This object also carries a SceneModule, so the duplicate is removed alone. Third holds
    // nothing else and goes as a whole.
    fourth->AddComponent<SceneModule>();
    auto dup = fourth->AddComponent<NewModule>();
    player.Frame(0.016f);
    EXPECT_FALSE(third);
    EXPECT_TRUE(fourth) << "an object holding more keeps everything else";
    EXPECT_FALSE(dup);
    EXPECT_EQ(CoreModule<NewModule>::Instance(), second);
}

TEST_F(MainTest, ModuleOnTheRootObjectStaysAndInactiveTemplateCopyRunsOnInitOnce) {
    auto root = MakeRoot();
    auto onRoot = root->sceneObject()->AddComponent<SceneModule>();
    // The module shares the root's object, which cannot become its own child, so it is left in
    // place without a parent.
    EXPECT_EQ(onRoot->transform()->parent(), nullptr);
    EXPECT_EQ(onRoot->sceneObject(), root->sceneObject());

    auto tmpl = SceneObject::CreateTemplate("BadModule");
    tmpl->AddComponent<BadModule>();
    // A copy of an inactive template does not run OnInit when it is made, so one call remains, and
    // it comes after the rename. The final check also shows that the module ends up active.
    tmpl->SetActive(false);
    ModuleTemplates::SetLookup([tmpl](const std::string&) { return tmpl; });
    CoreModule<BadModule>::Init();
    auto m = CoreModule<BadModule>::Instance();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->inits, std::vector<std::string>{"BadModule"});
    ExpectUnderRoot(m.Get(), root);
}

TEST_F(MainTest, NewerRootReplacesTheOlderAtTheEndOfTheFrame) {
    auto older = MakeRoot();
    auto olderGo = Ref<SceneObject>(older->sceneObject());
    auto thread = CoreModule<ThreadManager>::Instance();
    // Clearing here leaves the trace with just the starts that the second root causes.
    Trace().clear();

    auto newer = SceneObject::Create("Root2")->AddComponent<GameRoot>();
    EXPECT_EQ(older->disposed, 1) << "disposed at once";
    EXPECT_TRUE(olderGo) << "destroyed only at the end of the frame";
    EXPECT_EQ(Main::Instance(), newer);
    // The module starts found the older modules alive and did nothing.
    EXPECT_EQ(CoreModule<ThreadManager>::Instance(), thread);
    // The living module is not moved to the newer root. It stays a child of the older one and is
    // therefore destroyed along with it in the next frame.
    EXPECT_EQ(thread->transform()->parent(), older->transform());
    // The slots and the root's OnInit run again, but no module adds an OnInit entry because the
    // instances of the first root are still alive.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"AssetManager", "ThreadManager", "AudioManager", "OnInit"}));

    player.Frame(0.016f);
    EXPECT_FALSE(olderGo);
    EXPECT_FALSE(CoreModule<ThreadManager>::Instance()) << "the modules went with the older root's object";
    EXPECT_TRUE(newer);
    EXPECT_EQ(Main::Instance(), newer);
}

TEST_F(MainTest, NoRootIsLoggedOnEveryReadAndLoggerHookStartsWithTheRoot) {
    // Without a logger the next message is dropped. Creating the root installs one again, so the
    // same kind of call reaches the engine log further down.
    util::VLogger::SetLogger(nullptr);
    util::VLogger::Log("before the root");
    EXPECT_FALSE(Main::Instance());
    // The failed lookup is not remembered, so a second read logs a second error.
    EXPECT_FALSE(Main::Instance());
    EXPECT_EQ(log->Messages(torvex::LogType::Error),
              (std::vector<std::string>{"main component can not find", "main component can not find"}));
    EXPECT_EQ(log->CountContaining("before the root"), 0u);

    auto root = MakeRoot();
    util::VLogger::Log("after the root");
    EXPECT_EQ(log->Messages(torvex::LogType::Log).back(), "after the root");
    torvex::Destroy(root->sceneObject());
    // Destruction takes effect at the end of the frame, so the frame has to run before the root
    // counts as gone. Clearing the log then leaves just the message of the next read.
    player.Frame(0.016f);
    log->Clear();
    EXPECT_FALSE(Main::Instance());
    EXPECT_EQ(log->CountContaining("main component can not find"), 1u);
}

TEST_F(MainTest, ThreadManagerModuleAnswersABlockingCallInTheNextFrame) {
    MakeRoot();
    // The blocking call is made on another thread, since this one has to run the frame that
    // answers it.
    auto answer = std::async(std::launch::async, [] {
        return ThreadManager::CallOnMainThread([] { return std::string(ThreadManager::onMainThread() ? "main" : "other"); });
    });
    while (ThreadManager::QueuedCount() == 0) std::this_thread::yield();
    // The wait above ensures that the call is queued before this single frame. Had the frame run
    // first, no later one would answer and get() below would block forever.
    player.Frame(0.016f);
    EXPECT_EQ(answer.get(), "main");
}

}  // namespace
}  // namespace vask::test
