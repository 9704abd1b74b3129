/*
 * Reads and writes a line-based text format for object trees, scenes and plain field lists.
 * Reading runs in stages: SplitLines cuts the text into statements and has Tokenize turn them into
 * tokens, DocParser builds objects and components from the statements, and ValueParser builds the
 * values inside them. Ids gather while the tree is read, and '#' references are checked only once
 * it is complete, so a reference may point forward. Malformed input throws a FormatException
 * carrying a line number, and no partial result comes back. Writing walks the same structures and
 * puts them out in the same syntax.
 */
#include "platform/engine/assets/TemplateText.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace torvex {

namespace {

constexpr std::string_view kHeader = "vask-template";
constexpr std::size_t kMaxTuple = 16;
// Bounds the recursion of ValueParser::Parse, so deeply nested input ends in an error and not in
// an exhausted stack.
constexpr int kMaxValueDepth = 16;

// For String and AssetRef the text is already unescaped and has no quotes, so a quoted "(" differs
// from a bracket only by its kind; test the kind before the text. Only LocalRef fills ref.
struct Token {
    enum class Kind { Word, Number, String, LocalRef, AssetRef, Punct };
    Kind kind;
    std::string text;
    std::int32_t ref = 0;
};

// Being noreturn, it can end a branch or a switch case with no return or break after it.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw corelib::FormatException("template line " + std::to_string(line) + ": " + what);
}

// Dots and dashes count inside a word, so a dotted name is one token, and so is a-1, which is not
// read as a subtraction or as two tokens.
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

void AppendCodePoint(std::string& out, std::uint32_t cp) { corelib::AppendUtf8(out, static_cast<char32_t>(cp)); }

// Expects i at the opening quote and leaves it just past the closing one, where Tokenize carries
// on. Tokenize sees one line at a time, so a string cannot run over a line end; a newline inside
// it has to be written as \n.
std::string ReadString(std::string_view s, std::size_t& i, int line) {
    // s[i] == '"'
    ++i;
    std::string out;
    while (true) {
        if (i >= s.size()) Fail(line, "unterminated string");
        char c = s[i++];
        if (c == '"') break;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i >= s.size()) Fail(line, "unterminated string");
        char e = s[i++];
        switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                // Checked once here so that the loop below can read four digits without testing
                // the end each time.
                if (i + 4 > s.size()) Fail(line, "short \\u escape");
                std::uint32_t cp = 0;
                for (int k = 0; k < 4; ++k) {
                    char h = s[i++];
                    int d = (h >= '0' && h <= '9')   ? h - '0'
                            : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                     : -1;
                    if (d < 0) Fail(line, "bad \\u escape");
                    cp = cp * 16 + static_cast<std::uint32_t>(d);
                }
                // Surrogate halves have no UTF-8 form of their own and two escapes are not joined
                // into a pair, so each half becomes the replacement character U+FFFD.
                if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                AppendCodePoint(out, cp);
                break;
            }
            default: Fail(line, std::string("unknown escape \\") + e);
        }
    }
    return out;
}

// The end pointer must reach the end of the text: from_chars stops quietly at the first character
// it cannot use, so "1.2.3" would otherwise pass as 1.2. A number too large for a double fails
// through ec.
bool IsNumberText(std::string_view t) {
    double d;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Splits one physical line into tokens; line serves only the error messages. Each branch has to
// move i forward or throw, or the loop would never end.
std::vector<Token> Tokenize(std::string_view s, int line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Skipping the carriage return lets files with Windows line ends read the same as others.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            out.push_back({Token::Kind::String, ReadString(s, i, line)});
        } else if (c == '@') {
            ++i;
            // The quote must follow directly, with no space after the '@', because ReadString
            // starts on it.
            if (i >= s.size() || s[i] != '"') Fail(line, "'@' must be followed by a quoted asset name");
            out.push_back({Token::Kind::AssetRef, ReadString(s, i, line)});
        } else if (c == '#') {
            // start is the first digit, so start - 1 below takes the '#' back into the token text:
            // "#12" gives text "#12" and ref 12. An id too large for 32 bits fails in from_chars,
            // and "#0" is refused as not positive.
            std::size_t start = ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            std::int32_t id = 0;
            auto r = std::from_chars(s.data() + start, s.data() + i, id);
            if (start == i || r.ec != std::errc() || id <= 0) Fail(line, "'#' must be followed by a positive id");
            Token t{Token::Kind::LocalRef, std::string(s.substr(start - 1, i - start + 1))};
            t.ref = id;
            out.push_back(std::move(t));
        } else if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == '=') {
            out.push_back({Token::Kind::Punct, std::string(1, c)});
            ++i;
        } else if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
            std::size_t start = i++;
            // A sign belongs to the number only straight after an exponent letter. So "1e-3" is
            // one token, while "1-2" splits into 1 and -2.
            while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' || s[i] == 'E' ||
                                    ((s[i] == '-' || s[i] == '+') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
            std::string text(s.substr(start, i - start));
            // from_chars does not accept a leading plus, so it is dropped before the check. The
            // token then keeps the number as text, which preserves the digits of integers too long
            // for a double.
            if (!text.empty() && text[0] == '+') text.erase(0, 1);
            if (!IsNumberText(text)) Fail(line, "bad number '" + std::string(s.substr(start, i - start)) + "'");
            out.push_back({Token::Kind::Number, std::move(text)});
        } else if (IsWordStart(c)) {
            std::size_t start = i;
            while (i < s.size() && IsWordChar(s[i])) ++i;
            out.push_back({Token::Kind::Word, std::string(s.substr(start, i - start))});
        } else {
            // A '/' ends up here as well, so a comment cannot follow a statement on its line.
            Fail(line, std::string("unexpected character '") + c + "'");
        }
    }
    return out;
}

// One statement, with the 1-based number of the line it began on. SplitLines stores no blank
// lines, so tokens has at least one entry.
struct Line {
    int number;
    std::vector<Token> tokens;
};

// How many brackets the tokens leave open.
int OpenBrackets(const std::vector<Token>& tokens) {
    int depth = 0;
    for (const Token& t : tokens) {
        // Brackets inside quoted text are String tokens and must not count, or a name such as "a("
        // would swallow the following lines.
        if (t.kind != Token::Kind::Punct) continue;
        if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
        else if (t.text == ")" || t.text == "]" || t.text == "}") --depth;
    }
    return depth;
}

// One statement a line; a value whose brackets are still open goes on over the next lines
// (its statement keeps the number of its first line).
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    // Brackets still open in the last stored statement. It rises above zero only after a statement
    // was stored, which is why lines.back() below has something to return.
    int open = 0;
    int n = 0;
    std::size_t pos = 0;
    // A byte-order mark at the start is allowed.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Blank and comment lines count too, so that reported numbers match the file.
        ++n;
        std::size_t first = raw.find_first_not_of(" \t\r");
        // Comment lines are dropped even between the lines of an open value. Only a line that
        // starts with the two slashes, after blanks, is a comment.
        if (first != std::string_view::npos && raw.substr(first, 2) != "//") {
            std::vector<Token> tokens = Tokenize(raw, n);
            if (open > 0) {
                auto& into = lines.back().tokens;
                into.insert(into.end(), std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
            } else {
                lines.push_back({n, std::move(tokens)});
            }
            // Recounted over the whole joined statement: "a = [1," leaves 1 open, and after "2]"
            // is joined the count is 0. Bracket kinds are not compared here; a mismatch such as
            // "(1]" is left for ValueParser to refuse. A bracket that is never closed draws in the
            // rest of the text, and the error then names the line where the statement began.
            open = OpenBrackets(lines.back().tokens);
        }
        if (end == text.size()) break;
        pos = end + 1;
    }
    return lines;
}

// Recursive descent over the tokens of one statement, starting at pos. It moves forward only and
// decides by looking at the next token. Parse stops after one value, so the caller must ask AtEnd
// to catch leftovers.
class ValueParser {
public:
    // `v2`: records and calls are allowed.
    ValueParser(const std::vector<Token>& t, std::size_t pos, int line, bool v2 = true)
        : t_(t), pos_(pos), line_(line), v2_(v2) {}

    TemplateValue Parse(int depth = 0) {
        // The outermost value has depth 0. A number inside 16 arrays is read at depth 16 and
        // passes; inside 17 arrays it fails.
        if (depth > kMaxValueDepth) Fail(line_, "values nest too deeply");
        const Token& tok = Next("a value");
        TemplateValue v;
        switch (tok.kind) {
            case Token::Kind::Word:
                if (tok.text == "none") v.kind = TemplateValue::Kind::None;
                else if (tok.text == "true" || tok.text == "false") {
                    v.kind = TemplateValue::Kind::Bool;
                    v.boolean = tok.text == "true";
                } else if (tok.text == "call" && Peek("(")) {
                    // The word means a call only before an opening bracket. Peek leaves that
                    // bracket in place because ParseCall expects it.
                    NeedV2("a call");
                    ParseCall(v, depth);
                } else Fail(line_, "unexpected word '" + tok.text + "' where a value belongs");
                break;
            case Token::Kind::Number:
                v.kind = TemplateValue::Kind::Number;
                v.text = tok.text;
                break;
            case Token::Kind::String:
                v.kind = TemplateValue::Kind::String;
                v.text = tok.text;
                break;
            case Token::Kind::AssetRef:
                if (tok.text.empty()) Fail(line_, "an asset reference needs a name");
                v.kind = TemplateValue::Kind::AssetRef;
                v.text = tok.text;
                break;
            case Token::Kind::LocalRef:
                v.kind = TemplateValue::Kind::LocalRef;
                v.ref = tok.ref;
                break;
            case Token::Kind::Punct:
                if (tok.text == "(") {
                    v.kind = TemplateValue::Kind::Tuple;
                    // At least one number is required, so "()" fails, while an empty array or
                    // record is accepted. A comma must be followed by another entry in all three
                    // forms.
                    do {
                        const Token& n = Next("a number");
                        if (n.kind != Token::Kind::Number) Fail(line_, "a tuple holds numbers only");
                        if (v.numbers.size() == kMaxTuple) Fail(line_, "a tuple holds at most 16 numbers");
                        double d = 0;
                        // The result needs no check, since Tokenize has already put the same text
                        // through IsNumberText.
                        std::from_chars(n.text.data(), n.text.data() + n.text.size(), d);
                        v.numbers.push_back(d);
                    } while (Accept(","));
                    Expect(")");
                } else if (tok.text == "[") {
                    v.kind = TemplateValue::Kind::Array;
                    if (!Accept("]")) {
                        do v.elements.push_back(Parse(depth + 1));
                        while (Accept(","));
                        Expect("]");
                    }
                } else if (tok.text == "{") {
                    NeedV2("a record");
                    v.kind = TemplateValue::Kind::Record;
                    if (!Accept("}")) {
                        do {
                            const Token& name = Next("a field name");
                            if (name.kind != Token::Kind::Word) Fail(line_, "a record holds 'name = value' pairs");
                            // fieldNames[i] names elements[i], so the two lists must grow
                            // together; the check runs before either is extended for this field.
                            for (const auto& n : v.fieldNames)
                                if (n == name.text) Fail(line_, "record field '" + n + "' is set twice");
                            Expect("=");
                            v.fieldNames.push_back(name.text);
                            v.elements.push_back(Parse(depth + 1));
                        } while (Accept(","));
                        Expect("}");
                    }
                } else {
                    Fail(line_, "unexpected '" + tok.text + "' where a value belongs");
                }
                break;
        }
        return v;
    }
    bool AtEnd() const { return pos_ == t_.size(); }

private:
    void NeedV2(const char* what) {
        if (!v2_) Fail(line_, std::string(what) + " needs 'vask-template 2'");
    }
    bool Peek(const char* p) const {
        return pos_ < t_.size() && t_[pos_].kind == Token::Kind::Punct && t_[pos_].text == p;
    }
    // call(<target>, "<method>"[, <argument>]) after the word "call".
    void ParseCall(TemplateValue& v, int depth) {
        Expect("(");
        // A call is packed into the general value: elements[0] is the target, text the method
        // name, boolean says that the event's own value is passed, and elements[1], if there, is a
        // fixed argument. WriteValue relies on this layout.
        v.kind = TemplateValue::Kind::Call;
        TemplateValue target = Parse(depth + 1);
        if (target.kind != TemplateValue::Kind::LocalRef && target.kind != TemplateValue::Kind::AssetRef)
            Fail(line_, "a call's target is '#id' or '@\"asset\"'");
        v.elements.push_back(std::move(target));
        Expect(",");
        const Token& m = Next("a method name");
        if (m.kind != Token::Kind::String || m.text.empty()) Fail(line_, "a call names its method in quotes");
        v.text = m.text;
        if (Accept(",")) {
            // The word `value`: the event's own value is the argument.
            if (pos_ < t_.size() && t_[pos_].kind == Token::Kind::Word && t_[pos_].text == "value") {
                // This is the one place where the bare word is accepted; Parse would refuse it as
                // an unexpected word, so it must be tested before the argument is parsed.
                ++pos_;
                v.boolean = true;
                Expect(")");
                return;
            }
            TemplateValue arg = Parse(depth + 1);
            using K = TemplateValue::Kind;
            if (arg.kind != K::None && arg.kind != K::Bool && arg.kind != K::Number && arg.kind != K::String &&
                arg.kind != K::LocalRef && arg.kind != K::AssetRef)
                Fail(line_, "a call's argument is none, a flag, a number, a text or a reference");
            // An explicit none adds no element, so call(#3, "Go", none) is stored like call(#3,
            // "Go") and is written back in the short form.
            if (arg.kind != K::None) v.elements.push_back(std::move(arg));
        }
        Expect(")");
    }

    // The returned reference points into the caller's token list and stays usable while pos_ moves
    // on.
    const Token& Next(const char* what) {
        if (pos_ >= t_.size()) Fail(line_, std::string("expected ") + what);
        return t_[pos_++];
    }
    // Consumes the token only on a match, which lets callers use it both for optional parts and as
    // a loop condition.
    bool Accept(const char* p) {
        if (pos_ < t_.size() && t_[pos_].kind == Token::Kind::Punct && t_[pos_].text == p) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Expect(const char* p) {
        if (!Accept(p)) Fail(line_, std::string("expected '") + p + "'");
    }

    // Held by reference, so the statement's tokens must outlive the parser and stay unchanged
    // while it runs.
    const std::vector<Token>& t_;
    std::size_t pos_;
    int line_;
    bool v2_;
};

// Token 0 is the name, token 1 the '=', and the value starts at token 2, hence the minimum of
// three. The AtEnd test refuses a line such as "a = 1 2".
TemplateField ParseFieldLine(const Line& l, bool v2 = true) {
    const auto& t = l.tokens;
    if (t.size() < 3 || t[0].kind != Token::Kind::Word || t[1].kind != Token::Kind::Punct || t[1].text != "=")
        Fail(l.number, "expected 'name = value'");
    TemplateField f;
    f.name = t[0].text;
    f.line = l.number;
    ValueParser vp(t, 2, l.number, v2);
    f.value = vp.Parse();
    if (!vp.AtEnd()) Fail(l.number, "unexpected text after the value");
    return f;
}

// Recursive descent over statements, with pos_ at the next unread one. ParseObject and
// ParseComponent each consume their own 'end'. Objects and components share the one id space in
// ids_, which is filled during parsing and not cleared, so an instance serves a single Parse.
class DocParser {
public:
    explicit DocParser(std::vector<Line> lines) : lines_(std::move(lines)) {}

    TemplateDocument Parse() {
        if (lines_.empty()) Fail(1, "empty template");
        const Line& h = lines_[0];
        if (h.tokens.size() != 2 || h.tokens[0].kind != Token::Kind::Word || h.tokens[0].text != kHeader ||
            h.tokens[1].kind != Token::Kind::Number)
            Fail(h.number, "the first line must be 'vask-template <version>'");
        int version = 0;
        auto r = std::from_chars(h.tokens[1].text.data(), h.tokens[1].text.data() + h.tokens[1].text.size(), version);
        // The whole token must be an integer: "2.0" is a valid Number token, but from_chars stops
        // at the dot and the version is refused.
        if (r.ec != std::errc() || r.ptr != h.tokens[1].text.data() + h.tokens[1].text.size() ||
            version < TemplateText::kMinVersion || version > TemplateText::kVersion)
            Fail(h.number, "template version " + h.tokens[1].text + " is not supported (expected 1 or " +
                               std::to_string(TemplateText::kVersion) + ")");
        // Version 1 documents go through the same code; this flag turns scenes, rect lines,
        // records and calls into errors for them.
        v2_ = version >= 2;
        pos_ = 1;
        TemplateDocument doc;
        doc.version = version;
        if (pos_ < lines_.size() && !lines_[pos_].tokens.empty() && IsWord(lines_[pos_].tokens[0], "scene")) {
            const Line& l = lines_[pos_];
            if (!v2_) Fail(l.number, "a scene needs 'vask-template 2'");
            if (l.tokens.size() != 2 || l.tokens[1].kind != Token::Kind::String || l.tokens[1].text.empty())
                Fail(l.number, "expected 'scene \"<name>\"'");
            doc.scene = l.tokens[1].text;
            // From here on the remaining statements must be root objects. A scene may have several
            // or none, whereas a plain template needs exactly one.
            ++pos_;
            while (pos_ < lines_.size()) doc.sceneObjects.push_back(ParseObject(0));
            // Runs after all roots are read, so a field in one root may refer to an object in
            // another.
            for (const auto& o : doc.sceneObjects) CheckRefs(o);
            return doc;
        }
        if (pos_ >= lines_.size()) Fail(h.number, "the template has no object");
        doc.root = ParseObject(0);
        if (pos_ != lines_.size()) Fail(lines_[pos_].number, "only one root object is allowed");
        CheckRefs(doc.root);
        return doc;
    }

private:
    static bool IsWord(const Token& t, std::string_view w) { return t.kind == Token::Kind::Word && t.text == w; }
    static bool IsRectWord(const Token& t) {
        return IsWord(t, "anchorMin") || IsWord(t, "anchorMax") || IsWord(t, "pivot") || IsWord(t, "sizeDelta") ||
               IsWord(t, "anchoredPosition");
    }
    // Gives the two-number slot for a word inside r. An unknown word would fall through to
    // anchoredPosition, so callers test IsRectWord first.
    static double* RectSlot(TemplateRect& r, std::string_view w) {
        if (w == "anchorMin") return r.anchorMin;
        if (w == "anchorMax") return r.anchorMax;
        if (w == "pivot") return r.pivot;
        if (w == "sizeDelta") return r.sizeDelta;
        return r.anchoredPosition;
    }

    std::int32_t ParseId(const Line& l, const Token& t) {
        std::int32_t id = 0;
        auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), id);
        if (t.kind != Token::Kind::Number || r.ec != std::errc() || r.ptr != t.text.data() + t.text.size() || id <= 0)
            Fail(l.number, "an id must be a positive integer");
        // Reached by objects and components alike, so an object and a component cannot carry the
        // same id; otherwise a '#' reference would be ambiguous.
        if (!ids_.insert(id).second) Fail(l.number, "id " + t.text + " is used twice");
        return id;
    }

    // Line "object <id> <name>" at pos_.
    TemplateObject ParseObject(int depth) {
        // The root is at depth 0, so kMaxDepth levels fit. The limit also bounds the recursion of
        // CheckRefs, which walks the tree built here.
        if (depth >= TemplateText::kMaxDepth) Fail(lines_[pos_].number, "objects nest too deeply");
        const Line& l = lines_[pos_];
        // An empty object name is accepted here; ParseComponent refuses an empty type name.
        if (l.tokens.size() != 3 || !IsWord(l.tokens[0], "object") || l.tokens[2].kind != Token::Kind::String)
            Fail(l.number, "expected 'object <id> \"<name>\"'");
        TemplateObject o;
        o.line = l.number;
        o.id = ParseId(l, l.tokens[1]);
        o.name = l.tokens[2].text;
        ++pos_;
        while (true) {
            if (pos_ >= lines_.size()) Fail(l.number, "object \"" + o.name + "\" has no 'end'");
            const Line& c = lines_[pos_];
            const auto& t = c.tokens;
            // Closes the innermost open object, since nested objects and components have consumed
            // their own 'end' by now.
            if (t.size() == 1 && IsWord(t[0], "end")) {
                ++pos_;
                return o;
            }
            if (!t.empty() && IsWord(t[0], "object")) {
                // The nested call leaves pos_ on the statement after its 'end', so continue must
                // skip the increment at the foot of the loop, or a statement would be lost. The
                // same goes for components below.
                o.children.push_back(ParseObject(depth + 1));
                continue;
            }
            if (!t.empty() && IsWord(t[0], "component")) {
                o.components.push_back(ParseComponent());
                continue;
            }
            // A property given twice is not an error and the later line wins, unlike a repeated
            // component field. A property with the wrong shape, such as "active 1", matches no
            // branch and ends in the general message below.
            if (t.size() == 2 && IsWord(t[0], "active") && t[1].kind == Token::Kind::Word &&
                (t[1].text == "true" || t[1].text == "false")) {
                o.active = t[1].text == "true";
            } else if (t.size() == 2 && IsWord(t[0], "layer") && t[1].kind == Token::Kind::Number) {
                auto r = std::from_chars(t[1].text.data(), t[1].text.data() + t[1].text.size(), o.layer);
                if (r.ec != std::errc() || r.ptr != t[1].text.data() + t[1].text.size() || o.layer < 0 || o.layer > 31)
                    Fail(c.number, "a layer is an integer 0..31");
            } else if (t.size() == 2 && IsWord(t[0], "tag") && t[1].kind == Token::Kind::String) {
                o.tag = t[1].text;
            } else if (!t.empty() && IsRectWord(t[0])) {
                if (!v2_) Fail(c.number, "'" + t[0].text + "' needs 'vask-template 2'");
                // These lines have no '=', so the value starts at token 1.
                ValueParser vp(t, 1, c.number);
                TemplateValue v = vp.Parse();
                if (!vp.AtEnd() || v.kind != TemplateValue::Kind::Tuple || v.numbers.size() != 2)
                    Fail(c.number, "'" + t[0].text + "' takes a tuple of 2 numbers");
                // The first rect word creates the rect; slots that no line names keep what a new
                // TemplateRect holds. Whether a rect exists is kept as information of its own.
                if (!o.rect) o.rect.emplace();
                double* dst = RectSlot(*o.rect, t[0].text);
                dst[0] = v.numbers[0];
                dst[1] = v.numbers[1];
            } else if (!t.empty() && (IsWord(t[0], "position") || IsWord(t[0], "euler") || IsWord(t[0], "scale"))) {
                ValueParser vp(t, 1, c.number);
                TemplateValue v = vp.Parse();
                if (!vp.AtEnd() || v.kind != TemplateValue::Kind::Tuple || v.numbers.size() != 3)
                    Fail(c.number, "'" + t[0].text + "' takes a tuple of 3 numbers");
                double* dst = t[0].text == "position" ? o.position : t[0].text == "euler" ? o.euler : o.scale;
                for (int k = 0; k < 3; ++k) dst[k] = v.numbers[static_cast<std::size_t>(k)];
            } else {
                Fail(c.number, std::string("expected 'active', 'layer', 'tag', 'position', 'euler', 'scale', ") +
                                   (v2_ ? "'anchorMin', 'anchorMax', 'pivot', 'sizeDelta', 'anchoredPosition', " : "") +
                                   "'component', 'object' or 'end'");
            }
            ++pos_;
        }
    }

    TemplateComponent ParseComponent() {
        const Line& l = lines_[pos_];
        if (l.tokens.size() != 3 || l.tokens[2].kind != Token::Kind::String || l.tokens[2].text.empty())
            Fail(l.number, "expected 'component <id> \"<type name>\"'");
        TemplateComponent c;
        c.line = l.number;
        c.id = ParseId(l, l.tokens[1]);
        c.typeName = l.tokens[2].text;
        ++pos_;
        // Only for finding repeated names; the fields themselves stay in the order of the text.
        std::set<std::string> names;
        while (true) {
            if (pos_ >= lines_.size()) Fail(l.number, "component \"" + c.typeName + "\" has no 'end'");
            // Advancing here covers the fields and the closing 'end' alike. Other words get no
            // special treatment, so when 'end' is forgotten, the next "object" line is reported as
            // a bad field.
            const Line& f = lines_[pos_++];
            // Only a lone word closes the component, so "end = 1" is still read as a field named
            // end.
            if (f.tokens.size() == 1 && IsWord(f.tokens[0], "end")) return c;
            TemplateField field = ParseFieldLine(f, v2_);
            if (!names.insert(field.name).second) Fail(f.number, "field '" + field.name + "' is set twice");
            c.fields.push_back(std::move(field));
        }
    }

    // Array items, record fields, call targets and call arguments all sit in elements, so one
    // recursion reaches each nested reference. Asset references are not looked up here.
    void CheckValue(const TemplateValue& v, int line) {
        if (v.kind == TemplateValue::Kind::LocalRef && !ids_.count(v.ref))
            Fail(line, "reference #" + std::to_string(v.ref) + " names no object or component of this template");
        for (const auto& e : v.elements) CheckValue(e, line);
    }
    void CheckRefs(const TemplateObject& o) {
        for (const auto& c : o.components)
            for (const auto& f : c.fields) CheckValue(f.value, f.line);
        for (const auto& ch : o.children) CheckRefs(ch);
    }

    std::vector<Line> lines_;
    std::size_t pos_ = 0;
    std::set<std::int32_t> ids_;
    bool v2_ = true;
};

// Gives the shortest text that reads back as the same double, whatever the locale. That can be
// exponent form: 100000 comes out as 1e+05, which Tokenize accepts because it allows a sign after
// the exponent letter.
std::string FormatNumber(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Writes the object's own properties, then its components, then its children, each level two
// blanks deeper; the indentation is for readers only, as Tokenize skips it. Properties at their
// default are left out, so the values compared here must match those a new TemplateObject starts
// with, or a written document would read back differently.
void WriteObject(std::string& out, const TemplateObject& o, int depth) {
    std::string ind(static_cast<std::size_t>(depth) * 2, ' ');
    out += ind + "object " + std::to_string(o.id) + " " + TemplateText::Quote(o.name) + "\n";
    if (!o.active) out += ind + "  active false\n";
    if (o.layer != 0) out += ind + "  layer " + std::to_string(o.layer) + "\n";
    if (o.tag != "Untagged") out += ind + "  tag " + TemplateText::Quote(o.tag) + "\n";
    auto triple = [&](const char* word, const double* v, double dflt) {
        // The line is dropped only when all three numbers are at the default: scale (1, 2, 1) is
        // written in full.
        if (v[0] == dflt && v[1] == dflt && v[2] == dflt) return;
        out += ind + "  " + word + " (" + FormatNumber(v[0]) + ", " + FormatNumber(v[1]) + ", " + FormatNumber(v[2]) + ")\n";
    };
    triple("position", o.position, 0);
    triple("euler", o.euler, 0);
    triple("scale", o.scale, 1);
    // All five pairs go out whatever their values, since leaving them out would lose the fact that
    // the object has a rect.
    if (o.rect) {
        auto pair = [&](const char* word, const double* v) {
            out += ind + "  " + word + " (" + FormatNumber(v[0]) + ", " + FormatNumber(v[1]) + ")\n";
        };
        pair("anchorMin", o.rect->anchorMin);
        pair("anchorMax", o.rect->anchorMax);
        pair("pivot", o.rect->pivot);
        pair("sizeDelta", o.rect->sizeDelta);
        pair("anchoredPosition", o.rect->anchoredPosition);
    }
    for (const auto& c : o.components) {
        out += ind + "  component " + std::to_string(c.id) + " " + TemplateText::Quote(c.typeName) + "\n";
        // The name is written without quotes, so it reads back only if Tokenize takes it as a
        // single word.
        for (const auto& f : c.fields) out += ind + "    " + f.name + " = " + TemplateText::WriteValue(f.value) + "\n";
        out += ind + "  end\n";
    }
    for (const auto& ch : o.children) WriteObject(out, ch, depth + 1);
    out += ind + "end\n";
}

}  // namespace

TemplateDocument TemplateText::Parse(std::string_view text) { return DocParser(SplitLines(text)).Parse(); }

// Reads bare 'name = value' statements with no header line, with records and calls allowed. Empty
// text gives an empty list.
std::vector<TemplateField> TemplateText::ParseFields(std::string_view text) {
    std::vector<TemplateField> out;
    std::set<std::string> names;
    for (const Line& l : SplitLines(text)) {
        TemplateField f = ParseFieldLine(l);
        // The lambda takes itself as a parameter because it cannot name itself in its own body;
        // the recursion finds references nested in arrays, records and calls. A '#' reference is
        // refused because a bare field list declares no ids for it to name.
        auto check = [&](auto& self, const TemplateValue& v) -> void {
            if (v.kind == TemplateValue::Kind::LocalRef) Fail(l.number, "a data object cannot hold '#' references");
            for (const auto& e : v.elements) self(self, e);
        };
        check(check, f.value);
        if (!names.insert(f.name).second) Fail(l.number, "field '" + f.name + "' is set twice");
        out.push_back(std::move(f));
    }
    return out;
}

std::string TemplateText::WriteFields(const std::vector<TemplateField>& fields) {
    std::string out;
    for (const auto& f : fields) out += f.name + " = " + WriteValue(f.value) + "\n";
    return out;
}

std::string TemplateText::Write(const TemplateDocument& doc) {
    std::string out = std::string(kHeader) + " " + std::to_string(doc.version) + "\n";
    // The presence of a scene name decides the form: with one, sceneObjects is written and root is
    // ignored.
    if (doc.scene) {
        out += "scene " + Quote(*doc.scene) + "\n";
        for (const auto& o : doc.sceneObjects) WriteObject(out, o, 0);
        return out;
    }
    WriteObject(out, doc.root, 0);
    return out;
}

// The counterpart of ReadString. Line ends must be escaped, since SplitLines would otherwise cut
// the string in two.
std::string TemplateText::Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    out += "\"";
    return out;
}

std::string TemplateText::WriteValue(const TemplateValue& v) {
    switch (v.kind) {
        case TemplateValue::Kind::None: return "none";
        case TemplateValue::Kind::Bool: return v.boolean ? "true" : "false";
        // The text goes out as it was read, with no trip through a double that could change its
        // digits.
        case TemplateValue::Kind::Number: return v.text;
        case TemplateValue::Kind::String: return Quote(v.text);
        case TemplateValue::Kind::AssetRef: return "@" + Quote(v.text);
        case TemplateValue::Kind::LocalRef: return "#" + std::to_string(v.ref);
        case TemplateValue::Kind::Tuple: {
            std::string out = "(";
            for (std::size_t i = 0; i < v.numbers.size(); ++i) out += (i ? ", " : "") + FormatNumber(v.numbers[i]);
            return out + ")";
        }
        case TemplateValue::Kind::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < v.elements.size(); ++i) out += (i ? ", " : "") + WriteValue(v.elements[i]);
            return out + "]";
        }
        case TemplateValue::Kind::Record: {
            std::string out = "{";
            // Needs one entry in fieldNames for each element, as ValueParser builds them.
            for (std::size_t i = 0; i < v.elements.size(); ++i)
                out += (i ? ", " : "") + v.fieldNames[i] + " = " + WriteValue(v.elements[i]);
            return out + "}";
        }
        case TemplateValue::Kind::Call: {
            // A call built elsewhere without a target makes at() throw std::out_of_range.
            std::string out = "call(" + WriteValue(v.elements.at(0)) + ", " + Quote(v.text);
            // The flag takes precedence, so a fixed argument stored beside it would not be
            // written.
            if (v.boolean)
                out += ", value";
            else if (v.elements.size() > 1)
                out += ", " + WriteValue(v.elements[1]);
            return out + ")";
        }
    }
    return "none";
}

}  // namespace torvex
