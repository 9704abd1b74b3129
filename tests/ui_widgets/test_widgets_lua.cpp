// The widget library's Lua classes, used from Lua as a script would.

#include "assets/PackTexture.h"
#include "lua_bindings/BindingsFixture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ui/Canvas.h"
#include "ui_widgets/UIDepth.h"
#include "ui_widgets/UIRawImage.h"
#include "ui_widgets/UISpriteLoader.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask::test {
namespace {

// Drives the widget classes from Lua: a test hands a chunk to the state, and the assertions
// (check, eq, near, fails) sit inside that chunk, so many C++ bodies are a single Run call.
// Objects are made in Lua, or in C++ first and then found by name from the chunk. Setup and
// teardown wrap the base fixture's and clear two pieces of static state that outlive a Lua state:
// the sprite loader's isTest flag and the PackTexture data.
class WidgetsLuaTest : public BindingsTest {
protected:
    // Chooses what the state knows: the host's classes first, then the widgets. UIDepth is not
    // brought in by either call, and the last test depends on that.
    void RegisterLibraries() override {
        LuaHostLibrary::Register();
        UiWidgetsLibrary::Register();
    }
    void TearDown() override {
        // isTest is static and a chunk below switches it on. A chunk that stops on an error before
        // switching it off would otherwise leave loading disabled for the tests that follow.
        UISpriteLoader::isTest = false;
        PackTexture::ResetStatic();
        BindingsTest::TearDown();
    }
    void SetUp() override {
        BindingsTest::SetUp();
        PackTexture::ResetStatic();
    }
    // Both Run calls of a test use the same state, so globals and registered classes persist
    // between them, but a chunk's locals do not. A second chunk has to look its objects up again.
    void Run(const char* chunk) { state_->DoString(chunk, "widgets"); }
};

// mainTexture is what gets drawn and falls back to the white texture, while texture reports only
// what was assigned, so the first is never nil here when the second is. Setter errors speak of
// argument #2 because the object itself is argument #1. Two lookups of one component have to
// compare equal in Lua.
TEST_F(WidgetsLuaTest, RawImageMembers) {
    Run(R"(
        local go = SceneObject.New("raw")
        local raw = go:AddComponent(typeof("UIRawImage"))
        check(raw ~= nil, "added")
        eq(raw.mainTexture.name, "WhiteTexture", "plain white without a texture")
        eq(raw.texture, nil, "no texture")
        eq(raw.packable, false, "packable")
        local r = raw.uvRect
        eq(r.width, 1, "uvRect width")
        raw.uvRect = Rect.New(0.25, 0, 0.5, 1)
        near(raw.uvRect.x, 0.25, "uvRect x")
        fails("bad argument #2", function() raw.packable = "yes" end)
        fails("read-only", function() raw.mainTexture = nil end)
        raw.packable = true
        eq(raw.packable, true, "packable on")
        eq(raw, go:GetComponent("UIRawImage"), "equality of two handles")
        check(string.find(tostring(raw), "raw", 1, true), "text form names the object")
    )");
}

// The native size is the texture's size scaled by the uvRect, so a picture showing part of its
// texture takes only that part's size.
TEST_F(WidgetsLuaTest, RawImageTextureNativeSizeAndADestroyedOne) {
    auto go = torvex::SceneObject::Create("raw");
    go->AddComponent<torvex::RectTransform>();
    // The sides differ, so a mix-up of width and height would show in the results.
    go->AddComponent<UIRawImage>()->SetTexture(torvex::Texture2D::Create(100, 64));
    // With a uvRect 0.5 wide and 1 high, the 100 x 64 texture gives 100 x 0.5 = 50 by 64 x 1 = 64.
    // After DestroyImmediate the Lua local still exists, but reading a property or calling a
    // method through it has to raise an error instead of reaching the dead component.
    Run(R"(
        local go = SceneObject.Find("raw")
        local raw = go:GetComponent("UIRawImage")
        local tex = raw.texture
        eq(tex.width, 100, "texture width")
        eq(raw.mainTexture, tex, "main texture")
        raw.texture = nil
        eq(raw.mainTexture.name, "WhiteTexture", "no texture")
        raw.texture = tex
        raw.uvRect = Rect.New(0.25, 0, 0.5, 1)
        raw:SetNativeSize()
        local size = go:GetComponent("RectTransform").sizeDelta
        eq(size.x, 50, "native width")
        eq(size.y, 64, "native height")
        fails("no overload", function() raw:SetNativeSize(1) end)
        fails("bad argument #2", function() raw.texture = go end)
        EngineObject.DestroyImmediate(go)
        fails("nil value", function() return raw.packable end)
        fails("nil value", function() raw:SetNativeSize() end)
    )");
}

// These variables can be named on different kinds of graphic, but the kind decides which are
// accepted: UISprite takes spriteName, abName and packable, UIRawImage takes packable and refuses
// the names and text, and Text takes text and refuses abName and packable. A refusal is a Lua
// error that names the getter or setter.
TEST_F(WidgetsLuaTest, GraphicVariablesAndTheUISpriteVariable) {
    // The handle fetched as Graphic is the same widget as the one fetched as UISprite, so a name
    // written through one is read through the other, and abName reaches the loader too. Assigning
    // nil stores the empty string. UISprite works on an object and on its components, giving nil
    // where the object has none, but raises an error on the class table itself.
    Run(R"(
        local go = SceneObject.New("sprite")
        local sprite = go:AddComponent(typeof("UISprite"))
        local loader = go:GetComponent("UISpriteLoader")
        check(loader ~= nil, "the widget added its loader")
        local graphic = go:GetComponent("Graphic")
        graphic.spriteName = "star"
        eq(sprite.spriteName, "star", "spriteName through the graphic variable")
        graphic.abName = "icons"
        eq(graphic.abName, "icons", "abName")
        eq(loader.abName, "icons", "the loader's name")
        graphic.packable = true
        eq(sprite.packable, true, "packable on a sprite")
        graphic.abName = nil
        eq(sprite.abName, "", "nil is the empty name")
        fails("bad argument #2", function() graphic.packable = "yes" end)

        local other = SceneObject.New("raw")
        local raw = other:AddComponent(typeof("UIRawImage"))
        fails("invalid arguments to method: widget.get_abName", function() return raw.abName end)
        fails("invalid arguments to method: widget.set_spriteName", function() raw.spriteName = "x" end)
        fails("invalid arguments to method: widget.get_text", function() return raw.text end)
        raw.packable = true
        eq(raw.packable, true, "packable on a raw image")

        local label = SceneObject.New("label"):AddComponent(typeof("Text"))
        label.text = "hello"
        eq(label.text, "hello", "text")
        fails("invalid arguments to method: widget.set_text", function() raw.text = "x" end)
        fails("invalid arguments to method: widget.set_abName", function() label.abName = "x" end)
        fails("invalid arguments to method: widget.get_packable", function() return label.packable end)
        fails("invalid arguments to method: widget.set_packable", function() label.packable = true end)

        eq(go.UISprite, sprite, "the object's UISprite")
        eq(raw.UISprite, nil, "a component of an object without one")
        eq(loader.UISprite, sprite, "the component's object's UISprite")
        fails("invalid arguments to method: (SceneObject/Component).UISprite", function()
            return SceneObject.UISprite end)
        EngineObject.DestroyImmediate(go)
        fails("nil value", function() return graphic.abName end)
    )");
}

// Covers the sprite and the loader that comes with it, including the static load functions, which
// find the loader from an object or a component.
TEST_F(WidgetsLuaTest, SpriteAndLoaderMembers) {
    // While isTest is on, Load leaves isDone false; it is switched off again before the callback
    // part. LoadAsync answers nil for an empty name or for a component that cannot show a sprite,
    // and LoadSync returns the widget's own loader even for a missing asset. The callback is
    // checked with at least one report, so the exact number of calls is left open.
    Run(R"(
        local go = SceneObject.New("sprite")
        local sprite = go:AddComponent(typeof("UISprite"))
        local loader = go:GetComponent("UISpriteLoader")
        sprite.co = Color.New(1, 0, 0, 1)
        near(sprite.co.r, 1, "co")
        sprite.IsSetNative = true
        eq(sprite.IsSetNative, true, "IsSetNative")
        eq(sprite.mainTexture.name, "WhiteTexture", "no sprite")
        fails("read-only", function() sprite.texture = nil end)
        sprite:UpdateAtlasSprite()
        fails("invalid arguments to method", function() sprite:UpdateAtlasSprite(5) end)

        UISpriteLoader.isTest = true
        eq(UISpriteLoader.isTest, true, "isTest")
        loader:Load("icons")
        eq(loader.isDone, false, "nothing loaded while isTest")
        UISpriteLoader.isTest = false
        local reports = 0
        loader.onAssetLoad = function(l) reports = reports + 1 end
        check(loader.onAssetLoad ~= nil, "onAssetLoad")
        eq(loader.process, 0, "process")
        eq(loader.processMsg, "", "processMsg")
        eq(loader.isSuccess, false, "isSuccess")
        eq(loader.isTimeOut, false, "isTimeOut")
        loader.immediate = true
        eq(loader.immediate, true, "immediate")
        eq(UISpriteLoader.LoadAsync(go, ""), nil, "an empty name")
        eq(UISpriteLoader.LoadAsync(loader, "x"), nil, "a component that holds no sprites")
        eq(UISpriteLoader.LoadSync(sprite, "missing", true), loader, "the widget's loader")
        check(reports >= 1, "the callback ran for the load")
        loader:Dispose()
        eq(loader.abName, "", "disposed")
        loader:Awake()
        fails("no overload", function() loader:Reset() end)
        EngineObject.DestroyImmediate(go)
        fails("nil value", function() return loader.abName end)
        fails("nil value", function() sprite:UpdateAtlasSprite() end)
    )");
}

// The bar keeps count + extend within total: with total 5, a count of 9 becomes 5, and an extend
// of 2 then becomes 5 - 5 = 0. Once count is 3 there is room for an extend of 1, but assigning
// total 6 resets extend to 0 even though it would still fit.
TEST_F(WidgetsLuaTest, RepeatBarAndChartMembers) {
    // The chart has at least three corners and keeps its values between 0 and 1, one per corner.
    // Five values given to six corners leave the sixth at 0, and the 2 in second place is stored
    // as 1. After destruction the error text depends on the member: the values getter reports
    // invalid arguments, SetValue a nil value.
    Run(R"(
        local go = SceneObject.New("bar")
        local bar = go:AddComponent(typeof("UIRepeatNew"))
        check(go:GetComponent("UISpriteLoader") ~= nil, "the bar added its loader")
        bar.size = Vec2.New(20, 20)
        bar.padding = 4
        bar.total = 5
        bar.count = 9
        eq(bar.count, 5, "count clamped to total - extend")
        bar.extend = 2
        eq(bar.extend, 0, "extend clamped to total - count")
        bar.count = 3
        bar.extend = 1
        bar.total = 6
        eq(bar.extend, 0, "a new total clears extend")
        bar.layout = 1
        eq(bar.layout, 1, "layout")
        near(bar.padding, 4, "padding")
        bar.frontSpriteName = "star"
        eq(bar.frontSpriteName, "star", "front name")
        bar.backColor = Color.New(0.5, 0.5, 0.5, 1)
        near(bar.backColor.r, 0.5, "back colour")
        eq(bar.FrontSprite, nil, "no sprite before a load")
        eq(bar.mainTexture, nil, "no texture without sprites")
        bar:SetVerticesDirty()
        bar:SetNativeSize()
        bar:UpdateAtlasSprite()
        fails("read-only", function() bar.FrontSprite = nil end)
        fails("bad argument #2", function() bar.total = "many" end)

        local chart = SceneObject.New("chart"):AddComponent(typeof("UIChartNew"))
        eq(chart.count, 3, "three corners")
        chart.count = 1
        eq(chart.count, 3, "at least three")
        chart.count = 6
        chart:SetValues({0.5, 2, -1, 0.25, 1})
        local v = chart.values
        eq(#v, 6, "values sized to count")
        eq(v[2], 1, "clamped")
        eq(v[6], 0, "new entries 0")
        chart:SetValue(1, 0.75)
        eq(chart:GetValue(1), 0.75, "SetValue")
        eq(chart:GetValue(10), 0, "outside the corners")
        chart.stretchUV = true
        eq(chart.stretchUV, true, "stretchUV")
        eq(chart.sp, nil, "no sprite")
        eq(chart.preferredWidth, 0, "no sprite: preferred 0")
        eq(chart.flexibleWidth, -1, "flexible")
        eq(chart.layoutPriority, 0, "priority")
        chart:CalculateLayoutInputHorizontal()
        chart:CalculateLayoutInputVertical()
        chart.abName = "icons"
        chart.spriteName = "star"
        eq(chart.spriteName, "star", "spriteName")
        fails("invalid arguments to method: UIChartNew.SetValues", function() chart:SetValues() end)
        fails("bad argument", function() chart:SetValues({"a"}) end)
        EngineObject.DestroyImmediate(chart.sceneObject)
        fails("invalid arguments to method: UIChartNew.get_values", function() return chart.values end)
        fails("nil value", function() chart:SetValue(0, 1) end)
    )");
}

// The load methods are called on the graphic but work through one UIGraphicLoader on its object,
// so each successful call returns that same loader. The asset names do not exist on purpose: what
// is checked is the returned loader and the accepted arguments, not a loaded picture.
TEST_F(WidgetsLuaTest, GraphicLoadsAsMethodsOfEveryGraphic) {
    // The argument counts in the messages include the graphic itself: LoadAsync takes two to five,
    // LoadSync two or three. A chart is refused by LoadAsync, which then must not leave a loader
    // behind, whereas LoadMatAsync accepts it and adds one. Too many arguments or a wrong type is
    // an error, but an empty or nil name just yields nil.
    Run(R"(
        local go = SceneObject.New("pic")
        go:AddComponent(RectTransform)
        local raw = go:AddComponent(typeof("UIRawImage"))
        local loader = raw:LoadAsync("no_such_picture")
        check(loader ~= nil, "two arguments")
        eq(loader, go:GetComponent("UIGraphicLoader"), "the loader of the graphic's object")
        eq(raw:LoadAsync("no_such_picture", true), loader, "three")
        eq(raw:LoadAsync("no_such_picture", true, false), loader, "four")
        eq(raw:LoadAsync("no_such_picture", true, false, false), loader, "five")
        eq(raw:LoadSync("no_such_picture"), loader, "LoadSync with two")
        eq(raw:LoadSync("no_such_picture", false), loader, "LoadSync with three")
        eq(raw:LoadMatAsync("no_such_material"), loader, "LoadMatAsync")
        eq(raw:LoadMatSync("no_such_material"), loader, "LoadMatSync")
        eq(raw:UnLoad(), nil, "UnLoad pushes nothing")
        eq(raw:LoadAsync(""), nil, "an empty name")
        eq(raw:LoadAsync(nil), nil, "no name")

        local plain = SceneObject.New("plain")
        plain:AddComponent(RectTransform)
        local spin = plain:AddComponent(typeof("UIChartNew"))
        eq(spin:LoadAsync("no_such_picture"), nil, "a graphic of no accepted kind")
        eq(plain:GetComponent("UIGraphicLoader"), nil, "and no loader")
        check(spin:LoadMatAsync("no_such_material") ~= nil, "a material loader for any graphic")

        fails("invalid arguments to method: Graphic.LoadAsync", function() raw:LoadAsync() end)
        fails("invalid arguments to method: Graphic.LoadAsync", function() raw:LoadAsync("a", true, true, true, true) end)
        fails("invalid arguments to method: Graphic.LoadAsync", function() raw:LoadAsync("a", "yes") end)
        fails("invalid arguments to method: Graphic.LoadSync", function() raw:LoadSync("a", true, true) end)
        fails("invalid arguments to method: Graphic.LoadMatAsync", function() raw:LoadMatAsync() end)
        fails("invalid arguments to method: Graphic.LoadMatSync", function() raw:LoadMatSync("a", 1) end)
        fails("invalid arguments to method: Graphic.UnLoad", function() raw:UnLoad(1) end)
        fails("invalid arguments to method: Graphic.LoadAsync", function() Graphic.LoadAsync(go, "a") end)
        EngineObject.DestroyImmediate(go)
        fails("nil value", function() raw:LoadAsync("a") end)
        fails("nil value", function() raw:UnLoad() end)
    )");
}

// A binder keeps its canvas at the monitor's order plus its own offset. The offset is set before
// the monitor so that the registration made by that assignment already uses it.
TEST_F(WidgetsLuaTest, SortBinderAndMonitorClasses) {
    // The window's canvas is at 10, so registering gives 10 + 3 = 13. OnSortChange(20) gives 23
    // without touching the window, which is why registering again goes back to 13. The last calls,
    // Register with the destroyed binder and UnRegister with nil, stand outside fails: they must
    // pass without raising an error.
    Run(R"(
        local win = SceneObject.New("Window")
        win:AddComponent(RectTransform)
        local canvas = win:AddComponent(Canvas)
        canvas.overrideSorting = true
        canvas.sortingOrder = 10
        local monitor = win:AddComponent("UISortCanvasMonitor")
        eq(tostring(getmetatable(monitor).__name), "UISortMonitor", "pushed as UISortMonitor")
        local inner = SceneObject.New("Inner")
        inner:AddComponent(RectTransform):SetParent(win.transform, false)
        local innerCanvas = inner:AddComponent(Canvas)
        local binder = inner:AddComponent("UISortCanvasBinder")
        eq(binder.monitor, nil, "no monitor before the start")
        binder.offset = 3
        binder.monitor = monitor
        eq(binder.monitor, monitor, "monitor set")
        eq(innerCanvas.sortingOrder, 13, "registered: the order at once")
        eq(binder.sort, 13, "sort reads the canvas")
        binder:OnSortChange(20)
        eq(innerCanvas.sortingOrder, 23, "OnSortChange adds the offset")
        fails("read-only", function() binder.sort = 1 end)
        fails("bad argument #2", function() binder.offset = "x" end)
        fails("bad argument #2", function() monitor:Register(canvas) end)
        monitor:UnRegister(binder)
        monitor:Register(binder)
        eq(innerCanvas.sortingOrder, 13, "registered again")
        binder.monitor = nil
        eq(binder.monitor, nil, "monitor cleared")
        EngineObject.DestroyImmediate(inner)
        fails("nil value", function() return binder.sort end)
        monitor:Register(binder)
        monitor:UnRegister(nil)
        eq(binder == binder, true, "equality")
    )");
}

// With no collider on the object there is no shape to hit, so the answer is false. The nil second
// argument has to be accepted, while a string in place of the point is an error.
TEST_F(WidgetsLuaTest, PolygonImageClass) {
    Run(R"(
        local go = SceneObject.New("Poly")
        go:AddComponent(RectTransform).sizeDelta = Vec2.New(100, 100)
        local img = go:AddComponent("PolygonImage")
        eq(img:IsRaycastLocationValid(Vec2.New(0, 0), nil), false, "no collider")
        eq(img.raycastTarget, true, "an image")
        fails("bad argument", function() img:IsRaycastLocationValid("x", nil) end)
    )");
}

// The binding of SetOrder is optional: a UIDepth component can exist and be handed to Lua without
// it. Two objects are used so that the one called later is not pushed to Lua before the class is
// registered.
TEST_F(WidgetsLuaTest, UIDepthSetOrderOnlyOnAStateThatRegisteredIt) {
    auto go = torvex::SceneObject::Create("Depth");
    go->AddComponent<torvex::RectTransform>();
    go->AddComponent<UIDepth>();
    auto other = torvex::SceneObject::Create("Other");
    other->AddComponent<UIDepth>();
    Run(R"(
        eq(UIDepth, nil, "no class UIDepth in a state bound as the host binds it")
        local d = SceneObject.Find("Other"):GetComponent("UIDepth")
        eq(d.SetOrder, nil, "no SetOrder")
    )");
    state_->BeginModule(nullptr);  // as the hub opens the global module for its rows
    // Registered inside the global module, the class becomes the global UIDepth that the next
    // chunk calls directly.
    UIDepth::Register(*state_);
    state_->EndModule();
    // The test adds no Canvas itself; the one read here comes from UIDepth. Fractions are cut
    // toward zero, so 7.9 gives 7 and -2.5 gives -2, where rounding down would give -3. A numeric
    // string is refused although Lua could convert it, and a destroyed component gives the same
    // invalid-arguments text as a wrong type, not the nil-value error of the other classes.
    Run(R"(
        local go = SceneObject.Find("Depth")
        local d = go:GetComponent("UIDepth")
        d:SetOrder(7.9)
        local c = go:GetComponent(Canvas)
        eq(c.sortingOrder, 7, "truncated")
        eq(c.overrideSorting, true, "override sorting")
        UIDepth.SetOrder(d, -2.5)
        eq(c.sortingOrder, -2, "toward zero")
        local text = "invalid arguments to method: UIDepth.SetOrder"
        fails(text, function() d:SetOrder() end)
        fails(text, function() d:SetOrder("3") end)
        fails(text, function() d:SetOrder(1, 2) end)
        fails(text, function() UIDepth.SetOrder(c, 1) end)
        fails(text, function() UIDepth.SetOrder(nil, 1) end)
        EngineObject.DestroyImmediate(go)
        fails(text, function() d:SetOrder(1) end)
    )");
}

}  // namespace
}  // namespace vask::test
