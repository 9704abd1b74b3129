#pragma once
// Command lines of the project's programs: a table of options, one row per option, parsed
// into the program's own options struct. Every error names the option and what is wrong; the
// usage lists every row.
//
//   const std::vector<cli::Option<Opts>> rows = {
//       {"--fps", "F", "frames per second, 1 to 1000", [](Opts& o, cli::Args& a) { o.fps = a.Number(1, 1000); }},
//       {"--realtime", "", "pace frames to the wall clock", [](Opts& o, cli::Args&) { o.realtime = true; }},
//   };

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vask::cli {

// A wrong command line; the text names the option (or argument) and the problem.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values that follow an option, read by the option's row.
class Args {
public:
    Args(const std::vector<std::string_view>& args, std::size_t& next, std::string_view option)
        : args_(args), next_(next), option_(option) {}

    // The next argument; an error when there is none.
    std::string_view Value() {
        if (next_ >= args_.size()) Fail("needs a value");
        return args_[next_++];
    }
    // The next argument when there is one that `accept` takes.
    std::optional<std::string_view> MaybeValue(bool (*accept)(std::string_view)) {
        if (next_ >= args_.size() || !accept(args_[next_])) return std::nullopt;
        return args_[next_++];
    }
    // A finite decimal number in [lo, hi] ("inf", "nan" and out-of-range values are refused).
    double Number(double lo, double hi) {
        const std::string_view text = Value();
        double v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || v < lo || v > hi)
            Fail("'" + std::string(text) + "' is not a number from " + Text(lo) + " to " + Text(hi));
        return v;
    }
    // A whole number in [lo, hi].
    long long Integer(long long lo, long long hi) {
        const std::string_view text = Value();
        long long v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lo || v > hi)
            Fail("'" + std::string(text) + "' is not a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi));
        return v;
    }
    // A non-empty text.
    std::string Text() {
        const std::string_view text = Value();
        if (text.empty()) Fail("needs a non-empty value");
        return std::string(text);
    }
    // One of `choices`; its index.
    std::size_t Choice(std::initializer_list<std::string_view> choices) {
        const std::string_view text = Value();
        std::size_t i = 0;
        std::string all;
        for (auto c : choices) {
            if (c == text) return i;
            all += (i++ ? "|" : "") + std::string(c);
        }
        Fail("'" + std::string(text) + "' is not one of " + all);
    }
    [[noreturn]] void Fail(const std::string& problem) const { throw UsageError(std::string(option_) + ": " + problem); }

private:
    static std::string Text(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    const std::vector<std::string_view>& args_;
    std::size_t& next_;
    std::string_view option_;
};

template <class T>
struct Option {
    std::string_view name;   // "--fps"
    std::string_view value;  // what follows it in the usage ("F"); empty for a flag
    std::string_view help;
    void (*apply)(T&, Args&);
};

// The usage text: `synopsis` lines, then one line per row.
template <class T>
std::string Usage(std::string_view synopsis, const std::vector<Option<T>>& rows) {
    std::string out = "usage: " + std::string(synopsis) + "\n\noptions:\n";
    for (const auto& r : rows) {
        std::string left = "  " + std::string(r.name);
        if (!r.value.empty()) left += " " + std::string(r.value);
        if (left.size() < 24) left.resize(24, ' ');
        else left += "\n" + std::string(24, ' ');
        out += left + std::string(r.help) + "\n";
    }
    return out;
}

// True when `flag` is among the arguments (before a "--").
inline bool Has(const std::vector<std::string_view>& args, std::string_view flag) {
    for (auto a : args) {
        if (a == "--") return false;
        if (a == flag) return true;
    }
    return false;
}

// Applies the rows to `options`; returns the arguments that are not options, in order. An
// argument after "--" is never an option.
template <class T>
std::vector<std::string> Parse(const std::vector<std::string_view>& args, const std::vector<Option<T>>& rows, T& options) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size();) {
        const std::string_view a = args[i++];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            positional.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const Option<T>* row = nullptr;
        for (const auto& r : rows)
            if (r.name == a) row = &r;
        if (!row) throw UsageError("unknown option '" + std::string(a) + "'");
        Args values(args, i, a);
        row->apply(options, values);
    }
    return positional;
}

}  // namespace vask::cli
