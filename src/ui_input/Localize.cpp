/*
 * Combines a label component's main text and arguments into one string and writes it to the label.
 * Both SetText forms, Awake and a changed style end in OnLocalize, which resolves the records,
 * joins them by style and hands the result to the virtual SetLocalText. TextLocalizeOf supplies
 * the label side for either base, and LuaBaseUILocalize replaces only the CustomFormat step.
 * Writing mStyle, mText or mTexts directly shows nothing until OnLocalize runs. VersionOrTime
 * stands apart and writes its own label from Start or Update.
 */
#include "ui_input/Localize.h"

#include <memory>

#include "core/ENV.h"
#include "core/L.h"
#include "lua_host/LuaManager.h"
#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/EntryGuard.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/StateContext.h"
#include "util/TorvexExtend.h"

namespace vask {

// ---- BaseUILocalize ---------------------------------------------------------------------------

std::optional<std::string> BaseUILocalize::Resolve(const TextPtr& t) {
    if (!t) return std::nullopt;
    if (t->local) return t->text;
    return L::Get(t->text);
}

void BaseUILocalize::SetStyle(Style value) {
    if (value == mStyle) return;
    mStyle = value;
    OnLocalize();
}

void BaseUILocalize::SetText(const std::string& text, bool isLocal) {
    // Makes a new record instead of editing the old one, so another holder of the old TextPtr
    // keeps its text.
    mText = std::make_shared<Text>(text, isLocal);
    OnLocalize();
}

void BaseUILocalize::SetText(int idx, const std::string& text, bool isLocal) {
    // The argument list does not grow here: with two arguments, index 2 is ignored and the label
    // is not rewritten.
    if (idx < 0 || static_cast<size_t>(idx) >= mTexts.size()) return;
    mTexts[static_cast<size_t>(idx)] = std::make_shared<Text>(text, isLocal);
    OnLocalize();
}

void BaseUILocalize::OnLocalize() {
    if (!mText || mText->text.empty()) return;
    std::optional<std::string> result;
    // Without arguments every style falls back to the main text alone, so a Format text shows its
    // placeholders as written.
    if (mStyle == Style::None || mTexts.empty()) {
        result = Resolve(mText);
    } else {
        const int32_t style = static_cast<int32_t>(mStyle);
        // Tested before anything is resolved, so an unknown style costs no lookup and leaves the
        // label alone.
        if (style < 0 || style > static_cast<int32_t>(Style::Join)) return;
        const std::optional<std::string> main = Resolve(mText);
        std::vector<std::string> args;
        args.reserve(mTexts.size());
        // A null argument record or an unresolved key becomes an empty string and keeps its place,
        // so later arguments do not shift.
        for (const TextPtr& t : mTexts) args.push_back(Resolve(t).value_or(std::string()));
        switch (mStyle) {
            case Style::Format: {
                // Only Format insists on a resolved main text; Concat and Join take a null one as
                // empty.
                if (!main) throw corelib::ArgumentNullException("format");
                std::vector<corelib::FormatArg> values(args.begin(), args.end());
                result = corelib::Format(*main, values);
                break;
            }
            case Style::CustomFormat:
                // Passes the raw records, not args, so an override can still tell keys from
                // literals. On null the label is given its present text again.
                result = OnCustumFormat(main, mTexts);
                if (!result) result = localText();
                break;
            case Style::Concat: {
                // Example: main "Lv." with "3" and "/5" gives "Lv.3/5".
                std::string s = main.value_or(std::string());
                for (const std::string& a : args) s += a;
                result = std::move(s);
                break;
            }
            case Style::Join: {
                // Here the main text is the separator: ", " with "a", "b" and "c" gives "a, b, c".
                // It cannot be left empty, since an empty main text has already returned above.
                const std::string sep = main.value_or(std::string());
                std::string s;
                for (size_t i = 0; i < args.size(); ++i) {
                    if (i > 0) s += sep;
                    s += args[i];
                }
                result = std::move(s);
                break;
            }
            default: return;
        }
    }
    // A null result is handed on as null, not turned into an empty string.
    SetLocalText(result);
}

// Reached only with the CustomFormat style and at least one argument; a class that offers that
// style has to override it.
std::optional<std::string> BaseUILocalize::OnCustumFormat(const std::optional<std::string>&,
                                                          const std::vector<TextPtr>&) {
    throw corelib::NotImplementedException();
}

// A main text already set on the component wins over the label's own. If both are empty,
// OnLocalize returns without writing.
void BaseUILocalize::Awake() {
    // The label's template text serves as the key.
    if (!mText || mText->text.empty()) mText = std::make_shared<Text>(localText().value_or(std::string()), false);
    OnLocalize();
}

// ---- the label form ---------------------------------------------------------------------------

template <class Base>
std::optional<std::string> TextLocalizeOf<Base>::localText() const {
    if (!mLabel) return std::nullopt;
    return mLabel->text();
}

template <class Base>
void TextLocalizeOf<Base>::SetLocalText(const std::optional<std::string>& value) {
    if (mLabel) mLabel->SetText(value);
}

template <class Base>
void TextLocalizeOf<Base>::Awake() {
    // Must come before Base::Awake, which reads localText for the key and writes the result; with
    // mLabel still null the key would be empty and the write lost.
    mLabel = this->sceneObject()->template GetComponent<torvex::Text>();
    Base::Awake();
}

// The template's bodies live in this source, so each base needs its instantiation here; a label
// form over another base fails to link without one.
template class TextLocalizeOf<BaseUILocalize>;
template class TextLocalizeOf<LuaBaseUILocalize>;

// ---- LuaBaseUILocalize ------------------------------------------------------------------------

std::optional<std::string> LuaBaseUILocalize::OnCustumFormat(const std::optional<std::string>& txt,
                                                             const std::vector<TextPtr>& args) {
    luart::LuaState* state = LuaManager::mainState();
    if (!state || !state->IsOpen()) {
        torvex::Log::Error("want localize luaformat, but LuaMain.mainState not ready", this);
        return std::nullopt;
    }
    // Resolved before entering: a key's fallback may call Lua itself.
    std::vector<std::string> values;
    values.reserve(args.size() + 1);
    values.push_back(txt.value_or(std::string()));
    for (const TextPtr& t : args) values.push_back(Resolve(t).value_or(std::string()));

    // Declared before the entry, which holds only the raw pointer, so the link is released after
    // the entry has ended.
    const std::shared_ptr<luart::StateLink> link = state->Context()->Link();
    const luart::StateEntry entry(link.get());
    lua_State* L = state->EntryL();
    const int top = lua_gettop(L);
    // Stack from here: the traceback function at top + 1, STRF at top + 2, then the main text and
    // the arguments. Each way out sets the stack back to top.
    lua_rawgeti(L, LUA_REGISTRYINDEX, link->TracebackRef());
    lua_getglobal(L, "STRF");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        torvex::Log::Error("want localize luaformat, but STRF(gconst.lua STRF = string.format) not found", this);
        return std::nullopt;
    }
    // Lua guarantees only a small number of free slots and the argument count is open, so room is
    // asked for first: two arguments make three values and a request for 4 slots.
    if (!lua_checkstack(L, static_cast<int>(values.size()) + 1)) {
        lua_settop(L, top);
        throw luart::LuaException("want localize luaformat: too many arguments for STRF");
    }
    // Every value goes over as a string with its length. With STRF as string.format, "%s/%s" with
    // "3" and "5" gives "3/5".
    for (const std::string& v : values) lua_pushlstring(L, v.data(), v.size());
    luart::LuaState::ProtectedCall(L, top, static_cast<int>(values.size()), 1);  // restores the top on failure
    std::optional<std::string> result;
    // Tests the exact type, so a number is not accepted as a result. The bytes are copied before
    // the stack is reset, because the pointer holds only while the string is on the stack.
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        result = std::string(s, n);
    }
    lua_settop(L, top);
    if (!result)
        torvex::Log::Error("want localize luaformat, call STRF(gconst.lua STRF = string.format) return error", this);
    return result;
}

// ---- VersionOrTime ----------------------------------------------------------------------------

void VersionOrTime::Start() {
    lab = sceneObject()->GetComponent<torvex::Text>();
    // A clock label stays for Update. A version label, or a component that found no label in
    // either mode, goes on to the removal.
    if (lab && !isVersion) return;
    if (lab) lab->SetText("V " + ENV::BundleVersion());
    util::TorvexExtend::DestructIfOnly(this);
}

void VersionOrTime::Update() {
    // A version label removed in its start still gets the frame's update before it goes.
    if (lab && !isVersion) lab->SetText(corelib::FormatLocalNow("HH:mm:ss"));
}

// ---- run-time types ---------------------------------------------------------------------------

const corelib::Type& StaticTypeOf(const BaseUILocalize::Style*) {
    using S = BaseUILocalize::Style;
    static const corelib::Type& t = corelib::Type::Register<S>("BaseUILocalize.Style", "Vask")
                                        .EnumValue("None", S::None)
                                        .EnumValue("Format", S::Format)
                                        .EnumValue("CustomFormat", S::CustomFormat)
                                        .EnumValue("Concat", S::Concat)
                                        .EnumValue("Join", S::Join)
                                        .Done();
    return t;
}

const corelib::Type& BaseUILocalize::Text::StaticType() {
    using T = BaseUILocalize::Text;
    // The enclosing class's mText and mTexts hold records of this type.
    static const corelib::Type& t = corelib::Type::Register<T>("BaseUILocalize.Text", "Vask")
                                        .Constructor<>()
                                        .Field("text", &T::text)
                                        .Field("local", &T::local)
                                        .Done();
    return t;
}

const corelib::Type& BaseUILocalize::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<BaseUILocalize>("BaseUILocalize", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mStyle", &BaseUILocalize::mStyle)
                                        .Field("mText", &BaseUILocalize::mText)
                                        .Field("mTexts", &BaseUILocalize::mTexts)
                                        .Done();
    return t;
}

const corelib::Type& UITextLocalize::StaticType() {
    // The registered base is BaseUILocalize; the template between them in C++ has no run-time
    // type, and its mLabel is not registered either.
    static const corelib::Type& t =
        corelib::Type::Register<UITextLocalize>("UITextLocalize", "Vask").Base<BaseUILocalize>().Done();
    return t;
}

const corelib::Type& LuaBaseUILocalize::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaBaseUILocalize>("LuaBaseUILocalize", "Vask").Base<BaseUILocalize>().Done();
    return t;
}

const corelib::Type& LuaUITextLocalize::StaticType() {
    // Skips the template level in the same way: the registered chain is LuaUITextLocalize,
    // LuaBaseUILocalize, BaseUILocalize.
    static const corelib::Type& t =
        corelib::Type::Register<LuaUITextLocalize>("LuaUITextLocalize", "Vask").Base<LuaBaseUILocalize>().Done();
    return t;
}

const corelib::Type& VersionOrTime::StaticType() {
    // lab is not registered, since Start looks it up on the own object.
    static const corelib::Type& t = corelib::Type::Register<VersionOrTime>("VersionOrTime", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("isVersion", &VersionOrTime::isVersion)
                                        .Done();
    return t;
}

}  // namespace vask
