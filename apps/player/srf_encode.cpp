// vask-srf-encode: writes a serialized-field blob from a text description of its values.
//
//   vask-srf-encode [--ver N] SPEC OUT                 the blob's bytes into OUT
//   vask-srf-encode [--ver N] SPEC --template IN OUT   IN with "@SRF@" replaced by the bytes as a
//                                                      template array ([1, 0, ...]) into OUT
//
// SPEC holds one value; tokens are separated by blanks; "--" starts a comment to the line end.
//   { key = value ... }          map; a key is a word, "text" or #number
//   [ value ... ]                list
//   [:tag value ... ]            typed list of number, text, map, vec3, ... (elements untagged)
//   1.5   "text"   obj I   tag N (a tag without a value)
//   vec2 X Y   vec3 X Y Z   vec4 X Y Z W   rect X Y W H   bounds CX CY CZ SX SY SZ   color R G B A
//   gradient MODE ( T A ... ) ( T R G B ... )
//   curve PRE POST ( T V IN OUT MODE [IN_WEIGHT OUT_WEIGHT WEIGHTED] ... )   weights with --ver 1

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SrfWriter.h"

namespace {

using vask::srfenc::Writer;

// Tokenize produces these, Parser turns them into Nodes and Write hands the Nodes to the Writer.
// The quoted flag keeps a text such as "}" or "#5" apart from the bare word with the same
// characters, which would close a map or name a number key.
struct Token {
    std::string text;
    bool quoted = false;
};

// Only blanks end a bare word, so brackets and "=" need blanks around them: "{a" is one word, not
// two. A "--" starts a comment only where a new token could start; inside a word, as in a--b, it
// is kept.
std::vector<Token> Tokenize(const std::string& src) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < src.size()) {
        const char c = src[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '-' && i + 1 < src.size() && src[i + 1] == '-') {
            while (i < src.size() && src[i] != '\n') ++i;
        } else if (c == '"') {
            Token t{"", true};
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                // A backslash takes the next character as it stands, so \" puts a quote into the
                // text and \n gives the letter n, not a line break.
                if (src[i] == '\\' && i + 1 < src.size()) ++i;
                t.text += src[i];
            }
            if (i >= src.size()) throw std::runtime_error("a text without its closing quote");
            ++i;
            out.push_back(std::move(t));
        } else {
            Token t;
            while (i < src.size() && src[i] != ' ' && src[i] != '\t' && src[i] != '\n' && src[i] != '\r') t.text += src[i++];
            out.push_back(std::move(t));
        }
    }
    return out;
}

// A parsed value, written once its children are known (containers need their counts first).
struct Node {
    std::string kind;  // "map", "list", "typed", "number", "text", "obj", "tag", or a scalar word
    // Set only for "typed" lists; 0 stands for no tag, as the tags start at 1.
    uint8_t elementTag = 0;
    // The components of a scalar in the order of the description. For a gradient or curve it holds
    // the leading modes, while each parenthesised group becomes a Node in items with only its
    // numbers filled.
    std::vector<float> numbers;
    std::string text;
    std::vector<std::pair<Token, std::unique_ptr<Node>>> entries;  // map: key, value
    std::vector<std::unique_ptr<Node>> items;                      // lists
};

// A recursive descent over the tokens with one token of lookahead. Value takes exactly one
// complete value, so the caller must use AtEnd to find out whether anything follows it.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    std::unique_ptr<Node> Value() {
        const Token tok = Next();
        auto n = std::make_unique<Node>();
        if (tok.quoted) {
            n->kind = "text";
            n->text = tok.text;
        } else if (tok.text == "{") {
            n->kind = "map";
            // Peek throws at the end of the tokens, so a map without its "}" ends in an error, not
            // an endless loop. A quoted "}" is read as a key. Equal keys are not merged; each
            // stays an entry in its written order.
            while (Peek().text != "}" || Peek().quoted) {
                Token key = Next();
                Expect("=");
                n->entries.emplace_back(std::move(key), Value());
            }
            Next();
        } else if (tok.text == "[" || tok.text.rfind("[:", 0) == 0) {
            n->kind = tok.text == "[" ? "list" : "typed";
            // The kind is joined to the bracket: "[:number" gives "number", which is tag 3.
            if (n->kind == "typed") n->elementTag = TagOf(tok.text.substr(2));
            while (Peek().text != "]" || Peek().quoted) n->items.push_back(n->kind == "list" ? Value() : Element(n->elementTag));
            Next();
        } else if (tok.text == "obj" || tok.text == "tag") {
            n->kind = tok.text;
            n->numbers.push_back(Number());
        } else if (Arity(tok.text) > 0) {
            // An arity of 0 means the word is no vector kind, so the branches below get their
            // turn.
            n->kind = tok.text;
            for (int i = 0; i < Arity(tok.text); ++i) n->numbers.push_back(Number());
        } else if (tok.text == "gradient" || tok.text == "curve") {
            n->kind = tok.text;
            // A gradient has one mode and two groups (alpha keys, colour keys); a curve has two
            // modes and one group. The size of a group is not checked here, because the length of
            // a curve key depends on the version, which only the Writer knows.
            const int head = tok.text == "gradient" ? 1 : 2;
            for (int i = 0; i < head; ++i) n->numbers.push_back(Number());
            const int lists = tok.text == "gradient" ? 2 : 1;
            for (int l = 0; l < lists; ++l) {
                Expect("(");
                std::vector<float> group;
                while (Peek().text != ")") group.push_back(Number());
                Next();
                n->items.push_back(std::make_unique<Node>());
                n->items.back()->numbers = std::move(group);
            }
        } else {
            // Whatever matches no keyword must be a number, so a misspelt word such as vec5 is
            // reported as "not a number".
            n->kind = "number";
            n->numbers.push_back(ToFloat(tok.text));
        }
        return n;
    }

    bool AtEnd() const { return p_ >= t_.size(); }

private:
    // An element of a typed list: the same syntax as a value of that tag.
    std::unique_ptr<Node> Element(uint8_t tag) {
        auto n = Value();
        // Elements are written without their own tags, so one of another kind would be read back
        // wrongly. Plain lists, typed lists and "tag" values have no entry in TagOf and are
        // refused there with its own error.
        if (TagOfNode(*n) != tag) throw std::runtime_error("an element of another kind in a typed list");
        return n;
    }
    static int Arity(const std::string& w) {
        if (w == "vec2") return 2;
        if (w == "vec3") return 3;
        if (w == "vec4" || w == "rect" || w == "color") return 4;
        if (w == "bounds") return 6;
        return 0;
    }
    static uint8_t TagOf(const std::string& w) {
        // The position in this array is the tag byte that goes into the blob, so the order must
        // not change. Index 0 is a filler that the loop skips; a bare "[:" therefore finds no kind
        // and throws.
        const char* names[] = {"", "map", "obj", "number", "text", "vec2", "vec3", "vec4", "rect", "bounds", "color", "gradient", "curve"};
        for (uint8_t i = 1; i <= 12; ++i)
            if (w == names[i]) return i;
        throw std::runtime_error("no element kind '" + w + "'");
    }
    static float ToFloat(const std::string& s) {
        char* end = nullptr;
        const float f = std::strtof(s.c_str(), &end);
        // strtof stops at the first character it cannot use, so "1.5x" leaves end at the x and is
        // refused. The empty string needs its own test, since there end already points at the
        // terminator.
        if (s.empty() || *end) throw std::runtime_error("not a number: '" + s + "'");
        return f;
    }
    float Number() { return ToFloat(Next().text); }
    Token Next() {
        if (p_ >= t_.size()) throw std::runtime_error("the description ends too early");
        return t_[p_++];
    }
    const Token& Peek() {
        if (p_ >= t_.size()) throw std::runtime_error("the description ends too early");
        return t_[p_];
    }
    void Expect(const char* what) {
        if (Next().text != what) throw std::runtime_error(std::string("expected '") + what + "'");
    }

public:
    static uint8_t TagOfNode(const Node& n) {
        if (n.kind == "map") return 1;
        if (n.kind == "text") return 4;
        if (n.kind == "number") return 3;
        return TagOf(n.kind);
    }

private:
    std::vector<Token> t_;
    size_t p_ = 0;
};

// Containers store their count in one byte; without this check 256 entries would wrap to 0 while
// the entries still followed.
uint8_t Count(size_t n) {
    if (n > 255) throw std::runtime_error("a container of more than 255 entries");
    return static_cast<uint8_t>(n);
}

void WriteKey(Writer& w, const Token& key) {
    // A bare #12 becomes the number key 12. The quoted "#12" and a lone # stay text keys.
    if (!key.quoted && key.text.size() > 1 && key.text[0] == '#') w.Key(std::strtof(key.text.c_str() + 1, nullptr));
    else w.Key(key.text);
}

// One value; `key` (map entries) goes right after the payload, or after a container's count.
void Write(Writer& w, const Node& n, bool tagged, const Token* key) {
    const auto& v = n.numbers;
    // The cast drops the fraction, so 2.7 becomes 2.
    auto u8 = [](float f) { return static_cast<uint8_t>(f); };
    if (n.kind == "map") {
        // For { a = [ 1 2 ] b = 5 } the calls are Map(2), List(2), Key a, Number 1, Number 2,
        // Number 5, Key b. Entries of a map are always tagged, even when the map itself is an
        // untagged element of a typed list.
        w.Map(Count(n.entries.size()), tagged);
        if (key) WriteKey(w, *key);
        for (const auto& [k, value] : n.entries) Write(w, *value, true, &k);
        return;
    }
    if (n.kind == "list" || n.kind == "typed") {
        if (n.kind == "list") w.List(Count(n.items.size()));
        else w.ListOf(n.elementTag, Count(n.items.size()));
        if (key) WriteKey(w, *key);
        // A plain list tags each item, whereas ListOf has already written the shared tag once.
        // Items have no key, hence the null.
        for (const auto& item : n.items) Write(w, *item, n.kind == "list", nullptr);
        return;
    }
    if (n.kind == "number") w.Number(v[0], tagged);
    else if (n.kind == "text") w.Text(n.text, tagged);
    else if (n.kind == "obj") w.Object(u8(v[0]), tagged);
    else if (n.kind == "tag") w.Unknown(u8(v[0]));
    else if (n.kind == "vec2") w.Vec2(v[0], v[1], tagged);
    else if (n.kind == "vec3") w.Vec3(v[0], v[1], v[2], tagged);
    else if (n.kind == "vec4") w.Vec4(v[0], v[1], v[2], v[3], tagged);
    else if (n.kind == "rect") w.Rect(v[0], v[1], v[2], v[3], tagged);
    else if (n.kind == "bounds") w.Bounds(v[0], v[1], v[2], v[3], v[4], v[5], tagged);
    else if (n.kind == "color") w.Color(u8(v[0]), u8(v[1]), u8(v[2]), u8(v[3]), tagged);
    else if (n.kind == "gradient") {
        const auto& a = n.items[0]->numbers;
        const auto& c = n.items[1]->numbers;
        // Two numbers make an alpha key and four a colour key, so 16 and 32 numbers are the limit
        // of 8 keys. ( 0 255 1 0 ) is two alpha keys: 255 at time 0 and 0 at time 1.
        if (a.empty() || a.size() % 2 || a.size() > 16 || c.empty() || c.size() % 4 || c.size() > 32)
            throw std::runtime_error("a gradient needs 1 to 8 alpha keys (time alpha) and colour keys (time r g b)");
        std::vector<vask::srfenc::AlphaKey> alphas;
        for (size_t i = 0; i < a.size(); i += 2) alphas.push_back({a[i], u8(a[i + 1])});
        std::vector<vask::srfenc::ColorKey> colors;
        for (size_t i = 0; i < c.size(); i += 4) colors.push_back({c[i], u8(c[i + 1]), u8(c[i + 2]), u8(c[i + 3])});
        w.Gradient(u8(v[0]), alphas, colors, tagged);
    } else if (n.kind == "curve") {
        const auto& k = n.items[0]->numbers;
        // Version 1 keys carry two weights and the weighted mode after the usual five numbers. Ten
        // numbers are two keys in version 0 but an error in version 1. An empty group passes and
        // gives a curve without keys.
        const size_t per = w.ver() == 1 ? 8 : 5;
        if (k.size() % per) throw std::runtime_error("a curve key needs " + std::to_string(per) + " numbers");
        std::vector<vask::srfenc::CurveKey> keys;
        for (size_t i = 0; i < k.size(); i += per) {
            vask::srfenc::CurveKey key{k[i], k[i + 1], k[i + 2], k[i + 3], u8(k[i + 4])};
            if (per == 8) {
                key.inWeight = k[i + 5];
                key.outWeight = k[i + 6];
                key.weightedMode = u8(k[i + 7]);
            }
            keys.push_back(key);
        }
        w.Curve(u8(v[0]), u8(v[1]), keys, tagged);
    } else {
        throw std::runtime_error("unknown value kind '" + n.kind + "'");
    }
    // Reached by the scalar kinds alone; maps and lists wrote their key after the count and
    // returned.
    if (key) WriteKey(w, *key);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The bytes go to a neighbouring file that is then renamed over the target, so a failed write
    // leaves the old target in place. The inner block closes the stream before the rename, which
    // flushes what it still buffers.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    uint8_t ver = 0;
    // Recognised only as the first argument. Both words are erased, so the positions below are the
    // same with and without it.
    if (args.size() >= 2 && args[0] == "--ver") {
        ver = static_cast<uint8_t>(std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool templ = args.size() == 4 && args[1] == "--template";
    if (args.size() != 2 && !templ) {
        std::cerr << "usage: vask-srf-encode [--ver N] SPEC OUT | [--ver N] SPEC --template IN OUT\n";
        return 2;
    }
    try {
        Parser parser(Tokenize(ReadFile(args[0])));
        const auto root = parser.Value();
        // Value stops after the first complete value; without this check the rest of the
        // description would be dropped silently.
        if (!parser.AtEnd()) throw std::runtime_error("more than one root value");
        Writer w(ver);
        Write(w, *root, true, nullptr);
        const auto& b = w.bytes();
        if (!templ) {
            WriteFile(args[1], std::string(b.begin(), b.end()));
            return 0;
        }
        std::string array = "[";
        // Bytes are written in decimal: 1, 0, 255 become [1, 0, 255].
        for (size_t i = 0; i < b.size(); ++i) array += (i ? ", " : "") + std::to_string(b[i]);
        array += "]";
        std::string text = ReadFile(args[2]);
        const size_t at = text.find("@SRF@");
        if (at == std::string::npos) throw std::runtime_error(args[2] + " holds no @SRF@");
        // The 5 is the length of "@SRF@". Only the first marker is replaced; a later one stays in
        // the output.
        text.replace(at, 5, array);
        WriteFile(args[3], text);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vask-srf-encode: " << e.what() << "\n";
        return 1;
    }
}
