// The table binding component: binding through the hooks, unbinding, calls by name, the
// occasions it forwards and re-entry from the table's own functions.

#include <memory>
#include <string>
#include <vector>

#include "lua_components/LuaComponentsTestUtil.h"
#include "platform/engine/Object.h"
#include "platform/lua/LuaException.h"

namespace vask::test {
namespace {

// Hooks of a small class system: `mode` says what the bind hook does ("none": nothing,
// "self": binds the table itself and returns at once on the nested call, "fail": raises).
constexpr const char* kEntry = R"(
Game = { OnCatchLuaException = function() reported = (reported or 0) + 1 end }
hooks = { bind = 0, dispose = 0 }
mode = "none"
disposeFails = false
function onBind(t, c)
    hooks.bind = hooks.bind + 1
    if mode == "self" then
        if t.__inBind then return end
        t.__inBind = true
        c.luaTable = t
        t.__inBind = nil
    elseif mode == "fail" then
        error("bind hook broke")
    end
end
function onDispose(t, c)
    hooks.dispose = hooks.dispose + 1
    if disposeFails then error("dispose hook broke") end
end
A = { name = "A" }
B = { name = "B" }
)";

// Counts the component's own notifications.
struct Counts {
    int bindLua = 0;
    int dispose = 0;
    // Starts true and is and-ed on each disposal, so one notification that arrives while the table
    // is still bound turns it false for good. With no disposal at all it stays true.
    bool unboundAtDispose = true;
};

// Both handlers refer to the caller's variables, so counts has to be alive whenever cmp notifies.
// The keys combine the address of counts with 1 or 2, which keeps the two entries distinct.
void Watch(LuaCmp& cmp, Counts& counts) {
    using D = corelib::Delegate<void()>;
    cmp.onBindLua.Add(D::Keyed([&counts] { ++counts.bindLua; }, corelib::DelegateKey::Of(&counts, 1)));
    cmp.onDispose.Add(D::Keyed(
        [&counts, &cmp] {
            ++counts.dispose;
            counts.unboundAtDispose = counts.unboundAtDispose && cmp.NoTable();
        },
        corelib::DelegateKey::Of(&counts, 2)));
}

// One row of the table below. The four numbers are totals from the setup through the end of the
// steps, read before the cleanup unbinds again.
struct BindCase {
    const char* name;
    const char* setup;  // installs the hooks, sets the mode
    const char* steps;  // the writes of luaTable
    int bindCalls;
    int disposeCalls;
    // Counts the C++ notification onBindLua, which is separate from bindCalls, the number of times
    // the script's bind hook ran.
    int bindLua;
    int onDispose;
    // Pasted into a Lua expression as its source text, so "nil" works there as the literal and "A"
    // as the global's name.
    const char* bound;   // the global bound at the end, or "nil"
    const char* logged;  // an error the log holds, or ""
};

constexpr const char* kInit = "LuaCmp.Init(onBind, onDispose, nil, nil)";

// In HookRebindsItself each write runs the hook twice, once for the write and once for the nested
// write that returns at once: 2 x 2 = 4 hook calls. It gives 2 onBindLua notifications, and
// replacing A costs 1 disposal. Where the hook leaves the binding alone, the table is still bound
// but onBindLua stays at 0. Writing the same table again calls no hook. A failing bind hook leaves
// A bound and undisposed, while a failing dispose hook raises in the writing script after the
// table is already gone.
const BindCase kBindCases[] = {
    {"SameTable", kInit, "cmp.luaTable = A; cmp.luaTable = A", 1, 0, 0, 0, "A", ""},
    {"HookBindsItself", "LuaCmp.Init(onBind, onDispose, nil, nil); mode = 'self'", "cmp.luaTable = A", 2, 0, 1, 0,
     "A", ""},
    {"HookRebindsItself", "LuaCmp.Init(onBind, onDispose, nil, nil); mode = 'self'",
     "cmp.luaTable = A; cmp.luaTable = B", 4, 1, 2, 1, "B", ""},
    {"HookDoesNotBind", kInit, "cmp.luaTable = A; cmp.luaTable = B", 2, 1, 0, 1, "B", ""},
    {"HookFailsKeepsOldBinding", kInit, "cmp.luaTable = A; mode = 'fail'; cmp.luaTable = B", 2, 0, 0, 0, "A",
     "bind hook broke"},
    {"NilOnNeverBound", kInit, "cmp.luaTable = nil", 0, 0, 0, 0, "nil", ""},
    {"WithoutHooks", "LuaCmp.Init(nil, nil, nil, nil)", "cmp.luaTable = A; cmp.luaTable = B", 0, 0, 0, 1, "B", ""},
    {"DisposeHookFailsAfterUnbind", kInit,
     "cmp.luaTable = A; disposeFails = true\n"
     "local ok, err = pcall(function() cmp.luaTable = nil end)\n"
     "assert(not ok and err:find('dispose hook broke'), tostring(err))",
     1, 1, 0, 1, "nil", ""},
};

class BindScenario : public LuaComponentsTest, public ::testing::WithParamInterface<BindCase> {};

// Runs one row, checks the counts and the final binding, then repeats the row to show that
// registry references and stack height come back to the same level.
TEST_P(BindScenario, HooksNotificationsBindingReferencesAndStack) {
    const BindCase& c = GetParam();
    StartHost(kEntry);
    LuaCmp* cmp = Make("cmp");
    Counts counts;
    Watch(*cmp, counts);
    // Taken after the component exists, so that the later comparisons measure the binding steps
    // alone.
    const int top = Top();

    Run(c.setup);
    Run(c.steps);
    EXPECT_EQ(Eval("hooks.bind"), std::to_string(c.bindCalls));
    EXPECT_EQ(Eval("hooks.dispose"), std::to_string(c.disposeCalls));
    EXPECT_EQ(counts.bindLua, c.bindLua);
    EXPECT_EQ(counts.dispose, c.onDispose);
    EXPECT_TRUE(counts.unboundAtDispose) << "OnDispose ran before the binding was released";
    // rawequal compares identity without metamethods, so an equal-looking but different table
    // would fail here.
    EXPECT_EQ(Eval(std::string("rawequal(cmp.luaTable, ") + c.bound + ")"), "true");
    EXPECT_EQ(cmp->NoTable(), std::string(c.bound) == "nil");
    if (*c.logged) {
        EXPECT_GE(log->CountContaining(c.logged), 1u);
    }
    EXPECT_EQ(Top(), top);

    // Repeated bind, rebind and unbind cycles leave no reference and no stack slot behind.
    const char* cleanup = "mode = 'none'; disposeFails = false; cmp.luaTable = nil";
    // The switches are reset before the unbinding write, because a dispose hook that still failed
    // would raise out of it. A mode left at 'fail' would also refuse the first bind of the next
    // cycle.
    Run(cleanup);
    EXPECT_TRUE(cmp->NoTable());
    EXPECT_EQ(cmp->tableRef(), 0);
    // The baseline follows one full pass, so it already includes the hooks that the setup stored.
    // Each cycle calls Init again, and an equal count therefore also shows that replaced hooks
    // give their references back.
    const int refs = RegistryRefs();
    for (int i = 0; i < 3; ++i) {
        Run(c.setup);
        Run(c.steps);
        Run(cleanup);
        EXPECT_EQ(RegistryRefs(), refs) << "cycle " << i;
        EXPECT_EQ(Top(), top) << "cycle " << i;
    }
}

// The case name becomes the last part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(LuaCmp, BindScenario, ::testing::ValuesIn(kBindCases),
                         [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });

// Binds the component in a second Lua state and closes that state first. The fixture's own state
// stays open, so the closing touches just the one that holds the table.
TEST_F(LuaComponentsTest, BindingOfAClosedStateIsDroppedWithoutALuaCall) {
    StartHost("");
    LuaCmp* cmp = Make("cmp");
    Counts counts;
    Watch(*cmp, counts);
    auto other = std::make_unique<luart::LuaState>();
    LuaBindCustom::Bind(*other);
    luart::PushObject(other->L(), cmp);
    lua_setglobal(other->L(), "cmp");
    other->DoString("called = 0; LuaCmp.Init(nil, function() called = called + 1 end, nil, nil)\n"
                    "cmp.luaTable = {}",
                    "other");
    EXPECT_FALSE(cmp->NoTable());
    EXPECT_EQ(cmp->LuaState(), other.get());
    // The component refers to itself here so that the check after Dispose can see this reference
    // cleared.
    cmp->mSrf = torvex::Ref<torvex::Component>(cmp);
    // The state goes while the component still holds its binding. The next checks show that the
    // component notices this by itself, before its own Dispose is called.
    other->Dispose();

    EXPECT_TRUE(cmp->NoTable());
    EXPECT_EQ(cmp->LuaState(), nullptr);
    EXPECT_FALSE(cmp->CallFunction("Start"));
    // Disposal still has work to do with the state gone: it notifies once and sets the stale
    // reference number back to 0.
    cmp->Dispose();
    EXPECT_EQ(counts.dispose, 1);
    EXPECT_EQ(cmp->tableRef(), 0);
    EXPECT_FALSE(cmp->mSrf);
    cmp->Dispose();  // unbound now: nothing more
    EXPECT_EQ(counts.dispose, 1);
}

// ---- LuaCmp.Init --------------------------------------------------------------------------

TEST_F(LuaComponentsTest, InitArgumentsAndTheirTexts) {
    StartHost(kEntry);
    // Shared beginning of both error texts. Comparing find with 0 requires the message to start
    // with it, not just to contain it.
    const std::string sig =
        "LuaCmp.Init(LuaFunction onLuaCmpBind, LuaFunction onLuaCmpDispose, LuaFunction onLuaCmpLoad, LuaFunction "
        "luaIs)";
    Run("f = function() end; g = function() end; h = function() end; i = function() end");
    Run("LuaCmp.Init(f, g, h, i)");
    // A stored hook is a positive registry reference and 0 means that none is set. The value is
    // kept to show later that a refused call did not replace it.
    const int32_t bind = S().onLuaCmpBind;
    EXPECT_GT(bind, 0);
    EXPECT_GT(S().onLuaCmpDispose, 0);
    EXPECT_GT(S().onLuaCmpLoad, 0);
    EXPECT_GT(S().onLuaIs, 0);

    // Three arguments: the count error; nothing changes.
    EXPECT_EQ(testsupport::LuaErrorOf([&] { Run("LuaCmp.Init(f, g, h)"); }).find(sig + " requires 4 params"), 0u);
    // The argument count is checked before any argument is stored, so the first hook still has the
    // very same reference.
    EXPECT_EQ(S().onLuaCmpBind, bind);
    EXPECT_GT(S().onLuaIs, 0);

    // A number in position 2: the first hook is stored, the rest keep theirs.
    const int32_t load = S().onLuaCmpLoad;
    // Arguments are taken in order: g is stored, then the 1 raises. The nil in position 3 is not
    // reached, so the load hook is not cleared.
    const std::string err = testsupport::LuaErrorOf([&] { Run("LuaCmp.Init(g, 1, nil, nil)"); });
    EXPECT_EQ(err.find(sig + " arg 2 must be a LuaFunction or nil"), 0u) << err;
    EXPECT_GT(S().onLuaCmpBind, 0);
    // The reference number alone would not tell which function is stored, so the function is
    // pushed and compared with the global g by identity. Both values are popped again to keep the
    // stack level.
    lua_rawgeti(S().L(), LUA_REGISTRYINDEX, S().onLuaCmpBind);
    lua_getglobal(S().L(), "g");
    EXPECT_TRUE(lua_rawequal(S().L(), -1, -2));
    lua_pop(S().L(), 2);
    EXPECT_EQ(S().onLuaCmpLoad, load);

    // nil clears: one hook left.
    const int refs = RegistryRefs();
    // Four references are held before this call. The bind hook swaps one for another and the other
    // three are released, which gives refs - 3.
    Run("LuaCmp.Init(f, nil, nil, nil)");
    EXPECT_GT(S().onLuaCmpBind, 0);
    EXPECT_EQ(S().onLuaCmpDispose, 0);
    EXPECT_EQ(S().onLuaCmpLoad, 0);
    EXPECT_EQ(S().onLuaIs, 0);
    EXPECT_EQ(RegistryRefs(), refs - 3);
}

TEST_F(LuaComponentsTest, LuaTableArgumentsAndTheirTexts) {
    StartHost(kEntry);
    Make("cmp");
    // Runs a chunk that is expected to fail and returns the text of its Lua error.
    auto error = [&](const std::string& chunk) { return testsupport::LuaErrorOf([&] { Run(chunk); }); };
    EXPECT_EQ(error("cmp.luaTable = 5").find("LuaCmp.set_luaTable(LuaCmp cmp, LuaTable table = nil), the arg 2 must "
                                             "be LuaTable or nil"),
              0u);
    // Reading or writing the property on the class itself supplies no component, so both accessors
    // reject the call before they look at a table.
    EXPECT_EQ(error("LuaCmp.luaTable = {}").find("invalid arguments to method: LuaCmp.set_luaTable"), 0u);
    EXPECT_EQ(error("local t = LuaCmp.luaTable").find("invalid arguments to method: LuaCmp.get_luaTable"), 0u);
    EXPECT_EQ(Eval("cmp.luaTable"), "nil");
    // A destroyed component reads as nil.
    Run("EngineObject.DestroyImmediate(cmp.gameObject or cmp)");
    // The message may follow a chunk position, so its presence is checked and not that it comes
    // first.
    EXPECT_NE(error("cmp.luaTable = {}").find("attempt to index luaTable on a nil value"), std::string::npos);
}

// ---- calls by name ------------------------------------------------------------------------

constexpr const char* kTables = R"(
T = { n = 0, notfn = 5 }
function T:Add(a, b) self.n = self.n + a + (b or 0); return self.n end
function T:Fail() error("table function broke") end
function T:Echo(v) return v end
function T:Count(...) return select('#', ...) end
Cls = {}
Cls.__index = Cls
function Cls:Greet(who) return "hi " .. tostring(who) end
Inst = setmetatable({}, Cls)
Bad = setmetatable({}, { __index = function(t, k) error("index broke") end })
)";

TEST_F(LuaComponentsTest, CallFunctionFindsCallsAndRestoresTheStack) {
    StartHost(kTables);
    LuaCmp* cmp = Make("cmp");
    Run("cmp.luaTable = T");
    const int top = Top();

    // A missing field, a field that is not a function and an empty name all give false without an
    // exception, and leave nothing on the stack.
    EXPECT_FALSE(cmp->CallFunction("Refresh"));
    EXPECT_FALSE(cmp->CallFunction("notfn"));
    EXPECT_FALSE(cmp->CallFunction(""));
    EXPECT_EQ(Top(), top);

    int n = -1;
    // The bound table is passed as self in front of the arguments, so T.n becomes 0 + 2 + 3 = 5
    // and is returned.
    EXPECT_TRUE(cmp->CallFunction("Add", LuaCmp::Result(n), 2, 3));
    EXPECT_EQ(n, 5);
    // Without a Result the return value is dropped. Here b is nil and counts as 0, so T.n goes
    // from 5 to 6.
    EXPECT_TRUE(cmp->CallFunction("Add", 1));
    EXPECT_EQ(Eval("T.n"), "6");

    std::string text;
    EXPECT_TRUE(cmp->CallFunction("Echo", LuaCmp::Result(text), std::string("word")));
    EXPECT_EQ(text, "word");
    torvex::SceneObject* go = nullptr;
    EXPECT_TRUE(cmp->CallFunction("Echo", LuaCmp::Result(go), cmp->sceneObject()));
    EXPECT_EQ(go, cmp->sceneObject());
    bool flag = false;
    EXPECT_TRUE(cmp->CallFunction("Echo", LuaCmp::Result(flag), true));
    EXPECT_TRUE(flag);

    // Values by their run-time kind; a null array passes none.
    std::vector<corelib::Value> values{corelib::Value(1.5), corelib::Value(std::string("x")), corelib::Value()};
    // select('#') counts nils too, so the empty Value still takes up an argument position and the
    // count is 3, not 2.
    EXPECT_TRUE(cmp->CallFunction("Count", LuaCmp::Result(n), &values));
    EXPECT_EQ(n, 3);
    // The cast gives the null pointer the array's type, which a bare nullptr would not carry.
    EXPECT_TRUE(cmp->CallFunction("Count", LuaCmp::Result(n), static_cast<const std::vector<corelib::Value>*>(nullptr)));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Top(), top);
}

TEST_F(LuaComponentsTest, CallFunctionErrorsThrowAfterTheStackIsRestored) {
    StartHost(kTables);
    LuaCmp* cmp = Make("cmp");
    Run("cmp.luaTable = T");
    const int top = Top();

    // Caught by hand because the message has to be looked at as well. The stack check comes after
    // the handler, so it covers the failing path.
    try {
        cmp->CallFunction("Fail");
        ADD_FAILURE() << "no exception";
    } catch (const luart::LuaException& e) {
        EXPECT_NE(std::string(e.Message()).find("table function broke"), std::string::npos);
    }
    EXPECT_EQ(Top(), top);

    // A result the check refuses: a number where a boolean is asked for.
    bool flag = true;
    // The Lua function itself succeeds here and the conversion of its result throws. The stack has
    // to be restored on this path too, with a return value already on it.
    EXPECT_THROW(cmp->CallFunction("Add", LuaCmp::Result(flag), 1), luart::LuaException);
    EXPECT_EQ(Top(), top);
    int n = 0;
    EXPECT_THROW(cmp->CallFunction("Echo", LuaCmp::Result(n), std::string("seven")), luart::LuaException);
    EXPECT_EQ(Top(), top);
}

TEST_F(LuaComponentsTest, CallFunctionReadsThroughMetatables) {
    StartHost(kTables);
    LuaCmp* cmp = Make("cmp");
    Run("cmp.luaTable = Inst");
    std::string text;
    // Inst has no Greet of its own; the lookup finds it in Cls through __index. The integer
    // arrives as a Lua number and tostring turns it into "7".
    EXPECT_TRUE(cmp->CallFunction("Greet", LuaCmp::Result(text), 7));
    EXPECT_EQ(text, "hi 7");
    EXPECT_FALSE(cmp->CallFunction("Missing"));

    // An __index function that raises: an exception, never an unprotected Lua error.
    const int top = Top();
    // Replaces the binding to Inst. The lookup of any field now runs the raising __index function,
    // so the failure happens before there is a function to call.
    Run("cmp.luaTable = Bad");
    EXPECT_THROW(cmp->CallFunction("Anything"), luart::LuaException);
    EXPECT_EQ(Top(), top);
}

TEST_F(LuaComponentsTest, UnboundCallsGiveFalseAndTheDefaultResult) {
    StartHost(kTables);
    LuaCmp* cmp = Make("cmp");
    int n = 7;
    // A call that cannot be made still writes the result: the 7 is replaced by the default 0, so a
    // caller does not go on with an old value.
    EXPECT_FALSE(cmp->CallFunction("Add", LuaCmp::Result(n), 1));
    EXPECT_EQ(n, 0);
    // Both outputs start with non-default values, which makes it visible that a failed CheckTable
    // clears them.
    int32_t ref = 9;
    lua_State* L = S().L();
    EXPECT_FALSE(cmp->CheckTable(ref, L));
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(L, nullptr);
    EXPECT_FALSE(cmp->PushTable(S().L()));

    Run("cmp.luaTable = T");
    EXPECT_TRUE(cmp->CheckTable(ref, L));
    EXPECT_EQ(ref, cmp->tableRef());
    EXPECT_EQ(L, S().L());
}

// ---- occasions ----------------------------------------------------------------------------

constexpr const char* kEvents = R"(
events = {}
function note(s) events[#events + 1] = s end
E = {}
function E:OnEnable() note("OnEnable") end
function E:Start() note("Start") end
function E:OnDisable() note("OnDisable") end
function E:OnApplicationFocus(v) note("focus " .. tostring(v)) end
function E:OnApplicationPause(v) note("pause " .. tostring(v)) end
function E:OnApplicationQuit() note("quit") end
function onDispose(t, c) note("dispose " .. tostring(rawequal(t, E))) end
LuaCmp.Init(nil, onDispose, nil, nil)
)";

// The component was enabled before E was bound, so that first OnEnable is not in the list. Start
// arrives with the frame, and destruction disables the component first and then disposes the
// table.
TEST_F(LuaComponentsTest, OccasionsReachTheTableAndDestructionUnbinds) {
    StartHost(kEvents);
    LuaCmp* cmp = Make("cmp");
    Run("cmp.luaTable = E");
    const int refs = RegistryRefs();
    cmp->SetEnabled(false);
    cmp->SetEnabled(true);
    Frame();
    torvex::DestroyImmediate(cmp->sceneObject());
    EXPECT_EQ(Eval("table.concat(events, ',')"), "OnDisable,OnEnable,Start,OnDisable,dispose true");
    // The one reference given back is the binding's; the hooks stored by Init remain.
    EXPECT_EQ(RegistryRefs(), refs - 1);
}

TEST_F(LuaComponentsTest, AppComponentForwardsFocusPauseAndQuitWhenBound) {
    StartHost(kEvents);
    auto* app = Make<LuaCmpApp>("app");
    app->OnApplicationFocus(true);
    app->OnApplicationPause(true);
    app->OnApplicationQuit();
    EXPECT_EQ(Eval("#events"), "0");
    Run("app.luaTable = E");
    app->OnApplicationFocus(false);
    app->OnApplicationPause(true);
    app->OnApplicationQuit();
    EXPECT_EQ(Eval("table.concat(events, ',')"), "focus false,pause true,quit");
    // Lua sees it as a LuaCmp, also when it comes as a plain component.
    EXPECT_EQ(Eval("getmetatable(app) == getmetatable(SceneObject.New('x'):AddComponent(typeof('LuaCmp')))"), "true");
}

// ---- re-entry -----------------------------------------------------------------------------

std::weak_ptr<corelib::Object> gWatched;

// Frees destroyed objects in the middle of a Lua call. If the component is still alive afterwards,
// the running call must be holding it.
int ReleaseNow(lua_State*) {
    torvex::ObjectTable::ReleaseDestroyed();
    return 0;
}
// Asks through a weak pointer, so watching does not itself keep the component alive.
int WatchedAlive(lua_State* L) {
    lua_pushboolean(L, !gWatched.expired());
    return 1;
}

class ReentryTest : public LuaComponentsTest {
protected:
    // Needs StartHost to have run, because it sets globals in the main state. The scripts reach
    // the scene object through the global "obj", which still works after they have unbound cmp.
    LuaCmp* MakeWatched() {
        LuaCmp* cmp = Make("cmp");
        SetGlobal("obj", cmp->sceneObject());
        gWatched = cmp->weak_from_this();
        lua_register(S().L(), "releaseNow", &ReleaseNow);
        lua_register(S().L(), "watchedAlive", &WatchedAlive);
        return cmp;
    }
};

TEST_F(ReentryTest, TableFunctionDisposingAndDestroyingItsComponentAtOnce) {
    StartHost(R"(
D = {}
function D:Start()
    cmp.luaTable = nil
    EngineObject.DestroyImmediate(obj)
    releaseNow()
    aliveInCall = watchedAlive()
end
)");
    LuaCmp* cmp = MakeWatched();
    Run("cmp.luaTable = D");
    const int top = Top();
    // The call reports success although its function removed the binding and destroyed the
    // component before returning.
    EXPECT_TRUE(cmp->CallFunction("Start"));
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Eval("aliveInCall"), "true");  // the call kept the component
    EXPECT_TRUE(gWatched.expired());         // and let it go afterwards
}

TEST_F(ReentryTest, BindHookDestroyingTheComponent) {
    StartHost(R"(
LuaCmp.Init(function(t, c)
    EngineObject.DestroyImmediate(obj)
    releaseNow()
    aliveInHook = watchedAlive()
end, nil, nil, nil)
)");
    MakeWatched();
    // The hook destroys the component while this write is still in progress, so the write has to
    // keep it alive until it returns.
    Run("cmp.luaTable = {}");
    EXPECT_EQ(Eval("aliveInHook"), "true");
    EXPECT_TRUE(gWatched.expired());
}

TEST_F(ReentryTest, DisposeHookDestroyingTheComponent) {
    StartHost(R"(
LuaCmp.Init(nil, function(t, c)
    EngineObject.DestroyImmediate(obj)
    releaseNow()
    aliveInHook = watchedAlive()
end, nil, nil)
)");
    MakeWatched();
    // Taken before the table is bound. Equality at the end shows that the table's reference is
    // released even when the dispose hook destroys the component.
    const int refs = RegistryRefs();
    Run("cmp.luaTable = {}");
    Run("cmp.luaTable = nil");
    EXPECT_EQ(Eval("aliveInHook"), "true");
    EXPECT_TRUE(gWatched.expired());
    EXPECT_EQ(RegistryRefs(), refs);
}

}  // namespace
}  // namespace vask::test
