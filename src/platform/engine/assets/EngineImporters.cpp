/*
 * Turns source files of an asset folder into bundle entries, with one importer function per group
 * of extensions. The plain kinds go straight to AssetCodec, and fonts get a signature check first.
 * The description formats are parsed by TemplateText into fields, which most importers read
 * through Description before checking the values and building the entry. RegisterAll ties
 * extensions to importers, and RegisterEngineImporters runs it through a once-flag. Bad input is
 * reported by exception, with a line number where a field is at hand.
 */
#include "platform/engine/assets/EngineImporters.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleImporter.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/TemplateText.h"

namespace torvex {

namespace {

[[noreturn]] void Fail(int line, const std::string& field, const std::string& why) {
    throw corelib::FormatException("line " + std::to_string(line) + ": field '" + field + "': " + why);
}

// The field lines of a description file ("name = value", as data objects store them); each
// field is read at most once, and one nobody read is an error (a misspelt name).
class Description {
public:
    // Both constructors fill the field list once. Nothing may change it afterwards, because Take
    // hands out pointers into it.
    explicit Description(std::string_view text) : fields_(TemplateText::ParseFields(text)) {}
    explicit Description(std::vector<TemplateField> fields) : fields_(std::move(fields)) {}

    // Looks the field up by name and marks it as read, which is what lets Done accept it. The
    // pointer stays valid only as long as this Description lives; nullptr means the field is
    // absent.
    const TemplateField* Take(std::string_view name) {
        for (const auto& f : fields_)
            if (f.name == name) {
                used_.insert(f.name);
                return &f;
            }
        return nullptr;
    }
    // Only absence triggers the fallback or the "missing" error. A field present as "" is returned
    // as an empty text even when required, so callers that need content must test for it.
    std::string Text(std::string_view name, bool required, std::string fallback = {}) {
        const TemplateField* f = Take(name);
        if (!f) {
            if (required) throw corelib::FormatException("field '" + std::string(name) + "' is missing");
            return fallback;
        }
        if (f->value.kind != TemplateValue::Kind::String) Fail(f->line, f->name, "takes a quoted text");
        return f->value.text;
    }
    double Number(std::string_view name, double fallback) {
        const TemplateField* f = Take(name);
        if (!f) return fallback;
        return NumberOf(f->value, f->line, f->name);
    }
    // The fallback also sets the expected length: a default of {0.5, 0.5} makes the field accept
    // exactly two numbers. Callers may therefore index the result up to the fallback's size
    // without checking.
    std::vector<double> Tuple(std::string_view name, std::vector<double> fallback) {
        const TemplateField* f = Take(name);
        if (!f) return fallback;
        return TupleOf(f->value, fallback.size(), f->line, f->name);
    }
    // Fails for a field nobody took.
    void Done() const {
        // Call this after every Take, since a field that is read later would still count as
        // unknown here.
        for (const auto& f : fields_)
            if (!used_.count(f.name)) Fail(f.line, f.name, "is not a field of this file");
    }
    // Finds the line for an error message without marking the field as read. It gives 0 when the
    // field is absent.
    int LineOf(std::string_view name) const {
        for (const auto& f : fields_)
            if (f.name == name) return f.line;
        return 0;
    }

    // The value keeps its source text, so the conversion happens here. The finite check turns away
    // inputs such as "inf" that sscanf itself accepts.
    static double NumberOf(const TemplateValue& v, int line, const std::string& field) {
        double d = 0;
        if (v.kind != TemplateValue::Kind::Number || !(std::sscanf(v.text.c_str(), "%lf", &d) == 1) || !std::isfinite(d))
            Fail(line, field, "takes a number");
        return d;
    }
    // Static, like NumberOf, so that list elements, which are values without a field of their own,
    // can be checked under the line and name of the list that holds them.
    static std::vector<double> TupleOf(const TemplateValue& v, std::size_t n, int line, const std::string& field) {
        if (v.kind != TemplateValue::Kind::Tuple || v.numbers.size() != n)
            Fail(line, field, "takes a tuple of " + std::to_string(n) + " numbers");
        for (double d : v.numbers)
            if (!std::isfinite(d)) Fail(line, field, "takes finite numbers");
        return v.numbers;
    }

private:
    std::vector<TemplateField> fields_;
    std::set<std::string> used_;
};

// The numbers shared by a .sprite file and a sprite record in an atlas. In the border, x and z are
// measured along the rect's width, y and w along its height.
struct SpriteShape {
    Rect rect;
    Vec2 pivot;
    Vec4 border;
    float ppu;
};

// The size of the image file `fileName` of the source's folder.
std::pair<int, int> ImageSize(const ImportSource& src, const std::string& fileName) {
    if (!BundleImporters::IsPlainFileName(fileName))
        throw corelib::FormatException("image '" + fileName + "' must be a file of the same folder");
    // The sibling lookup may be unset, and that is treated like a file that was not found.
    auto bytes = src.sibling ? src.sibling(fileName) : std::nullopt;
    if (!bytes) throw corelib::FormatException("image '" + fileName + "' is not in the folder");
    // The whole image is decoded just to learn its size, which also proves at import time that the
    // sprite's image can be read.
    auto img = ImageCodec::Decode(*bytes);
    if (!img) throw corelib::FormatException("image '" + fileName + "' is not a decodable image");
    return {img->width(), img->height()};
}

// The texture entry an image file becomes: its name without the extension.
std::string TextureName(const std::string& fileName) { return std::filesystem::path(fileName).stem().string(); }

// Checks a sprite's numbers against its image.
void CheckShape(const SpriteShape& s, std::pair<int, int> size, const std::string& what) {
    const Rect& r = s.rect;
    // The far edges may touch the image border but not pass it. In a 64x32 image, x = 32 with
    // width 32 fits, while width 40 reaches 72 and fails.
    if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x + r.width > static_cast<float>(size.first) ||
        r.y + r.height > static_cast<float>(size.second))
        throw corelib::FormatException(what + ": the rect is empty or outside the " + std::to_string(size.first) + "x" +
                                       std::to_string(size.second) + " image");
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(s.ppu > 0)) throw corelib::FormatException(what + ": pixelsPerUnit must be above 0");
    const Vec4& b = s.border;
    // Opposite borders are summed, because each may fit alone and still overlap: on a rect 16
    // wide, 10 and 8 make 18 and fail.
    if (b.x < 0 || b.y < 0 || b.z < 0 || b.w < 0 || b.x + b.z > r.width || b.y + b.w > r.height)
        throw corelib::FormatException(what + ": the border is negative or wider than the rect");
}

// Indexes without a check, as do ToVec4 and ToVec2. The vector must come from Tuple or TupleOf,
// which have already enforced its length.
Rect ToRect(const std::vector<double>& v) {
    return Rect(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]));
}
Vec4 ToVec4(const std::vector<double>& v) {
    return Vec4(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]));
}
Vec2 ToVec2(const std::vector<double>& v) { return Vec2(static_cast<float>(v[0]), static_cast<float>(v[1])); }

// .png .jpg .jpeg .wav .txt ... .template .scene .video: the codec's own file kinds.
std::vector<BundleEntry> ImportPlain(const ImportSource& src) {
    auto e = AssetCodec::ImportBytes(src.name, src.extension, src.bytes);
    if (!e) throw corelib::InvalidDataException("no codec for '" + src.extension + "'");
    return {std::move(*e)};
}

// .sprite: image, rect, pivot, border, pixelsPerUnit.
std::vector<BundleEntry> ImportSprite(const ImportSource& src) {
    Description d(src.text());
    std::string image = d.Text("image", true);
    // The size has to be known before the rect is read, because a missing rect defaults to the
    // whole image.
    auto size = ImageSize(src, image);
    SpriteShape s;
    s.rect = ToRect(d.Tuple("rect", {0, 0, static_cast<double>(size.first), static_cast<double>(size.second)}));
    s.pivot = ToVec2(d.Tuple("pivot", {0.5, 0.5}));
    s.border = ToVec4(d.Tuple("border", {0, 0, 0, 0}));
    s.ppu = static_cast<float>(d.Number("pixelsPerUnit", 100));
    // Unknown fields are reported before the shape is checked, so a misspelt 'rect' is named as
    // such instead of silently giving the full image.
    d.Done();
    CheckShape(s, size, "sprite '" + src.name + "'");
    return {AssetCodec::Sprite(src.name, TextureName(image), s.rect, s.pivot, s.ppu, s.border)};
}

// .atlas: sprites = [{name, rect, pivot, border, pixelsPerUnit} over `image`, or "name" of a
// sprite entry of the bundle], pixelsPerUnit (the default of its sprites).
struct AtlasItem {
    std::string name;
    // Points into the Description that ReadAtlas was given, so that Description must outlive the
    // items.
    const TemplateValue* record = nullptr;  // none: a sprite entry of the bundle
};

struct AtlasDescription {
    std::string image;
    float ppu = 100;
    // The line of the 'sprites' list. Records inside it carry no line of their own, so their
    // errors use this one.
    int line = 0;
    std::vector<AtlasItem> items;
};

// Parses and checks the structure only and never opens the image, which is why PlanAtlas and
// ImportAtlas can share it. The caller keeps the Description alive, since the items point into it.
AtlasDescription ReadAtlas(Description& d) {
    AtlasDescription a;
    a.image = d.Text("image", false);
    a.ppu = static_cast<float>(d.Number("pixelsPerUnit", 100));
    const TemplateField* list = d.Take("sprites");
    // Runs before the test for a missing list, so a misspelt 'sprites' is reported under the name
    // that was actually written.
    d.Done();
    if (!list) throw corelib::FormatException("field 'sprites' is missing");
    if (list->value.kind != TemplateValue::Kind::Array) Fail(list->line, "sprites", "takes a list");
    a.line = list->line;
    std::set<std::string> seen;
    for (const TemplateValue& item : list->value.elements) {
        AtlasItem it;
        if (item.kind == TemplateValue::Kind::String) {
            it.name = item.text;
        } else if (item.kind == TemplateValue::Kind::Record) {
            // A name that is absent or not a text leaves it.name empty, and the check after the
            // branches rejects that.
            for (std::size_t i = 0; i < item.elements.size(); ++i)
                if (item.fieldNames[i] == "name" && item.elements[i].kind == TemplateValue::Kind::String)
                    it.name = item.elements[i].text;
            it.record = &item;
            if (a.image.empty()) Fail(a.line, "sprites", "sprite '" + it.name + "' has a rect but the atlas no 'image'");
        } else {
            Fail(a.line, "sprites", "holds sprite records or names of sprites");
        }
        if (it.name.empty()) Fail(a.line, "sprites", "a sprite needs a name");
        // Names must be unique across both forms, so a plain reference cannot repeat the name of a
        // record in the same list.
        if (!seen.insert(it.name).second) Fail(a.line, "sprites", "sprite '" + it.name + "' is listed twice");
        a.items.push_back(std::move(it));
    }
    return a;
}

// Announces the entries ImportAtlas will produce, in the same order: the record sprites, then the
// atlas itself. For sprites = ["a", {name = "b", ...}] it plans sprite b and the atlas, because a
// is expected as an entry from elsewhere. Keep the two functions in step.
std::vector<PlannedEntry> PlanAtlas(const ImportSource& src) {
    Description d(src.text());
    AtlasDescription a = ReadAtlas(d);
    std::vector<PlannedEntry> out;
    for (const auto& it : a.items)
        if (it.record) out.push_back({it.name, AssetKind::Sprite});
    out.push_back({src.name, AssetKind::SpriteAtlas});
    return out;
}

std::vector<BundleEntry> ImportAtlas(const ImportSource& src) {
    Description d(src.text());
    AtlasDescription a = ReadAtlas(d);
    std::vector<BundleEntry> out;
    std::vector<std::string> names;
    // Filled by the first record, so the image is decoded once however many sprites it holds, and
    // not at all when the atlas only lists names.
    std::optional<std::pair<int, int>> size;
    for (const AtlasItem& it : a.items) {
        // Every item goes into the atlas's name list, references included; only records continue
        // and become sprite entries.
        names.push_back(it.name);
        if (!it.record) continue;
        std::vector<TemplateField> fields;
        // Rewraps the record as field lines so that Description can apply the same type checks and
        // unknown-field check as for a .sprite file.
        for (std::size_t i = 0; i < it.record->elements.size(); ++i)
            fields.push_back(TemplateField{it.record->fieldNames[i], it.record->elements[i], a.line});
        Description sd(std::move(fields));
        // The name was already read by ReadAtlas. Taking it here only marks it as used, otherwise
        // Done would reject it.
        sd.Take("name");
        if (!size) size = ImageSize(src, a.image);
        SpriteShape s;
        // The empty default makes the rect mandatory in practice, as CheckShape refuses a width or
        // height of 0.
        s.rect = ToRect(sd.Tuple("rect", {0, 0, 0, 0}));
        s.pivot = ToVec2(sd.Tuple("pivot", {0.5, 0.5}));
        s.border = ToVec4(sd.Tuple("border", {0, 0, 0, 0}));
        // A record without its own pixelsPerUnit inherits the atlas's value, which is 100 unless
        // the file sets it.
        s.ppu = static_cast<float>(sd.Number("pixelsPerUnit", a.ppu));
        sd.Done();
        CheckShape(s, *size, "sprite '" + it.name + "'");
        out.push_back(AssetCodec::Sprite(it.name, TextureName(a.image), s.rect, s.pivot, s.ppu, s.border));
    }
    out.push_back(AssetCodec::Atlas(src.name, names));
    return out;
}

// .ttf .otf: the font file's bytes.
std::vector<BundleEntry> ImportFont(const ImportSource& src) {
    static const std::uint8_t kTrueType[4] = {0, 1, 0, 0};
    const auto& b = src.bytes;
    // The length test comes first so that the four-byte comparisons stay inside the data. Only the
    // signature is examined; the rest of the font is stored unparsed.
    bool font = b.size() >= 12 && (std::memcmp(b.data(), kTrueType, 4) == 0 || std::memcmp(b.data(), "OTTO", 4) == 0 ||
                                   std::memcmp(b.data(), "true", 4) == 0);
    if (!font) throw corelib::InvalidDataException("not a TrueType or OpenType font");
    return {AssetCodec::Font(src.name, b)};
}

// .mesh: vertices = [(x, y, z), ...], uv = [(u, v), ...] (none or one per vertex),
// triangles = [i, ...] (a multiple of 3, each below the vertex count).
std::vector<BundleEntry> ImportMesh(const ImportSource& src) {
    Description d(src.text());
    // Fetches a field that must be a list. An optional one that is absent gives nullptr, so the
    // result for 'uv' has to be tested before use.
    auto list = [&](const char* name, bool required) -> const TemplateField* {
        const TemplateField* f = d.Take(name);
        if (!f && required) throw corelib::FormatException(std::string("field '") + name + "' is missing");
        if (f && f->value.kind != TemplateValue::Kind::Array) Fail(f->line, name, "takes a list");
        return f;
    };
    const TemplateField* vf = list("vertices", true);
    const TemplateField* uf = list("uv", false);
    const TemplateField* tf = list("triangles", true);
    d.Done();
    std::vector<Vec3> vertices;
    for (const auto& v : vf->value.elements) {
        auto n = Description::TupleOf(v, 3, vf->line, "vertices");
        vertices.emplace_back(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
    }
    std::vector<Vec2> uv;
    if (uf) {
        for (const auto& v : uf->value.elements) uv.push_back(ToVec2(Description::TupleOf(v, 2, uf->line, "uv")));
        // Leaving the field out is the way to have no uv. An empty list counts as zero pairs and
        // fails as soon as there are vertices.
        if (uv.size() != vertices.size()) Fail(uf->line, "uv", "needs one pair per vertex");
    }
    std::vector<std::int32_t> triangles;
    for (const auto& v : tf->value.elements) {
        double i = Description::NumberOf(v, tf->line, "triangles");
        // With 4 vertices, 0 to 3 pass while -1, 4 and 1.5 fail. The vertices must be read before
        // this loop, as their count is the limit.
        if (i < 0 || i >= static_cast<double>(vertices.size()) || i != std::floor(i))
            Fail(tf->line, "triangles", "takes vertex numbers below " + std::to_string(vertices.size()));
        triangles.push_back(static_cast<std::int32_t>(i));
    }
    // An empty list passes, since 0 is a multiple of 3.
    if (triangles.size() % 3 != 0) Fail(tf->line, "triangles", "takes a multiple of 3 numbers");
    return {AssetCodec::Mesh(src.name, vertices, uv, triangles)};
}

int IntegerOf(Description& d, std::string_view name, int fallback) {
    double v = d.Number(name, fallback);
    // The bounds keep the value within int before the cast, and a fraction such as 2.5 is refused
    // rather than cut off. Callers pass whole-number fallbacks within the range, so a failure
    // means the field is present and LineOf finds it.
    if (v != std::floor(v) || v < -1e9 || v > 1e9) Fail(d.LineOf(name), std::string(name), "takes an integer");
    return static_cast<int>(v);
}

// .material: shader (by name), texture (a texture entry), color, renderQueue.
std::vector<BundleEntry> ImportMaterial(const ImportSource& src) {
    Description d(src.text());
    std::string shader = d.Text("shader", true);
    std::string texture = d.Text("texture", false);
    auto c = d.Tuple("color", {1, 1, 1, 1});
    int queue = IntegerOf(d, "renderQueue", -1);
    d.Done();
    // Text only guarantees that the field exists, so shader = "" has to be caught here.
    if (shader.empty()) throw corelib::FormatException("field 'shader' names no shader");
    Color color{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3])};
    return {AssetCodec::Material(src.name, shader, texture, color, queue)};
}

// .shader: blend ("Copy", "AlphaBlend", "Additive"), renderQueue; the entry name is the
// shader's name.
std::vector<BundleEntry> ImportShader(const ImportSource& src) {
    Description d(src.text());
    std::string blend = d.Text("blend", false, "AlphaBlend");
    int queue = IntegerOf(d, "renderQueue", 3000);
    d.Done();
    ShaderBlend b = ShaderBlend::AlphaBlend;
    // The match is exact, including case. An absent field arrives as "AlphaBlend" and keeps the
    // initial value, so the last branch only sees a text from the file.
    if (blend == "Copy") b = ShaderBlend::Copy;
    else if (blend == "Additive") b = ShaderBlend::Additive;
    else if (blend != "AlphaBlend")
        Fail(d.LineOf("blend"), "blend", "is 'Copy', 'AlphaBlend' or 'Additive', not '" + blend + "'");
    return {AssetCodec::Shader(src.name, b, queue)};
}

// .data: the first field line `class = "<registered class>"`, then the object's field lines.
std::vector<BundleEntry> ImportData(const ImportSource& src) {
    std::string_view text = src.text();
    auto fields = TemplateText::ParseFields(text);
    // The emptiness test must stay first, because the other conditions read fields[0].
    if (fields.empty() || fields[0].name != "class" || fields[0].value.kind != TemplateValue::Kind::String ||
        fields[0].value.text.empty())
        throw corelib::FormatException("the first field line must be 'class = \"<class name>\"'");
    // The class line becomes blank, so the lines of the stored fields keep their numbers.
    std::string rest(text);
    std::size_t start = 0;
    for (int line = 1; line < fields[0].line; ++line) start = rest.find('\n', start) + 1;
    std::size_t end = rest.find('\n', start);
    rest.erase(start, end == std::string::npos ? std::string::npos : end - start);
    return {AssetCodec::Data(src.name, fields[0].value.text, rest)};
}

void RegisterAll() {
    // Shortens the table below. Only the text kinds set copies, and only .atlas passes a planner:
    // it is the one importer here that can yield more than one entry.
    auto add = [](const char* x, AssetKind kind, const char* what, BundleImporter importer, bool copies = false,
                  BundlePlanner planner = {}) {
        BundleImporters::Register(BundleImporterInfo{x, kind, what, copies}, std::move(importer), std::move(planner));
    };
    for (const char* x : {".png", ".jpg", ".jpeg"}) add(x, AssetKind::Texture2D, "texture", ImportPlain);
    add(".wav", AssetKind::AudioClip, "audio clip", ImportPlain);
    for (const char* x : {".txt", ".json", ".bytes", ".csv", ".xml", ".lua"})
        add(x, AssetKind::TextAsset, "text asset", ImportPlain, true);
    add(".template", AssetKind::Template, "object template", ImportPlain);
    add(".scene", AssetKind::Scene, "scene", ImportPlain);
    add(".video", AssetKind::VideoClip, "video clip model", ImportPlain);
    add(".sprite", AssetKind::Sprite, "sprite", ImportSprite);
    add(".atlas", AssetKind::SpriteAtlas, "sprite atlas", ImportAtlas, false, PlanAtlas);
    add(".ttf", AssetKind::Font, "font", ImportFont);
    add(".otf", AssetKind::Font, "font", ImportFont);
    add(".mesh", AssetKind::Mesh, "mesh", ImportMesh);
    add(".material", AssetKind::Material, "material", ImportMaterial);
    add(".shader", AssetKind::Shader, "shader", ImportShader);
    add(".data", AssetKind::DataObject, "data object", ImportData);
}

}  // namespace

void RegisterEngineImporters() {
    static std::once_flag once;
    // Threads that arrive together wait until the first has finished registering. If RegisterAll
    // throws, the flag stays unset and the next call tries again.
    std::call_once(once, RegisterAll);
}

}  // namespace torvex
