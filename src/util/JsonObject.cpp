/*
 * Builds a tree of nodes from JSON text by cutting the text into pieces, and prints such a tree
 * back. The constructor trims its text, takes off a leading member name when asked to, and picks
 * the node's kind from the first character left. For a container it calls ParseChildren, which
 * constructs a child from each piece between commas, so the two recurse into each other and inner
 * text is scanned again at each level. A node ends up with either a child list or a value.
 */
#include "util/JsonObject.h"

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace vask::json {
namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Drops leading white space (the class library's set).
std::string_view SkipWhite(std::string_view s) { return corelib::TrimStartView(s); }

// `from` must not be empty, or the search would find it at the same place forever. Matches are
// taken from left to right, and inserted text is not searched again.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = s.find(from, pos);
        if (at == std::string_view::npos) break;
        out.append(s.substr(pos, at - pos));
        out.append(to);
        pos = at + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

// The position of the quote that closes the one `s` starts with; a backslash escapes the
// character after it.
std::size_t ClosingQuote(std::string_view s) {
    // Starting at 1 passes the opening quote. In "a\"b" the escaped quote at 3 is skipped and 5 is
    // returned.
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == s[0]) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

JsonObject::JsonObject(std::string_view json, bool checkName) {
    std::string_view s = corelib::TrimView(json);
    if (s.empty()) {
        mName = std::string();
        mValue = std::string();
        return;
    }
    char c = s[0];
    // A quoted start is a name only when a colon follows its closing quote; otherwise the text
    // stays whole and is read as a value below.
    if (checkName && IsQuote(c)) {
        const std::size_t q = ClosingQuote(s);
        if (q != std::string_view::npos) {
            const std::string_view afterQuote = SkipWhite(s.substr(q + 1));
            if (!afterQuote.empty() && afterQuote[0] == ':') {
                // Only the escaped double quote is undone; other backslash sequences stay in the
                // name as written.
                mName = ReplaceAll(s.substr(1, q - 1), "\\\"", "\"");
                const std::string_view rest = SkipWhite(afterQuote.substr(1));
                if (!rest.empty()) {
                    s = rest;
                    c = s[0];
                }
            }
        }
    }
    if (c == '{' || c == '[') {
        mType = c == '{' ? Type::Object : Type::Array;
        mList.emplace();
        if (s.size() < 2) return;
        ParseChildren(s, mType == Type::Object);
    } else if (IsQuote(c)) {
        mType = Type::String;
        std::string_view inner;
        if (IsQuote(s.back())) {
            // The last character may be the opening quote itself, and then size - 2 would wrap
            // around.
            if (s.size() < 2) throw corelib::FormatException("Quoted text without its closing quote.");
            inner = s.substr(1, s.size() - 2);
        } else {
            inner = s.substr(1);
        }
        mValue = ReplaceAll(inner, "\\\"", "\"");
    } else {
        mType = Type::Value;
        mValue = std::string(s);
    }
}

// Splits the container text `s` (starting with its bracket) into children at the commas of
// its own level. Quoted text, with its backslash escapes, is text at every depth: brackets,
// commas and the other quote kind inside it are not structure.
void JsonObject::ParseChildren(std::string_view s, bool childNames) {
    int depth = 0;
    char quote = 0;
    bool emptySoFar = true;
    std::size_t start = 0;
    const auto addChild = [&](std::size_t end) {
        // `start` is the opening bracket or the last comma. For [1,2] the comma at 2 gives the
        // piece at 1, then the bracket at 4 gives the piece at 3.
        mList->emplace_back(s.substr(start + 1, end - start - 1), childNames);
    };
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (quote != 0) {
            emptySoFar = false;
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                emptySoFar = false;
                break;
            case '[':
            case '{':
                // Counts the brackets below this container. A child is constructed only after its
                // end was scanned, so this limit also bounds the constructor's recursion.
                if (++depth > kMaxDepth) {
                    throw corelib::FormatException("jsonobject just allow " + std::to_string(kMaxDepth) + " depth!");
                }
                emptySoFar = false;
                break;
            case ']':
            case '}':
                if (depth == 0) {
                    // [ ] adds nothing, while [1,] adds a second, empty child because the comma
                    // cleared `emptySoFar`.
                    if (!emptySoFar) addChild(i);
                    return;  // the container ends here
                }
                --depth;
                break;
            case ',':
                if (depth == 0) {
                    addChild(i);
                    start = i;
                }
                emptySoFar = false;
                break;
            default:
                if (depth != 0 || !(c == ' ' || (c >= '\t' && c <= '\r'))) emptySoFar = false;
                break;
        }
    }
    // No closing bracket: the unterminated last element is dropped.
}

// The pointer leads into this node's own list and lasts no longer than the list does.
const JsonObject* JsonObject::GetChild(std::int32_t index) const {
    if (!mList || index < 0 || index >= childCount()) return nullptr;
    return &(*mList)[static_cast<std::size_t>(index)];
}

void JsonObject::ToString(std::string& sb, bool name) const {
    if (name && mName && !mName->empty()) {
        sb += '"';
        sb += ReplaceAll(*mName, "\"", "\\\"");
        sb += "\":";
    }
    if (!mList) {
        if (mType == Type::String) {
            sb += '"';
            if (mValue) sb += ReplaceAll(*mValue, "\"", "\\\"");
            sb += '"';
        } else if (mValue) {
            sb += *mValue;
        }
        return;
    }
    sb += mType == Type::Array ? '[' : '{';
    for (const JsonObject& child : *mList) {
        child.ToString(sb, true);
        sb += ',';
    }
    // Each child left a comma behind it. An empty container has none, and popping there would
    // remove its opening bracket.
    if (!mList->empty()) sb.pop_back();
    sb += mType == Type::Array ? ']' : '}';
}

std::string JsonObject::ToString() const {
    std::string sb;
    sb.reserve(64);
    ToString(sb, true);
    return sb;
}

}  // namespace vask::json
