// The Lua class of the recycling grid, "UIWrapGrid", with its enumeration "UIWrapGrid.Align".
// While the class is open it runs the hook "LuaWrapViewExtend.Register", through which the
// list-view holders of a library above add their members.

#include "lua_host/LuaBindHooks.h"
#include "platform/corelib/Exceptions.h"
#include "platform/lua/Binder.h"
#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

using torvex::Ref;
using torvex::SceneObject;

void GridReset(UIWrapGrid& g) { g.Reset(); }
// Lua's one-argument form: it passes false for instant, so a script must ask for an instant move
// explicitly.
void GridAlign(UIWrapGrid& g, int32_t index) { g.AlignItem(index, false); }
void GridAlignInstant(UIWrapGrid& g, int32_t index, bool instant) { g.AlignItem(index, instant); }
Ref<SceneObject> GridGetItem(UIWrapGrid& g, int32_t index) { return g.GetItem(index); }
void GridInitItem(UIWrapGrid& g, int32_t index) { g.InitItem(index); }
void GridInitAllItem(UIWrapGrid& g) { g.InitAllItem(); }
void GridRemove(UIWrapGrid& g, int32_t index) { g.Remove(index); }
// The count form and the single-item form are separate wrappers, because Remove is overloaded and
// each overload needs its own function address; Insert is handled the same way.
void GridRemoveCount(UIWrapGrid& g, int32_t index, int32_t count) { g.Remove(index, count); }
void GridInsert(UIWrapGrid& g, int32_t index) { g.Insert(index); }
void GridInsertCount(UIWrapGrid& g, int32_t index, int32_t count) { g.Insert(index, count); }
// The grid takes the event by reference, so a null pointer must be stopped before it is
// dereferenced. The exception names the parameter eventData.
void GridBeginDrag(UIWrapGrid& g, torvex::PointerEventData* d) {
    if (!d) throw corelib::ArgumentNullException("eventData");
    g.OnBeginDrag(*d);
}
// Same null rule as for the start of the drag.
void GridEndDrag(UIWrapGrid& g, torvex::PointerEventData* d) {
    if (!d) throw corelib::ArgumentNullException("eventData");
    g.OnEndDrag(*d);
}

// The grid stores the holder as an interface pointer, so this casts across to the object base that
// Lua can be given. The result is null both when no holder is set and when the holder is not a
// corelib object.
corelib::Object* GridHolder(UIWrapGrid& g) { return dynamic_cast<corelib::Object*>(g.holder()); }
// nil clears the holder; any other object must be a wrap-view holder.
void GridSetHolder(UIWrapGrid& g, corelib::Object* o) {
    if (!o) {
        // Handled before the cast, because afterwards a null object could not be told from one of
        // the wrong type, and clearing the holder would throw.
        g.SetHolder(nullptr);
        return;
    }
    // Casts from the object base across to the holder interface, the reverse of what GridHolder
    // does.
    auto* h = dynamic_cast<IWrapViewHolder*>(o);
    // Thrown before SetHolder is reached, so a wrong object leaves the present holder in place.
    if (!h) throw corelib::ArgumentException("UIWrapGrid.holder: the object is not a wrap-view holder");
    g.SetHolder(h);
}

// These six accessors read and write public fields directly, so a new value is stored without a
// range check and without any reaction from the grid at that moment.
float GridRequestTimeOut(UIWrapGrid& g) { return g.requestTimeOut; }
void GridSetRequestTimeOut(UIWrapGrid& g, float v) { g.requestTimeOut = v; }
bool GridAnimateSmoothly(UIWrapGrid& g) { return g.animateSmoothly; }
void GridSetAnimateSmoothly(UIWrapGrid& g, bool v) { g.animateSmoothly = v; }
int32_t GridAddItemPerFrame(UIWrapGrid& g) { return g.addItemPerFrame; }
void GridSetAddItemPerFrame(UIWrapGrid& g, int32_t v) { g.addItemPerFrame = v; }

}  // namespace

// Expects the caller to have a module open, as BindUiWidgets does, because the class is declared
// before any module is opened here. The order is fixed: class members, then the hook, then End,
// and only then the nested module for the enumeration.
void BindWrapGrid(luart::LuaState& state) {
    // Held in a variable so that the class stays open across the hook call and is closed
    // explicitly afterwards.
    auto cls = luart::Class<"UIWrapGrid", UIWrapGrid, torvex::ScriptComponent>(state);
    // Methods without overloads or argument checks, such as Dispose, are bound straight from the
    // class; those that need either go through the wrappers above.
    cls.Method<"Reset", &GridReset>()
        .Method<"RepositonAllItem", &UIWrapGrid::RepositonAllItem>()
        .Method<"OnBeginDrag", &GridBeginDrag>()
        .Method<"OnEndDrag", &GridEndDrag>()
        .Methods<"AlignItem", &GridAlign, &GridAlignInstant>()
        .Method<"GetItem", &GridGetItem>()
        .Method<"InitItem", &GridInitItem>()
        .Method<"InitAllItem", &GridInitAllItem>()
        .Methods<"Remove", &GridRemove, &GridRemoveCount>()
        .Methods<"Insert", &GridInsert, &GridInsertCount>()
        .Method<"Dispose", &UIWrapGrid::Dispose>()
        .Var<"requestTimeOut", &GridRequestTimeOut, &GridSetRequestTimeOut>()
        .Var<"animateSmoothly", &GridAnimateSmoothly, &GridSetAnimateSmoothly>()
        .Var<"addItemPerFrame", &GridAddItemPerFrame, &GridSetAddItemPerFrame>()
        .Var<"itemPrefab", &UIWrapGrid::itemPrefab, &UIWrapGrid::SetItemPrefab>()
        .Var<"itemCacheSize", &UIWrapGrid::itemCacheSize, &UIWrapGrid::SetItemCacheSize>()
        .Var<"cullItem", &UIWrapGrid::cullItem, &UIWrapGrid::SetCullItem>()
        .Var<"orginAlign", &UIWrapGrid::orginAlign, &UIWrapGrid::SetOrginAlign>()
        .Var<"orginOffset", &UIWrapGrid::orginOffset, &UIWrapGrid::SetOrginOffset>()
        .Var<"isHorizontal", &UIWrapGrid::isHorizontal, &UIWrapGrid::SetIsHorizontal>()
        .Var<"gridWidth", &UIWrapGrid::gridWidth, &UIWrapGrid::SetGridWidth>()
        .Var<"gridHeight", &UIWrapGrid::gridHeight, &UIWrapGrid::SetGridHeight>()
        .Var<"gridCountPerLine", &UIWrapGrid::gridCountPerLine, &UIWrapGrid::SetGridCountPerLine>()
        .Var<"gridDyncLineCount", &UIWrapGrid::gridDyncLineCount, &UIWrapGrid::SetGridDyncLineCount>()
        .Var<"alignItem", &UIWrapGrid::alignItem, &UIWrapGrid::SetAlignItem>()
        .Var<"alignOne", &UIWrapGrid::alignOne, &UIWrapGrid::SetAlignOne>()
        .Var<"alignOffset", &UIWrapGrid::alignOffset, &UIWrapGrid::SetAlignOffset>()
        .Var<"holder", &GridHolder, &GridSetHolder>()
        .Var<"needReset", &UIWrapGrid::needReset, &UIWrapGrid::SetNeedReset>()
        .Var<"realCount", &UIWrapGrid::realCount, &UIWrapGrid::SetRealCount>()
        .Var<"waitTime", &UIWrapGrid::waitTime, &UIWrapGrid::SetWaitTime>()
        .ReadOnly<"alignItemIndex", &UIWrapGrid::alignItemIndex>()
        .ReadOnly<"minItemCount", &UIWrapGrid::minItemCount>()
        .ReadOnly<"itemCount", &UIWrapGrid::itemCount>()
        .ReadOnly<"viewEnd", &UIWrapGrid::viewEnd>();
    // Must stay before End: the hook receives only the state, not cls, and so depends on the class
    // still being the open one.
    LuaBindHooks::Run("LuaWrapViewExtend.Register", state);
    cls.End();
    // Opens a module with the same name as the class, so that scripts reach the values as
    // UIWrapGrid.Align.Center and so on.
    state.BeginModule("UIWrapGrid");
    luart::Enum<UIWrapGrid::Align>(state, "Align")
        .Value("Center", UIWrapGrid::Align::Center)
        .Value("Head", UIWrapGrid::Align::Head)
        .Value("Tail", UIWrapGrid::Align::Tail)
        .End();
    // Closes only the UIWrapGrid module; the one opened by the caller stays open for the caller to
    // close.
    state.EndModule();
}

}  // namespace vask
