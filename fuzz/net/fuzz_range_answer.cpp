// The judgement of one ranged answer: status, Content-Range, Content-Length and body length
// from the input, against a position, end and size from the input. A verdict that would write
// outside the range asked for, or take a body of the wrong size as the whole resource, traps.
//
// Input: 2 bytes status, 3 x 4 bytes (position, span, size extra), 4 bytes body length, then
// the Content-Range text, a newline and the Content-Length text (a missing part: no header).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "net/RangeAnswer.h"

namespace {

std::uint32_t Take32(const std::uint8_t*& p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 18) return 0;
    const std::uint8_t* p = data;
    vask::RangeAnswer a;
    a.status = static_cast<long>(p[0] | (p[1] << 8)) % 1000;
    p += 2;
    const std::int64_t position = Take32(p);
    const std::int64_t end = position + (Take32(p) & 0xFFFFFF);
    const std::int64_t total = end + 1 + (Take32(p) & 0xFFFFFF);
    a.bodyLength = Take32(p);
    const std::string_view rest(reinterpret_cast<const char*>(p), size - 18);
    const auto nl = rest.find('\n');
    if (!rest.empty()) a.contentRange = std::string(rest.substr(0, nl));
    if (nl != std::string_view::npos) a.contentLength = std::string(rest.substr(nl + 1));

    const vask::RangeVerdict v = vask::JudgeRangeAnswer(a, position, end, total);
    switch (v.use) {
        case vask::RangeUse::Append:
            if (a.status != 206 || a.bodyLength == 0 ||
                a.bodyLength > static_cast<std::uint64_t>(end - position + 1) || !v.reason.empty())
                __builtin_trap();
            break;
        case vask::RangeUse::Whole:
            if (a.status != 200 || a.bodyLength != static_cast<std::uint64_t>(total) || !v.reason.empty())
                __builtin_trap();
            break;
        case vask::RangeUse::Fail:
            if (v.reason.empty()) __builtin_trap();
            break;
    }
    vask::ParseContentLength(a.contentLength);
    return 0;
}
