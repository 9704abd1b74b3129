// Text helpers: UTF-8/UTF-16 conversion and counting, character classes, trimming.

#include "platform/corelib/Text.h"

#include <algorithm>
#include <cstring>

#include "platform/corelib/Exceptions.h"

namespace corelib {
namespace {

// One decoded code point and the bytes it took; ill-formed input gives U+FFFD over the
// maximal ill-formed subpart (at least one byte).
struct Decoded {
    // Ill-formed input is reported here as U+FFFD. Surrogate values do not come out of decoding,
    // because the ED lead is limited below.
    char32_t cp;
    // At least 1 even for bad input, so a loop that adds it to its pointer makes progress.
    uint32_t len;
    // Tells a real U+FFFD in the text from one put in for bad bytes. Both have the same cp, and
    // the trimming functions and Utf16Substr treat them differently.
    bool valid;
};

// Needs p < end: the first byte is read without a test. Bytes after it are checked against end, so
// a cut-off sequence at the end of the text is reported as ill-formed and not read past.
inline Decoded DecodeOne(const unsigned char* p, const unsigned char* end) {
    const unsigned b0 = p[0];
    if (b0 < 0x80) return {b0, 1, true};
    unsigned need;
    // The allowed range of the first continuation byte. Some lead bytes narrow it below; later
    // continuation bytes use the full 80-BF again.
    unsigned lo = 0x80, hi = 0xBF;
    char32_t cp;
    // C0 and C1 match no branch and end as errors, since they could only start a two-byte form of
    // a value below 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // After E0, a byte below A0 would spell a value under U+0800 in too many bytes. After ED,
        // a byte above 9F would give U+D800-U+DFFF, the surrogates, which UTF-8 may not hold.
        if (b0 == 0xE0) lo = 0xA0;
        else if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        // After F0, a byte below 90 would spell a value under U+10000 in too many bytes. After F4,
        // a byte above 8F would pass U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        else if (b0 == 0xF4) hi = 0x8F;
    } else {
        // A stray continuation byte, C0, C1 or F5-FF: just this byte is consumed, so decoding can
        // resume on the very next one.
        return {kReplacementChar, 1, false};
    }
    const unsigned char* q = p + 1;
    // Each continuation byte adds six bits. For E2 82 AC, cp starts as 0x02, becomes 0x82 after 82
    // and 0x20AC after AC.
    for (unsigned k = 0; k < need; ++k, ++q) {
        if (q == end) return {kReplacementChar, static_cast<uint32_t>(q - p), false};
        const unsigned b = *q;
        // The offending byte is left out of the length, because it may start a character of its
        // own. E2 82 41 gives one U+FFFD of length 2, and the next call decodes the 41 as "A".
        if (b < lo || b > hi) return {kReplacementChar, static_cast<uint32_t>(q - p), false};
        // The narrowed range was for the first continuation byte alone. Kept longer, it would
        // reject valid text such as E0 A0 80.
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, true};
}

// Plain char may be signed, and then a byte such as 0xC3 would be negative and pass the "< 0x80"
// tests. Decoding therefore works on unsigned bytes.
inline const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// U+FFFD in UTF-8. The array also has a terminating zero, so the places that append it pass the
// length 3.
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Both ends are inclusive. The table must stay sorted by first and free of overlaps, because
// ClassOf looks at a single candidate range.
struct ClassRange {
    uint16_t first, last;
    uint8_t kind;  // 1 letter, 2 decimal digit
};
// Stands for the characters first, first + stride and so on, count of them, each mapped by adding
// delta. {0x0101, 24, 2, -1} covers the odd values 0x0101 to 0x012F and maps each to the even
// value before it.
struct CaseRun {
    uint16_t first;
    // The number of characters mapped, not the width of the span: with stride 2 the span is about
    // twice as wide.
    uint16_t count;
    // Used as a divisor in MapCase, so it must not be 0.
    uint8_t stride;
    // Wider than 16 bits because deltas such as 42319 and -42319 do not fit in an int16_t.
    int32_t delta;
};

// Generated from the Unicode character database (BMP only).
// 417 class ranges
constexpr ClassRange kClassRanges[] = {
    {0x0030, 0x0039, 2}, {0x0041, 0x005A, 1}, {0x0061, 0x007A, 1}, {0x00AA, 0x00AA, 1},
    {0x00B5, 0x00B5, 1}, {0x00BA, 0x00BA, 1}, {0x00C0, 0x00D6, 1}, {0x00D8, 0x00F6, 1},
    {0x00F8, 0x02C1, 1}, {0x02C6, 0x02D1, 1}, {0x02E0, 0x02E4, 1}, {0x02EC, 0x02EC, 1},
    {0x02EE, 0x02EE, 1}, {0x0370, 0x0374, 1}, {0x0376, 0x0377, 1}, {0x037A, 0x037D, 1},
    {0x037F, 0x037F, 1}, {0x0386, 0x0386, 1}, {0x0388, 0x038A, 1}, {0x038C, 0x038C, 1},
    {0x038E, 0x03A1, 1}, {0x03A3, 0x03F5, 1}, {0x03F7, 0x0481, 1}, {0x048A, 0x052F, 1},
    {0x0531, 0x0556, 1}, {0x0559, 0x0559, 1}, {0x0560, 0x0588, 1}, {0x05D0, 0x05EA, 1},
    {0x05EF, 0x05F2, 1}, {0x0620, 0x064A, 1}, {0x0660, 0x0669, 2}, {0x066E, 0x066F, 1},
    {0x0671, 0x06D3, 1}, {0x06D5, 0x06D5, 1}, {0x06E5, 0x06E6, 1}, {0x06EE, 0x06EF, 1},
    {0x06F0, 0x06F9, 2}, {0x06FA, 0x06FC, 1}, {0x06FF, 0x06FF, 1}, {0x0710, 0x0710, 1},
    {0x0712, 0x072F, 1}, {0x074D, 0x07A5, 1}, {0x07B1, 0x07B1, 1}, {0x07C0, 0x07C9, 2},
    {0x07CA, 0x07EA, 1}, {0x07F4, 0x07F5, 1}, {0x07FA, 0x07FA, 1}, {0x0800, 0x0815, 1},
    {0x081A, 0x081A, 1}, {0x0824, 0x0824, 1}, {0x0828, 0x0828, 1}, {0x0840, 0x0858, 1},
    {0x0860, 0x086A, 1}, {0x0870, 0x0887, 1}, {0x0889, 0x088E, 1}, {0x08A0, 0x08C9, 1},
    {0x0904, 0x0939, 1}, {0x093D, 0x093D, 1}, {0x0950, 0x0950, 1}, {0x0958, 0x0961, 1},
    {0x0966, 0x096F, 2}, {0x0971, 0x0980, 1}, {0x0985, 0x098C, 1}, {0x098F, 0x0990, 1},
    {0x0993, 0x09A8, 1}, {0x09AA, 0x09B0, 1}, {0x09B2, 0x09B2, 1}, {0x09B6, 0x09B9, 1},
    {0x09BD, 0x09BD, 1}, {0x09CE, 0x09CE, 1}, {0x09DC, 0x09DD, 1}, {0x09DF, 0x09E1, 1},
    {0x09E6, 0x09EF, 2}, {0x09F0, 0x09F1, 1}, {0x09FC, 0x09FC, 1}, {0x0A05, 0x0A0A, 1},
    {0x0A0F, 0x0A10, 1}, {0x0A13, 0x0A28, 1}, {0x0A2A, 0x0A30, 1}, {0x0A32, 0x0A33, 1},
    {0x0A35, 0x0A36, 1}, {0x0A38, 0x0A39, 1}, {0x0A59, 0x0A5C, 1}, {0x0A5E, 0x0A5E, 1},
    {0x0A66, 0x0A6F, 2}, {0x0A72, 0x0A74, 1}, {0x0A85, 0x0A8D, 1}, {0x0A8F, 0x0A91, 1},
    {0x0A93, 0x0AA8, 1}, {0x0AAA, 0x0AB0, 1}, {0x0AB2, 0x0AB3, 1}, {0x0AB5, 0x0AB9, 1},
    {0x0ABD, 0x0ABD, 1}, {0x0AD0, 0x0AD0, 1}, {0x0AE0, 0x0AE1, 1}, {0x0AE6, 0x0AEF, 2},
    {0x0AF9, 0x0AF9, 1}, {0x0B05, 0x0B0C, 1}, {0x0B0F, 0x0B10, 1}, {0x0B13, 0x0B28, 1},
    {0x0B2A, 0x0B30, 1}, {0x0B32, 0x0B33, 1}, {0x0B35, 0x0B39, 1}, {0x0B3D, 0x0B3D, 1},
    {0x0B5C, 0x0B5D, 1}, {0x0B5F, 0x0B61, 1}, {0x0B66, 0x0B6F, 2}, {0x0B71, 0x0B71, 1},
    {0x0B83, 0x0B83, 1}, {0x0B85, 0x0B8A, 1}, {0x0B8E, 0x0B90, 1}, {0x0B92, 0x0B95, 1},
    {0x0B99, 0x0B9A, 1}, {0x0B9C, 0x0B9C, 1}, {0x0B9E, 0x0B9F, 1}, {0x0BA3, 0x0BA4, 1},
    {0x0BA8, 0x0BAA, 1}, {0x0BAE, 0x0BB9, 1}, {0x0BD0, 0x0BD0, 1}, {0x0BE6, 0x0BEF, 2},
    {0x0C05, 0x0C0C, 1}, {0x0C0E, 0x0C10, 1}, {0x0C12, 0x0C28, 1}, {0x0C2A, 0x0C39, 1},
    {0x0C3D, 0x0C3D, 1}, {0x0C58, 0x0C5A, 1}, {0x0C5D, 0x0C5D, 1}, {0x0C60, 0x0C61, 1},
    {0x0C66, 0x0C6F, 2}, {0x0C80, 0x0C80, 1}, {0x0C85, 0x0C8C, 1}, {0x0C8E, 0x0C90, 1},
    {0x0C92, 0x0CA8, 1}, {0x0CAA, 0x0CB3, 1}, {0x0CB5, 0x0CB9, 1}, {0x0CBD, 0x0CBD, 1},
    {0x0CDD, 0x0CDE, 1}, {0x0CE0, 0x0CE1, 1}, {0x0CE6, 0x0CEF, 2}, {0x0CF1, 0x0CF2, 1},
    {0x0D04, 0x0D0C, 1}, {0x0D0E, 0x0D10, 1}, {0x0D12, 0x0D3A, 1}, {0x0D3D, 0x0D3D, 1},
    {0x0D4E, 0x0D4E, 1}, {0x0D54, 0x0D56, 1}, {0x0D5F, 0x0D61, 1}, {0x0D66, 0x0D6F, 2},
    {0x0D7A, 0x0D7F, 1}, {0x0D85, 0x0D96, 1}, {0x0D9A, 0x0DB1, 1}, {0x0DB3, 0x0DBB, 1},
    {0x0DBD, 0x0DBD, 1}, {0x0DC0, 0x0DC6, 1}, {0x0DE6, 0x0DEF, 2}, {0x0E01, 0x0E30, 1},
    {0x0E32, 0x0E33, 1}, {0x0E40, 0x0E46, 1}, {0x0E50, 0x0E59, 2}, {0x0E81, 0x0E82, 1},
    {0x0E84, 0x0E84, 1}, {0x0E86, 0x0E8A, 1}, {0x0E8C, 0x0EA3, 1}, {0x0EA5, 0x0EA5, 1},
    {0x0EA7, 0x0EB0, 1}, {0x0EB2, 0x0EB3, 1}, {0x0EBD, 0x0EBD, 1}, {0x0EC0, 0x0EC4, 1},
    {0x0EC6, 0x0EC6, 1}, {0x0ED0, 0x0ED9, 2}, {0x0EDC, 0x0EDF, 1}, {0x0F00, 0x0F00, 1},
    {0x0F20, 0x0F29, 2}, {0x0F40, 0x0F47, 1}, {0x0F49, 0x0F6C, 1}, {0x0F88, 0x0F8C, 1},
    {0x1000, 0x102A, 1}, {0x103F, 0x103F, 1}, {0x1040, 0x1049, 2}, {0x1050, 0x1055, 1},
    {0x105A, 0x105D, 1}, {0x1061, 0x1061, 1}, {0x1065, 0x1066, 1}, {0x106E, 0x1070, 1},
    {0x1075, 0x1081, 1}, {0x108E, 0x108E, 1}, {0x1090, 0x1099, 2}, {0x10A0, 0x10C5, 1},
    {0x10C7, 0x10C7, 1}, {0x10CD, 0x10CD, 1}, {0x10D0, 0x10FA, 1}, {0x10FC, 0x1248, 1},
    {0x124A, 0x124D, 1}, {0x1250, 0x1256, 1}, {0x1258, 0x1258, 1}, {0x125A, 0x125D, 1},
    {0x1260, 0x1288, 1}, {0x128A, 0x128D, 1}, {0x1290, 0x12B0, 1}, {0x12B2, 0x12B5, 1},
    {0x12B8, 0x12BE, 1}, {0x12C0, 0x12C0, 1}, {0x12C2, 0x12C5, 1}, {0x12C8, 0x12D6, 1},
    {0x12D8, 0x1310, 1}, {0x1312, 0x1315, 1}, {0x1318, 0x135A, 1}, {0x1380, 0x138F, 1},
    {0x13A0, 0x13F5, 1}, {0x13F8, 0x13FD, 1}, {0x1401, 0x166C, 1}, {0x166F, 0x167F, 1},
    {0x1681, 0x169A, 1}, {0x16A0, 0x16EA, 1}, {0x16F1, 0x16F8, 1}, {0x1700, 0x1711, 1},
    {0x171F, 0x1731, 1}, {0x1740, 0x1751, 1}, {0x1760, 0x176C, 1}, {0x176E, 0x1770, 1},
    {0x1780, 0x17B3, 1}, {0x17D7, 0x17D7, 1}, {0x17DC, 0x17DC, 1}, {0x17E0, 0x17E9, 2},
    {0x1810, 0x1819, 2}, {0x1820, 0x1878, 1}, {0x1880, 0x1884, 1}, {0x1887, 0x18A8, 1},
    {0x18AA, 0x18AA, 1}, {0x18B0, 0x18F5, 1}, {0x1900, 0x191E, 1}, {0x1946, 0x194F, 2},
    {0x1950, 0x196D, 1}, {0x1970, 0x1974, 1}, {0x1980, 0x19AB, 1}, {0x19B0, 0x19C9, 1},
    {0x19D0, 0x19D9, 2}, {0x1A00, 0x1A16, 1}, {0x1A20, 0x1A54, 1}, {0x1A80, 0x1A89, 2},
    {0x1A90, 0x1A99, 2}, {0x1AA7, 0x1AA7, 1}, {0x1B05, 0x1B33, 1}, {0x1B45, 0x1B4C, 1},
    {0x1B50, 0x1B59, 2}, {0x1B83, 0x1BA0, 1}, {0x1BAE, 0x1BAF, 1}, {0x1BB0, 0x1BB9, 2},
    {0x1BBA, 0x1BE5, 1}, {0x1C00, 0x1C23, 1}, {0x1C40, 0x1C49, 2}, {0x1C4D, 0x1C4F, 1},
    {0x1C50, 0x1C59, 2}, {0x1C5A, 0x1C7D, 1}, {0x1C80, 0x1C88, 1}, {0x1C90, 0x1CBA, 1},
    {0x1CBD, 0x1CBF, 1}, {0x1CE9, 0x1CEC, 1}, {0x1CEE, 0x1CF3, 1}, {0x1CF5, 0x1CF6, 1},
    {0x1CFA, 0x1CFA, 1}, {0x1D00, 0x1DBF, 1}, {0x1E00, 0x1F15, 1}, {0x1F18, 0x1F1D, 1},
    {0x1F20, 0x1F45, 1}, {0x1F48, 0x1F4D, 1}, {0x1F50, 0x1F57, 1}, {0x1F59, 0x1F59, 1},
    {0x1F5B, 0x1F5B, 1}, {0x1F5D, 0x1F5D, 1}, {0x1F5F, 0x1F7D, 1}, {0x1F80, 0x1FB4, 1},
    {0x1FB6, 0x1FBC, 1}, {0x1FBE, 0x1FBE, 1}, {0x1FC2, 0x1FC4, 1}, {0x1FC6, 0x1FCC, 1},
    {0x1FD0, 0x1FD3, 1}, {0x1FD6, 0x1FDB, 1}, {0x1FE0, 0x1FEC, 1}, {0x1FF2, 0x1FF4, 1},
    {0x1FF6, 0x1FFC, 1}, {0x2071, 0x2071, 1}, {0x207F, 0x207F, 1}, {0x2090, 0x209C, 1},
    {0x2102, 0x2102, 1}, {0x2107, 0x2107, 1}, {0x210A, 0x2113, 1}, {0x2115, 0x2115, 1},
    {0x2119, 0x211D, 1}, {0x2124, 0x2124, 1}, {0x2126, 0x2126, 1}, {0x2128, 0x2128, 1},
    {0x212A, 0x212D, 1}, {0x212F, 0x2139, 1}, {0x213C, 0x213F, 1}, {0x2145, 0x2149, 1},
    {0x214E, 0x214E, 1}, {0x2183, 0x2184, 1}, {0x2C00, 0x2CE4, 1}, {0x2CEB, 0x2CEE, 1},
    {0x2CF2, 0x2CF3, 1}, {0x2D00, 0x2D25, 1}, {0x2D27, 0x2D27, 1}, {0x2D2D, 0x2D2D, 1},
    {0x2D30, 0x2D67, 1}, {0x2D6F, 0x2D6F, 1}, {0x2D80, 0x2D96, 1}, {0x2DA0, 0x2DA6, 1},
    {0x2DA8, 0x2DAE, 1}, {0x2DB0, 0x2DB6, 1}, {0x2DB8, 0x2DBE, 1}, {0x2DC0, 0x2DC6, 1},
    {0x2DC8, 0x2DCE, 1}, {0x2DD0, 0x2DD6, 1}, {0x2DD8, 0x2DDE, 1}, {0x2E2F, 0x2E2F, 1},
    {0x3005, 0x3006, 1}, {0x3031, 0x3035, 1}, {0x303B, 0x303C, 1}, {0x3041, 0x3096, 1},
    {0x309D, 0x309F, 1}, {0x30A1, 0x30FA, 1}, {0x30FC, 0x30FF, 1}, {0x3105, 0x312F, 1},
    {0x3131, 0x318E, 1}, {0x31A0, 0x31BF, 1}, {0x31F0, 0x31FF, 1}, {0x3400, 0x4DBF, 1},
    {0x4E00, 0xA48C, 1}, {0xA4D0, 0xA4FD, 1}, {0xA500, 0xA60C, 1}, {0xA610, 0xA61F, 1},
    {0xA620, 0xA629, 2}, {0xA62A, 0xA62B, 1}, {0xA640, 0xA66E, 1}, {0xA67F, 0xA69D, 1},
    {0xA6A0, 0xA6E5, 1}, {0xA717, 0xA71F, 1}, {0xA722, 0xA788, 1}, {0xA78B, 0xA7CA, 1},
    {0xA7D0, 0xA7D1, 1}, {0xA7D3, 0xA7D3, 1}, {0xA7D5, 0xA7D9, 1}, {0xA7F2, 0xA801, 1},
    {0xA803, 0xA805, 1}, {0xA807, 0xA80A, 1}, {0xA80C, 0xA822, 1}, {0xA840, 0xA873, 1},
    {0xA882, 0xA8B3, 1}, {0xA8D0, 0xA8D9, 2}, {0xA8F2, 0xA8F7, 1}, {0xA8FB, 0xA8FB, 1},
    {0xA8FD, 0xA8FE, 1}, {0xA900, 0xA909, 2}, {0xA90A, 0xA925, 1}, {0xA930, 0xA946, 1},
    {0xA960, 0xA97C, 1}, {0xA984, 0xA9B2, 1}, {0xA9CF, 0xA9CF, 1}, {0xA9D0, 0xA9D9, 2},
    {0xA9E0, 0xA9E4, 1}, {0xA9E6, 0xA9EF, 1}, {0xA9F0, 0xA9F9, 2}, {0xA9FA, 0xA9FE, 1},
    {0xAA00, 0xAA28, 1}, {0xAA40, 0xAA42, 1}, {0xAA44, 0xAA4B, 1}, {0xAA50, 0xAA59, 2},
    {0xAA60, 0xAA76, 1}, {0xAA7A, 0xAA7A, 1}, {0xAA7E, 0xAAAF, 1}, {0xAAB1, 0xAAB1, 1},
    {0xAAB5, 0xAAB6, 1}, {0xAAB9, 0xAABD, 1}, {0xAAC0, 0xAAC0, 1}, {0xAAC2, 0xAAC2, 1},
    {0xAADB, 0xAADD, 1}, {0xAAE0, 0xAAEA, 1}, {0xAAF2, 0xAAF4, 1}, {0xAB01, 0xAB06, 1},
    {0xAB09, 0xAB0E, 1}, {0xAB11, 0xAB16, 1}, {0xAB20, 0xAB26, 1}, {0xAB28, 0xAB2E, 1},
    {0xAB30, 0xAB5A, 1}, {0xAB5C, 0xAB69, 1}, {0xAB70, 0xABE2, 1}, {0xABF0, 0xABF9, 2},
    {0xAC00, 0xD7A3, 1}, {0xD7B0, 0xD7C6, 1}, {0xD7CB, 0xD7FB, 1}, {0xF900, 0xFA6D, 1},
    {0xFA70, 0xFAD9, 1}, {0xFB00, 0xFB06, 1}, {0xFB13, 0xFB17, 1}, {0xFB1D, 0xFB1D, 1},
    {0xFB1F, 0xFB28, 1}, {0xFB2A, 0xFB36, 1}, {0xFB38, 0xFB3C, 1}, {0xFB3E, 0xFB3E, 1},
    {0xFB40, 0xFB41, 1}, {0xFB43, 0xFB44, 1}, {0xFB46, 0xFBB1, 1}, {0xFBD3, 0xFD3D, 1},
    {0xFD50, 0xFD8F, 1}, {0xFD92, 0xFDC7, 1}, {0xFDF0, 0xFDFB, 1}, {0xFE70, 0xFE74, 1},
    {0xFE76, 0xFEFC, 1}, {0xFF10, 0xFF19, 2}, {0xFF21, 0xFF3A, 1}, {0xFF41, 0xFF5A, 1},
    {0xFF66, 0xFFBE, 1}, {0xFFC2, 0xFFC7, 1}, {0xFFCA, 0xFFCF, 1}, {0xFFD2, 0xFFD7, 1},
    {0xFFDA, 0xFFDC, 1},
};
// 1190 pairs, 190 runs
constexpr CaseRun kUpperRuns[] = {
    {0x0061, 26, 1, -32}, {0x00B5, 1, 1, 743}, {0x00E0, 23, 1, -32}, {0x00F8, 7, 1, -32},
    {0x00FF, 1, 1, 121}, {0x0101, 24, 2, -1}, {0x0131, 1, 1, -232}, {0x0133, 3, 2, -1},
    {0x013A, 8, 2, -1}, {0x014B, 23, 2, -1}, {0x017A, 3, 2, -1}, {0x017F, 1, 1, -300},
    {0x0180, 1, 1, 195}, {0x0183, 2, 2, -1}, {0x0188, 1, 1, -1}, {0x018C, 1, 1, -1},
    {0x0192, 1, 1, -1}, {0x0195, 1, 1, 97}, {0x0199, 1, 1, -1}, {0x019A, 1, 1, 163},
    {0x019E, 1, 1, 130}, {0x01A1, 3, 2, -1}, {0x01A8, 1, 1, -1}, {0x01AD, 1, 1, -1},
    {0x01B0, 1, 1, -1}, {0x01B4, 2, 2, -1}, {0x01B9, 1, 1, -1}, {0x01BD, 1, 1, -1},
    {0x01BF, 1, 1, 56}, {0x01C5, 1, 1, -1}, {0x01C6, 1, 1, -2}, {0x01C8, 1, 1, -1},
    {0x01C9, 1, 1, -2}, {0x01CB, 1, 1, -1}, {0x01CC, 1, 1, -2}, {0x01CE, 8, 2, -1},
    {0x01DD, 1, 1, -79}, {0x01DF, 9, 2, -1}, {0x01F2, 1, 1, -1}, {0x01F3, 1, 1, -2},
    {0x01F5, 1, 1, -1}, {0x01F9, 20, 2, -1}, {0x0223, 9, 2, -1}, {0x023C, 1, 1, -1},
    {0x023F, 2, 1, 10815}, {0x0242, 1, 1, -1}, {0x0247, 5, 2, -1}, {0x0250, 1, 1, 10783},
    {0x0251, 1, 1, 10780}, {0x0252, 1, 1, 10782}, {0x0253, 1, 1, -210}, {0x0254, 1, 1, -206},
    {0x0256, 2, 1, -205}, {0x0259, 1, 1, -202}, {0x025B, 1, 1, -203}, {0x025C, 1, 1, 42319},
    {0x0260, 1, 1, -205}, {0x0261, 1, 1, 42315}, {0x0263, 1, 1, -207}, {0x0265, 1, 1, 42280},
    {0x0266, 1, 1, 42308}, {0x0268, 1, 1, -209}, {0x0269, 1, 1, -211}, {0x026A, 1, 1, 42308},
    {0x026B, 1, 1, 10743}, {0x026C, 1, 1, 42305}, {0x026F, 1, 1, -211}, {0x0271, 1, 1, 10749},
    {0x0272, 1, 1, -213}, {0x0275, 1, 1, -214}, {0x027D, 1, 1, 10727}, {0x0280, 1, 1, -218},
    {0x0282, 1, 1, 42307}, {0x0283, 1, 1, -218}, {0x0287, 1, 1, 42282}, {0x0288, 1, 1, -218},
    {0x0289, 1, 1, -69}, {0x028A, 2, 1, -217}, {0x028C, 1, 1, -71}, {0x0292, 1, 1, -219},
    {0x029D, 1, 1, 42261}, {0x029E, 1, 1, 42258}, {0x0345, 1, 1, 84}, {0x0371, 2, 2, -1},
    {0x0377, 1, 1, -1}, {0x037B, 3, 1, 130}, {0x03AC, 1, 1, -38}, {0x03AD, 3, 1, -37},
    {0x03B1, 17, 1, -32}, {0x03C2, 1, 1, -31}, {0x03C3, 9, 1, -32}, {0x03CC, 1, 1, -64},
    {0x03CD, 2, 1, -63}, {0x03D0, 1, 1, -62}, {0x03D1, 1, 1, -57}, {0x03D5, 1, 1, -47},
    {0x03D6, 1, 1, -54}, {0x03D7, 1, 1, -8}, {0x03D9, 12, 2, -1}, {0x03F0, 1, 1, -86},
    {0x03F1, 1, 1, -80}, {0x03F2, 1, 1, 7}, {0x03F3, 1, 1, -116}, {0x03F5, 1, 1, -96},
    {0x03F8, 1, 1, -1}, {0x03FB, 1, 1, -1}, {0x0430, 32, 1, -32}, {0x0450, 16, 1, -80},
    {0x0461, 17, 2, -1}, {0x048B, 27, 2, -1}, {0x04C2, 7, 2, -1}, {0x04CF, 1, 1, -15},
    {0x04D1, 48, 2, -1}, {0x0561, 38, 1, -48}, {0x10D0, 43, 1, 3008}, {0x10FD, 3, 1, 3008},
    {0x13F8, 6, 1, -8}, {0x1C80, 1, 1, -6254}, {0x1C81, 1, 1, -6253}, {0x1C82, 1, 1, -6244},
    {0x1C83, 2, 1, -6242}, {0x1C85, 1, 1, -6243}, {0x1C86, 1, 1, -6236}, {0x1C87, 1, 1, -6181},
    {0x1C88, 1, 1, 35266}, {0x1D79, 1, 1, 35332}, {0x1D7D, 1, 1, 3814}, {0x1D8E, 1, 1, 35384},
    {0x1E01, 75, 2, -1}, {0x1E9B, 1, 1, -59}, {0x1EA1, 48, 2, -1}, {0x1F00, 8, 1, 8},
    {0x1F10, 6, 1, 8}, {0x1F20, 8, 1, 8}, {0x1F30, 8, 1, 8}, {0x1F40, 6, 1, 8},
    {0x1F51, 4, 2, 8}, {0x1F60, 8, 1, 8}, {0x1F70, 2, 1, 74}, {0x1F72, 4, 1, 86},
    {0x1F76, 2, 1, 100}, {0x1F78, 2, 1, 128}, {0x1F7A, 2, 1, 112}, {0x1F7C, 2, 1, 126},
    {0x1F80, 8, 1, 8}, {0x1F90, 8, 1, 8}, {0x1FA0, 8, 1, 8}, {0x1FB0, 2, 1, 8},
    {0x1FB3, 1, 1, 9}, {0x1FBE, 1, 1, -7205}, {0x1FC3, 1, 1, 9}, {0x1FD0, 2, 1, 8},
    {0x1FE0, 2, 1, 8}, {0x1FE5, 1, 1, 7}, {0x1FF3, 1, 1, 9}, {0x214E, 1, 1, -28},
    {0x2170, 16, 1, -16}, {0x2184, 1, 1, -1}, {0x24D0, 26, 1, -26}, {0x2C30, 48, 1, -48},
    {0x2C61, 1, 1, -1}, {0x2C65, 1, 1, -10795}, {0x2C66, 1, 1, -10792}, {0x2C68, 3, 2, -1},
    {0x2C73, 1, 1, -1}, {0x2C76, 1, 1, -1}, {0x2C81, 50, 2, -1}, {0x2CEC, 2, 2, -1},
    {0x2CF3, 1, 1, -1}, {0x2D00, 38, 1, -7264}, {0x2D27, 1, 1, -7264}, {0x2D2D, 1, 1, -7264},
    {0xA641, 23, 2, -1}, {0xA681, 14, 2, -1}, {0xA723, 7, 2, -1}, {0xA733, 31, 2, -1},
    {0xA77A, 2, 2, -1}, {0xA77F, 5, 2, -1}, {0xA78C, 1, 1, -1}, {0xA791, 2, 2, -1},
    {0xA794, 1, 1, 48}, {0xA797, 10, 2, -1}, {0xA7B5, 8, 2, -1}, {0xA7C8, 2, 2, -1},
    {0xA7D1, 1, 1, -1}, {0xA7D7, 2, 2, -1}, {0xA7F6, 1, 1, -1}, {0xAB53, 1, 1, -928},
    {0xAB70, 80, 1, -38864}, {0xFF41, 26, 1, -32},
};
// 1173 pairs, 172 runs
constexpr CaseRun kLowerRuns[] = {
    {0x0041, 26, 1, 32}, {0x00C0, 23, 1, 32}, {0x00D8, 7, 1, 32}, {0x0100, 24, 2, 1},
    {0x0130, 1, 1, -199}, {0x0132, 3, 2, 1}, {0x0139, 8, 2, 1}, {0x014A, 23, 2, 1},
    {0x0178, 1, 1, -121}, {0x0179, 3, 2, 1}, {0x0181, 1, 1, 210}, {0x0182, 2, 2, 1},
    {0x0186, 1, 1, 206}, {0x0187, 1, 1, 1}, {0x0189, 2, 1, 205}, {0x018B, 1, 1, 1},
    {0x018E, 1, 1, 79}, {0x018F, 1, 1, 202}, {0x0190, 1, 1, 203}, {0x0191, 1, 1, 1},
    {0x0193, 1, 1, 205}, {0x0194, 1, 1, 207}, {0x0196, 1, 1, 211}, {0x0197, 1, 1, 209},
    {0x0198, 1, 1, 1}, {0x019C, 1, 1, 211}, {0x019D, 1, 1, 213}, {0x019F, 1, 1, 214},
    {0x01A0, 3, 2, 1}, {0x01A6, 1, 1, 218}, {0x01A7, 1, 1, 1}, {0x01A9, 1, 1, 218},
    {0x01AC, 1, 1, 1}, {0x01AE, 1, 1, 218}, {0x01AF, 1, 1, 1}, {0x01B1, 2, 1, 217},
    {0x01B3, 2, 2, 1}, {0x01B7, 1, 1, 219}, {0x01B8, 1, 1, 1}, {0x01BC, 1, 1, 1},
    {0x01C4, 1, 1, 2}, {0x01C5, 1, 1, 1}, {0x01C7, 1, 1, 2}, {0x01C8, 1, 1, 1},
    {0x01CA, 1, 1, 2}, {0x01CB, 9, 2, 1}, {0x01DE, 9, 2, 1}, {0x01F1, 1, 1, 2},
    {0x01F2, 2, 2, 1}, {0x01F6, 1, 1, -97}, {0x01F7, 1, 1, -56}, {0x01F8, 20, 2, 1},
    {0x0220, 1, 1, -130}, {0x0222, 9, 2, 1}, {0x023A, 1, 1, 10795}, {0x023B, 1, 1, 1},
    {0x023D, 1, 1, -163}, {0x023E, 1, 1, 10792}, {0x0241, 1, 1, 1}, {0x0243, 1, 1, -195},
    {0x0244, 1, 1, 69}, {0x0245, 1, 1, 71}, {0x0246, 5, 2, 1}, {0x0370, 2, 2, 1},
    {0x0376, 1, 1, 1}, {0x037F, 1, 1, 116}, {0x0386, 1, 1, 38}, {0x0388, 3, 1, 37},
    {0x038C, 1, 1, 64}, {0x038E, 2, 1, 63}, {0x0391, 17, 1, 32}, {0x03A3, 9, 1, 32},
    {0x03CF, 1, 1, 8}, {0x03D8, 12, 2, 1}, {0x03F4, 1, 1, -60}, {0x03F7, 1, 1, 1},
    {0x03F9, 1, 1, -7}, {0x03FA, 1, 1, 1}, {0x03FD, 3, 1, -130}, {0x0400, 16, 1, 80},
    {0x0410, 32, 1, 32}, {0x0460, 17, 2, 1}, {0x048A, 27, 2, 1}, {0x04C0, 1, 1, 15},
    {0x04C1, 7, 2, 1}, {0x04D0, 48, 2, 1}, {0x0531, 38, 1, 48}, {0x10A0, 38, 1, 7264},
    {0x10C7, 1, 1, 7264}, {0x10CD, 1, 1, 7264}, {0x13A0, 80, 1, 38864}, {0x13F0, 6, 1, 8},
    {0x1C90, 43, 1, -3008}, {0x1CBD, 3, 1, -3008}, {0x1E00, 75, 2, 1}, {0x1E9E, 1, 1, -7615},
    {0x1EA0, 48, 2, 1}, {0x1F08, 8, 1, -8}, {0x1F18, 6, 1, -8}, {0x1F28, 8, 1, -8},
    {0x1F38, 8, 1, -8}, {0x1F48, 6, 1, -8}, {0x1F59, 4, 2, -8}, {0x1F68, 8, 1, -8},
    {0x1F88, 8, 1, -8}, {0x1F98, 8, 1, -8}, {0x1FA8, 8, 1, -8}, {0x1FB8, 2, 1, -8},
    {0x1FBA, 2, 1, -74}, {0x1FBC, 1, 1, -9}, {0x1FC8, 4, 1, -86}, {0x1FCC, 1, 1, -9},
    {0x1FD8, 2, 1, -8}, {0x1FDA, 2, 1, -100}, {0x1FE8, 2, 1, -8}, {0x1FEA, 2, 1, -112},
    {0x1FEC, 1, 1, -7}, {0x1FF8, 2, 1, -128}, {0x1FFA, 2, 1, -126}, {0x1FFC, 1, 1, -9},
    {0x2126, 1, 1, -7517}, {0x212A, 1, 1, -8383}, {0x212B, 1, 1, -8262}, {0x2132, 1, 1, 28},
    {0x2160, 16, 1, 16}, {0x2183, 1, 1, 1}, {0x24B6, 26, 1, 26}, {0x2C00, 48, 1, 48},
    {0x2C60, 1, 1, 1}, {0x2C62, 1, 1, -10743}, {0x2C63, 1, 1, -3814}, {0x2C64, 1, 1, -10727},
    {0x2C67, 3, 2, 1}, {0x2C6D, 1, 1, -10780}, {0x2C6E, 1, 1, -10749}, {0x2C6F, 1, 1, -10783},
    {0x2C70, 1, 1, -10782}, {0x2C72, 1, 1, 1}, {0x2C75, 1, 1, 1}, {0x2C7E, 2, 1, -10815},
    {0x2C80, 50, 2, 1}, {0x2CEB, 2, 2, 1}, {0x2CF2, 1, 1, 1}, {0xA640, 23, 2, 1},
    {0xA680, 14, 2, 1}, {0xA722, 7, 2, 1}, {0xA732, 31, 2, 1}, {0xA779, 2, 2, 1},
    {0xA77D, 1, 1, -35332}, {0xA77E, 5, 2, 1}, {0xA78B, 1, 1, 1}, {0xA78D, 1, 1, -42280},
    {0xA790, 2, 2, 1}, {0xA796, 10, 2, 1}, {0xA7AA, 1, 1, -42308}, {0xA7AB, 1, 1, -42319},
    {0xA7AC, 1, 1, -42315}, {0xA7AD, 1, 1, -42305}, {0xA7AE, 1, 1, -42308}, {0xA7B0, 1, 1, -42258},
    {0xA7B1, 1, 1, -42282}, {0xA7B2, 1, 1, -42261}, {0xA7B3, 1, 1, 928}, {0xA7B4, 8, 2, 1},
    {0xA7C4, 1, 1, -48}, {0xA7C5, 1, 1, -42307}, {0xA7C6, 1, 1, -35384}, {0xA7C7, 2, 2, 1},
    {0xA7D0, 1, 1, 1}, {0xA7D6, 2, 2, 1}, {0xA7F5, 1, 1, 1}, {0xFF21, 26, 1, 32},
};

// Returns the kind of the range that holds c, or 0 when c is neither a letter nor a decimal digit.
// The binary search finds the first range that starts after c, so the one before it is the only
// range that can contain c.
int ClassOf(char16_t c) {
    const auto* end = std::end(kClassRanges);
    const auto* it = std::upper_bound(std::begin(kClassRanges), end, c,
                                      [](char16_t v, const ClassRange& r) { return v < r.first; });
    // c lies below the first range, and stepping back would leave the array.
    if (it == std::begin(kClassRanges)) return 0;
    --it;
    // The candidate may end before c. For 0x00D7 it is 0x00C0-0x00D6, so the character falls in
    // the gap and gets 0.
    return c <= it->last ? it->kind : 0;
}

// Maps one UTF-16 unit through a run table, and returns it unchanged when no run covers it. Only
// the last run starting at or before c is tried, so the table must be sorted and no run may start
// within the span of another. N is deduced, which lets tables of different sizes share this code.
template <size_t N>
char16_t MapCase(const CaseRun (&runs)[N], char16_t c) {
    const auto* it = std::upper_bound(std::begin(runs), std::end(runs), c,
                                      [](char16_t v, const CaseRun& r) { return v < r.first; });
    if (it == std::begin(runs)) return c;
    --it;
    const unsigned off = static_cast<unsigned>(c - it->first);
    // The remainder test drops characters between the steps of a run, the quotient test those past
    // its end. With the run {0x0101, 24, 2, -1}, 0x0103 has offset 2, passes as item 1 and becomes
    // 0x0102; 0x0102 has offset 1 and stays as it is.
    if (off % it->stride != 0 || off / it->stride >= it->count) return c;
    // The sum is formed in 32 signed bits, so that a large negative delta works: 0xAB70 - 38864
    // gives 0x13A0.
    return static_cast<char16_t>(static_cast<int32_t>(c) + it->delta);
}

// Applies map to each code point below U+10000 and writes the result as UTF-8. Ill-formed bytes
// decode to U+FFFD and are written as that, so the output is well-formed even when the input is
// not.
template <typename Map>
std::string MapUtf8(std::string_view utf8, Map map) {
    std::string out;
    // An estimate only, since a mapping can change the byte count: U+0131 takes two bytes and its
    // capital "I" one, while U+0250 takes two and its capital U+2C6F three.
    out.reserve(utf8.size());
    const unsigned char* p = Bytes(utf8);
    const unsigned char* end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            // Writes the mapped value as a single byte, so map must send ASCII to ASCII. Both case
            // functions passed in here do.
            out.push_back(static_cast<char>(map(static_cast<char16_t>(*p))));
            ++p;
            continue;
        }
        const Decoded d = DecodeOne(p, end);
        // map takes one 16-bit unit, so code points from U+10000 up are copied without case
        // mapping.
        if (d.cp < 0x10000) AppendUtf8(out, map(static_cast<char16_t>(d.cp)));
        else AppendUtf8(out, d.cp);
        p += d.len;
    }
    return out;
}

}  // namespace

// --- Conversion -------------------------------------------------------------------------

void AppendUtf8(std::string& out, char32_t cp) {
    // The size of the value picks the form: one byte below 0x80, two below 0x800, three below
    // 0x10000, four up to 0x10FFFF.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // A surrogate has no UTF-8 form of its own and is written as U+FFFD. A caller holding a
        // pair must join it first, as ToUtf8 does, or it gets two replacement characters.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            out.append(kReplacementUtf8, 3);
            return;
        }
        // The value is cut into 4, 6 and 6 bits. U+20AC gives 2, 2 and 0x2C, hence E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        // The value is cut into 3, 6, 6 and 6 bits. U+1F600 gives 0, 0x1F, 0x18 and 0, hence F0 9F
        // 98 80.
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Beyond the last Unicode code point.
        out.append(kReplacementUtf8, 3);
    }
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes, and the
    // four-byte form, the longest, yields two.
    out.reserve(utf8.size());
    const unsigned char* p = Bytes(utf8);
    const unsigned char* end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(*p++);
            continue;
        }
        const Decoded d = DecodeOne(p, end);
        p += d.len;
        if (d.cp >= 0x10000) {
            // The value less 0x10000 has 20 bits; the upper ten go into the high surrogate and the
            // lower ten into the low one. U+1F600 leaves 0xF600, which gives D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((d.cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((d.cp - 0x10000) & 0x3FF)));
        } else {
            // Each ill-formed subpart arrives here as one U+FFFD, so it takes one unit.
            // Utf16Length and the index functions count it the same way.
            out.push_back(static_cast<char16_t>(d.cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    // A lower bound: each unit gives at least one byte, and text beyond ASCII makes the string
    // grow.
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        // The test of i + 1 must come before the read, because the text may end in a high
        // surrogate.
        if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendUtf8(out, CombineSurrogates(c, utf16[i + 1]));
            // The low half has been used up with the high one. Without this step it would be
            // written again as U+FFFD.
            ++i;
        } else {
            AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

// Half of a surrogate pair gives U+FFFD, so a pair converted unit by unit is lost. Text that may
// hold pairs has to go through the view overload.
std::string ToUtf8(char16_t unit) {
    std::string out;
    AppendUtf8(out, unit);
    return out;
}

// --- Counting and indexing ----------------------------------------------------------------

// Word-at-a-time (8 bytes) over text of ASCII and 2- and 3-byte sequences: a word is taken when
// every continuation byte sits exactly where a lead byte asks for one and no lead needs the
// finer checks (C0/C1, E0, ED, F0-FF); its characters are then its non-continuation bytes.
// Anything else goes to the exact decoder for a stretch, starting at a character boundary.
size_t Utf16Length(std::string_view utf8) {
    // Selects the top bit of each byte. The shifts below take the first byte in memory as the
    // lowest byte of the word, which is the little-endian order.
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const unsigned char* p = Bytes(utf8);
    const unsigned char* end = p + utf8.size();
    size_t n = 0;
    // Alternates between the word loop and the exact decoder until the text is used up. The result
    // equals the size of what ToUtf16 gives for the same text.
    for (;;) {
        uint64_t carry = 0;    // bytes of this word that the previous word's leads require
        // The lead bytes of the last word taken. They show, once the word loop stops, whether that
        // word ended in the middle of a sequence.
        uint64_t lastC0 = 0, lastE0 = 0;
        while (end - p >= 8) {
            uint64_t w;
            // Copying avoids any need for p to be aligned to 8 bytes.
            std::memcpy(&w, p, 8);
            // Pure ASCII counts as eight characters at once. With a carry pending, an ASCII byte
            // stands where a continuation byte is due, so the word must go through the full check
            // and fail it.
            if ((w & kHigh) == 0 && carry == 0) {
                p += 8;
                n += 8;
                lastC0 = lastE0 = 0;
                continue;
            }
            // Bit 7 of each byte of bN holds that byte's bit N.
            const uint64_t b7 = w & kHigh, b6 = (w << 1) & kHigh, b5 = (w << 2) & kHigh, b4 = (w << 3) & kHigh;
            const uint64_t b3 = (w << 4) & kHigh, b2 = (w << 5) & kHigh, b1 = (w << 6) & kHigh, b0 = (w << 7) & kHigh;
            // Continuation bytes have the form 10xxxxxx: bit 7 set and bit 6 clear.
            const uint64_t cont = b7 & ~b6;
            // The masks nest: c0 marks every lead byte from C0 up, e0 those from E0 up and f0
            // those from F0 up.
            const uint64_t c0 = b7 & b6, e0 = c0 & b5, f0 = e0 & b4;
            const uint64_t e3 = e0 & ~b4;  // E0-EF
            // Leads whose next byte needs more than the plain 80-BF check, or that are not valid
            // at all. In order: F0-FF, then C0 and C1 (bits 5 to 1 clear), E0 (low four bits
            // clear) and ED (low four bits 1101).
            const uint64_t special = f0 | (c0 & ~(b5 | b4 | b3 | b2 | b1)) | (e3 & ~(b3 | b2 | b1 | b0)) |
                                     (e3 & b3 & b2 & ~b1 & b0);
            // Shifting left by 8 moves a mark to the following byte. Every lead asks for a
            // continuation byte right after it, and a three-byte lead for one more after that.
            const uint64_t must = (c0 << 8) | (e0 << 16) | carry;
            // The exclusive or is nonzero for a missing continuation byte as well as for a stray
            // one. The break comes before p and n change, so the exact decoder sees this word from
            // its beginning.
            if (((cont ^ must) | special) != 0) break;
            // Counts the continuation bytes: the shift leaves 1 in each such byte, and the
            // multiplication adds all eight bytes up in the top one. E2 82 AC followed by five
            // ASCII letters has two of them and counts as 6. One unit per character is right here
            // because four-byte leads were turned away above.
            n += 8 - static_cast<size_t>((((cont >> 7) * 0x0101010101010101ull) >> 56));
            // Marks shifted out of the word are due at the start of the next. A lead in the last
            // byte needs the next word's first byte; a three-byte lead needs the first byte when
            // it is second to last, and the first two when it is last.
            carry = (c0 >> 56) | (e0 >> 48);
            lastC0 = c0;
            lastE0 = e0;
            p += 8;
        }
        // Back to the start of a sequence the last word left open.
        if (lastC0 >> 63) {
            // The last byte is a lead, already counted as one character. Taking back both the byte
            // and the count lets the decoder treat the sequence as a whole.
            p -= 1;
            n -= 1;
        } else if ((lastE0 >> 55) & 1) {
            // A three-byte lead is second to last. Two bytes are taken back but only one
            // character, because the continuation byte after the lead was not counted.
            p -= 2;
            n -= 1;
        }
        // Nothing is left and no sequence is open, so the count is complete.
        if (p == end) break;
        // A stretch of about 16 bytes gets past the difficult spot before the faster loop is tried
        // again. When 16 bytes or fewer remain, the decoder finishes the text.
        const unsigned char* stop = end - p > 16 ? p + 16 : end;
        while (p < stop) {
            // Gets the real end, not stop: a sequence lying across stop is then decoded whole, and
            // p lands on a character boundary. The word loop relies on that when it starts with
            // carry 0.
            const Decoded d = DecodeOne(p, end);
            p += d.len;
            n += d.cp >= 0x10000 ? 2 : 1;
        }
        if (p >= end) break;
    }
    return n;
}

// Gives the size of ToUtf8 for the same text without building it, so the two must treat surrogates
// alike.
size_t Utf8ByteCount(std::u16string_view utf16) {
    size_t n = 0;
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            // A valid pair is one code point of four bytes, so the low half is skipped.
            n += 4;
            ++i;
        } else {
            // Covers lone surrogates too, since ToUtf8 writes them as U+FFFD, which is also three
            // bytes.
            n += 3;
        }
    }
    return n;
}

// Walks from the start, so the cost grows with the index. An index past the end gives the byte
// size of the text, and one inside a surrogate pair gives the byte where that character starts:
// for "a" followed by U+1F600, index 2 gives byte 1.
size_t Utf16IndexToByte(std::string_view utf8, size_t unitIndex) {
    const unsigned char* begin = Bytes(utf8);
    const unsigned char* p = begin;
    const unsigned char* end = p + utf8.size();
    size_t n = 0;
    while (p < end && n < unitIndex) {
        if (*p < 0x80) {
            ++p;
            ++n;
            continue;
        }
        const Decoded d = DecodeOne(p, end);
        const size_t units = d.cp >= 0x10000 ? 2 : 1;
        if (n + units > unitIndex) break;  // index inside a surrogate pair
        p += d.len;
        n += units;
    }
    return static_cast<size_t>(p - begin);
}

// Counts the units of the characters that end at or before the offset. An offset inside a sequence
// therefore gives the index of the character it falls in: offset 1 in the two-byte U+00E9 gives 0.
size_t ByteToUtf16Index(std::string_view utf8, size_t byteOffset) {
    const unsigned char* p = Bytes(utf8);
    const unsigned char* end = p + utf8.size();
    // Clamped, so that an offset past the end gives the full length in units.
    const unsigned char* target = p + std::min(byteOffset, utf8.size());
    size_t n = 0;
    while (p < end) {
        const Decoded d = DecodeOne(p, end);
        if (p + d.len > target) break;
        p += d.len;
        n += d.cp >= 0x10000 ? 2 : 1;
    }
    return n;
}

// Decodes from the start on each call, so reading a text index by index takes time that grows with
// the square of its length. Converting once with ToUtf16 avoids that.
char16_t Utf16At(std::string_view utf8, size_t index) {
    const unsigned char* p = Bytes(utf8);
    const unsigned char* end = p + utf8.size();
    size_t n = 0;
    while (p < end) {
        const Decoded d = DecodeOne(p, end);
        if (d.cp >= 0x10000) {
            // A character from U+10000 up fills the two indexes n and n + 1, and each is answered
            // with its own half, computed as in ToUtf16.
            if (index == n) return static_cast<char16_t>(0xD800 + ((d.cp - 0x10000) >> 10));
            if (index == n + 1) return static_cast<char16_t>(0xDC00 + ((d.cp - 0x10000) & 0x3FF));
            n += 2;
        } else {
            if (index == n) return static_cast<char16_t>(d.cp);
            n += 1;
        }
        p += d.len;
    }
    // Reached when index is not below the length in units, which for an empty text means any
    // index.
    throw IndexOutOfRangeException();
}

// Takes positions in UTF-16 units and returns UTF-8. The text is walked twice: once to check the
// range against the length, once to copy.
std::string Utf16Substr(std::string_view utf8, size_t start, size_t count) {
    const size_t length = Utf16Length(utf8);
    // start equal to the length is allowed and gives an empty string.
    if (start > length)
        throw ArgumentOutOfRangeException("startIndex", "startIndex cannot be larger than length of string.");
    // npos asks for everything from start on. This must come before the range check, which would
    // otherwise reject it.
    if (count == npos) count = length - start;
    // Written as a subtraction because start + count could wrap around for a huge count. The
    // subtraction itself cannot, as start is already known not to exceed length.
    if (count > length - start)
        throw ArgumentOutOfRangeException("length", "Index and length must refer to a location within the string.");
    const size_t stop = start + count;
    std::string out;
    const unsigned char* p = Bytes(utf8);
    const unsigned char* end = p + utf8.size();
    size_t n = 0;
    while (p < end && n < stop) {
        if (*p < 0x80) {
            if (n >= start) out.push_back(static_cast<char>(*p));
            ++p;
            ++n;
            continue;
        }
        const Decoded d = DecodeOne(p, end);
        const size_t units = d.cp >= 0x10000 ? 2 : 1;
        // The part of this character's units that lies in the wanted range. For a pair at unit 1
        // with start 2 and stop 3, the overlap is 2 to 3, one unit out of two, so U+FFFD stands in
        // for the cut-off half.
        const size_t first = std::max(n, start), last = std::min(n + units, stop);
        if (first < last) {
            if (last - first < units) out.append(kReplacementUtf8, 3);  // half a pair
            else if (d.valid) out.append(reinterpret_cast<const char*>(p), d.len);
            else out.append(kReplacementUtf8, 3);
        }
        p += d.len;
        n += units;
    }
    return out;
}

// --- Character classes -------------------------------------------------------------------

bool IsLetter(char16_t c) {
    // Setting bit 0x20 turns "A"-"Z" into "a"-"z", so one range test serves both. The neighbours
    // stay outside: "@" becomes 0x60, just below "a", and "[" becomes 0x7B, just above "z".
    if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    // No range in the table covers surrogates, so a letter from U+10000 up gives false for both of
    // its halves.
    return ClassOf(c) == 1;
}

// Accepts decimal digits of other scripts as well, such as U+0660. A caller that subtracts u'0' to
// get a value must test for ASCII digits instead.
bool IsDigit(char16_t c) {
    if (c < 0x80) return IsAsciiDigit(c);
    return ClassOf(c) == 2;
}

bool IsLetterOrDigit(char16_t c) {
    if (c < 0x80) return IsAsciiDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    // The table holds just the two kinds, letter and digit, so one search answers both questions.
    return ClassOf(c) != 0;
}

// One unit in, one unit out, so a capital that needs several letters cannot be produced: U+00DF
// has no run and comes back unchanged.
char16_t ToUpperInvariant(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    return MapCase(kUpperRuns, c);
}

// Not an exact inverse of ToUpperInvariant: U+0131 goes up to "I", which comes down to "i".
char16_t ToLowerInvariant(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return MapCase(kLowerRuns, c);
}

std::string ToUpperInvariant(std::string_view utf8) {
    // The lambda picks the overload for single units. The bare function name would be ambiguous,
    // as the same name also stands for the string versions.
    return MapUtf8(utf8, [](char16_t c) { return ToUpperInvariant(c); });
}

// The byte length may change, so byte offsets into the input do not carry over: U+212A takes three
// bytes and its lower case "k" one.
std::string ToLowerInvariant(std::string_view utf8) {
    return MapUtf8(utf8, [](char16_t c) { return ToLowerInvariant(c); });
}

// Works unit by unit, so the length and all indexes stay the same. Surrogates are in no run and
// pass through unchanged.
std::u16string ToUpperInvariant(std::u16string_view utf16) {
    std::u16string out(utf16);
    for (auto& c : out) c = ToUpperInvariant(c);
    return out;
}

std::u16string ToLowerInvariant(std::u16string_view utf16) {
    std::u16string out(utf16);
    for (auto& c : out) c = ToLowerInvariant(c);
    return out;
}

// --- Trimming, comparing, splitting --------------------------------------------------------

std::string_view TrimStartView(std::string_view utf8) {
    // The result is a view into the caller's bytes and is valid only as long as they are.
    const unsigned char* begin = Bytes(utf8);
    const unsigned char* p = begin;
    const unsigned char* end = p + utf8.size();
    while (p < end) {
        const Decoded d = DecodeOne(p, end);
        // An ill-formed byte ends the trimming and is kept, so nothing but real white space is
        // removed.
        if (!d.valid || !IsWhiteSpace(d.cp)) break;
        p += d.len;
    }
    return utf8.substr(static_cast<size_t>(p - begin));
}

std::string_view TrimEndView(std::string_view utf8) {
    const unsigned char* begin = Bytes(utf8);
    const unsigned char* end = begin + utf8.size();
    while (end > begin) {
        // Start of the last sequence: white space is at most 3 bytes long.
        const unsigned char* s = end - 1;
        while (s > begin && end - s < 3 && (*s & 0xC0) == 0x80) --s;
        // Decoding stops at the current end, so bytes already trimmed off are not looked at again.
        // For a tail of E3 80 80, s has moved back two bytes to E3 and the whole sequence is
        // decoded.
        const Decoded d = DecodeOne(s, end);
        // The sequence must reach exactly to end. In a tail of 20 80 the step back lands on the
        // space, which decodes with length 1 and leaves the stray 80 over; without this test both
        // bytes would be cut off.
        if (!d.valid || s + d.len != end || !IsWhiteSpace(d.cp)) break;
        end = s;
    }
    return utf8.substr(0, static_cast<size_t>(end - begin));
}

// Copies nothing: the result still points into utf8. Trim, TrimStart and TrimEnd return strings of
// their own for callers that outlive the text.
std::string_view TrimView(std::string_view utf8) { return TrimEndView(TrimStartView(utf8)); }
std::string Trim(std::string_view utf8) { return std::string(TrimView(utf8)); }
std::string TrimStart(std::string_view utf8) { return std::string(TrimStartView(utf8)); }
std::string TrimEnd(std::string_view utf8) { return std::string(TrimEndView(utf8)); }

// Compares the upper-case forms code point by code point without building new strings. Sizes in
// bytes are no shortcut, because texts of different size can be equal: U+0131 has two bytes but
// matches "i", as both become "I".
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    const unsigned char* p = Bytes(a);
    const unsigned char* pe = p + a.size();
    const unsigned char* q = Bytes(b);
    const unsigned char* qe = q + b.size();
    while (p < pe && q < qe) {
        const Decoded x = DecodeOne(p, pe);
        const Decoded y = DecodeOne(q, qe);
        char32_t cx = x.cp, cy = y.cp;
        // Only values below U+10000 have a case mapping here; larger ones must match exactly.
        // Ill-formed parts compare as U+FFFD, so two different bad sequences count as equal.
        if (cx < 0x10000) cx = ToUpperInvariant(static_cast<char16_t>(cx));
        if (cy < 0x10000) cy = ToUpperInvariant(static_cast<char16_t>(cy));
        if (cx != cy) return false;
        p += x.len;
        q += y.len;
    }
    // Both texts must be used up, otherwise one is merely the beginning of the other.
    return p == pe && q == qe;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // An empty separator would be found at the same place again and again, and the loop below
    // would not end. The whole text is returned as the one piece.
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(from, at - from));
        // Continues after the separator, so matches do not overlap. Empty pieces are kept: "a,,b"
        // split at "," gives "a", "" and "b".
        from = at + separator.size();
    }
    // The rest after the last separator is added even when empty, so the result has at least one
    // piece: "a," gives "a" and "", and an empty text gives one empty string.
    parts.emplace_back(text.substr(from));
    return parts;
}

std::vector<std::string> Split(std::string_view text, char separator) {
    // The view points at the parameter, which lives until the call returns. The pieces are copies,
    // so none of them refers to it.
    return Split(text, std::string_view(&separator, 1));
}

}  // namespace corelib
