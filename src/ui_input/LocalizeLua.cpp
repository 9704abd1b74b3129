// The Lua classes of the localised labels, the input filters and the version label.

#include <optional>
#include <string>

#include "platform/corelib/Text.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Stack.h"
#include "platform/lua/StateContext.h"
#include "ui_input/InputFilters.h"
#include "ui_input/Localize.h"
#include "ui_input/UiInputLua.h"

namespace vask {

namespace {

// SetText is overloaded, so its bare address would be ambiguous; these two wrappers give each form
// a function of its own.
void SetMainText(BaseUILocalize& c, std::string text, bool isLocal) { c.SetText(text, isLocal); }
// idx counts from 0 while the mTexts array counts from 1: SetText(0, "x", true) in Lua changes
// what mTexts[1] returns.
void SetArgText(BaseUILocalize& c, int idx, std::string text, bool isLocal) { c.SetText(idx, text, isLocal); }
std::optional<std::string> LocalTextOf(BaseUILocalize& c) { return c.localText(); }
int ArgCount(BaseUILocalize& c) { return static_cast<int>(c.mTexts.size()); }

// The argument records as a Lua array of {text = , local = } tables.
int GetTexts(lua_State* L) {
    BaseUILocalize& c = luart::CheckSelf<BaseUILocalize>(L, "mTexts");
    // Builds a new table on every read, so a script that edits it must assign it back to mTexts to
    // change the component.
    lua_createtable(L, static_cast<int>(c.mTexts.size()), 0);
    int i = 0;
    for (const BaseUILocalize::TextPtr& t : c.mTexts) {
        lua_createtable(L, 0, 2);
        // A missing record becomes an empty table, which keeps the array free of holes.
        if (t) {
            lua_pushlstring(L, t->text.data(), t->text.size());
            lua_setfield(L, -2, "text");
            lua_pushboolean(L, t->local);
            lua_setfield(L, -2, "local");
        }
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// Replaces the argument records (nothing is re-localised): an array whose items are keys
// (strings) or {text = , local = } tables; nil empties it.
int SetTexts(lua_State* L) {
    BaseUILocalize& c = luart::CheckSelf<BaseUILocalize>(L, "mTexts");
    // Filled apart from the component and moved in at the end, so a bad item leaves the old
    // arguments untouched.
    std::vector<BaseUILocalize::TextPtr> texts;
    if (!lua_isnil(L, 2)) {
        if (!lua_istable(L, 2)) luart::ThrowArgError(L, "BaseUILocalize.mTexts");
        const int n = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            auto t = std::make_shared<BaseUILocalize::Text>();
            // Tests the exact type, so numbers are refused instead of converted. A plain string
            // keeps local at false and is therefore a key.
            if (lua_type(L, -1) == LUA_TSTRING) {
                t->text = lua_tostring(L, -1);
            } else if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "text");
                const bool isText = lua_type(L, -1) == LUA_TSTRING;
                if (isText) t->text = lua_tostring(L, -1);
                // Index -2, because the "text" value now lies above the item. A missing "local"
                // reads as nil and gives false.
                lua_getfield(L, -2, "local");
                t->local = lua_toboolean(L, -1) != 0;
                // Removes the two field values, leaving the item on top for the shared pop below.
                lua_pop(L, 2);
                if (!isText) luart::ThrowArgError(L, "BaseUILocalize.mTexts");
            } else {
                luart::ThrowArgError(L, "BaseUILocalize.mTexts");
            }
            lua_pop(L, 1);
            texts.push_back(std::move(t));
        }
    }
    c.mTexts = std::move(texts);
    return 0;
}

// Turns a raw accessor into the plain function pointer that RawVar is given below.
template <int (*F)(lua_State*)>
constexpr lua_CFunction P = &luart::Protect<F>;

// A code unit from Lua: numbers outside 0..0xFFFF give 0 (refused).
char16_t Unit(int ch) { return (ch < 0 || ch > 0xFFFF) ? 0 : static_cast<char16_t>(ch); }
// pos counts UTF-16 units of the converted text, not bytes of the Lua string: the end of an
// ideograph followed by "a" is 2, not 4. The result is a code unit as a number, 0 for refused.
int ValidateChat(ChatFilter& f, std::string text, int pos, int ch) {
    return f.OnValidateInput(corelib::ToUtf16(text), pos, Unit(ch));
}
// Tries the character rule alone, without the limits and bans.
int RuleChat(ChatFilter& f, std::string text, int pos, int ch) { return f.OValidate(corelib::ToUtf16(text), pos, Unit(ch)); }
// Only the character decides here; text and position have no influence on the result.
int ValidateEmoji(EmojiFilter&, std::string text, int pos, int ch) {
    return EmojiFilter::ValidateInput(corelib::ToUtf16(text), pos, Unit(ch));
}

}  // namespace

void BindLocalize(luart::LuaState& state) {
    auto localize = luart::Class<"BaseUILocalize", BaseUILocalize, torvex::ScriptComponent>(state);
    // Assigning style goes through SetStyle and updates the label by itself. After assigning
    // mTexts a script has to call OnLocalize.
    localize.Var<"style", &BaseUILocalize::style, &BaseUILocalize::SetStyle>()
        .Methods<"SetText", &SetMainText, &SetArgText>()
        .Method<"OnLocalize", &BaseUILocalize::OnLocalize>()
        .ReadOnly<"localText", &LocalTextOf>()
        .ReadOnly<"argCount", &ArgCount>()
        .RawVar("mTexts", P<&GetTexts>, P<&SetTexts>);
    // Kept for the fallback registration below, which ties derived objects to this class.
    const luart::ClassInfo* localizeInfo = localize.Info();
    localize.End();
    // The label forms and the Lua variants are pushed as BaseUILocalize.
    state.Context()->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const BaseUILocalize*>(&o) != nullptr; }, localizeInfo);
    // Opened under the class's own name once the class is finished, so that the enum is registered
    // within it.
    state.BeginModule("BaseUILocalize");
    luart::Enum<BaseUILocalize::Style>(state, "Style")
        .Value("None", BaseUILocalize::Style::None)
        .Value("Format", BaseUILocalize::Style::Format)
        .Value("CustomFormat", BaseUILocalize::Style::CustomFormat)
        .Value("Concat", BaseUILocalize::Style::Concat)
        .Value("Join", BaseUILocalize::Style::Join)
        .End();
    state.EndModule();

    // These fields are written directly, without a setter. Limits, bans and rule count from the
    // next character; isEncrypted and input are read in Awake, so a later change does not hook
    // another field or switch the password mode.
    luart::Class<"ChatFilter", ChatFilter, torvex::ScriptComponent>(state)
        .Field<"isEncrypted", &ChatFilter::isEncrypted>()
        .Field<"input", &ChatFilter::input>()
        .Field<"byteLimit", &ChatFilter::byteLimit>()
        .Field<"charLimit", &ChatFilter::charLimit>()
        .Field<"disableCN", &ChatFilter::disableCN>()
        .Field<"TrimSpace", &ChatFilter::TrimSpace>()
        .Field<"onEndEdit", &ChatFilter::onEndEdit>()
        .Field<"validation", &ChatFilter::validation>()
        .Method<"OnValidateInput", &ValidateChat>()
        .Method<"OValidate", &RuleChat>()
        .End();
    state.BeginModule("ChatFilter");
    using V = ChatFilter::Validation;
    luart::Enum<V>(state, "Validation")
        .Value("None", V::None)
        .Value("Integer", V::Integer)
        .Value("Float", V::Float)
        .Value("Alphanumeric", V::Alphanumeric)
        .Value("Username", V::Username)
        .Value("Name", V::Name)
        .Value("Filename", V::Filename)
        .Value("Account", V::Account)
        .End();
    state.EndModule();

    luart::Class<"EmojiFilter", EmojiFilter, torvex::ScriptComponent>(state)
        .Method<"ValidateInput", &ValidateEmoji>()
        .End();

    // isVersion has to be set before Start: turned on later it only stops the clock at its last
    // time, and no version is written.
    luart::Class<"VersionOrTime", VersionOrTime, torvex::ScriptComponent>(state)
        .Field<"isVersion", &VersionOrTime::isVersion>()
        .End();
}

}  // namespace vask
