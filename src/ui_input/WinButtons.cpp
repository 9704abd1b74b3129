/*
 * Turns clicks into window operations, links or Lua calls. A WinButton maps its action to one IWin
 * method and calls it on its target, with a cool-down in front of Refresh. An AnnoButton switches
 * on its option; its OnOpenWin and OnDoScript are virtual, and LuaAnnoButton overrides both to go
 * to Lua instead. The two text parsers decide whether param travels as a number or as a string.
 * The type functions at the end register fields and enum values by name.
 */
#include "ui_input/WinButtons.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

#include "lua_host/LuaManager.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/UrlOpener.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/StateContext.h"

namespace vask {

// ---- Win --------------------------------------------------------------------------------------

void Win::Open(const std::string&, const corelib::Value&) {}
// Callers get null for whatever name they ask, so they must be ready for no window.
Win* Win::GetActiveWin(const std::string&) { return nullptr; }

// ---- WinButton --------------------------------------------------------------------------------

IWin* WinButton::win() const { return dynamic_cast<IWin*>(mWin.Get()); }

// A null value, or a component that is no script component, clears the target. Being an IWin is
// not tested here but in win(), at each use.
void WinButton::SetWin(torvex::Component* value) {
    mWin = torvex::Ref<torvex::ScriptComponent>(dynamic_cast<torvex::ScriptComponent*>(value));
}

void WinButton::OnPointerClick(torvex::PointerEventData&) { OnClick(); }

// Picks the window method first and calls it at the end, so the refresh hook runs before the
// target is looked up. Calling through the member pointer is still virtual and reaches the
// window's own override.
void WinButton::OnClick() {
    void (IWin::*op)() = nullptr;
    switch (mAction) {
        case Action::Close: op = &IWin::Exit; break;
        case Action::Return: op = &IWin::Return; break;
        case Action::Help: op = &IWin::Help; break;
        case Action::Refresh: {
            // A cool-down of zero or less lets each click through, and OnRefreshCD is then not
            // called.
            if (mRefreshCd > 0.0f) {
                const double now = torvex::Time::realtimeSinceStartup();
                // With a cool-down of 5, a click at 10 s passes and sets the next time to 15; a
                // click at 12 s is dropped, and one at exactly 15 s passes again. The time is set
                // even if there turns out to be no window.
                if (mNextRefreshTime > now) return;
                mNextRefreshTime = static_cast<float>(now + mRefreshCd);
                OnRefreshCD();
            }
            op = &IWin::Refresh;
            break;
        }
        default: return;
    }
    // The hook may have changed or destroyed the target: read it now.
    if (IWin* w = win()) (w->*op)();
}

// ---- AnnoButton -------------------------------------------------------------------------------

namespace {

// The cast matters: isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// For text of blanks only, both ends meet at the size, and substr with that start is valid and
// gives an empty string.
std::string Trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

}  // namespace

// Accepts the whole trimmed text or nothing: "12a", "1.5", "- 5" and a lone sign all give none.
std::optional<int32_t> AnnoButton::ParseInt(const std::string& text) {
    const std::string t = Trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return std::nullopt;
        v = v * 10 + (t[i] - '0');
        // The bound is one above the largest int32, since 2147483648 is still valid after a minus
        // sign. Stopping here also keeps v far from overflowing 64 bits, however long the text is.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) v = -v;
    // Separates the two signs at the edge: "-2147483648" passes, while "2147483648" got through
    // the loop and is refused here.
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// Checks the grammar by hand while copying the accepted characters, without separators, into
// plain; strtod then only converts. "1,234.5" becomes "1234.5".
std::optional<double> AnnoButton::ParseNumber(const std::string& text) {
    const std::string t = Trimmed(text);
    std::string plain;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    int digits = 0;
    // A comma needs a digit before it, so ",5" is refused. Group sizes are not checked: "1,2,3"
    // reads as 123.
    for (; i < t.size() && (IsDigit(t[i]) || (t[i] == ',' && digits > 0)); ++i) {
        if (t[i] == ',') continue;
        plain += t[i];
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        plain += t[i++];
        for (; i < t.size() && IsDigit(t[i]); ++i, ++digits) plain += t[i];
    }
    // Digits on either side of the point will do, so ".5" and "1." are numbers and "." alone is
    // not.
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        plain += t[i++];
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
        int exp = 0;
        for (; i < t.size() && IsDigit(t[i]); ++i, ++exp) plain += t[i];
        if (exp == 0) return std::nullopt;
    }
    // Something is left over after the number, as in "12px", so the text is not a number at all.
    if (i != t.size()) return std::nullopt;
    // strtod sets errno only on a range error, so an old value has to be cleared first.
    errno = 0;
    const double v = std::strtod(plain.c_str(), nullptr);
    // Only overflow counts as failure. A value too small to represent may also report ERANGE, and
    // it is kept as the tiny number or zero that strtod returned.
    if (errno == ERANGE && (v == HUGE_VAL || v == -HUGE_VAL)) return std::nullopt;
    return v;
}

void AnnoButton::OnPointerClick(torvex::PointerEventData&) { OnClick(); }

// An empty function makes the button inert whatever its option. The calls for OpenWin and DoScript
// are virtual, so LuaAnnoButton shares this switch.
void AnnoButton::OnClick() {
    if (function.empty()) return;
    switch (option) {
        case Option::OpenURL: torvex::UrlOpener::OpenURL(function); break;
        case Option::OpenWin: OnOpenWin(); break;
        case Option::DoScript: OnDoScript(); break;
        default: break;
    }
}

void AnnoButton::OnOpenWin() {
    corelib::Value initial;
    if (!param.empty()) {
        // "42" is passed as an integer, "4.2" as text, and an empty param leaves the default
        // Value.
        if (std::optional<int32_t> n = ParseInt(param)) initial = corelib::Value(*n);
        else initial = corelib::Value(param);
    }
    Win::Open(function, initial);
}

// ---- LuaAnnoButton ----------------------------------------------------------------------------

void LuaAnnoButton::OnOpenWin() {
    // Without an open main Lua state the click has no effect and raises no error.
    luart::LuaState* state = LuaManager::mainState();
    if (!state || !state->IsOpen()) return;
    const std::string name = function;  // the call may change the fields
    const std::string arg = param;
    // Declared outside the block so that the message outlives it: the exception is thrown only
    // after the stack is reset and the entry has ended.
    std::string failure;
    {
        // Held for the whole call, because the script may close the state; the link can still be
        // asked afterwards whether it is open.
        const std::shared_ptr<luart::StateLink> link = state->Context()->Link();
        const luart::StateEntry entry(link.get());
        lua_State* L = state->EntryL();
        const int top = lua_gettop(L);
        lua_getglobal(L, "Win");
        if (lua_istable(L, -1)) lua_getfield(L, -1, "Open");
        else lua_pushnil(L);
        if (!lua_isfunction(L, -1)) {
            torvex::Log::Warning("AnnoButton.OpenAnno : Win.Open not find", this);
        } else {
            lua_pushlstring(L, name.data(), name.size());
            int nargs = 1;
            if (!arg.empty()) {
                // Wider than the integer test of the base class: "4.2" and "1,000" also go to Lua
                // as numbers, the latter as 1000.
                if (std::optional<double> n = ParseNumber(arg)) lua_pushnumber(L, *n);
                else lua_pushlstring(L, arg.data(), arg.size());
                nargs = 2;
            }
            if (lua_pcall(L, nargs, 0, 0) != 0) {
                const char* msg = lua_tostring(L, -1);
                // Copied into the string before lua_settop pops the error object that owns the
                // characters. lua_tostring gives null for a table or nil.
                failure = msg ? msg : "(error object is not a string)";
                // An empty message would look like success at the test below, so a blank stands in
                // for it.
                if (failure.empty()) failure = " ";
            }
        }
        // Drops the table, the function or the error message in one go. If the call closed the
        // state, its stack must not be touched.
        if (link->IsOpen()) lua_settop(L, top);
    }
    if (!failure.empty()) throw luart::LuaException(failure);
}

void LuaAnnoButton::OnDoScript() { LuaManager::DoString(function, param.empty() ? std::string("AnnoButton") : param); }

// ---- run-time types ---------------------------------------------------------------------------

const corelib::Type& StaticTypeOf(const WinButton::Action*) {
    // The pointer parameter only selects the overload and is never read. The local static makes
    // the registration run once, on the first call.
    static const corelib::Type& t = corelib::Type::Register<WinButton::Action>("WinButton.Action", "Vask")
                                        .EnumValue("None", WinButton::Action::None)
                                        .EnumValue("Close", WinButton::Action::Close)
                                        .EnumValue("Return", WinButton::Action::Return)
                                        .EnumValue("Refresh", WinButton::Action::Refresh)
                                        .EnumValue("Help", WinButton::Action::Help)
                                        .Done();
    return t;
}

const corelib::Type& StaticTypeOf(const AnnoButton::Option*) {
    static const corelib::Type& t = corelib::Type::Register<AnnoButton::Option>("AnnoButton.Option", "Vask")
                                        .EnumValue("None", AnnoButton::Option::None)
                                        .EnumValue("OpenURL", AnnoButton::Option::OpenURL)
                                        .EnumValue("OpenWin", AnnoButton::Option::OpenWin)
                                        .EnumValue("DoScript", AnnoButton::Option::DoScript)
                                        .Done();
    return t;
}

const corelib::Type& Win::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Win>("Win", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

const corelib::Type& WinButton::StaticType() {
    // mNextRefreshTime is not among the registered fields: it is worked out from clicks, while
    // these three set the button up.
    static const corelib::Type& t = corelib::Type::Register<WinButton>("WinButton", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mWin", &WinButton::mWin)
                                        .Field("mAction", &WinButton::mAction)
                                        .Field("mRefreshCd", &WinButton::mRefreshCd)
                                        .Done();
    return t;
}

const corelib::Type& AnnoButton::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AnnoButton>("AnnoButton", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("option", &AnnoButton::option)
                                        .Field("function", &AnnoButton::function)
                                        .Field("param", &AnnoButton::param)
                                        .Done();
    return t;
}

const corelib::Type& LuaAnnoButton::StaticType() {
    // Adds no fields of its own; option, function and param are registered with its base
    // AnnoButton.
    static const corelib::Type& t =
        corelib::Type::Register<LuaAnnoButton>("LuaAnnoButton", "Vask").Base<AnnoButton>().Done();
    return t;
}

}  // namespace vask
