// The holders' Lua classes and the grid's holder variables ("UIWrapGrid" while it is open).

#include <optional>
#include <string>

#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Exceptions.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Stack.h"
#include "ui_input/WrapViewHolders.h"
#include "ui_widgets/UIWrapGrid.h"

namespace vask {

namespace {

// ---- the holders' variables: an empty name reads as nil, nil writes an empty name ----

std::optional<std::string> NameOr(const std::string& s) {
    // The getters of the holders and of the grid both use this, so a name is shown the same way
    // from either side.
    if (s.empty()) return std::nullopt;
    return s;
}

// The member pointer is a template argument, so one body serves both holder classes and every name
// field, and each instantiation still has an address of its own to hand to the binder.
template <class H, std::string H::*M>
std::optional<std::string> GetName(H& h) {
    return NameOr(h.*M);
}
template <class H, std::string H::*M>
void SetName(H& h, std::optional<std::string> v) {
    h.*M = v.value_or(std::string());
}
template <class H>
LuaCmp* GetCmp(H& h) {
    return h.luaCmp();
}
template <class H>
void SetCmp(H& h, LuaCmp* c) {
    // The setter is used instead of writing mLuaCmp, so its test for an unchanged component also
    // holds for scripts.
    h.SetLuaCmp(c);
}
template <class H>
bool GetTransfer(H& h) {
    return h.transferView;
}
template <class H>
void SetTransfer(H& h, bool v) {
    h.transferView = v;
}

// ---- the grid's variables ----

// The grid at 1; nil or a destroyed grid raises the variable's own text.
UIWrapGrid& GridOr(lua_State* L, const char* text) {
    auto* g = luart::ToObjectAs<UIWrapGrid>(L, 1);
    // The null test stands first, so Alive is asked only about a real grid.
    if (!g || !torvex::Alive(g)) throw corelib::Exception(text);
    return *g;
}

// The live LuaWrapViewHolder of the grid, else none.
LuaWrapViewHolder* HolderOf(UIWrapGrid& g) {
    // The cast gives null for no holder and for a holder of another kind alike. The getters then
    // read a default and leave the grid as it is, while the setters go through AssureHolder, which
    // adds a holder or throws.
    auto* h = dynamic_cast<LuaWrapViewHolder*>(g.holder());
    return h && torvex::Alive(h) ? h : nullptr;
}

// Each read builds a new table, so a script that changes the table does not change the grid.
int GetItems(lua_State* L) {
    try {
        UIWrapGrid& g = GridOr(L, "attempt to index items on a nil value");
        // The count only presizes the hash part; the table may end up with fewer entries.
        lua_createtable(L, 0, g.itemCount());
        WrapItemEnumerator e = g.items();
        while (e.MoveNext()) {
            const WrapItem& it = e.Current();
            if (!it.item) continue;
            // The key is the row itself, not the position in the walk. A row 0 therefore lies
            // outside what ipairs visits, and a repeated row keeps its last object.
            lua_pushinteger(L, it.row);
            luart::Push(L, it.item.Get());
            // The table lies under the key and the value, hence -3. The call pops both, which
            // leaves the table on top for the next round and for the return.
            lua_rawset(L, -3);
        }
        return 1;
    } catch (const std::exception&) {
        // Any standard exception from the walk ends in this same text, not only a missing grid.
        throw corelib::Exception("attempt to index items on a nil value");
    }
}

int GetLuaCmpVar(lua_State* L) {
    UIWrapGrid& g = GridOr(L, "attempt to index luaCmp on a nil value");
    LuaWrapViewHolder* h = HolderOf(g);
    luart::Push(L, h ? h->luaCmp() : nullptr);
    return 1;
}
int SetLuaCmpVar(lua_State* L) {
    UIWrapGrid& g = GridOr(L, "attempt to index luaCmp on a nil value");
    // Nil is sorted out before CheckArg and clears the component.
    LuaCmp* cmp = lua_isnil(L, 2) ? nullptr : luart::CheckArg<LuaCmp*>(L, 2);
    // Writing nil to a grid without a holder still gives it one.
    LuaWrapViewExtend::AssureHolder(g).SetLuaCmp(cmp);
    return 0;
}

int GetTransferVar(lua_State* L) {
    UIWrapGrid& g = GridOr(L, "attempt to index transferView on a nil value");
    LuaWrapViewHolder* h = HolderOf(g);
    // Without a holder the answer is false, which is also the field's initial value.
    lua_pushboolean(L, h && h->transferView ? 1 : 0);
    return 1;
}
int SetTransferVar(lua_State* L) {
    UIWrapGrid& g = GridOr(L, "attempt to index transferView on a nil value");
    // The value is read before AssureHolder runs, so an argument refused here does not leave a new
    // holder on the grid.
    const bool v = luart::CheckBoolean(L, 2);
    LuaWrapViewExtend::AssureHolder(g).transferView = v;
    return 0;
}

// The error text is a template argument as well, so each variable reports its own name while the
// function keeps the plain Lua signature.
template <std::string LuaWrapViewHolder::*M, luart::Name Text>
int GetNameVar(lua_State* L) {
    UIWrapGrid& g = GridOr(L, Text.text);
    LuaWrapViewHolder* h = HolderOf(g);
    // A grid without a holder reads nil even for names that have a default. Once a write to luaCmp
    // has added a fresh holder, onItemInit reads "OnWrapGridInitItem".
    luart::Push(L, h ? NameOr(h->*M) : std::nullopt);
    return 1;
}
template <std::string LuaWrapViewHolder::*M, luart::Name Text>
int SetNameVar(lua_State* L) {
    UIWrapGrid& g = GridOr(L, Text.text);
    const std::optional<std::string> v = luart::CheckString(L, 2);
    // Only the named field changes; a holder added by this call keeps its defaults for the other
    // two names.
    LuaWrapViewExtend::AssureHolder(g).*M = v.value_or(std::string());
    return 0;
}

template <int (*F)(lua_State*)>
constexpr lua_CFunction P = &luart::Protect<F>;

// The texts are compile-time constants because they are passed as template arguments.
constexpr luart::Name kInitText = "attempt to index onItemInit on a nil value";
constexpr luart::Name kAlignText = "attempt to index onItemAlign on a nil value";
constexpr luart::Name kRequestText = "attempt to index onRequestCount on a nil value";

}  // namespace

void LuaWrapViewExtend::Register(luart::LuaState& state) {
    using H = LuaWrapViewHolder;
    // The variables go into the class of the grid, not of the holder, so scripts can set up the
    // holder through the grid alone. "items" gets no setter.
    luart::ClassBinder<"LuaWrapViewExtend", UIWrapGrid>(state)
        .RawVar("items", P<&GetItems>, nullptr)
        .RawVar("luaCmp", P<&GetLuaCmpVar>, P<&SetLuaCmpVar>)
        .RawVar("transferView", P<&GetTransferVar>, P<&SetTransferVar>)
        .RawVar("onItemInit", P<&GetNameVar<&H::onItemInit, kInitText>>, P<&SetNameVar<&H::onItemInit, kInitText>>)
        .RawVar("onItemAlign", P<&GetNameVar<&H::onItemAlign, kAlignText>>, P<&SetNameVar<&H::onItemAlign, kAlignText>>)
        .RawVar("onRequestCount", P<&GetNameVar<&H::onRequestCount, kRequestText>>,
                P<&SetNameVar<&H::onRequestCount, kRequestText>>);
}

void BindViewHolders(luart::LuaState& state) {
    using W = LuaWrapViewHolder;
    bind::BindClass<"LuaWrapViewHolder", W, torvex::ScriptComponent>(state)
        .Var<"luaCmp", &GetCmp<W>, &SetCmp<W>>()
        .Var<"transferView", &GetTransfer<W>, &SetTransfer<W>>()
        .Var<"onItemInit", &GetName<W, &W::onItemInit>, &SetName<W, &W::onItemInit>>()
        .Var<"onItemAlign", &GetName<W, &W::onItemAlign>, &SetName<W, &W::onItemAlign>>()
        .Var<"onRequestCount", &GetName<W, &W::onRequestCount>, &SetName<W, &W::onRequestCount>>()
        .End();
    using R = LuaRotationViewHolder;
    // The two drag names start empty, so they read nil until a script or stored data sets them.
    bind::BindClass<"LuaRotationViewHolder", R, torvex::ScriptComponent>(state)
        .Var<"luaCmp", &GetCmp<R>, &SetCmp<R>>()
        .Var<"transferView", &GetTransfer<R>, &SetTransfer<R>>()
        .Var<"onItemInit", &GetName<R, &R::onItemInit>, &SetName<R, &R::onItemInit>>()
        .Var<"onItemAlign", &GetName<R, &R::onItemAlign>, &SetName<R, &R::onItemAlign>>()
        .Var<"onDragStarted", &GetName<R, &R::onDragStarted>, &SetName<R, &R::onDragStarted>>()
        .Var<"onDragFinished", &GetName<R, &R::onDragFinished>, &SetName<R, &R::onDragFinished>>()
        .End();
}

}  // namespace vask
