/*
 * Provides the fixed set of text encodings, found by code page or by name. A single table, built
 * on first use, owns one shared instance of each encoding, and the lookups return references into
 * it, which stay valid while the program runs. Shared turns such a reference back into an owning
 * pointer for Lua, and StaticType describes the class to reflection with two read-only properties.
 */
#include "lua_host/LuaNativeObjects.h"

#include <array>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace vask {

namespace {

struct Known {
    std::shared_ptr<TextEncoding> encoding;
    // Entries with fewer than four names leave empty views at the end, which the name lookup has
    // to skip.
    std::array<std::string_view, 4> names;  // lower case; the first is the web name
};

// UTF8() and ASCII() take entries 0 and 1 by position, so those two must keep their places. The
// instances are made with make_shared because Shared() relies on shared ownership.
const std::array<Known, 5>& Encodings() {
    using K = TextEncoding::Kind;
    static const std::array<Known, 5> list = {
        Known{std::make_shared<TextEncoding>(K::Utf8, 65001, "utf-8"), {"utf-8", "utf8"}},
        Known{std::make_shared<TextEncoding>(K::Ascii, 20127, "us-ascii"), {"us-ascii", "ascii", "us"}},
        Known{std::make_shared<TextEncoding>(K::Utf16LE, 1200, "utf-16"), {"utf-16", "unicode", "utf-16le"}},
        Known{std::make_shared<TextEncoding>(K::Utf16BE, 1201, "utf-16BE"), {"utf-16be", "unicodefffe"}},
        Known{std::make_shared<TextEncoding>(K::Latin1, 28591, "iso-8859-1"), {"iso-8859-1", "latin1"}},
    };
    return list;
}

int32_t CodePageOf(const TextEncoding& e) { return e.CodePage(); }
std::string WebNameOf(const TextEncoding& e) { return e.WebName(); }

}  // namespace

const TextEncoding& TextEncoding::UTF8() { return *Encodings()[0].encoding; }
const TextEncoding& TextEncoding::ASCII() { return *Encodings()[1].encoding; }

const TextEncoding& TextEncoding::GetEncoding(int32_t codePage) {
    for (const Known& k : Encodings())
        if (k.encoding->CodePage() == codePage) return *k.encoding;
    throw corelib::ArgumentException("No data is available for encoding " + std::to_string(codePage) + ".",
                                     "codepage");
}

const TextEncoding& TextEncoding::GetEncoding(std::string_view name) {
    // Trimming and lowering the request lets " UTF-8 " match "utf-8". The table's names must
    // therefore be lower case, even where the reported web name is not, as with "utf-16BE".
    const std::string lower = corelib::ToLowerInvariant(corelib::Trim(name));
    for (const Known& k : Encodings())
        for (std::string_view n : k.names)
            if (!n.empty() && n == lower) return *k.encoding;
    // The message quotes the name as the caller gave it, before trimming and lowering.
    throw corelib::ArgumentException("'" + std::string(name) + "' is not a supported encoding name.", "name");
}

std::shared_ptr<corelib::Object> TextEncoding::Shared() const {
    // Shares ownership with the table entry instead of copying the encoding. The const is removed
    // only because the result type is a pointer to a non-const object.
    return std::const_pointer_cast<TextEncoding>(std::static_pointer_cast<const TextEncoding>(shared_from_this()));
}

const corelib::Type& TextEncoding::StaticType() {
    // The lambda runs once, so the type and its properties are registered a single time.
    static const corelib::Type& t = []() -> const corelib::Type& {
        corelib::PropertyInfo codePage;
        codePage.name = "CodePage";
        codePage.propertyType = &corelib::Type::Of<int32_t>();
        codePage.getter = [](const corelib::Value& target, std::span<const corelib::Value>) {
            auto* e = dynamic_cast<const TextEncoding*>(target.AsObject().get());
            // The cast fails for an empty target as well as for an object of another class, and
            // both end in the same exception.
            if (!e) throw corelib::NullReferenceException();
            return corelib::Value(CodePageOf(*e));
        };
        corelib::PropertyInfo webName;
        webName.name = "WebName";
        webName.propertyType = &corelib::Type::Of<std::string>();
        webName.getter = [](const corelib::Value& target, std::span<const corelib::Value>) {
            auto* e = dynamic_cast<const TextEncoding*>(target.AsObject().get());
            if (!e) throw corelib::NullReferenceException();
            return corelib::Value(WebNameOf(*e));
        };
        return corelib::Type::Register<TextEncoding>("System.Text.Encoding", "Vask")
            .Property(std::move(codePage))
            .Property(std::move(webName))
            .Done();
    }();
    return t;
}

}  // namespace vask
