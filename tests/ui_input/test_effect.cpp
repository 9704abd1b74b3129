// The Lua module "EF", used from one Lua script stepped frame by frame with the player's frame
// and clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Image.h"
#include "platform/lua/Stack.h"
#include "platform/tween/TweenPath.h"
#include "support/LuaTestSupport.h"
#include "support/SteppedPlayer.h"
#include "ui_input/LuaFixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;

// The script runs as a coroutine: `frames(n)` yields for n frames of 1/8 s.
constexpr const char* kScript = R"lua(
local V = Vec3.New
local function check(cond, what) if not cond then error("check failed: " .. what, 2) end end
local function near(a, b) return math.abs(a - b) < 1e-3 end
local function nearV(a, b) return near(a.x, b.x) and near(a.y, b.y) and near(a.z, b.z) end
local function fails(text, fn)
    local ok, err = pcall(fn)
    check(not ok, "no error, expected " .. text)
    check(string.find(tostring(err), text, 1, true), "expected '" .. text .. "', got: " .. tostring(err))
end
local function frames(n) for _ = 1, n do coroutine.yield() end end
local function tweening(o) return o:GetComponent("Tween") ~= nil end

-- The pairs after the target reach the operation in order: the later "seconds" wins.
local rows = {
    {"MoveTo", function(o) end, {"value", V(1, 2, 3), "localspace", true},
     function(o) return nearV(o.transform.localPosition, V(1, 2, 3)) end},
    {"MoveFrom", function(o) end, {"value", V(5, 0, 0), "localspace", true},
     function(o) return nearV(o.transform.localPosition, V(0, 0, 0)) end},
    {"ScaleTo", function(o) end, {"value", 2},
     function(o) return nearV(o.transform.localScale, V(2, 2, 2)) end},
    {"ScaleFrom", function(o) end, {"value", 3},
     function(o) return nearV(o.transform.localScale, V(1, 1, 1)) end},
    {"RotateTo", function(o) end, {"value", V(0, 0, 90), "localspace", true},
     function(o) return near(o.transform.localEulerAngles.z, 90) end},
    {"RotateFrom", function(o) o.transform.localEulerAngles = V(0, 0, 10) end, {"value", V(0, 0, 60), "localspace", true},
     function(o) return near(o.transform.localEulerAngles.z, 10) end},
    {"ColorTo", function(o) o:AddComponent(RectTransform) o:AddComponent(Image) end, {"value", Color.New(1, 0, 0, 1)},
     function(o) local c = o:GetComponent(Image).color return near(c.r, 1) and near(c.g, 0) and near(c.b, 0) end},
    {"ColorFrom", function(o) o:AddComponent(RectTransform) o:AddComponent(Image) end, {"value", Color.New(0, 0, 1, 1)},
     function(o) local c = o:GetComponent(Image).color return near(c.r, 1) and near(c.g, 1) and near(c.b, 1) end},
    {"ShakePosition", function(o) o.transform.localPosition = V(4, 4, 4) end, {"value", 3, "localspace", true},
     function(o) return nearV(o.transform.localPosition, V(4, 4, 4)) end},
    {"ShakeScale", function(o) end, {"value", 0.5},
     function(o) return nearV(o.transform.localScale, V(1, 1, 1)) end},
}
local ran, started = {}, {}
for _, row in ipairs(rows) do
    local name, setup, args, arrived = row[1], row[2], row[3], row[4]
    local o = SceneObject.New(name)
    setup(o)
    local list = {"seconds", 5}
    for _, v in ipairs(args) do list[#list + 1] = v end
    list[#list + 1] = "seconds"
    list[#list + 1] = 0.5
    list[#list + 1] = "whendone"
    list[#list + 1] = function() ran[name] = true end
    -- A component stands for its object.
    EF[name](o.transform, unpack(list))
    check(tweening(o), name .. " started a tween")
    started[#started + 1] = {name, o, arrived}
end
frames(3)
check(not nearV(SceneObject.Find("ShakePosition").transform.localPosition, V(4, 4, 4)), "the shake moves the object")
frames(4)
for i = 1, 10 do
    local name, o, arrived = unpack(started[i])
    check(ran[name], name .. " done after its 0.5 s")
    check(arrived(o), name .. " at its end value")
    check(not tweening(o), name .. " tween gone")
end

-- Fewer than one whole pair does nothing; a last key without its value is left out.
local mover = SceneObject.New("mover")
EF.MoveTo(mover, "value")
EF.MoveTo(mover)
EF.MoveTo()
check(not tweening(mover), "MoveTo with one value")
EF.MoveTo(mover, "value", V(0, 2, 0), "seconds")
frames(4)
check(near(mover.transform.position.y, 1), "the default second: halfway after 0.5 s, got " ..
      mover.transform.position.y)
frames(6)
check(near(mover.transform.position.y, 2), "there after 1 s")
EF.MoveTo(42, "value", V(1, 1, 1))
EF.MoveTo(nil, "value", V(1, 1, 1))
EF.ScaleTo(TimerTask.New(), "value", 2)

-- Damp: the defaults, too few arguments, no target, the argument errors.
local jolted = SceneObject.New("jolted")
check(select("#", EF.Damp(jolted, V(0, 50, 0))) == 0, "Damp with 2 arguments returns nothing")
check(jolted:GetComponent("ActiveAnima") == nil, "and starts nothing")
local a = EF.Damp(jolted, V(0, 50, 0), 1)
check(a ~= nil and a.loop == 0 and a.springFactor == 128 and near(a.dampFactor, 0.99), "Damp defaults")
check(EF.DampIsPlaying(jolted) == true, "playing while it moves")
check(select("#", EF.DampIsPlaying(jolted, 1)) == 0, "DampIsPlaying with an extra argument")
check(select("#", EF.DampIsPlaying()) == 0, "DampIsPlaying without arguments")
frames(1)
check(jolted.transform.localPosition.y > 0, "the jolt moves")
EF.DampClear(jolted)
frames(1)
check(jolted:GetComponent("ActiveAnima") == nil and jolted.transform.localPosition.y == 0, "DampClear restores")
EF.DampClear(SceneObject.New("still"))
local looped = EF.Damp(jolted.transform, V(0, 50, 0), 1, 0.5, 200, 0.9)
check(looped.loop == 0.5 and looped.springFactor == 200 and near(looped.dampFactor, 0.9), "Damp's own values")
frames(30)
check(EF.DampIsPlaying(jolted) == true, "a looping jolt is playing while it waits")
fails("bad argument #2 to 'Damp'", function() EF.Damp(jolted, "fast", 1) end)
fails("bad argument #3 to 'Damp'", function() EF.Damp(jolted, V(0, 1, 0), "move") end)
fails("bad argument #4 to 'Damp'", function() EF.Damp(jolted, V(0, 1, 0), 1, "long") end)
check(select("#", EF.Damp(TimerTask.New(), V(0, 1, 0), 1)) == 0, "Damp ignores a foreign object")
check(select("#", EF.Damp(nil, V(0, 1, 0), 1)) == 0, "Damp without a target")
local gone = SceneObject.New("gone")
SceneObject.DestroyImmediate(gone)
check(select("#", EF.Damp(gone, V(0, 1, 0), 1)) == 0, "Damp on a destroyed object")
check(select("#", EF.DampIsPlaying(gone)) == 0, "DampIsPlaying on a destroyed object")

-- Whirling: endless with 3 arguments, from 1 s to 3 s with 5.
local endless, timed = SceneObject.New("endless"), SceneObject.New("timed")
EF.Whirling(endless, V(0, 0, 1), 10)
EF.Whirling(timed.transform, V(0, 0, 1), 10, 2, 1)
EF.Whirling(SceneObject.New("few"), V(0, 0, 1))
frames(8)
check(near(timed.transform.localEulerAngles.z, 0), "no turn in the delay")
frames(16)
check(near(timed.transform.localEulerAngles.z, 20), "turned for 2 s")
frames(8)
check(near(timed.transform.localEulerAngles.z, 20), "stopped after 3 s")
check(near(endless.transform.localEulerAngles.z, 40), "endless turned for 4 s")
check(SceneObject.Find("few"):GetComponent("Whirling") == nil, "Whirling with 2 arguments")
fails("bad argument #3 to 'Whirling'", function() EF.Whirling(endless, V(0, 0, 1), "fast") end)
fails("bad argument #4 to 'Whirling'", function() EF.Whirling(endless, V(0, 0, 1), 1, "long") end)
fails("bad argument #1 to 'Whirling'", function() EF.Whirling(TimerTask.New(), V(0, 0, 1), 10) end)
EF.Whirling(nil, V(0, 0, 1), 10)
EF.Whirling(gone, V(0, 0, 1), 10)
EF.Whirling(SceneObject.New("loose"), "not a vector", 10)
check(SceneObject.Find("loose"):GetComponent("Whirling").axis == V(0, 0, 0), "an axis of another kind is zero")

-- ClearKinet and GetKinetPath.
EF.ClearKinet(SceneObject.New("calm"))
EF.ClearKinet(nil)
EF.ClearKinet()
local busy = SceneObject.New("busy")
EF.MoveTo(busy, "value", V(9, 9, 9))
EF.ScaleTo(busy, "value", 9)
EF.ClearKinet(busy.transform)
frames(2)
check(not tweening(busy), "ClearKinet destroys every tween")
check(nearV(busy.transform.position, V(0, 0, 0)) and nearV(busy.transform.localScale, V(1, 1, 1)),
      "and nothing moves after it")
fails("bad argument #1 to 'ClearKinet'", function() EF.ClearKinet(TimerTask.New()) end)
check(EF.GetKinetPath(busy) == nil and EF.GetKinetPath() == nil and EF.GetKinetPath(gone) == nil, "no path")
check(EF.GetKinetPath(unlisted) == nil, "a path without a node list")
local p1, p2 = EF.GetKinetPath(pathed), EF.GetKinetPath(pathed.transform)
check(p1.length == 2 and p1[0] == V(1, 2, 3) and p1[1] == V(4, 5, 6), "the nodes")
p1[0] = V(0, 0, 0)
check(p2[0] == V(1, 2, 3) and EF.GetKinetPath(pathed)[0] == V(1, 2, 3), "a fresh array each time")
done = true
)lua";

// Both helpers are members, so each test gets its own player and Lua state, and no Lua global set
// by one test is seen by the other.
class EffectTest : public ::testing::Test {
protected:
    // Hands an object made in C++ to the script. The push adds one value and lua_setglobal pops
    // it, so the stack keeps its depth. The name must match the one in the script, because an
    // unset Lua global reads as nil and raises no error.
    void SetGlobal(const char* name, const Ref<SceneObject>& o) {
        luart::Push(lua_.L(), o.Get());
        lua_setglobal(lua_.L(), name);
    }

    // Members are destroyed in reverse order of declaration, so the Lua state closes while the
    // player still exists. Keep the player first.
    vask::test::SteppedPlayer sp_;
    vask::test::UiInputLua lua_;
};

// The script is one long run because later parts lean on earlier ones: `gone`, for example, is
// destroyed in the Damp part and used again for Whirling and the paths. A failed check raises an
// error, so the first failure hides the ones after it.
TEST_F(EffectTest, TheModuleFromOneScript) {
    auto pathed = SceneObject::Create("pathed");
    // The script expects length 2 with (1, 2, 3) at index 0, so the array counts from 0, unlike a
    // Lua table. It also overwrites a node in one returned array and expects the others to stay as
    // they were.
    pathed->AddComponent<tween::TweenPath>()->SetNodes({{1, 2, 3}, {4, 5, 6}});
    SetGlobal("pathed", pathed);
    // Has the path component but no nodes set. The script expects nil for it, not an empty array.
    auto unlisted = SceneObject::Create("unlisted");
    unlisted->AddComponent<tween::TweenPath>();
    SetGlobal("unlisted", unlisted);

    // Wrapping the text in a function keeps the script's `local` names alive across the yields.
    // This chunk merely creates the coroutine; the first resume in the loop runs it up to its
    // first `frames`.
    lua_.Run(std::string("script = coroutine.create(function()\n") + kScript + "\nend)", "ef");
    // The script yields 83 times (3 + 4, 4 + 6, 1 + 1, 30, 8 + 16 + 8, 2), so the 84th resume
    // finishes it. The limit of 400 still stops a script that keeps yielding; `done` is then unset
    // and the check after the loop fails.
    for (int frame = 0; frame < 400; ++frame) {
        // coroutine.resume returns false and the message instead of raising, so the chunk raises
        // the message again. Level 0 adds no second position, which leaves the place of the failed
        // check readable.
        lua_.Run(R"(
            local ok, err = coroutine.resume(script)
            if not ok then error(err, 0) end
            alive = coroutine.status(script) ~= "dead"
        )",
                       "resume");
        // The chunk returns nothing, so the answer comes back through a global. It is copied to a
        // C++ bool before the pop, and the stack does not grow from pass to pass.
        lua_getglobal(lua_.L(), "alive");
        const bool alive = lua_toboolean(lua_.L(), -1) != 0;
        lua_pop(lua_.L(), 1);
        if (!alive) break;
        // 1/8 is exact in binary, so frames add up to the script's times without rounding. The ten
        // tweens are checked after 7 frames, 0.875 s: past the 0.5 s given last, well short of the
        // 5 s given first. The timed whirl waits 8 frames and turns for 16, which is 2 s at 10
        // degrees a second, or 20 degrees.
        sp_.Frame(0.125f);
    }
    // `done` is set on the script's last line. If the frame limit ran out first it is nil, which
    // lua_toboolean reads as 0.
    lua_getglobal(lua_.L(), "done");
    EXPECT_TRUE(lua_toboolean(lua_.L(), -1)) << "the script ran to its end";
    lua_pop(lua_.L(), 1);
    // Read after the loop to cover the whole run. The script passes "seconds" as a last key
    // without a value, and a log line with this text is the sign that the key was not dropped.
    for (const std::string& m : lua_.log)
        EXPECT_EQ(m.find("ignored the argument"), std::string::npos) << "a key without its value was handed on: " << m;
}

TEST_F(EffectTest, TheModuleIsTheHubsEffectRow) {
    // The test registers nothing itself, so the fixture must have filled this row before the body
    // runs.
    EXPECT_TRUE(LuaBindCustom::IsSet("LuaEffect.Register"));
    // A missing name lowers the count instead of raising an error; a missing `EF` table would
    // raise one at the first index.
    lua_.Run(R"(
        local names = {"Damp", "DampClear", "DampIsPlaying", "Whirling", "ClearKinet", "MoveTo", "ScaleTo",
            "ColorTo", "RotateTo", "ColorFrom", "MoveFrom", "ScaleFrom", "RotateFrom", "ShakePosition",
            "GetKinetPath", "ShakeScale"}
        count = 0
        for _, n in ipairs(names) do if type(EF[n]) == "function" then count = count + 1 end end
    )",
                   "names");
    // The list in the chunk has 16 names, so a name added there must raise this number too.
    EXPECT_EQ(testsupport::GlobalNumber(lua_.L(), "count"), 16);
}

}  // namespace
}  // namespace vask
