/*
 * Decides whether the answer to a ranged GET can be appended, replaces the whole resource or must
 * be refused. JudgeRangeAnswer checks the body against its own length header first and then by
 * status, with small parsers that accept a header only when all of it fits the expected form.
 * Nothing is thrown for a bad header: it becomes a Fail verdict with a reason.
 */
#include "net/RangeAnswer.h"

#include <charconv>
#include <string_view>

namespace vask {

namespace {

std::string_view Trim(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Reads a non-negative decimal at the front of `s`, moving past it.
bool TakeNumber(std::string_view& s, std::int64_t& out) noexcept {
    // from_chars would accept a leading minus for a signed type; asking for a digit first keeps
    // results non-negative, which the unsigned casts below rely on.
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // A number beyond int64 ends here and is not clamped.
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
    return true;
}

struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// "bytes first-last/total" or "bytes first-last/*".
std::optional<ContentRange> ParseContentRange(std::string_view s) {
    s = Trim(s);
    constexpr std::string_view kUnit = "bytes ";
    if (!s.starts_with(kUnit)) return std::nullopt;
    s = Trim(s.substr(kUnit.size()));
    ContentRange r;
    if (!TakeNumber(s, r.first) || s.empty() || s.front() != '-') return std::nullopt;
    s.remove_prefix(1);
    if (!TakeNumber(s, r.last) || s.empty() || s.front() != '/') return std::nullopt;
    s.remove_prefix(1);
    if (r.last < r.first) return std::nullopt;
    // An unknown total is accepted, as there is nothing to compare it with.
    if (s == "*") return r;
    std::int64_t total = 0;
    // Positions count from zero, so the total must exceed the last one: "bytes 0-99/100" passes,
    // "bytes 0-99/99" does not.
    if (!TakeNumber(s, total) || !s.empty() || total <= r.last) return std::nullopt;
    return r;
}

RangeVerdict Fail(std::string reason) { return {RangeUse::Fail, std::move(reason)}; }

}  // namespace

std::optional<std::int64_t> ParseContentLength(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = Trim(*text);
    std::int64_t v = 0;
    // Anything left after the digits refuses the value, so "12a" gives none.
    if (!TakeNumber(s, v) || !s.empty()) return std::nullopt;
    return v;
}

RangeVerdict JudgeRangeAnswer(const RangeAnswer& a, std::int64_t position, std::int64_t end, std::int64_t size) {
    const std::string asked = "bytes=" + std::to_string(position) + "-" + std::to_string(end);
    if (a.bodyLength == 0) return Fail("empty answer to " + asked);
    // A missing Content-Length is no failure; one that is present must parse and match.
    if (a.contentLength) {
        const auto length = ParseContentLength(a.contentLength);
        if (!length || static_cast<std::uint64_t>(*length) != a.bodyLength)
            return Fail("answer to " + asked + " does not match its Content-Length");
    }
    if (a.status == 206) {
        const auto range = a.contentRange ? ParseContentRange(*a.contentRange) : std::nullopt;
        if (!range) return Fail("answer to " + asked + " without a valid Content-Range");
        if (range->first != position) return Fail("answer to " + asked + " does not start at " + std::to_string(position));
        if (range->last > end) return Fail("answer to " + asked + " runs past " + std::to_string(end));
        // Both ends are inclusive: 100-199 is 199 - 100 + 1 = 100 bytes. A range ending before
        // `end` still serves, and the caller gets fewer bytes than it asked for.
        if (static_cast<std::uint64_t>(range->last - range->first) + 1 != a.bodyLength)
            return Fail("answer to " + asked + " does not match its Content-Range");
        return {RangeUse::Append, {}};
    }
    if (a.status == 200) {
        // The sign is tested first, since a negative size would turn into a huge unsigned number
        // in the comparison.
        if (size < 0 || a.bodyLength != static_cast<std::uint64_t>(size))
            return Fail("whole answer of " + std::to_string(a.bodyLength) + " bytes for " + std::to_string(size));
        return {RangeUse::Whole, {}};
    }
    return Fail("answer " + std::to_string(a.status) + " to " + asked);
}

}  // namespace vask
