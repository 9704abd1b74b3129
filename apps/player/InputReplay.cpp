/*
 * Reads a script of input lines and plays it into the engine frame by frame. Parse checks the
 * whole script up front and keeps its lines in frame order. BeforeFrame applies the lines of the
 * coming frame to Input and Screen, and AfterFrame logs them with what lay under the pointer and
 * which events were delivered. Call the two around each frame with rising frame numbers: they
 * share the positions next_ and frameBegin_, and a list of deliveries that a global observer fills
 * in between.
 */
#include "InputReplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/ui/EventSystem.h"

namespace vask::player {

namespace {

using torvex::EventTriggerType;
using torvex::KeyCode;

struct KeyName {
    const char* name;
    KeyCode code;
};
// Return and Enter give the same code. Names must match exactly, including upper and lower case.
constexpr KeyName kKeys[] = {
    {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},          {"Return", KeyCode::Return},
    {"Enter", KeyCode::Return},        {"Escape", KeyCode::Escape},    {"Space", KeyCode::Space},
    {"Delete", KeyCode::Delete},       {"UpArrow", KeyCode::UpArrow},  {"DownArrow", KeyCode::DownArrow},
    {"RightArrow", KeyCode::RightArrow}, {"LeftArrow", KeyCode::LeftArrow},
};
// The index is cast to torvex::TouchPhase in BeforeFrame, so the order here must stay that of the
// enum. Parse searches exactly five entries.
constexpr const char* kPhases[] = {"began", "moved", "stationary", "ended", "canceled"};
// Indexed by button number; Parse admits 0 to 2, which keeps the lookup in Describe within the
// array.
constexpr const char* kButtons[] = {"left", "right", "middle"};

// The events a frame's line names: everything but hover and the per-frame selected update.
struct Delivery {
    EventTriggerType kind;
    std::string receiver;
};
// One list for the whole process, because the observer that fills it is global and knows no
// particular replay.
std::vector<Delivery>& Deliveries() {
    static std::vector<Delivery> list;
    return list;
}
void Observe() {
    // The initializer of a local static runs once, so BeforeFrame can call Observe each frame and
    // the observer is still installed a single time.
    static const bool installed = [] {
        torvex::ExecuteEvents::SetDeliveryObserver([](EventTriggerType kind, torvex::SceneObject& receiver) {
            if (kind == EventTriggerType::PointerEnter || kind == EventTriggerType::PointerExit ||
                kind == EventTriggerType::UpdateSelected)
                return;
            // Copies the name now, as the receiver may be destroyed before AfterFrame writes the
            // log.
            Deliveries().push_back({kind, receiver.name()});
        });
        return true;
    }();
    (void)installed;
}

// A cursor over one line: each read takes its part off the front of rest_. It owns neither the
// line nor where_, so both must outlive it.
class LineReader {
public:
    LineReader(std::string_view line, const std::string& where) : rest_(line), where_(where) {}

    [[noreturn]] void Fail(const std::string& what) const { throw InputReplayError(where_ + ": " + what); }

    bool AtEnd() {
        SkipBlanks();
        return rest_.empty();
    }
    // Gives an empty view at the end of the line, which Integer and Number turn into an error.
    std::string_view Word() {
        SkipBlanks();
        size_t n = 0;
        while (n < rest_.size() && rest_[n] != ' ' && rest_[n] != '\t') ++n;
        std::string_view w = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return w;
    }
    std::string_view Rest() {
        // One blank separates the command from its text; the rest is the text as written.
        if (!rest_.empty() && (rest_[0] == ' ' || rest_[0] == '\t')) rest_.remove_prefix(1);
        std::string_view r = rest_;
        rest_ = {};
        return r;
    }
    // The end pointer must reach the end of the word, so 12x is refused, and a number too large
    // for long long fails through ec. Both limits are inclusive.
    long long Integer(const char* what, long long lo, long long hi) {
        std::string_view w = Word();
        long long v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi)
            Fail(std::string(what) + " '" + std::string(w) + "' is not a whole number from " + std::to_string(lo) +
                 " to " + std::to_string(hi));
        return v;
    }
    // from_chars also accepts inf and nan, hence the isfinite test. Sizes above 1e7 are refused;
    // below that a float still holds whole numbers exactly.
    float Number(const char* what) {
        std::string_view w = Word();
        double v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v) ||
            std::fabs(v) > 1e7)
            Fail(std::string(what) + " '" + std::string(w) + "' is not a number");
        return static_cast<float>(v);
    }
    // Refuses leftover words, so one argument too many is an error instead of being ignored.
    void End() {
        if (!AtEnd()) Fail("unexpected '" + std::string(Word()) + "'");
    }

private:
    void SkipBlanks() {
        while (!rest_.empty() && (rest_[0] == ' ' || rest_[0] == '\t')) rest_.remove_prefix(1);
    }
    std::string_view rest_;
    const std::string& where_;
};

// Turns escapes into characters: a backslash followed by n becomes one newline byte. The escape s
// gives a blank that stays visible in the script, for instance at the end of a line. Other bytes
// pass through unchanged.
std::string Unescape(std::string_view text, const LineReader& r) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) r.Fail("the text ends in a lone '\\'");
        switch (text[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case '\\': out += '\\'; break;
            default: r.Fail(std::string("unknown escape '\\") + text[i] + "' (\\n, \\t, \\s and \\\\ are known)");
        }
    }
    return out;
}

// Prints six significant digits, enough for the log: 12.5 stays 12.5, while 1234567 becomes
// 1.23457e+06.
std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

std::string Describe(const InputReplay::Line& l) {
    using K = InputReplay::Kind;
    std::string at = l.hasPosition ? " at (" + Num(l.x) + ", " + Num(l.y) + ")" : "";
    switch (l.kind) {
        case K::Move: return "move" + at;
        case K::Press: return std::string("press ") + kButtons[l.number] + at;
        case K::Release: return std::string("release ") + kButtons[l.number] + at;
        case K::Touch: return "touch " + std::to_string(l.number) + " " + kPhases[l.phase] + at;
        case K::Wheel: return "wheel (" + Num(l.x) + ", " + Num(l.y) + ")";
        case K::Key: return "key " + l.text;
        case K::KeyDown: return "keydown " + l.text;
        case K::KeyUp: return "keyup " + l.text;
        // The log gets the length, not the typed text itself.
        case K::Text: return "text of " + std::to_string(l.text.size()) + " bytes";
        case K::Screen: return "screen " + Num(l.x) + " x " + Num(l.y);
    }
    return "";
}

}  // namespace

InputReplay InputReplay::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InputReplayError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // A failure halfway through reading would otherwise pass as a shorter script.
    if (in.bad()) throw InputReplayError(file.string() + ": cannot be read");
    return Parse(text.str(), file.string());
}

// Throws at the first bad line with source and line number. Blank lines and comments are skipped
// but counted, so the number matches what an editor shows.
InputReplay InputReplay::Parse(std::string_view text, const std::string& source) {
    InputReplay replay;
    long long lastFrame = 0;
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack a newline. npos + 1 would wrap to 0 and remove nothing, and the
        // loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string where = source + ":" + std::to_string(lineNo);
        LineReader r(raw, where);
        if (r.AtEnd()) continue;
        {
            // A second reader looks at the first word, so r still has it for the frame number.
            // Only a line that starts with # is a comment; a # further on is part of the command.
            LineReader peek(raw, where);
            if (peek.Word().starts_with('#')) continue;
        }
        Line l;
        l.frame = r.Integer("the frame", 1, 1'000'000'000'000);
        // Several lines may share a frame, but frames must not go back: 5, 5, 7 is fine and 5, 7,
        // 6 fails. BeforeFrame relies on this order, as it walks the lines just once.
        if (l.frame < lastFrame)
            r.Fail("frame " + std::to_string(l.frame) + " comes after frame " + std::to_string(lastFrame));
        lastFrame = l.frame;
        const std::string_view cmd = r.Word();
        // The position is optional here. Without it hasPosition stays unset and the button acts
        // where the pointer already is; an x without a y fails on the missing number.
        auto position = [&] {
            if (r.AtEnd()) return;
            l.hasPosition = true;
            l.x = r.Number("x");
            l.y = r.Number("y");
        };
        auto key = [&] {
            std::string_view name = r.Word();
            for (const KeyName& k : kKeys)
                if (name == k.name) {
                    l.number = static_cast<int>(k.code);
                    l.text = k.name;
                    return;
                }
            r.Fail("unknown key '" + std::string(name) + "'");
        };
        if (cmd == "move") {
            l.kind = Kind::Move;
            l.hasPosition = true;
            l.x = r.Number("x");
            l.y = r.Number("y");
        } else if (cmd == "press" || cmd == "release") {
            l.kind = cmd == "press" ? Kind::Press : Kind::Release;
            l.number = static_cast<int>(r.Integer("the button", 0, 2));
            position();
        } else if (cmd == "touch") {
            l.kind = Kind::Touch;
            l.number = static_cast<int>(r.Integer("the finger", 0, 1'000'000));
            std::string_view phase = r.Word();
            l.phase = -1;
            for (int i = 0; i < 5; ++i)
                if (phase == kPhases[i]) l.phase = i;
            if (l.phase < 0) r.Fail("unknown touch phase '" + std::string(phase) + "'");
            l.hasPosition = true;
            l.x = r.Number("x");
            l.y = r.Number("y");
        } else if (cmd == "wheel") {
            l.kind = Kind::Wheel;
            l.x = r.Number("the wheel's x");
            l.y = r.Number("the wheel's y");
        } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
            l.kind = cmd == "key" ? Kind::Key : cmd == "keydown" ? Kind::KeyDown : Kind::KeyUp;
            key();
        } else if (cmd == "text") {
            l.kind = Kind::Text;
            // Rest must directly follow the Word that read the command: AtEnd in between would
            // swallow leading blanks that belong to the text.
            l.text = Unescape(r.Rest(), r);
            if (l.text.empty()) r.Fail("the text is empty");
        } else if (cmd == "screen") {
            l.kind = Kind::Screen;
            l.x = static_cast<float>(r.Integer("the width", 1, 16384));
            l.y = static_cast<float>(r.Integer("the height", 1, 16384));
            if (!r.AtEnd()) l.number = static_cast<int>(r.Integer("the orientation", 1, 5));
            // The safe area can follow only an orientation, since the arguments are told apart by
            // place. For 1080 1920 1 0 60 1080 1800 the lower check gives 60 + 1800 = 1860, within
            // 1920; a height of 1900 would give 1960 and fail.
            if (!r.AtEnd()) {
                l.hasSafeArea = true;
                l.sx = r.Number("the safe area's x");
                l.sy = r.Number("the safe area's y");
                l.sw = r.Number("the safe area's width");
                l.sh = r.Number("the safe area's height");
                if (l.sx < 0 || l.sy < 0 || l.sw < 0 || l.sh < 0 || l.sx + l.sw > l.x || l.sy + l.sh > l.y)
                    r.Fail("the safe area is not inside the screen");
            }
        } else {
            r.Fail(cmd.empty() ? "a command must follow the frame" : "unknown command '" + std::string(cmd) + "'");
        }
        r.End();
        // The engine sees a button's state once per frame: a press and a release of one button in
        // the same frame would be lost.
        if (l.kind == Kind::Press || l.kind == Kind::Release) {
            // Walks back from the newest stored line and stops at the first one of another frame,
            // which is enough because the lines are ordered. The same button pressed twice in a
            // frame passes; only opposite kinds clash.
            for (size_t i = replay.lines_.size(); i-- > 0 && replay.lines_[i].frame == l.frame;) {
                const Line& o = replay.lines_[i];
                if ((o.kind == Kind::Press || o.kind == Kind::Release) && o.kind != l.kind && o.number == l.number)
                    r.Fail("button " + std::to_string(l.number) +
                           " is pressed and released in the same frame; release it in a later frame");
            }
        }
        replay.lines_.push_back(std::move(l));
    }
    return replay;
}

void InputReplay::BeforeFrame(long long frameNumber) {
    using torvex::Input;
    Observe();
    Deliveries().clear();
    // Lets go of the keys that key lines pressed in an earlier frame. This comes before the new
    // lines are applied, so a key line for the same key in the next frame presses it afresh.
    for (int k : releaseKeys_) Input::ReleaseKey(static_cast<KeyCode>(k));
    releaseKeys_.clear();
    // A touch holds still unless a line moves it; an ended one is gone the frame after.
    std::erase_if(touches_, [](const torvex::Touch& t) {
        return t.phase == torvex::TouchPhase::Ended || t.phase == torvex::TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.phase = torvex::TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    bool touched = false;
    frameBegin_ = next_;
    // Also moves past lines whose frame has gone by, so that they cannot hold up the later ones.
    for (; next_ < lines_.size() && lines_[next_].frame <= frameNumber; ++next_) {
        const Line& l = lines_[next_];
        if (l.frame < frameNumber) continue;  // a frame before the first one run
        switch (l.kind) {
            case Kind::Move:
            case Kind::Press:
            case Kind::Release:
                if (l.hasPosition) Input::SetMousePosition({l.x, l.y, 0});
                if (l.kind != Kind::Move) Input::SetMouseButton(l.number, l.kind == Kind::Press);
                break;
            case Kind::Touch: {
                touched = true;
                auto it = std::find_if(touches_.begin(), touches_.end(),
                                       [&](const torvex::Touch& t) { return t.fingerId == l.number; });
                // A finger not seen before starts at the line's own position, so its first delta
                // is (0, 0). A known finger that goes from (100, 200) to (110, 190) gets (10,
                // -10).
                if (it == touches_.end()) {
                    torvex::Touch t;
                    t.fingerId = l.number;
                    t.position = {l.x, l.y};
                    touches_.push_back(t);
                    it = touches_.end() - 1;
                }
                it->deltaPosition = {l.x - it->position.x, l.y - it->position.y};
                it->position = {l.x, l.y};
                it->phase = static_cast<torvex::TouchPhase>(l.phase);
                break;
            }
            case Kind::Wheel: {
                // Adds to the delta Input already holds, so wheel lines of (0, 1) and (0, 2) in
                // one frame together add (0, 3).
                torvex::Vec2 d = Input::mouseScrollDelta();
                Input::SetMouseScrollDelta({d.x + l.x, d.y + l.y});
                break;
            }
            case Kind::Key:
                Input::PressKey(static_cast<KeyCode>(l.number));
                // Queued for the next BeforeFrame, which makes the key last one frame. A keydown
                // line queues nothing and holds until its keyup.
                releaseKeys_.push_back(l.number);
                break;
            case Kind::KeyDown: Input::PressKey(static_cast<KeyCode>(l.number)); break;
            case Kind::KeyUp: Input::ReleaseKey(static_cast<KeyCode>(l.number)); break;
            case Kind::Text: Input::TypeText(l.text); break;
            case Kind::Screen:
                torvex::Screen::SetSize(static_cast<int>(l.x), static_cast<int>(l.y));
                // Parse admits 1 to 5, so 0 leaves the orientation as it is.
                if (l.number != 0) torvex::Screen::SetOrientation(l.number);
                if (l.hasSafeArea)
                    torvex::Screen::SetSafeArea(torvex::Rect(l.sx, l.sy, l.sw, l.sh));
                else
                    torvex::Screen::ClearSafeArea();
                break;
        }
    }
    // hadTouches_ gives one more call after the last finger is gone. If it ends in frame 10, frame
    // 11 drops it and sends the empty list, and frame 12 sends nothing.
    if (touched || hadTouches_) Input::SetTouches(touches_);
    hadTouches_ = !touches_.empty();
}

void InputReplay::AfterFrame(long long frameNumber) {
    std::string said;
    for (size_t i = frameBegin_; i < next_; ++i) {
        const Line& l = lines_[i];
        // BeforeFrame may have passed over lines of earlier frames; they were not applied and so
        // are not logged.
        if (l.frame != frameNumber) continue;
        if (!said.empty()) said += "; ";
        said += Describe(l);
        // Mouse lines without a position act where the pointer is.
        bool mouse = l.kind == Kind::Move || l.kind == Kind::Press || l.kind == Kind::Release;
        if (l.hasPosition || mouse) {
            // Read after the frame, so this is where the pointer stands once all of the frame's
            // lines have been applied.
            torvex::Vec3 m = torvex::Input::mousePosition();
            torvex::Vec2 at = l.hasPosition ? torvex::Vec2{l.x, l.y} : torvex::Vec2{m.x, m.y};
            if (!l.hasPosition) said += " at (" + Num(at.x) + ", " + Num(at.y) + ")";
            // The hit test runs on the scene as the frame left it, so an object that the input
            // itself closed is no longer named.
            auto hits = torvex::EventSystem::RaycastAll(at);
            said += hits.empty() ? " over nothing" : " over " + hits.front().gameObject->name();
        }
    }
    frameBegin_ = next_;
    // Frames without lines of their own write no log entry, even if events were delivered.
    if (said.empty()) return;
    std::string got;
    // Lists the deliveries in the order they came, for the frame as a whole and not line by line.
    // A Tab key that nothing received in frame 12 reads: input: frame 12: key Tab -> no receiver.
    for (const Delivery& d : Deliveries()) {
        got += got.empty() ? "" : ", ";
        got += torvex::EventTriggerTypeName(d.kind);
        got += " ";
        got += d.receiver;
    }
    Deliveries().clear();
    torvex::Log::Info("input: frame " + std::to_string(frameNumber) + ": " + said + " -> " +
                      (got.empty() ? std::string("no receiver") : got));
}

}  // namespace vask::player
