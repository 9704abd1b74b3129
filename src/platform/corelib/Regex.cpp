// Runs regular expressions through the 16-bit PCRE2 library while callers pass and receive UTF-8.
// Compile turns a pattern and its options into a Compiled, which holds the engine code and group
// names and isn't changed afterwards. A search converts its text to UTF-16 once, then calls Find
// for a single match or Scan for all of them, so indexes and lengths count UTF-16 units, not
// bytes. Replace and Split assemble their output inside Scan callbacks, from the gaps between
// matches. The width macro must precede pcre2.h, which chooses its function names by it.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "platform/corelib/Regex.h"

#include <pcre2.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace corelib {

namespace {

std::string Pcre2Message(int code) {
    PCRE2_UCHAR16 buffer[256];
    // The size is passed in code units, not bytes. A negative result means the library has no text
    // for the code or the buffer is too small; the bare number is used then.
    int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (n < 0) return "error " + std::to_string(code);
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n)));
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const noexcept { pcre2_match_data_free(m); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

}  // namespace

// Owns the PCRE2 code, hence no copying: two owners would free it twice. Freeing null does
// nothing, so an object whose compilation failed can be destroyed as usual.
struct Regex::Compiled {
    std::string pattern;
    RegexOptions options = RegexOptions::None;
    pcre2_code* code = nullptr;
    int groupCount = 0;
    std::vector<std::string> groupNames;  // by number; number as text when unnamed

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() { pcre2_code_free(code); }

    // Converts subject once and keeps it for the searches over it.
    struct Subject {
        std::u16string text;
        bool checked = false;  // the engine has validated it once
    };

    // Searches from `start`; fills `md` and returns false on no match.
    bool Find(Subject& subject, std::size_t start, pcre2_match_data* md) const {
        uint32_t flags = subject.checked ? PCRE2_NO_UTF_CHECK : 0;
        // The whole text is passed together with a start offset, not a cut-off tail, so lookbehind
        // and "^" still see what comes before `start`.
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.text.data()), subject.text.size(),
                             start, flags, md, nullptr);
        subject.checked = true;
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        // Covers engine errors other than a plain miss, such as invalid UTF-16 or an exceeded
        // match limit. A result of 0, meaning too few offset pairs, doesn't arise because
        // NewMatchData sizes the block from the pattern.
        if (rc < 0) throw InvalidOperationException("Regular expression match failed: " + Pcre2Message(rc));
        return true;
    }

    MatchData NewMatchData() const {
        MatchData md(pcre2_match_data_create_from_pattern(code, nullptr));
        if (!md) throw std::bad_alloc();
        return md;
    }

    RegexMatch ToMatch(const std::u16string& text, pcre2_match_data* md) const {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        RegexMatch m;
        m.success = true;
        m.groups.resize(static_cast<std::size_t>(groupCount) + 1);
        // Group 0 is the whole match, so there is one more entry than there are captures. A group
        // that took no part keeps its name but stays unsuccessful, which sets it apart from a
        // group that matched empty text.
        for (int g = 0; g <= groupCount; ++g) {
            RegexGroup& group = m.groups[static_cast<std::size_t>(g)];
            group.name = groupNames[static_cast<std::size_t>(g)];
            PCRE2_SIZE b = ov[2 * g], e = ov[2 * g + 1];
            if (b == PCRE2_UNSET) continue;
            group.success = true;
            group.index = static_cast<int>(b);
            group.length = static_cast<int>(e - b);
            group.value = ToUtf8(std::u16string_view(text).substr(b, e - b));
        }
        m.index = m.groups[0].index;
        m.length = m.groups[0].length;
        m.value = m.groups[0].value;
        return m;
    }

    // Calls onMatch(ovector) for every match, left to right.
    template <class OnMatch>
    void Scan(Subject& subject, OnMatch onMatch) const {
        MatchData md = NewMatchData();
        std::size_t start = 0;
        const std::size_t n = subject.text.size();
        // `start` may equal the length, so an empty match at the very end is found; the step after
        // it goes past the length and ends the loop. For "a*" on "baac" the matches are empty at
        // 0, "aa" at 1, empty at 3 and empty at 4.
        while (start <= n && Find(subject, start, md.get())) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
            // The same match data is reused by the next search, so the callback must copy what it
            // needs before it returns. It must not search with this block either, as the offsets
            // are read again below.
            onMatch(md.get());
            if (ov[1] > ov[0]) {
                start = ov[1];
            } else {
                // Empty match: go on after the next character (a whole surrogate pair).
                start = ov[1] + 1;
                if (start < n && IsLowSurrogate(subject.text[start]) && IsHighSurrogate(subject.text[start - 1]))
                    ++start;
            }
        }
    }
};

namespace {

std::shared_ptr<const Regex::Compiled> Compile(std::string_view pattern, RegexOptions options) {
    auto c = std::make_shared<Regex::Compiled>();
    c->pattern = std::string(pattern);
    c->options = options;

    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_BSUX;
    if (HasOption(options, RegexOptions::IgnoreCase)) flags |= PCRE2_CASELESS;
    if (HasOption(options, RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
    if (HasOption(options, RegexOptions::Singleline)) flags |= PCRE2_DOTALL;

    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context) throw std::bad_alloc();
    // Only "\n" ends a line, whatever the library was built with.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    std::u16string text = ToUtf16(pattern);
    int error = 0;
    PCRE2_SIZE offset = 0;
    c->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), flags, &error, &offset,
                            context.get());
    // The offset in the message counts UTF-16 units of the pattern, so it can differ from the byte
    // position in the UTF-8 text.
    if (!c->code)
        throw ArgumentException("Invalid pattern '" + c->pattern + "' at offset " + std::to_string(offset) + ": " +
                                    Pcre2Message(error) + ".",
                                "pattern");

    uint32_t captures = 0;
    pcre2_pattern_info(c->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    c->groupCount = static_cast<int>(captures);
    c->groupNames.resize(captures + 1);
    // Every group first gets its number as its name; the name table below then overwrites the
    // named ones. "(?<year>\d+)-(\d+)" ends with "0", "year", "2", so group 1 can no longer be
    // looked up as "1".
    for (uint32_t g = 0; g <= captures; ++g) c->groupNames[g] = std::to_string(g);

    uint32_t nameCount = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(c->code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(c->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(c->code, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
        // Entries have a fixed size in code units: in the 16-bit library the first unit is the
        // group number and the zero-terminated name follows.
        PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entrySize;
        uint32_t number = entry[0];
        std::u16string_view name(reinterpret_cast<const char16_t*>(entry + 1));
        if (number <= captures) c->groupNames[number] = ToUtf8(name);
    }
    return c;
}

// Small LRU of compiled patterns for the one-off IsMatch.
class PatternCache {
public:
    // The result is shared, so a pattern evicted by another thread lives on until the caller's
    // search is done.
    std::shared_ptr<const Regex::Compiled> Get(std::string_view pattern, RegexOptions options) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if ((*it)->options == options && (*it)->pattern == pattern) {
                    // Moves the hit to the front without copying it, which keeps the least
                    // recently used entry at the back for eviction.
                    entries_.splice(entries_.begin(), entries_, it);
                    return entries_.front();
                }
            }
        }
        auto compiled = Compile(pattern, options);  // outside the lock; a bad pattern throws here
        // The lock is taken anew and the list isn't searched again. Two threads that miss on the
        // same pattern at once therefore both insert it, and later lookups take the entry nearer
        // the front.
        std::lock_guard lock(mutex_);
        entries_.push_front(compiled);
        if (entries_.size() > kCapacity) entries_.pop_back();
        return compiled;
    }

private:
    static constexpr std::size_t kCapacity = 16;
    std::mutex mutex_;
    std::list<std::shared_ptr<const Regex::Compiled>> entries_;
};

PatternCache& SharedCache() {
    static PatternCache cache;
    return cache;
}

std::size_t CheckedStart(const std::u16string& text, int start) {
    // `start` counts UTF-16 units, and the length itself is allowed. For a text of one surrogate
    // pair the length is 2, and a start of 1 becomes 2.
    if (start < 0 || static_cast<std::size_t>(start) > text.size())
        throw ArgumentOutOfRangeException("startat", "Start index cannot be less than 0 or greater than input length.");
    auto s = static_cast<std::size_t>(start);
    // The engine works on whole characters: a start inside a surrogate pair moves past it.
    if (s > 0 && s < text.size() && IsLowSurrogate(text[s]) && IsHighSurrogate(text[s - 1])) ++s;
    return s;
}

}  // namespace

// The first group with the name wins. A non-null result only says that the pattern has such a
// group; its `success` tells whether it took part. The pointer refers into this match and must not
// outlive it.
const RegexGroup* RegexMatch::Group(std::string_view name) const {
    for (const auto& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

// A malformed pattern throws ArgumentException here, before any search.
Regex::Regex(std::string_view pattern, RegexOptions options) : compiled_(Compile(pattern, options)) {}

const std::string& Regex::Pattern() const noexcept { return compiled_->pattern; }
RegexOptions Regex::Options() const noexcept { return compiled_->options; }
int Regex::GroupCount() const noexcept { return compiled_->groupCount; }

bool Regex::IsMatch(std::string_view text) const { return IsMatch(text, 0); }

bool Regex::IsMatch(std::string_view text, int start) const {
    Compiled::Subject subject{ToUtf16(text)};
    std::size_t from = CheckedStart(subject.text, start);
    MatchData md = compiled_->NewMatchData();
    return compiled_->Find(subject, from, md.get());
}

RegexMatch Regex::Match(std::string_view text) const { return Match(text, 0); }

RegexMatch Regex::Match(std::string_view text, int start) const {
    Compiled::Subject subject{ToUtf16(text)};
    std::size_t from = CheckedStart(subject.text, start);
    MatchData md = compiled_->NewMatchData();
    // No match is an ordinary result, returned as a default RegexMatch; only engine errors throw.
    if (!compiled_->Find(subject, from, md.get())) return RegexMatch{};
    return compiled_->ToMatch(subject.text, md.get());
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const {
    Compiled::Subject subject{ToUtf16(text)};
    std::vector<RegexMatch> all;
    compiled_->Scan(subject, [&](pcre2_match_data* md) { all.push_back(compiled_->ToMatch(subject.text, md)); });
    return all;
}

namespace {

// One parsed piece of a replacement text.
struct ReplacementPart {
    // Before, After and Whole copy from the searched text, Group and LastGroup from the current
    // match. Only Literal uses the stored text, and only Group uses the number.
    enum Kind { Literal, Group, Before, After, LastGroup, Whole } kind = Literal;
    std::u16string literal;
    int group = 0;
};

// The one-character forms after "$" other than digits and "$".
std::optional<ReplacementPart::Kind> SpecialKind(char16_t ch) {
    switch (ch) {
        case u'&': return ReplacementPart::Group;
        case u'`': return ReplacementPart::Before;
        case u'\'': return ReplacementPart::After;
        case u'+': return ReplacementPart::LastGroup;
        case u'_': return ReplacementPart::Whole;
        default: return std::nullopt;
    }
}

// Splits the replacement text once, so that Replace needn't read it again for each match. A "$"
// that starts no valid reference is kept as plain text, and reading resumes at the character after
// it.
std::vector<ReplacementPart> ParseReplacement(const std::u16string& r, const Regex::Compiled& c) {
    std::vector<ReplacementPart> parts;
    auto literal = [&](std::u16string_view s) {
        // Neighbouring literal pieces are merged into one part.
        if (parts.empty() || parts.back().kind != ReplacementPart::Literal) parts.push_back({});
        parts.back().literal.append(s);
    };
    auto ref = [&](ReplacementPart::Kind kind, int group = 0) { parts.push_back({kind, {}, group}); };
    auto isDigit = [](char16_t ch) { return ch >= u'0' && ch <= u'9'; };

    for (std::size_t i = 0; i < r.size();) {
        if (r[i] != u'$' || i + 1 >= r.size()) {
            literal(std::u16string_view(r).substr(i, 1));
            ++i;
            continue;
        }
        char16_t next = r[i + 1];
        if (next == u'$') {
            literal(u"$");
            i += 2;
        } else if (auto kind = SpecialKind(next)) {
            ref(*kind, 0);  // $& is group 0
            i += 2;
        } else if (isDigit(next)) {
            // The longest run of digits that names a group.
            int best = -1;
            std::size_t bestEnd = i + 1;
            long long number = 0;
            // With one group, "$12" first accepts 1, then sees that 12 is too large and stops,
            // giving group 1 followed by a literal "2". With twelve groups it means group 12.
            // Stopping at the first number that is too large also bounds the value for long digit
            // runs.
            for (std::size_t j = i + 1; j < r.size() && isDigit(r[j]) && number <= c.groupCount; ++j) {
                number = number * 10 + (r[j] - u'0');
                if (number <= c.groupCount) {
                    best = static_cast<int>(number);
                    bestEnd = j + 1;
                }
            }
            if (best < 0) {
                literal(u"$");
                ++i;
            } else {
                ref(ReplacementPart::Group, best);
                i = bestEnd;
            }
        } else if (next == u'{') {
            std::size_t close = r.find(u'}', i + 2);
            int group = -1;
            // A missing "}" and an empty "${}" both leave the group at -1 and so become literal
            // text.
            if (close != std::u16string::npos && close > i + 2) {
                std::u16string_view name = std::u16string_view(r).substr(i + 2, close - i - 2);
                if (std::all_of(name.begin(), name.end(), isDigit)) {
                    // At most nine digits are converted; a longer number, even one padded with
                    // zeros, is treated as no reference.
                    if (name.size() < 10) {
                        long long number = 0;
                        for (char16_t ch : name) number = number * 10 + (ch - u'0');
                        if (number <= c.groupCount) group = static_cast<int>(number);
                    }
                } else {
                    // The lookup needs a zero-terminated name, which a view into the middle of the
                    // text isn't. It returns a negative number for an unknown name.
                    std::u16string zeroEnded(name);
                    int n = pcre2_substring_number_from_name(c.code, reinterpret_cast<PCRE2_SPTR>(zeroEnded.c_str()));
                    if (n >= 0) group = n;
                }
            }
            if (group < 0) {
                literal(u"$");
                ++i;
            } else {
                ref(ReplacementPart::Group, group);
                i = close + 1;
            }
        } else {
            literal(u"$");
            ++i;
        }
    }
    return parts;
}

}  // namespace

std::string Regex::Replace(std::string_view text, std::string_view replacement) const {
    const Compiled& c = *compiled_;
    Compiled::Subject subject{ToUtf16(text)};
    const std::u16string& s = subject.text;
    const auto parts = ParseReplacement(ToUtf16(replacement), c);
    std::u16string out;
    std::size_t last = 0;
    c.Scan(subject, [&](pcre2_match_data* md) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        auto slice = [&](int g) {
            // A group that took no part adds nothing to the output.
            PCRE2_SIZE b = ov[2 * g], e = ov[2 * g + 1];
            if (b != PCRE2_UNSET) out.append(s, b, e - b);
        };
        // First copies the untouched text since the previous match. "a1b2" with "\d" and "<$0>"
        // grows to "a<1>" and then "a<1>b<2>".
        out.append(s, last, ov[0] - last);
        for (const auto& p : parts) {
            switch (p.kind) {
                case ReplacementPart::Literal: out += p.literal; break;
                case ReplacementPart::Group: slice(p.group); break;
                case ReplacementPart::Before: out.append(s, 0, ov[0]); break;
                case ReplacementPart::After: out.append(s, ov[1], std::u16string::npos); break;
                // This is the highest-numbered group, whether or not it took part; in a pattern
                // without groups it is group 0, the whole match.
                case ReplacementPart::LastGroup: slice(c.groupCount); break;
                case ReplacementPart::Whole: out += s; break;
            }
        }
        last = ov[1];
    });
    // Adds the text after the last match, or the entire text when nothing matched.
    out.append(s, last, std::u16string::npos);
    return ToUtf8(out);
}

std::vector<std::string> Regex::Split(std::string_view text) const {
    const Compiled& c = *compiled_;
    Compiled::Subject subject{ToUtf16(text)};
    const std::u16string_view s = subject.text;
    std::vector<std::string> pieces;
    std::size_t last = 0;
    c.Scan(subject, [&](pcre2_match_data* md) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        pieces.push_back(ToUtf8(s.substr(last, ov[0] - last)));
        // Captured text is put between the pieces: "a-b" split by "(-)" gives "a", "-", "b".
        // Groups that took no part are left out, so the number of pieces can vary from match to
        // match.
        for (int g = 1; g <= c.groupCount; ++g)
            if (ov[2 * g] != PCRE2_UNSET) pieces.push_back(ToUtf8(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
        last = ov[1];
    });
    // The tail is added even when empty, so "a," split by "," gives "a" and "", and a text without
    // a match comes back as a single piece.
    pieces.push_back(ToUtf8(s.substr(last)));
    return pieces;
}

bool Regex::IsMatch(std::string_view text, std::string_view pattern, RegexOptions options) {
    // Holding the shared pointer in a local keeps the compiled pattern alive for the whole search.
    auto compiled = SharedCache().Get(pattern, options);
    Compiled::Subject subject{ToUtf16(text)};
    MatchData md = compiled->NewMatchData();
    return compiled->Find(subject, 0, md.get());
}

}  // namespace corelib
