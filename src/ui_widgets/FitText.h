#pragma once
// A text that keeps a number with its decimal point, percent sign, comma or colour tag
// together: when a line would begin with such a character, the matching run that ends the
// previous line moves down with it (a line feed before the run). Every marking of its vertices
// refits. With isCheckAlignment a single line is centred at the top, more lines start at the
// top left.
//
// A run that cannot be moved (the previous line is nothing but the run, or a hard line feed
// stands between the run and the line start) ends the refitting: a pass that would break where
// the line already starts is not made, and one text gets at most as many passes as it has lines.

#include <memory>
#include <string>

#include "platform/engine/ui/Text.h"

namespace corelib {
class Regex;
}

namespace luart {
class LuaState;
}

namespace vask {

class FitText : public torvex::Text {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The Lua class FitText (base Text) with its variable isCheckAlignment.
    static void Register(luart::LuaState& state);

    // Refits, sets the alignment, then marks the vertices dirty.
    void SetVerticesDirty() override;

    std::string matchLineStart = "[.%,\\d]";
    std::string matchLineEnd = "(</color>|<color=#\\w{6}>|\\.|%|\\d)+$";
    bool isCheckAlignment = false;

    // The fitting passes made for the current text.
    int fitPasses() const noexcept { return passes_; }

private:
    // One pass; true when it changed the text.
    bool TextFit();
    void IsMultiLine();
    void Layout();
    // The pattern compiled once while it stays the same.
    static const corelib::Regex& Compiled(std::shared_ptr<const corelib::Regex>& slot, const std::string& pattern);

    std::string textStr;
    bool fitting_ = false;
    int passes_ = 0;
    int limit_ = -1;
    std::string fitted_;  // the text the last pass set
    std::shared_ptr<const corelib::Regex> startRegex_;
    std::shared_ptr<const corelib::Regex> endRegex_;
};

}  // namespace vask
