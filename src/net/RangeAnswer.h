#pragma once
// How a download task uses the answer to one ranged GET: append it at the resume position,
// take it as the whole resource, or fail.

#include <cstdint>
#include <optional>
#include <string>

namespace vask {

struct RangeAnswer {
    long status = 0;
    std::optional<std::string> contentRange;   // the "Content-Range" header as received
    std::optional<std::string> contentLength;  // the "Content-Length" header as received
    std::uint64_t bodyLength = 0;
};

enum class RangeUse { Append, Whole, Fail };

struct RangeVerdict {
    RangeUse use = RangeUse::Fail;
    std::string reason;  // why the answer cannot serve; empty otherwise
};

// The answer to "bytes=position-end" of a resource of `size` bytes (0 <= position <= end < size).
// 206 serves when its Content-Range starts at `position`, ends at or before `end` and spans the
// body; 200 serves as the whole resource when its body holds `size` bytes; a body that does not
// match its own Content-Length, an empty body and every other status fail.
RangeVerdict JudgeRangeAnswer(const RangeAnswer& answer, std::int64_t position, std::int64_t end, std::int64_t size);

// A decimal "Content-Length" value: digits only (blanks around allowed), within int64.
std::optional<std::int64_t> ParseContentLength(const std::optional<std::string>& text);

}  // namespace vask
