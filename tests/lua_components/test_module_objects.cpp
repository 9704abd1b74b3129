// Module-table objects: one shared table per script, plain calls on the object's occasions, and
// the per-frame hooks that call the sibling's table or a global function.

#include <functional>
#include <string>

#include "lua_components/LuaComponentsTestUtil.h"
#include "lua_components/LuaObject.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/ObjectTemplate.h"

namespace vask::test {
namespace {

// The occasion functions are defined with a dot and take no self; OnAwake is the one that receives
// the component. note looks up the global log at each call, so a test can empty it by assigning a
// new table.
constexpr const char* kEntry = R"(
Game = { OnCatchLuaException = function() reported = (reported or 0) + 1 end }
log = {}
function note(s) log[#log + 1] = s end
-- A module table that names every occasion it hears.
function Occasions(name)
    local t = { name = name }
    function t.OnAwake(cmp) note(name .. " awake " .. cmp.sceneObject.name) end
    function t.OnEnable() note(name .. " enable") end
    function t.OnStart() note(name .. " start") end
    function t.OnDisable() note(name .. " disable") end
    function t.OnDestroy() note(name .. " destroy") end
    function t.OnDispose() note(name .. " dispose") end
    return t
end
Plain = Occasions("Plain")
)";

class ModuleObjectTest : public LuaComponentsTest {
protected:
    // A module-table object of class T with its script name set before it wakes.
    // `before` adds more components (the per-frame hooks) before the object wakes.
    template <class T = LuaGameObject>
    T* MakeObject(const std::string& objName, const std::string& script,
                  const std::function<void(torvex::SceneObject&)>& before = nullptr) {
        auto go = torvex::SceneObject::Create(objName);
        // An inactive object does not wake the components added to it. Without this the component
        // would wake before its script name is set.
        go->SetActive(false);
        T* obj = go->AddComponent<T>().Get();
        obj->mScriptName = script;
        // The hooks join while the object is still inactive, so they wake together with the module
        // object and can find it as their sibling.
        if (before) before(*go);
        // Wakes the components, so OnAwake and OnEnable have already run when the object is
        // returned. OnStart waits for the next frame.
        go->SetActive(true);
        return obj;
    }
    // Adds a per-frame hook of class H.
    template <class H = LuaObjectUpdate>
    static std::function<void(torvex::SceneObject&)> Hook(bool isInstance = true, H** out = nullptr) {
        // Captures by value because the returned function runs later, inside MakeObject. The
        // variable that out points to must still exist then.
        return [isInstance, out](torvex::SceneObject& go) {
            H* hook = go.AddComponent<H>().Get();
            hook->m_isInstance = isInstance;
            if (out) *out = hook;
        };
    }
    std::string Log() { return Eval("table.concat(log, '|')"); }
    void ClearLog() { Run("log = {}"); }
};

TEST_F(ModuleObjectTest, TwoObjectsShareOneTableAndTheScriptRunsOnce) {
    // The script name "mods.unit" does two jobs: the whole name is required as a module, and the
    // part after the dot names the global table to bind.
    Script("mods/unit.lua", R"(
runs = (runs or 0) + 1
unit = Occasions("unit")
function unit.OnAwake(cmp)
    if not unit.first then unit.first = cmp.sceneObject.name end
    note("awake " .. cmp.sceneObject.name .. " first " .. unit.first)
end
)");
    StartHost(kEntry);
    auto* a = MakeObject("a", "mods.unit");
    auto* b = MakeObject<LuaBehaviour>("b", "mods.unit");
    EXPECT_EQ(Eval("runs"), "1");
    // Object b sees the value of unit.first that a stored, so both wake on the same table. runs
    // staying at 1 shows that the second object did not load the script again.
    EXPECT_EQ(Log(), "awake a first a|unit enable|awake b first a|unit enable");
    ASSERT_TRUE(a->IsBound());
    EXPECT_EQ(a->mLua, b->mLua) << "one shared handle per name";
    EXPECT_EQ(a->mLua->RefCount(), 2);
    Frame();
    EXPECT_EQ(Log(), "awake a first a|unit enable|awake b first a|unit enable|unit start|unit start");
    // Each object gives its count back; the handle goes with the last.
    const auto handle = a->mLua;
    torvex::DestroyImmediate(a->sceneObject());
    // The local copy of the handle is not part of this count, which tracks bound objects: 2
    // before, 1 after the first is destroyed.
    EXPECT_EQ(handle->RefCount(), 1);
    EXPECT_TRUE(handle->IsAlive());
    torvex::DestroyImmediate(b->sceneObject());
    EXPECT_FALSE(handle->IsAlive());
}

TEST_F(ModuleObjectTest, ANameWithoutADotBindsAnExistingGlobalAndRequiresNothing) {
    // This file exists just to be noticed if it were loaded; required staying nil proves that it
    // was not.
    Script("Plain.lua", "required = true");
    StartHost(kEntry);
    MakeObject("p", "Plain");
    EXPECT_EQ(Log(), "Plain awake p|Plain enable");
    EXPECT_EQ(Eval("required"), "nil");
}

TEST_F(ModuleObjectTest, BlanksAroundTheNameAreTrimmedForTheModuleOnly) {
    Script("mods/blank.lua", "blankRuns = (blankRuns or 0) + 1; blank = Occasions('blank')");
    StartHost(kEntry);
    // Trimming gives the module "mods.blank", which loads and creates the global blank. The table
    // name is cut from the untrimmed text and becomes "blank " with its trailing blank, and no
    // such global exists.
    auto* obj = MakeObject(" spaced", " mods.blank ");
    EXPECT_EQ(Eval("blankRuns"), "1") << "required without its blanks";
    EXPECT_FALSE(obj->IsBound()) << "the table name keeps its trailing blank";
    EXPECT_EQ(log->CountContaining("创建Lua对象失败!"), 2u) << "at creation and again at the enable";
    EXPECT_EQ(log->CountContaining("Lua table blank  not exists"), 2u);
    EXPECT_EQ(Log(), "");
    // Every later occasion tries again; destroying it calls nothing.
    Frame();
    // The third attempt is the start in this frame. Destruction makes no further attempt, so the
    // count is still 3 at the end.
    EXPECT_EQ(log->CountContaining("创建Lua对象失败!"), 3u);
    torvex::DestroyImmediate(obj->sceneObject());
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(log->CountContaining("创建Lua对象失败!"), 3u);
}

TEST_F(ModuleObjectTest, AnObjectMadeBeforeTheMainStateBindsWhenEnabledLater) {
    auto go = torvex::SceneObject::Create("early");
    go->SetActive(false);
    auto* obj = go->AddComponent<LuaGameObject>().Get();
    obj->mScriptName = "Plain";
    go->SetActive(true);
    EXPECT_FALSE(obj->IsBound());
    StartHost(kEntry);
    EXPECT_FALSE(obj->IsBound()) << "it started before the state existed";
    // The object is already enabled, so it has to be disabled first for the next call to be a real
    // change that triggers the bind.
    obj->SetEnabled(false);
    EXPECT_EQ(Log(), "") << "unbound: no disable";
    obj->SetEnabled(true);
    // The awake that was missed is made up for when the table is bound, ahead of the enable.
    EXPECT_EQ(Log(), "Plain awake early|Plain enable");
}

TEST_F(ModuleObjectTest, DestroyingABoundEnabledObjectCallsDisableDestroyDispose) {
    StartHost(kEntry);
    auto* obj = MakeObject("unit", "Plain");
    // Lets the start happen now, so that the log holds nothing but the teardown once it is
    // cleared.
    Frame();
    ClearLog();
    torvex::DestroyImmediate(obj->sceneObject());
    EXPECT_EQ(Log(), "Plain disable|Plain destroy|Plain dispose");
    EXPECT_EQ(Top(), 0);
}

// The object's own update destroys it: the call ends cleanly, its table is let go.
TEST_F(ModuleObjectTest, AnUpdateThatDestroysItsOwnObject) {
    StartHost(std::string(kEntry) + R"(
Doomed = Occasions('Doomed')
function Doomed.OnUpdate() note('update'); EngineObject.DestroyImmediate(victim) end
)");
    auto* obj = MakeObject("doomed", "Doomed", Hook());
    // Set after the object has woken but before the first frame, which is when OnUpdate first
    // reads it.
    SetGlobal("victim", obj->sceneObject());
    const auto handle = obj->mLua;
    Frame();
    // The disable, destroy and dispose calls run nested inside the update, before
    // EngineObject.DestroyImmediate returns to the script.
    EXPECT_EQ(Log(), "Doomed awake doomed|Doomed enable|Doomed start|update|Doomed disable|Doomed destroy|Doomed dispose");
    EXPECT_FALSE(handle->IsAlive());
    EXPECT_EQ(Top(), 0);
    // A further frame runs through the updates once more with the destroyed object's hook gone.
    Frame();
}

// A failing "OnDestroy" is logged, and the object still disposes and gives its count back.
TEST_F(ModuleObjectTest, AFailingOnDestroyStillDisposes) {
    StartHost(std::string(kEntry) + "Fragile = Occasions('Fragile'); function Fragile.OnDestroy() error('no way') end");
    auto* obj = MakeObject("fragile", "Fragile");
    const auto handle = obj->mLua;
    ClearLog();
    torvex::DestroyImmediate(obj->sceneObject());
    EXPECT_EQ(log->CountContaining("no way"), 1u);
    // No "destroy" entry appears because the replacement function raises without noting anything.
    // The dispose entry shows that the sequence carries on past the error.
    EXPECT_EQ(Log(), "Fragile disable|Fragile dispose");
    EXPECT_FALSE(handle->IsAlive());
    EXPECT_EQ(Top(), 0);
}

TEST_F(ModuleObjectTest, AMissingOnStartLogsALuaErrorAndTheOtherOccasionsGoOn) {
    StartHost(std::string(kEntry) + "NoStart = Occasions('NoStart'); NoStart.OnStart = nil\n"
                                    "function NoStart.OnUpdate() note('update') end");
    auto* obj = MakeObject("unit", "NoStart", Hook());
    Frame();
    // Checked after one frame: the failed start is logged once, and the hook's update still runs
    // in that same frame. That is why the final log has two updates for two frames.
    EXPECT_EQ(log->CountContaining("attempt to call a nil value"), 1u);
    EXPECT_EQ(Eval("reported"), "1") << "the error reports itself to the scripts";
    EXPECT_TRUE(obj->IsBound());
    Frame();
    obj->SetEnabled(false);
    EXPECT_EQ(Log(), "NoStart awake unit|NoStart enable|update|update|NoStart disable");
    EXPECT_EQ(Top(), 0);
}

TEST_F(ModuleObjectTest, HooksCallTheirFunctionOfTheSiblingsTableInTheirPhase) {
    // Hooked has none of the three update functions itself. They are found in Base through
    // __index, so a raw lookup would miss them.
    StartHost(std::string(kEntry) + R"(
Base = { OnUpdate = function() note('u') end, OnLateUpdate = function() note('l') end,
         OnFixedUpdate = function() note('f') end }
Hooked = setmetatable(Occasions('Hooked'), { __index = Base })
)");
    LuaObjectFixedUpdate* fixed = nullptr;
    auto* obj = MakeObject("unit", "Hooked", [&](torvex::SceneObject& go) {
        Hook<LuaObjectUpdate>()(go);
        Hook<LuaObjectLateUpdate>()(go);
        Hook<LuaObjectFixedUpdate>(true, &fixed)(go);
    });
    Frame();
    ClearLog();
    // Advances time by exactly one fixed step so that the fixed update falls due once, ahead of
    // the update and the late update.
    Frame(torvex::Time::fixedDeltaTime());
    EXPECT_EQ(Log(), "f|u|l") << "inherited through the metatable";
    EXPECT_EQ(fixed->UpdateFunction(), "OnFixedUpdate");
    // The hook found the module object on its own scene object and keeps a reference to it.
    EXPECT_EQ(fixed->m_LuaObj.Get(), obj);
}

TEST_F(ModuleObjectTest, AHookThatIsNoInstanceCallsTheGlobalFunctionEveryFrame) {
    StartHost(std::string(kEntry) + R"(
frames = 0
function OnUpdate() frames = frames + 1 end
Counted = Occasions('Counted')
function Counted.OnUpdate() note('table') end
)");
    // With m_isInstance false the hook calls the global OnUpdate. The table has a function of the
    // same name that writes to the log, so a call to the wrong one would show.
    MakeObject("unit", "Counted", Hook(false));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Eval("frames"), "5");
    EXPECT_EQ(Log().find("table"), std::string::npos);
    // A missing global is logged each frame, nothing called.
    Run("OnUpdate = nil");
    const size_t before = log->Entries().size();
    Frame();
    // Checks that something was logged and leaves the wording open; frames staying at 5 shows that
    // no function ran.
    EXPECT_GT(log->Entries().size(), before);
    EXPECT_EQ(Eval("frames"), "5");
}

TEST_F(ModuleObjectTest, AHookWithoutASiblingLogsANullObjectErrorEachFrame) {
    StartHost(kEntry);
    auto go = torvex::SceneObject::Create("alone");
    // The scene object has no module-table component, so the instance hook finds nothing to call.
    // The failure is logged and not thrown, and it repeats: two frames, two entries.
    go->AddComponent<LuaObjectUpdate>();
    Frame();
    Frame();
    EXPECT_EQ(log->CountContaining("Object reference not set to an instance of an object."), 2u);
}

TEST_F(ModuleObjectTest, FailuresOfTheRequireAndOfDisposalAreLoggedAndRetried) {
    Script("mods/broken.lua", "brokenRuns = (brokenRuns or 0) + 1; error('broken on purpose')");
    StartHost(std::string(kEntry) + "Sticky = Occasions('Sticky'); Sticky.OnDispose = nil");
    auto* broken = MakeObject("b", "mods.broken");
    EXPECT_FALSE(broken->IsBound());
    // Creation and enable both require, and each runs the module again.
    EXPECT_EQ(log->CountContaining("broken on purpose"), 2u);
    Frame();
    EXPECT_EQ(log->CountContaining("broken on purpose"), 3u) << "the start tries again";
    // A failed require must not leave the module marked as being loaded, or the retry would report
    // that state in place of the script's own error.
    EXPECT_EQ(log->CountContaining("previous error loading module"), 0u);
    EXPECT_EQ(Eval("brokenRuns"), "3");
    EXPECT_EQ(Top(), 0);
    // Once the module loads, an object binds to it.
    Script("mods/broken.lua", "brokenRuns = brokenRuns + 1; broken = Occasions('broken')");
    // The repaired script runs once, taking the counter from 3 to 4. The bind succeeds at
    // creation, so the enable that follows does not load it again.
    EXPECT_TRUE(MakeObject("b2", "mods.broken")->IsBound());
    EXPECT_EQ(Eval("brokenRuns"), "4");
    // Disposal without "OnDispose": logged, the table stays bound.
    auto* sticky = MakeObject("s", "Sticky");
    // The missing OnDispose fails before the table is released. The error does not reach this
    // caller, and the object keeps both its binding and its count of 1.
    sticky->Dispose();
    EXPECT_TRUE(sticky->IsBound());
    EXPECT_EQ(sticky->mLua->RefCount(), 1);
    EXPECT_EQ(Top(), 0);
}

TEST_F(ModuleObjectTest, TheOneArgumentCallsPushByStaticTypeOrByTheGeneralPush) {
    StartHost(std::string(kEntry) + R"(
Arg = Occasions('Arg')
function Arg.Take(x) note(type(x) .. ' ' .. tostring(x)) end
)");
    auto* behaviour = MakeObject<LuaBehaviour>("b", "Arg");
    auto* game = MakeObject<LuaGameObject>("g", "Arg");
    ClearLog();
    // Here the template argument fixes how the value is pushed, while the calls on game below pass
    // a Value that is pushed by what it holds. An empty Value arrives as nil.
    behaviour->Call<int32_t>("Take", 7);
    behaviour->Call<std::string>("Take", "text");
    game->Call("Take", corelib::Value(2.5));
    game->Call("Take", corelib::Value());
    EXPECT_EQ(Log(), "number 7|string text|number 2.5|nil nil");
    // A direct Call lets the error out to its caller, unlike the object's own occasions, which log
    // it.
    EXPECT_THROW(game->Call("Missing"), luart::LuaException);
    EXPECT_EQ(Top(), 0);
}

TEST_F(ModuleObjectTest, SceneDataSetsTheFieldsOfEveryClass) {
    StartHost(std::string(kEntry) + "function OnLateUpdate() lateFrames = (lateFrames or 0) + 1 end");
    // The #n entries refer to ids within the template. #6 is used before the child with that id is
    // declared, so references have to be resolved after the whole tree has been read.
    auto tpl = torvex::ObjectTemplate::Build(R"(vask-template 2
object 1 "Unit"
  component 2 "LuaGameObject"
    mScriptName = "Plain"
  end
  component 3 "LuaObjectLateUpdate"
    m_isInstance = false
  end
  component 4 "IntLuaGameObjectInitData"
    mData = -42
  end
  component 5 "LuaSerializeRef"
    gameObjects = [#1, #6]
    objects = [#2]
  end
  object 6 "Child"
  end
end
)",
                                             nullptr);
    auto copy = torvex::Instantiate(tpl);
    ASSERT_TRUE(copy);
    // The script name is in place before the copy wakes, otherwise Plain could not have been bound
    // at this point. The name already carries the "(Clone)" suffix.
    EXPECT_EQ(Log(), "Plain awake Unit(Clone)|Plain enable");
    Frame();
    EXPECT_EQ(Eval("lateFrames"), "1");
    auto* data = copy->GetComponent<IntLuaGameObjectInitData>().Get();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Data().ToStringValue(), "-42");
    auto* refs = copy->GetComponent<LuaSerializeRef>().Get();
    ASSERT_TRUE(refs);
    ASSERT_EQ(refs->gameObjects.size(), 2u);
    // References inside the template are redirected to the copy's own objects, so #1 is the copy
    // and not the template's root. The same holds for the component #2 below.
    EXPECT_EQ(refs->gameObjects[0].Get(), copy.Get());
    EXPECT_EQ(refs->gameObjects[1]->name(), "Child");
    ASSERT_EQ(refs->objects.size(), 1u);
    EXPECT_EQ(refs->objects[0].Get(), copy->GetComponent<LuaGameObject>().Get());
}

}  // namespace
}  // namespace vask::test
