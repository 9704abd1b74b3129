/*
 * Buttons, toolbars, toggles, scroll views and windows append an element to one process-wide
 * record, then look in a shared queue for a script of their own kind, and return the scripted
 * result or, without one, the state they were given. A script therefore has to be queued before
 * its control is called. Windows and begin calls record themselves first and raise the nesting
 * depth afterwards, while end calls lower it first, so both ends of a group carry the same depth.
 * The record and the queue carry over from pass to pass until they are cleared.
 */
#include "platform/engine/gui/Gui.h"

#include <optional>
#include <sstream>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

// One queued input. Its kind decides which fields count: text picks a button, toggle or toolbar
// caption and id picks a window, while value, rect and scroll carry the answer handed back.
struct Scripted {
    GuiElement::Kind kind = GuiElement::Kind::Button;
    std::string text;
    int skip = 0;
    bool value = false;
    int id = 0;
    Rect rect;
    Vec2 scroll;
};

// One depth counter serves windows and every kind of group, so it tells how deep the nesting is
// but not which kind is open.
struct State {
    std::vector<GuiElement> elements;
    std::vector<Scripted> scripts;
    int depth = 0;
};

State& S() {
    // Allocated once and never deleted, so the state stays usable while other static objects are
    // being destroyed at exit.
    static State* s = new State();
    return *s;
}

// Stamps the current depth over whatever the caller set. The returned reference lasts only until
// the next call, which may reallocate or erase.
GuiElement& Record(GuiElement e) {
    auto& el = S().elements;
    // At 65536 elements the oldest 32768 go in one step, which bounds memory without shifting the
    // vector on every later call. Indices into the record move when this happens.
    if (el.size() >= Gui::kElementLimit) el.erase(el.begin(), el.begin() + static_cast<std::ptrdiff_t>(el.size() / 2));
    e.depth = S().depth;
    el.push_back(std::move(e));
    return el.back();
}

// Takes the first script of `kind` that `match` accepts, counting down its skips.
template <typename Match>
std::optional<Scripted> Take(GuiElement::Kind kind, Match match) {
    auto& sc = S().scripts;
    for (auto it = sc.begin(); it != sc.end(); ++it) {
        if (it->kind != kind || !match(*it)) continue;
        // A skipped match ends the search, so a later script for the same control is not tried in
        // this call. With skip 2, the first two matching controls get nothing and the third uses
        // the script.
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        // Copied out first, because erasing destroys the queued entry and invalidates the
        // iterator.
        Scripted s = *it;
        sc.erase(it);
        return s;
    }
    return std::nullopt;
}

GuiElement Of(GuiElement::Kind kind) {
    GuiElement e;
    e.kind = kind;
    return e;
}

Scripted Script(GuiElement::Kind kind, std::string text = {}, int skip = 0) {
    Scripted s;
    s.kind = kind;
    s.text = std::move(text);
    s.skip = skip;
    return s;
}

// Throws before touching the depth, so an unmatched end leaves the state as it was and the depth
// is not driven below zero.
void Close(const char* what) {
    if (S().depth == 0) throw corelib::InvalidOperationException(std::string(what) + " without a matching begin");
    --S().depth;
}

}  // namespace

// The recorded rectangle is the one passed in; a scripted move shows only in the return value. The
// script is looked up after the contents have run, so contents that queue a move for this id see
// it applied in the same call.
Rect Gui::Window(int id, const Rect& rect, const std::function<void(int)>& contents, const std::string& title) {
    GuiElement e;
    e.kind = GuiElement::Kind::Window;
    e.id = id;
    e.rect = rect;
    e.text = title;
    Record(std::move(e));
    ++S().depth;
    // Lowers the depth on every way out, including an exception thrown by the contents, so later
    // controls are not recorded too deep.
    struct Depth {
        ~Depth() { --S().depth; }
    } restore;
    if (contents) contents(id);
    auto moved = Take(GuiElement::Kind::Window, [id](const Scripted& s) { return s.id == id; });
    return moved ? moved->rect : rect;
}

bool Gui::Button(const std::string& text, float width, float height) {
    GuiElement e;
    e.kind = GuiElement::Kind::Button;
    e.text = text;
    e.width = width;
    e.height = height;
    Record(std::move(e));
    // The caption must match exactly. Buttons sharing a caption are told apart only by call order,
    // through the script's skip count.
    return Take(GuiElement::Kind::Button, [&](const Scripted& s) { return s.text == text; }).has_value();
}

int Gui::Toolbar(int selected, const std::vector<std::string>& captions, float height) {
    GuiElement e;
    e.kind = GuiElement::Kind::Toolbar;
    e.captions = captions;
    e.height = height;
    e.selected = selected;
    Record(std::move(e));
    // A script matches only if its caption is on this toolbar; otherwise it stays queued for
    // another one.
    auto pick = Take(GuiElement::Kind::Toolbar, [&](const Scripted& s) {
        for (const auto& c : captions)
            if (c == s.text) return true;
        return false;
    });
    if (!pick) return selected;
    // With duplicate captions the first index wins: for "A", "B", "A", a script for "A" gives 0.
    for (size_t i = 0; i < captions.size(); ++i)
        if (captions[i] == pick->text) return static_cast<int>(i);
    return selected;
}

bool Gui::Toggle(bool value, const std::string& text, float width) {
    GuiElement e;
    e.kind = GuiElement::Kind::Toggle;
    e.text = text;
    e.width = width;
    e.value = value;
    Record(std::move(e));
    auto s = Take(GuiElement::Kind::Toggle, [&](const Scripted& sc) { return sc.text == text; });
    // A script sets the value outright instead of flipping it, so scripting true on a toggle that
    // is already on changes nothing.
    return s ? s->value : value;
}

void Gui::Label(const std::string& richText, float width) {
    GuiElement e;
    e.kind = GuiElement::Kind::Label;
    e.text = richText;
    e.width = width;
    Record(std::move(e));
}

void Gui::BeginHorizontal() {
    Record(Of(GuiElement::Kind::BeginHorizontal));
    ++S().depth;
}

void Gui::EndHorizontal() {
    // Runs before the record is made, so the end lines up with its begin, and an unmatched end
    // throws without being recorded.
    Close("EndHorizontal");
    Record(Of(GuiElement::Kind::EndHorizontal));
}

void Gui::BeginVertical(const std::string& style) {
    GuiElement e;
    e.kind = GuiElement::Kind::BeginVertical;
    e.text = style;
    Record(std::move(e));
    ++S().depth;
}

void Gui::EndVertical() {
    Close("EndVertical");
    Record(Of(GuiElement::Kind::EndVertical));
}

Vec2 Gui::BeginScrollView(const Vec2& position) {
    GuiElement e;
    e.kind = GuiElement::Kind::BeginScrollView;
    e.scroll = position;
    Record(std::move(e));
    ++S().depth;
    // Scroll views have no id or text to match, so the oldest scroll script goes to whichever view
    // is drawn next.
    auto s = Take(GuiElement::Kind::BeginScrollView, [](const Scripted&) { return true; });
    return s ? s->scroll : position;
}

void Gui::EndScrollView() {
    Close("EndScrollView");
    Record(Of(GuiElement::Kind::EndScrollView));
}

void Gui::ScriptClick(const std::string& buttonText, int skip) {
    S().scripts.push_back(Script(GuiElement::Kind::Button, buttonText, skip));
}

void Gui::ScriptToggle(const std::string& text, bool value, int skip) {
    Scripted s = Script(GuiElement::Kind::Toggle, text, skip);
    s.value = value;
    S().scripts.push_back(s);
}

void Gui::ScriptToolbar(const std::string& caption) {
    S().scripts.push_back(Script(GuiElement::Kind::Toolbar, caption));
}

void Gui::ScriptScroll(const Vec2& position) {
    Scripted s = Script(GuiElement::Kind::BeginScrollView);
    s.scroll = position;
    S().scripts.push_back(s);
}

void Gui::ScriptWindowRect(int id, const Rect& rect) {
    Scripted s = Script(GuiElement::Kind::Window);
    s.id = id;
    s.rect = rect;
    S().scripts.push_back(s);
}

void Gui::ClearScripts() { S().scripts.clear(); }

// This is the live list: drawing another control can invalidate references and iterators into it.
const std::vector<GuiElement>& Gui::Elements() { return S().elements; }

std::vector<GuiElement> Gui::ElementsOf(GuiElement::Kind kind) {
    std::vector<GuiElement> out;
    for (const auto& e : S().elements)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::vector<std::string> Gui::Labels() {
    std::vector<std::string> out;
    for (const auto& e : S().elements)
        if (e.kind == GuiElement::Kind::Label) out.push_back(e.text);
    return out;
}

std::string Gui::Dump() {
    // Indexed by the numeric value of the kind, so the order must follow the enum, and a new kind
    // needs a name at the same position.
    static const char* const names[] = {"window", "button", "toolbar", "toggle", "label", "horizontal", "/horizontal",
                                        "vertical", "/vertical", "scroll", "/scroll"};
    std::ostringstream out;
    for (const auto& e : S().elements) {
        // Two spaces per level: a button "OK" directly inside a top-level window prints as two
        // spaces, then button "OK".
        out << std::string(static_cast<size_t>(e.depth) * 2, ' ') << names[static_cast<int>(e.kind)];
        switch (e.kind) {
            case GuiElement::Kind::Window:
                out << ' ' << e.id << " (" << e.rect.x << ',' << e.rect.y << ',' << e.rect.width << ','
                    << e.rect.height << ") \"" << e.text << '"';
                break;
            case GuiElement::Kind::Toolbar:
                out << " [" << e.selected << "]";
                for (const auto& c : e.captions) out << " \"" << c << '"';
                break;
            case GuiElement::Kind::Toggle: out << (e.value ? " on" : " off") << " \"" << e.text << '"'; break;
            case GuiElement::Kind::BeginScrollView: out << " (" << e.scroll.x << ',' << e.scroll.y << ')'; break;
            // Buttons, labels and groups print their text only when there is some, so a vertical
            // group without a style is just its name.
            default:
                if (!e.text.empty()) out << " \"" << e.text << '"';
        }
        out << '\n';
    }
    return out.str();
}

// Drops only the record; queued scripts and the current depth stay, unlike Reset, which clears all
// three.
void Gui::Clear() { S().elements.clear(); }

void Gui::Reset() { S() = State{}; }

}  // namespace torvex
