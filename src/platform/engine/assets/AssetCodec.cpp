/*
 * Converts assets to bundle entries, each a name, a kind and a payload, and converts entries back
 * to live objects. The writers and Decode form pairs: payloads carry no field tags, so both sides
 * must keep the same order and widths and change together. Entries refer to other assets by name,
 * and Decode resolves those names through the callbacks it is given. The import functions choose a
 * kind by file extension and pass the data to the matching writer. Decode reports bad payloads
 * through the reader's Fail and relies on it not returning.
 */
#include "platform/engine/assets/AssetCodec.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/assets/AnimationController.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/ByteReader.h"
#include "platform/engine/assets/ByteWriter.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/assets/SceneTemplate.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/VideoClip.h"

namespace torvex {

namespace {

BundleEntry Entry(std::string name, AssetKind kind, ByteWriter& w) {
    return BundleEntry{std::move(name), kind, w.Take()};
}

void WriteRect(ByteWriter& w, const Rect& r) {
    w.F32(r.x);
    w.F32(r.y);
    w.F32(r.width);
    w.F32(r.height);
}

Rect ReadRect(ByteReader& r) {
    // Separate declarations are evaluated left to right, which keeps the order of WriteRect; the
    // same calls as function arguments could run in another order.
    float x = r.F32(), y = r.F32(), w = r.F32(), h = r.F32();
    return {x, y, w, h};
}

template <typename E>
E ReadEnum(ByteReader& r, int maxValue, const char* what) {
    // maxValue is the highest valid value, inclusive, and is checked before the cast. An
    // enumerator added after the one that Decode passes is rejected until that call is changed.
    std::uint8_t b = r.U8();
    if (b > maxValue) r.Fail(std::string("bad ") + what + " " + std::to_string(b));
    return static_cast<E>(b);
}

std::string Describe(const BundleEntry& e) {
    return std::string(AssetKindName(e.kind)) + " '" + e.name + "'";
}

}  // namespace

// Pixels are stored with four bytes each whatever the format says, so a 2x2 texture marked RGB24
// still has 16 bytes of pixel data. Decode computes the size the same way.
BundleEntry AssetCodec::Texture(std::string name, const PixelBuffer& pixels, TextureFormat format, int mipCount,
                                TextureWrapMode wrap, TextureFilterMode filter, bool readable) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(pixels.width()));
    w.U32(static_cast<std::uint32_t>(pixels.height()));
    w.U8(static_cast<std::uint8_t>(format));
    w.U8(static_cast<std::uint8_t>(mipCount));
    w.U8(static_cast<std::uint8_t>(wrap));
    w.U8(static_cast<std::uint8_t>(filter));
    w.Bool(readable);
    w.Bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(pixels.pixels().data()),
                                          pixels.pixels().size() * 4));
    return Entry(std::move(name), AssetKind::Texture2D, w);
}

BundleEntry AssetCodec::Audio(std::string name, const PcmData& pcm) {
    ByteWriter w;
    w.U16(static_cast<std::uint16_t>(pcm.channels));
    w.U32(static_cast<std::uint32_t>(pcm.frequency));
    // Frames count once for all channels: 44100 stereo frames make 88200 floats, or 352800 bytes.
    // Decode compares this product with the bytes left.
    w.U32(static_cast<std::uint32_t>(pcm.frames()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(pcm.frames()) * static_cast<std::size_t>(pcm.channels); ++i)
        w.F32(pcm.samples[i]);
    return Entry(std::move(name), AssetKind::AudioClip, w);
}

// The payload is the raw bytes with no length or terminator; its size is the length of the text.
BundleEntry AssetCodec::Text(std::string name, std::span<const std::uint8_t> bytes) {
    return BundleEntry{std::move(name), AssetKind::TextAsset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

BundleEntry AssetCodec::Template(std::string name, std::string_view text) {
    // The text is parsed only to check it and is stored unchanged; Decode parses it again. Scene
    // makes the opposite test, so a text that parses fits exactly one of the two kinds.
    if (TemplateText::Parse(text).scene)
        throw corelib::FormatException("template line 2: a scene text is stored as a scene, not as an object template");
    return BundleEntry{std::move(name), AssetKind::Template, std::vector<std::uint8_t>(text.begin(), text.end())};
}

BundleEntry AssetCodec::Scene(std::string name, std::string_view text) {
    if (!TemplateText::Parse(text).scene)
        throw corelib::FormatException("template line 2: a scene text starts with 'scene \"<name>\"'");
    return BundleEntry{std::move(name), AssetKind::Scene, std::vector<std::uint8_t>(text.begin(), text.end())};
}

// Only the name of the texture is stored. Decode fails unless its dependency callback finds a live
// texture of that name.
BundleEntry AssetCodec::Sprite(std::string name, std::string_view textureName, const Rect& rect, Vec2 pivot,
                               float pixelsPerUnit, Vec4 border) {
    ByteWriter w;
    w.String(textureName);
    WriteRect(w, rect);
    w.F32(pivot.x);
    w.F32(pivot.y);
    w.F32(pixelsPerUnit);
    w.F32(border.x);
    w.F32(border.y);
    w.F32(border.z);
    w.F32(border.w);
    return Entry(std::move(name), AssetKind::Sprite, w);
}

BundleEntry AssetCodec::Atlas(std::string name, const std::vector<std::string>& spriteNames) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(spriteNames.size()));
    for (const auto& s : spriteNames) w.String(s);
    return Entry(std::move(name), AssetKind::SpriteAtlas, w);
}

// An empty texture name means the material has none. A name that is given must be found when
// decoding, while the shader has a fallback there.
BundleEntry AssetCodec::Material(std::string name, std::string_view shaderName, std::string_view mainTextureName,
                                 Color color, int renderQueue) {
    ByteWriter w;
    w.String(shaderName);
    w.String(mainTextureName);
    w.F32(color.r);
    w.F32(color.g);
    w.F32(color.b);
    w.F32(color.a);
    w.I32(renderQueue);
    return Entry(std::move(name), AssetKind::Material, w);
}

BundleEntry AssetCodec::Shader(std::string name, ShaderBlend blend, int renderQueue) {
    ByteWriter w;
    w.U8(static_cast<std::uint8_t>(blend));
    w.I32(renderQueue);
    return Entry(std::move(name), AssetKind::Shader, w);
}

// Three arrays, each preceded by its count. They are not checked against each other here; Decode
// reports what the mesh setters reject.
BundleEntry AssetCodec::Mesh(std::string name, const std::vector<Vec3>& vertices, const std::vector<Vec2>& uv,
                             const std::vector<std::int32_t>& triangles) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(vertices.size()));
    for (const Vec3& v : vertices) {
        w.F32(v.x);
        w.F32(v.y);
        w.F32(v.z);
    }
    w.U32(static_cast<std::uint32_t>(uv.size()));
    for (const Vec2& v : uv) {
        w.F32(v.x);
        w.F32(v.y);
    }
    w.U32(static_cast<std::uint32_t>(triangles.size()));
    for (std::int32_t t : triangles) w.I32(t);
    return Entry(std::move(name), AssetKind::Mesh, w);
}

BundleEntry AssetCodec::Font(std::string name, std::span<const std::uint8_t> data, int fontSize) {
    ByteWriter w;
    w.I32(fontSize);
    w.Blob(data);
    return Entry(std::move(name), AssetKind::Font, w);
}

// Describes the clip only; no picture data is stored.
BundleEntry AssetCodec::Video(std::string name, std::uint64_t frameCount, double frameRate, int width, int height) {
    ByteWriter w;
    w.U64(frameCount);
    w.F64(frameRate);
    w.I32(width);
    w.I32(height);
    return Entry(std::move(name), AssetKind::VideoClip, w);
}

BundleEntry AssetCodec::Controller(std::string name, const std::vector<std::string>& states) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(states.size()));
    for (const auto& s : states) w.String(s);
    return Entry(std::move(name), AssetKind::AnimationController, w);
}

BundleEntry AssetCodec::Data(std::string name, std::string_view typeName, std::string_view fieldLines) {
    // The result is dropped, as the call serves only to check the lines. The class name is not
    // checked here, so an unregistered class first shows up in Decode.
    TemplateText::ParseFields(fieldLines);
    ByteWriter w;
    w.String(typeName);
    w.String(fieldLines);
    return Entry(std::move(name), AssetKind::DataObject, w);
}

// Either returns an object named after the entry or throws. The dependency callback may be empty:
// then sprites, atlases with any sprites and textured materials fail, while shaders are looked up
// by name alone.
Ref<Object> AssetCodec::Decode(const BundleEntry& e, const DependencyResolver& dependency, const AssetResolver& assets) {
    ByteReader r(e.payload, Describe(e));
    Ref<Object> out;
    switch (e.kind) {
        case AssetKind::Texture2D: {
            std::uint32_t w = r.U32(), h = r.U32();
            // Checked before the sides are multiplied or cast to int; the unsigned comparison also
            // catches values that would turn negative.
            if (w > static_cast<std::uint32_t>(PixelBuffer::kMaxSide) || h > static_cast<std::uint32_t>(PixelBuffer::kMaxSide))
                r.Fail("size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
            auto format = ReadEnum<TextureFormat>(r, static_cast<int>(TextureFormat::R8), "texture format");
            int mips = r.U8();
            auto wrap = ReadEnum<TextureWrapMode>(r, static_cast<int>(TextureWrapMode::MirrorOnce), "wrap mode");
            auto filter = ReadEnum<TextureFilterMode>(r, static_cast<int>(TextureFilterMode::Trilinear), "filter mode");
            bool readable = r.Bool();
            // Widening the first factor makes the whole product size_t. A 1024x1024 texture takes
            // 4194304 bytes.
            auto bytes = r.Bytes(static_cast<std::size_t>(w) * h * 4);
            // Checked before the texture is created, so leftover bytes fail the entry with no
            // object to clean up.
            r.ExpectEnd();
            // Only whether there is more than one level matters: a stored count of 1 gives no mip
            // levels, while 2 and 5 have the same effect.
            auto t = Texture2D::Create(static_cast<int>(w), static_cast<int>(h), format, mips > 1);
            // An empty texture has no bytes, and memcpy must not be given a null pointer even for
            // a size of zero.
            if (w * h > 0) std::memcpy(t->mutablePixels().pixels().data(), bytes.data(), bytes.size());
            t->SetWrapMode(wrap);
            t->SetFilterMode(filter);
            // Comes after the pixels and the modes are set, because its second argument is true
            // for a texture stored as not readable.
            t->Apply(false, !readable);
            out = t;
            break;
        }
        case AssetKind::AudioClip: {
            PcmData pcm;
            pcm.channels = r.U16();
            pcm.frequency = static_cast<int>(r.U32());
            std::uint32_t frames = r.U32();
            // Tested before the samples are allocated, so a corrupted count cannot request a huge
            // buffer. Two channels and three frames need exactly 24 remaining bytes; equality also
            // rules out trailing data, so ExpectEnd is not needed. A frequency too large for int
            // has turned negative and fails the test for less than 1.
            if (pcm.channels < 1 || pcm.channels > 32 || pcm.frequency < 1 || frames < 1 ||
                static_cast<std::uint64_t>(frames) * pcm.channels * 4 != r.Remaining())
                r.Fail("bad channel count, frequency or sample count");
            pcm.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(pcm.channels));
            for (float& s : pcm.samples) s = r.F32();
            out = New<AudioClip>(e.name, std::move(pcm));
            break;
        }
        case AssetKind::TextAsset: out = TextAsset::Create(e.name, e.payload); break;
        case AssetKind::Template: {
            // The payload has no terminator, so the view takes its length from the payload size.
            std::string_view text(reinterpret_cast<const char*>(e.payload.data()), e.payload.size());
            // References inside the text are resolved through assets, which for a bundle can load
            // further entries before this one is finished.
            auto so = ObjectTemplate::Build(text, assets);
            so->SetName(e.name);
            out = so;
            break;
        }
        case AssetKind::Scene: {
            std::string_view text(reinterpret_cast<const char*>(e.payload.data()), e.payload.size());
            out = SceneTemplate::Create(e.name, text, assets);
            break;
        }
        case AssetKind::Sprite: {
            std::string texName = r.String();
            Rect rect = ReadRect(r);
            Vec2 pivot{r.F32(), 0};
            pivot.y = r.F32();
            float ppu = r.F32();
            Vec4 border;
            border.x = r.F32();
            border.y = r.F32();
            border.z = r.F32();
            border.w = r.F32();
            r.ExpectEnd();
            // As gives none for an object of another type, so a wrong type counts as missing. In a
            // bundle the lookup goes through its cache, so sprites of one texture share a single
            // instance.
            auto tex = dependency ? dependency(texName, AssetKind::Texture2D).As<Texture2D>() : Ref<Texture2D>();
            if (!Alive(tex)) r.Fail("its texture '" + texName + "' is missing");
            try {
                // Inside AssetCodec the plain name Sprite means the writer method, so the class
                // needs its namespace. The same goes for Shader, Material, Mesh and Font below.
                out = torvex::Sprite::Create(tex, rect, pivot, ppu, border);
            } catch (const corelib::ArgumentException& ex) {
                // Reported through the reader, which was given the kind and name of the entry for
                // its errors.
                r.Fail(ex.Message());
            }
            break;
        }
        case AssetKind::SpriteAtlas: {
            std::uint32_t n = r.Count(4);
            std::vector<Ref<torvex::Sprite>> sprites;
            for (std::uint32_t i = 0; i < n; ++i) {
                std::string s = r.String();
                auto sp = dependency ? dependency(s, AssetKind::Sprite).As<torvex::Sprite>() : Ref<torvex::Sprite>();
                // One missing sprite fails the whole atlas; a partly filled atlas is never made.
                if (!Alive(sp)) r.Fail("its sprite '" + s + "' is missing");
                sprites.push_back(sp);
            }
            r.ExpectEnd();
            out = SpriteAtlas::Create(e.name, std::move(sprites));
            break;
        }
        case AssetKind::Material: {
            std::string shaderName = r.String(), texName = r.String();
            Color c{r.F32(), 0, 0, 0};
            c.g = r.F32();
            c.b = r.F32();
            c.a = r.F32();
            int queue = r.I32();
            r.ExpectEnd();
            Ref<torvex::Shader> shader;
            if (dependency) shader = dependency(shaderName, AssetKind::Shader).As<torvex::Shader>();
            // A shader found by the dependency callback wins; the lookup by name is used only when
            // there is none, so a material can name a shader outside its bundle.
            if (!Alive(shader)) shader = torvex::Shader::Find(shaderName);
            auto m = New<torvex::Material>(shader);
            if (!texName.empty()) {
                auto tex = dependency ? dependency(texName, AssetKind::Texture2D).As<torvex::Texture>() : Ref<torvex::Texture>();
                if (!Alive(tex)) r.Fail("its texture '" + texName + "' is missing");
                m->SetMainTexture(tex);
            }
            m->SetColor(c);
            m->SetRenderQueue(queue);
            out = m;
            break;
        }
        case AssetKind::Shader: {
            auto blend = ReadEnum<ShaderBlend>(r, static_cast<int>(ShaderBlend::Additive), "blend");
            int queue = r.I32();
            r.ExpectEnd();
            out = New<torvex::Shader>(e.name, blend, queue);
            break;
        }
        case AssetKind::Mesh: {
            // 12 is the stored size of one vertex, three floats of four bytes. The 8 and 4 below
            // are the sizes of a UV pair and an index in the same way; they must change if the
            // layout does.
            std::vector<Vec3> v(r.Count(12));
            for (Vec3& p : v) {
                p.x = r.F32();
                p.y = r.F32();
                p.z = r.F32();
            }
            std::vector<Vec2> uv(r.Count(8));
            for (Vec2& p : uv) {
                p.x = r.F32();
                p.y = r.F32();
            }
            std::vector<std::int32_t> tris(r.Count(4));
            for (auto& t : tris) t = r.I32();
            r.ExpectEnd();
            auto m = New<torvex::Mesh>();
            try {
                m->SetVertices(v);
                m->SetUV(uv);
                m->SetTriangles(tris);
            } catch (const corelib::ArgumentException& ex) {
                // The mesh already exists at this point, so it is destroyed before Fail ends the
                // decoding; otherwise a half-filled mesh could stay behind.
                DestroyImmediate(m);
                r.Fail(ex.Message());
            }
            out = m;
            break;
        }
        case AssetKind::Font: {
            int size = r.I32();
            auto data = r.Blob();
            r.ExpectEnd();
            out = torvex::Font::Create(e.name, std::vector<std::uint8_t>(data.begin(), data.end()), size);
            break;
        }
        case AssetKind::VideoClip: {
            std::uint64_t frames = r.U64();
            double rate = r.F64();
            int w = r.I32(), h = r.I32();
            r.ExpectEnd();
            // Written as a negation so that NaN is rejected as well; a test for rate <= 0 would
            // let it through.
            if (!(rate > 0)) r.Fail("the frame rate is not positive");
            out = VideoClip::Create(e.name, frames, rate, w, h);
            break;
        }
        case AssetKind::AnimationController: {
            std::uint32_t n = r.Count(4);
            std::vector<std::string> states;
            for (std::uint32_t i = 0; i < n; ++i) states.push_back(r.String());
            r.ExpectEnd();
            out = AnimationController::Create(e.name, std::move(states));
            break;
        }
        case AssetKind::DataObject: {
            std::string typeName = r.String(), fields = r.String();
            r.ExpectEnd();
            // The object stays out of the object table while its fields are filled in. If applying
            // them throws, no half-filled object has been registered.
            auto obj = DataObject::MakeDetached(typeName);
            if (!obj) r.Fail("data object class '" + typeName + "' is not registered");
            auto parsed = TemplateText::ParseFields(fields);
            // The class is known to be registered here, since making the object succeeded, so the
            // pointer can be dereferenced below.
            const corelib::Type* type = DataObject::FindClass(typeName);
            ObjectTemplate::ApplyFields(corelib::Value::FromObject(obj), *type, parsed, assets);
            ObjectTable::Add(obj);
            // The wake sees the object's own name (a data object may look itself up by it).
            obj->SetName(e.name);
            // Called last, when the fields, the table entry and the name are all in place for the
            // code it runs.
            obj->OnLoaded();
            out = Ref<DataObject>(obj);
            break;
        }
    }
    // Names the objects whose cases did not, such as textures, sprites, materials and meshes.
    if (Alive(out)) out->SetName(e.name);
    return out;
}

namespace {

// A video clip model: "frames N", "rate R" and optionally "width W", "height H", one a line.
BundleEntry ImportVideoModel(std::string name, std::span<const std::uint8_t> bytes) {
    // Words are separated by any white space, so "frames 48 rate 24" on one line reads the same as
    // on two.
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::map<std::string, double> v;
    std::string key;
    double value = 0;
    while (in >> key) {
        // Refuses a value that is not a number, an unknown key and a repeated key, so no later
        // value silently replaces an earlier one.
        if (!(in >> value) || (key != "frames" && key != "rate" && key != "width" && key != "height") || v.count(key))
            throw corelib::InvalidDataException("'" + name + ".video': bad line at '" + key + "'.");
        v[key] = value;
    }
    // -1 stands for a missing key and fails the range check below, so both keys are required.
    const double frames = v.count("frames") ? v["frames"] : -1;
    const double rate = v.count("rate") ? v["rate"] : -1;
    // The upper limit is tested before the cast, which is undefined for a double outside the
    // integer's range. Casting back finds fractions: 48.5 becomes 48 and is refused.
    if (!(frames >= 1 && frames <= 1e9 && frames == static_cast<double>(static_cast<std::uint64_t>(frames))) ||
        !(rate > 0 && rate <= 1000))
        throw corelib::InvalidDataException("'" + name + ".video' needs whole frames >= 1 and a rate in (0, 1000].");
    // A width or height that is not given is stored as 0.
    return AssetCodec::Video(std::move(name), static_cast<std::uint64_t>(frames), rate,
                             static_cast<int>(v.count("width") ? v["width"] : 0),
                             static_cast<int>(v.count("height") ? v["height"] : 0));
}

}  // namespace

// Expects the extension with its dot and ignores case, so ".PNG" is an image but "png" gives no
// kind.
std::optional<AssetKind> AssetCodec::ImportKind(std::string_view ext) {
    const std::string x = corelib::ToLowerInvariant(ext);
    if (x == ".png" || x == ".jpg" || x == ".jpeg") return AssetKind::Texture2D;
    if (x == ".wav") return AssetKind::AudioClip;
    if (x == ".txt" || x == ".json" || x == ".bytes" || x == ".csv" || x == ".xml" || x == ".lua")
        return AssetKind::TextAsset;
    if (x == ".template") return AssetKind::Template;
    if (x == ".scene") return AssetKind::Scene;
    if (x == ".video") return AssetKind::VideoClip;
    return std::nullopt;
}

std::optional<BundleEntry> AssetCodec::ImportBytes(std::string name, std::string_view ext, std::span<const std::uint8_t> bytes) {
    // An empty optional equals none of the kinds compared below, so an unknown extension falls
    // through to the final return and is no error; bad data under a known extension throws.
    const auto kind = ImportKind(ext);
    if (kind == AssetKind::Texture2D) {
        std::string why;
        auto img = ImageCodec::Decode(bytes, &why);
        if (!img) throw corelib::InvalidDataException("'" + name + std::string(ext) + "' is not a decodable image: " + why + ".");
        // The format follows the bytes, not the extension. JPEG has no alpha channel, so it is
        // marked RGB24, and every other image RGBA32.
        return Texture(std::move(name), *img, ImageCodec::IsJpeg(bytes) ? TextureFormat::RGB24 : TextureFormat::RGBA32);
    }
    if (kind == AssetKind::AudioClip) return Audio(std::move(name), WavCodec::Decode(bytes));
    if (kind == AssetKind::TextAsset) return Text(std::move(name), bytes);
    // The extension must agree with the text: a scene text in a .template file is refused by the
    // writer, and so is the reverse.
    if (kind == AssetKind::Template)
        return Template(std::move(name), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (kind == AssetKind::Scene)
        return Scene(std::move(name), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (kind == AssetKind::VideoClip) return ImportVideoModel(std::move(name), bytes);
    return std::nullopt;
}

std::optional<BundleEntry> AssetCodec::ImportFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw corelib::IOException("Could not open '" + file.string() + "'.");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw corelib::IOException("Could not read '" + file.string() + "'.");
    // The entry name is the file name without folder and last extension: "ui/hero.big.png" becomes
    // "hero.big". Files with the same stem in different folders therefore get the same name.
    return ImportBytes(file.stem().string(), file.extension().string(), bytes);
}

}  // namespace torvex
