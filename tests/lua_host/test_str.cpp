// STR from Lua: UTF-16 lengths, byte counts, BOM, similarity, invisible characters, bytes and
// Base64 (RFC 4648 vectors), emoji filtering, encodings, the Chinese-only test, "\u" decoding,
// and the two failure conventions.

#include <gtest/gtest.h>

#include "platform/engine/assets/Font.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/lua/Stack.h"
#include "test_cs_fixture.h"

namespace vask::test {
namespace {

using Str = ModuleTest;

// One emoji (U+1F600) as its 4 UTF-8 bytes.
const std::string kEmoji = "\xF0\x9F\x98\x80";

TEST_F(Str, LenCountsUtf16Units) {
    Run("emoji = '" + kEmoji + "'");
    // U+1F600 lies beyond 16 bits and takes two units, while the three-byte U+4E2D takes one. Nil
    // counts as empty text.
    EXPECT_EQ(Eval("STR.Len(emoji), STR.Len('abc'), STR.Len('\xE4\xB8\xAD'), STR.Len(nil), STR.Len('')"),
              "2|3|1|0|0");
    // Count gives the number of values returned, so 0 means that the call returned nothing at all,
    // not even nil.
    EXPECT_EQ(Count("STR.Len('a', 'b')"), 0);  // a count error is a warning
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("no overload for method takes '2' arguments", 0), 0u);
    EXPECT_EQ(Count("STR.Len({})"), 0);
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(Str, TrimBomAndSimilarity) {
    // Only one mark is removed: of two in a row the second stays. Empty text and nil come back as
    // they are.
    EXPECT_EQ(Eval("STR.TrimBOM('\xEF\xBB\xBF\xEF\xBB\xBFx') == '\xEF\xBB\xBFx', STR.TrimBOM(''), STR.TrimBOM(nil)"),
              "true||nil");
    // The result is 1 minus the edit distance over the longer length. From 'flaw' to 'lawn' takes
    // two edits on four characters: 1 - 2/4 = 0.5. Two empty texts would divide by zero and count
    // as equal, and nil is treated as empty.
    EXPECT_EQ(Eval("STR.LDP('', ''), STR.LDP('', 'a'), STR.LDP('flaw', 'lawn'), STR.LDP('same', 'same'), STR.LDP(nil, '')"),
              "1|0|0.5|1|1");
    EXPECT_EQ(Count("STR.LDP('a')"), 0);
    EXPECT_EQ(Count("STR.TrimBOM()"), 0);
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(Str, HasInvisibleChar) {
    // The form with one argument looks at the text alone, and a character outside the 16-bit range
    // is enough for true.
    EXPECT_EQ(Eval("STR.HasInvChar('abc'), STR.HasInvChar(''), STR.HasInvChar(nil), STR.HasInvChar('" + kEmoji + "')"),
              "false|false|false|true");
    // With the font form: blanks and NUL count; without a font nothing else does.
    EXPECT_EQ(Eval("STR.HasInvChar('a b', nil, 16), STR.HasInvChar('ab', nil, 16), STR.HasInvChar('a\\0', nil, 16)"),
              "true|false|true");
    // Created at size 16 but queried at 32 below, so the answer cannot rest on glyphs prepared for
    // another size.
    auto font = torvex::Font::Create("f", {}, 16);
    luart::PushObject(L, font.Get());
    lua_setglobal(L, "font");
    // "No glyph" is "the font cannot draw it", whether or not it is in the glyph atlas yet.
    EXPECT_EQ(Eval("STR.HasInvChar('ab', font, 32)"), "false");
    EXPECT_EQ(Eval("STR.HasInvChar('a\\1', font, 32)"), "true");  // the test font has no control characters
    luart::PushObject(L, torvex::FontGlyphs::Builtin().Get());
    lua_setglobal(L, "dejavu");
    // DejaVu Sans: no CJK ideographs; a combining accent advances 0 (below 32 / 8).
    EXPECT_EQ(Eval("STR.HasInvChar('ab', dejavu, 32), STR.HasInvChar('a\\228\\184\\173', dejavu, 32), "
                   "STR.HasInvChar('e\\204\\129', dejavu, 32)"),
              "false|true|true");
    // Only one or three arguments are accepted; these calls pass two, none and four. The text is
    // cut at the first line break because more follows the message.
    for (const char* call : {"STR.HasInvChar('a', nil)", "STR.HasInvChar()", "STR.HasInvChar('a', nil, 1, 2)"})
        EXPECT_EQ(ErrorOf(call).substr(0, ErrorOf(call).find('\n')), "String.HasInvisibleChar arg error") << call;
    // A wrong type in the font place is raised as an error too, not turned into a warning.
    EXPECT_NE(ErrorOf("STR.HasInvChar('a', {}, 16)"), "");
}

TEST_F(Str, BytesAndText) {
    // The letter h is one byte and the accented e two, so the array holds 3.
    EXPECT_EQ(Eval("STR.UTF8ToByte('h\xC3\xA9').length, STR.ByteToUTF8(STR.UTF8ToByte('h\xC3\xA9')) == 'h\xC3\xA9'"),
              "3|true");
    // These inputs give nil quietly. A table is the exception: it is tried as a byte array below
    // and fails with a warning.
    EXPECT_EQ(Eval("STR.UTF8ToByte(nil), STR.UTF8ToByte(), STR.ByteToUTF8('text'), STR.ByteToUTF8(nil)"),
              "nil|nil|nil|nil");
    EXPECT_EQ(Count("STR.ByteToUTF8({})"), 0);  // fails the byte-array check: a warning
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(Str, Utf8ByteCount) {
    struct Case {
        const char* args;
        const char* expected;
    };
    // The optional numbers are a start and a length in UTF-16 units, and the result is in bytes. A
    // negative start counts as 0, and a start at or past the end gives 0. The mixed text is 1 + 2
    // + 3 = 6 bytes: from unit 1 it is 5, and unit 2 alone is 3.
    const Case cases[] = {
        {"'abc'", "3"},
        {"'abc', 1", "2"},
        {"'abc', 2", "1"},  // one remaining character still counts
        {"'abc', 3", "0"},
        {"'abc', 5", "0"},
        {"'abc', 1, 1", "1"},
        {"'abc', -4, 2", "2"},
        {"'abc', 0, 0", "0"},
        {"'abc', 0, -1", "0"},
        {"'', 0", "0"},
        {"nil", "0"},
        {"", "0"},
        {"'a\xC3\xA9\xE4\xB8\xAD'", "6"},
        {"'a\xC3\xA9\xE4\xB8\xAD', 1", "5"},
        {"'a\xC3\xA9\xE4\xB8\xAD', 2, 1", "3"},
        {"emoji", "4"},
        {"emoji, 1", "3"},          // the low half alone is a lone surrogate: 3 bytes
        {"emoji, 0, 1", "3"},
        {"'x' .. emoji .. 'y', 1, 2", "4"},
        {"'\\255ab', 1", "2"},      // ill-formed bytes count as U+FFFD
        {"'\\255ab'", "5"},
    };
    Run("emoji = '" + kEmoji + "'");
    for (const Case& c : cases) EXPECT_EQ(Eval(std::string("STR.UTF8ByteCount(") + c.args + ")"), c.expected) << c.args;
    EXPECT_EQ(Count("STR.UTF8ByteCount('abc', {})"), 0);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(Str, Rfc4648Base64Vectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    // Lengths 1 to 6 go twice through the padding cases: one byte left over gives two equals
    // signs, two give one, and full groups of three give none.
    const Case cases[] = {{"f", "Zg=="},       {"fo", "Zm8="},       {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("STR.ToBase64('") + c.plain + "')"), c.encoded);
        EXPECT_EQ(Eval(std::string("STR.ByteToUTF8(STR.Base64ToByte('") + c.encoded + "'))"), c.plain);
        // The native overload takes the bytes directly and has to agree with the Lua function.
        EXPECT_EQ(LuaUtil::ToBase64(util::ByteSpan(reinterpret_cast<const uint8_t*>(c.plain), strlen(c.plain))),
                  c.encoded);
    }
    EXPECT_EQ(Eval("STR.ToBase64(''), STR.ToBase64(), STR.ToBase64({}), STR.Base64ToByte(nil)"), "nil|nil|nil|nil");
    // Empty text decodes to an empty array, whereas nil above gives nil.
    EXPECT_EQ(Eval("STR.Base64ToByte('').length"), "0");
}

TEST_F(Str, ToBase64OfNumbersArraysAndNativeStrings) {
    EXPECT_EQ(Eval("STR.ToBase64(1, 2, 3) == STR.ToBase64('\\1\\2\\3')"), "true");
    // Each number is cut to a whole one and keeps its low 8 bits: 256 becomes 0, while 255.9 and
    // -1 both become 255.
    EXPECT_EQ(Eval("STR.ToBase64(256), STR.ToBase64(255.9, -1)"), "AA==|//8=");
    EXPECT_EQ(Eval("STR.ToBase64(STR.UTF8ToByte('foo'))"), "Zm9v");
    luart::PushNativeString(L, "foobar");
    lua_setglobal(L, "ns");
    EXPECT_EQ(Eval("STR.ToBase64(ns)"), "Zm9vYmFy");
    auto chars = std::make_shared<corelib::ValueArray>();
    chars->elementType = &corelib::Type::Of<char16_t>();
    // The array holds 16-bit characters, not bytes, and still encodes like the text 'foo'.
    chars->items = {corelib::Value(u'f'), corelib::Value(u'o'), corelib::Value(u'o')};
    luart::PushValue(L, corelib::Value::FromArray(chars));
    lua_setglobal(L, "chars");
    EXPECT_EQ(Eval("STR.ToBase64(chars)"), "Zm9v");
    EXPECT_EQ(Count("STR.ToBase64(1, 'x')"), 0);  // every argument must be a number
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(Str, Base64ToJson) {
    EXPECT_EQ(Eval("STR.Base64ToJson(STR.ToBase64(1, 2, 3)), STR.Base64ToJson(''), STR.Base64ToJson(nil)"),
              "[1,2,3]|[]|nil");
    EXPECT_EQ(Eval("STR.Base64ToJson('')"), "[]");
    // The text decodes to the bytes 255 and 0, which are written as unsigned numbers.
    EXPECT_EQ(Eval("STR.Base64ToJson('/wA=')"), "[255,0]");
    // Three characters are not a full group of four; the next call adds a character outside the
    // alphabet.
    EXPECT_EQ(Count("STR.Base64ToJson('Zm9')"), 0);  // invalid Base64: a warning, no value
    EXPECT_EQ(Count("STR.Base64ToByte('Zm9v!')"), 0);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("is not a valid Base-64 string"), std::string::npos);
}

TEST_F(Str, FilterEmoji) {
    Run("emoji = '" + kEmoji + "'");
    // The first result is empty, so the text starts with the separator. The Chinese character
    // stays although it also takes several bytes.
    EXPECT_EQ(Eval("STR.FilterEmoji(emoji), STR.FilterEmoji('a' .. emoji .. '\xE4\xB8\xAD' .. emoji .. 'b')"),
              "|a\xE4\xB8\xAD" "b");
    // Four empty strings joined by three bars: nil and a wrong argument count also give empty
    // text, not nil.
    EXPECT_EQ(Eval("STR.FilterEmoji(nil), STR.FilterEmoji(''), STR.FilterEmoji(), STR.FilterEmoji('a', 'b')"), "|||");
    // The ill-formed byte is not dropped with the emoji but replaced by U+FFFD.
    EXPECT_EQ(LuaStr::FilterEmoji("\xFF" + kEmoji), "\xEF\xBF\xBD");
}

TEST_F(Str, Encodings) {
    // Asking by name returns the same object as the shortcut, so scripts can compare encodings by
    // identity.
    EXPECT_EQ(Eval("tostring(STR.UTF8()), tostring(STR.ASCII()), rawequal(STR.UTF8(), STR.GetEncoding('UTF-8'))"),
              "utf-8|us-ascii|true");
    EXPECT_EQ(Eval("tostring(STR.GetEncoding(65001)), tostring(STR.GetEncoding(1200)), STR.GetEncoding()"),
              "utf-8|utf-16|nil");
    EXPECT_EQ(Eval("CS.GetProperty(STR.ASCII(), 'CodePage')"), "20127");
    // An unknown encoding raises an error, unlike the warnings used for wrong arguments elsewhere
    // in STR.
    EXPECT_EQ(ErrorOf("STR.GetEncoding(12345)").rfind("No data is available for encoding 12345.", 0), 0u);
    EXPECT_EQ(ErrorOf("STR.GetEncoding('klingon')").rfind("'klingon' is not a supported encoding name.", 0), 0u);
}

TEST_F(Str, IsMatchCnString) {
    struct Case {
        const char* args;
        const char* expected;
    };
    // The text must consist entirely of characters from U+4E00 to U+9FA5, and having none at all
    // also passes. The optional number is the start position.
    const Case cases[] = {
        {"''", "true"},
        {"'\xE4\xB8\xAD\xE6\x96\x87'", "true"},
        {"'\xE4\xB8\xAD\xE6\x96\x87\\n'", "true"},  // "$" also before one final line feed
        {"'\xE4\xB8\xAD\\n\\n'", "false"},
        {"'\xE4\xB8\xAD" "a'", "false"},
        {"'\xE4\xB8\x80\xE9\xBE\xA5'", "true"},     // U+4E00 and U+9FA5
        {"'\xE9\xBE\xA6'", "false"},                // U+9FA6
        {"'\xE4\xB8\xAD', 0", "true"},
        {"'\xE4\xB8\xAD\xE6\x96\x87', 1", "false"},  // only position 0 can match
        {"'\xE4\xB8\xAD', 1", "false"},
        {"{}", "false"},
        {"", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(std::string("STR.IsMatchCnString(") + c.args + ")"), c.expected) << c.args;
    // Nil raises an error, while a table or no argument simply gives false.
    EXPECT_NE(ErrorOf("STR.IsMatchCnString(nil)"), "");
    // Start 1 is past the end of empty text. In the table above, start 1 on a one-character text
    // is exactly at its end and gives false without an error.
    EXPECT_NE(ErrorOf("STR.IsMatchCnString('', 1)"), "");  // start beyond the text
}

TEST_F(Str, ParseUnicode) {
    // C++ and then Lua each halve the backslashes, so the function sees one before each u. Text
    // around the escapes is kept.
    EXPECT_EQ(Eval("STR.ParseUnicode('\\\\u4e2d\\\\u6587!'), STR.ParseUnicode('plain'), STR.ParseUnicode(nil)"),
              "\xE4\xB8\xAD\xE6\x96\x87!|plain|nil");
    EXPECT_EQ(Eval("STR.ParseUnicode({}), STR.ParseUnicode()"), "nil|nil");
    // The four characters after the escape must be hexadecimal digits; anything else raises an
    // error instead of being copied through.
    EXPECT_NE(ErrorOf("STR.ParseUnicode('\\\\uzzzz')"), "");
}

}  // namespace
}  // namespace vask::test
