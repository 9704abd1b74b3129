/*
 * Draws text elements over the rendered picture and caches the vertices of each. An element's
 * empty quads list is the signal to rebuild: setters, font changes and scale changes only clear
 * it, and the next Render asks TextOf for the string and GenQuads for the vertices. Vertices are
 * stored in screen fractions from 0 to 1, with mScreenScale converting from design pixels. Awake
 * sets the scale and subscribes to font and resize events, and OnDestroy has to undo both
 * subscriptions because they refer to this object.
 */
#include "core/HUD.h"

#include <exception>

#include "core/ENV.h"
#include "core/ScreenEvent.h"
#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/gui/ImmediateQuads.h"
#include "platform/engine/math/MathF.h"

namespace vask {

using torvex::Vec2;

namespace {

HUD::Hooks& H() {
    static HUD::Hooks* h = new HUD::Hooks();
    return *h;
}

// Setting an equal value keeps the cached vertices, so callers may set the same value every frame
// without a rebuild. Clearing the vector keeps its capacity.
template <typename T>
void Assign(T& field, const T& value, std::vector<HUD::Vertex>& quads) {
    if (field == value) return;
    field = value;
    quads.clear();
}

// The content pattern with each "{0}" / "{0:pattern}" filled with the clock, then formatted
// with no arguments so that escapes resolve and any other placeholder raises.
std::string FormatClock(const std::string& pattern, const corelib::CivilTime& now) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // Doubled braces are copied still doubled, because the final Format call reduces them. At
        // seven o'clock "{{T}} {0:HH}" becomes "{{T}} 07" here and "{T} 07" in the end.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            out += c;
            ++i;
            continue;
        }
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '0') {
            size_t close = pattern.find('}', i);
            // Index i + 2 is in range because the closing brace was found, and it cannot be at i
            // or i + 1. Forms such as "{0,8}" are left for Format.
            if (close != std::string::npos && (pattern[i + 2] == '}' || pattern[i + 2] == ':')) {
                std::string fmt = pattern[i + 2] == ':' ? pattern.substr(i + 3, close - i - 3) : "MM/dd/yyyy HH:mm:ss";
                for (char t : corelib::FormatDate(now, fmt)) {
                    out += t;
                    // Braces produced by the date pattern are doubled so that Format returns them
                    // as plain text.
                    if (t == '{' || t == '}') out += t;
                }
                i = close;
                continue;
            }
        }
        out += c;
    }
    return corelib::Format(out);
}

bool Empty(const std::optional<std::string>& s) { return !s || s->empty(); }

// Builds a new listener on each call. The key made from the object and the method is the same each
// time, which lets removal match the listener that was added.
ScreenEvent::ResizeListener ResizeOf(HUD* hud) {
    return ScreenEvent::ResizeListener::Keyed([hud] { hud->SyncScreenScale(); },
                                              corelib::DelegateKey::Of(hud, &HUD::SyncScreenScale));
}

}  // namespace

// Room for 32 glyphs without an effect, at four vertices each.
HUD::Element::Element() { quads.reserve(128); }

void HUD::Element::SetStyle(Style s) { Assign(mStyle, s, quads); }
void HUD::Element::SetContent(std::optional<std::string> c) { Assign(mContent, c, quads); }
void HUD::Element::SetPivot(Vec2 p) { Assign(mPivot, p, quads); }
void HUD::Element::SetOffset(Vec2 o) { Assign(mOffset, o, quads); }
void HUD::Element::SetScale(Vec2 s) { Assign(mScale, s, quads); }
void HUD::Element::SetEffect(Effect e) { Assign(mEffect, e, quads); }
void HUD::Element::SetEffectOffset(Vec2 o) { Assign(mEffectOffset, o, quads); }

void HUD::SetHooks(Hooks hooks) { H() = std::move(hooks); }

HUD::HUD() = default;

// If either side is too small the call logs an error and the former size stays in force.
void HUD::SetScreen(float x, float y) {
    if (x < MIN_SCREEN || y < MIN_SCREEN) {
        torvex::Log::Error(SCREEN_ERROR);
        return;
    }
    mScreen = {x, y};
    SyncScreenScale();
}

// Looks for the element font in a fixed order: the font set on this object, the one from the hook,
// then the built-in one.
torvex::Ref<torvex::Font> HUD::font() const {
    if (mFont) return mFont;
    if (H().mainFont) {
        if (auto f = H().mainFont()) return f;
    }
    return torvex::FontGlyphs::Builtin();
}

// Cached vertices hold texture coordinates and sizes of the old font, so they have to go. A null
// font returns to the fallbacks in font().
void HUD::SetFont(torvex::Ref<torvex::Font> f) {
    if (f.Get() == mFont.Get()) return;
    mFont = std::move(f);
    Refresh();
}

// The list and the caller share the element, so later changes through the returned pointer show up
// in the next Render.
HUD::ElementPtr HUD::AddElement(Style style, std::optional<std::string> content, Vec2 pivot, Vec2 offset) {
    auto e = std::make_shared<Element>();
    e->SetStyle(style);
    e->SetContent(std::move(content));
    e->SetPivot(pivot);
    e->SetOffset(offset);
    mElements.push_back(e);
    return e;
}

HUD::ElementPtr HUD::GetElement(int32_t idx) const {
    if (idx < 0 || idx >= elementCount()) return nullptr;
    return mElements[static_cast<size_t>(idx)];
}

// Compares pointers, not contents, and removes only the first match.
bool HUD::RemoveElement(const ElementPtr& e) {
    if (!e) return false;
    for (auto it = mElements.begin(); it != mElements.end(); ++it) {
        if (*it == e) {
            mElements.erase(it);
            return true;
        }
    }
    return false;
}

void HUD::RemoveElement(int32_t idx) {
    if (idx < 0 || idx >= elementCount()) return;
    mElements.erase(mElements.begin() + idx);
}

// Fits the design size into the screen without distortion; the side that is relatively too long
// decides. A 1280 x 720 design on a 1024 x 1024 screen has r = 1.78 and a = 1, so both scales are
// 1/1280 and a design pixel covers 0.8 screen pixels each way. An unusable device size counts as
// the design's own ratio.
void HUD::SyncScreenScale() {
    const float W = mScreen.x, H = mScreen.y;
    const float w = static_cast<float>(torvex::Screen::width()), h = static_cast<float>(torvex::Screen::height());
    const float r = W / H;
    const float a = (w > 0 && h > 0) ? w / h : r;
    if (r > a) mScreenScale = {1.0f / W, a / (r * H), 1};
    else if (r < a) mScreenScale = {r / (a * W), 1.0f / H, 1};
    else mScreenScale = {1.0f / W, 1.0f / H, 1};
    Refresh();
}

// Only marks the elements. The work happens in the next Render, and hidden elements wait until
// they are shown.
void HUD::Refresh() {
    for (auto& e : mElements)
        if (e) e->quads.clear();
}

// A rebuilt glyph texture can move glyphs, which makes stored texture coordinates stale. Other
// fonts do not matter here.
void HUD::OnFontChange(const torvex::Font* f) {
    if (f && f == font().Get()) Refresh();
}

// Works in two steps: glyphs are first laid out in design pixels from the origin with y pointing
// up, then moved and scaled to screen fractions. Effect copies are appended last.
void HUD::GenQuads(Element& e, const std::optional<std::string>& txt) {
    e.quads.clear();
    e.mQuadCount = 0;
    auto f = font();
    if (Empty(txt) || !f) return;
    torvex::FontGlyphs& glyphs = torvex::FontGlyphs::Of(f.Get());
    const float size = static_cast<float>(mFontSize);
    float x = 0, y = 0, wt = 0;
    bool requested = false;
    for (char16_t ch : corelib::ToUtf16(*txt)) {
        if (ch == u'\n') {
            y -= size;
            x = 0;
            continue;
        }
        torvex::GlyphInfo g;
        if (!glyphs.GetCharacterInfo(ch, mFontSize, g)) {
            // One request covers the whole text, so it is made at most once per build. A glyph
            // that is still missing afterwards is skipped and takes no width.
            if (!requested) {
                glyphs.RequestCharacters(*txt, mFontSize);
                requested = true;
            }
            if (!glyphs.GetCharacterInfo(ch, mFontSize, g)) continue;
        }
        // Four vertices per glyph, going round from the top left. The outline loop and the drawing
        // both rely on these groups of four.
        e.quads.push_back({g.uvTopLeft.x, g.uvTopLeft.y, x + g.minX, y + g.maxY});
        e.quads.push_back({g.uvTopRight.x, g.uvTopRight.y, x + g.maxX, y + g.maxY});
        e.quads.push_back({g.uvBottomRight.x, g.uvBottomRight.y, x + g.maxX, y + g.minY});
        e.quads.push_back({g.uvBottomLeft.x, g.uvBottomLeft.y, x + g.minX, y + g.minY});
        x += g.advance;
        if (x > wt) wt = x;
    }
    // Zero for one line and negative for more: two lines at size 20 give -20.
    const float ht = y;
    const float sx = mScreenScale.x, sy = mScreenScale.y;
    const Vec2 p = e.pivot(), o = e.offset(), s = e.scale();
    for (Vertex& v : e.quads) {
        // The pivot is both the anchor on the screen and the matching point of the text. With p.x
        // = 0.5, width 100, sx = 0.001, scale 1 and no offset, the text runs from 0.45 to 0.55;
        // with p.x = 1 it ends at the right edge.
        v.x = p.x + s.x * sx * (v.x + o.x - wt * p.x);
        // With p.y = 1 the first baseline lies one font size below the top, and with p.y = 0 the
        // last baseline lies on the bottom edge.
        v.y = p.y + s.y * sy * (v.y + o.y - ht * (1 - p.y) - p.y * size);
    }
    // This counts vertices, not quads. Everything from this index on belongs to the effect.
    e.mQuadCount = static_cast<int32_t>(e.quads.size());
    const float ox = e.effectOffset().x * sx, oy = e.effectOffset().y * sy;
    const size_t n = e.quads.size();
    if (e.effect() == Effect::Shadow) {
        for (size_t i = 0; i < n; ++i) {
            // Copied by value because push_back may move the storage, and n was fixed beforehand
            // because the vector grows in the loop.
            Vertex c = e.quads[i];
            e.quads.push_back({c.u, c.v, c.x + ox, c.y + oy});
        }
    } else if (e.effect() == Effect::Outline) {
        // Four diagonal copies per glyph, so 4 text vertices become 20 in all. Each copy is added
        // as a whole group to keep the quads intact.
        const float dx[] = {ox, ox, -ox, -ox}, dy[] = {oy, -oy, oy, -oy};
        for (size_t q = 0; q + 4 <= n; q += 4) {
            for (int k = 0; k < 4; ++k) {
                for (size_t i = q; i < q + 4; ++i) {
                    Vertex c = e.quads[i];
                    e.quads.push_back({c.u, c.v, c.x + dx[k], c.y + dy[k]});
                }
            }
        }
    }
}

void HUD::Awake() {
    // Without a usable design size the device's own size is taken, which makes a design pixel
    // equal to a screen pixel.
    if (mScreen.x < MIN_SCREEN || mScreen.y < MIN_SCREEN) {
        const float w = static_cast<float>(torvex::Screen::width()), h = static_cast<float>(torvex::Screen::height());
        mScreen = {w, h};
        if (w > 0 || h > 0) torvex::Log::Error(SCREEN_ERROR);
    }
    SyncScreenScale();
    mFontEventId = torvex::FontGlyphs::textureRebuilt().Subscribe([this](const torvex::Font* f) { OnFontChange(f); });
    ScreenEvent::AddOnResize(ResizeOf(this));
    mResizeAttached = true;
}

// The stored id and the flag make this harmless when Awake never ran or when it is called twice.
void HUD::OnDestroy() {
    if (mFontEventId) torvex::FontGlyphs::textureRebuilt().Unsubscribe(mFontEventId);
    mFontEventId = 0;
    if (mResizeAttached) ScreenEvent::RemoveOnResize(ResizeOf(this));
    mResizeAttached = false;
}

void HUD::OnPostRender(torvex::Component*) { Render(); }

// Called only when an element is rebuilt. A content pattern that Format rejects raises, and Render
// passes that on after cleaning up.
std::optional<std::string> HUD::TextOf(const Element& e, const corelib::CivilTime& now) const {
    const auto& content = e.content();
    switch (e.style()) {
        case Style::FPS:
            if (Empty(content))
                return mFps > 0 ? "FPS:" + corelib::ToString(torvex::math::RoundToInt(mFps)) : std::string("FPS:--");
            return corelib::Format(*content, mFps);
        case Style::Version: {
            std::string version = ENV::BundleVersion();
            return Empty(content) ? version : corelib::Format(*content, version);
        }
        case Style::Time:
            return Empty(content) ? corelib::FormatDate(now, "HH:mm:ss") : FormatClock(*content, now);
        case Style::None: break;
    }
    return content;
}

void HUD::Render() {
    auto f = font();
    if (!f || mElements.empty()) return;
    torvex::FontGlyphs& glyphs = torvex::FontGlyphs::Of(f.Get());
    torvex::ImmediateQuads::PushMatrix();
    // An exception is held back until the batch is closed and the matrix restored; otherwise the
    // drawing state would leak into whatever draws next.
    std::exception_ptr failure;
    try {
        torvex::ImmediateQuads::LoadOrtho();
        torvex::ImmediateQuads::SetPass(glyphs.material(), 0);
        torvex::ImmediateQuads::Begin();
        corelib::CivilTime now = torvex::Time::LocalNow();
        // Time elements are rebuilt when the second changes, so a pattern with fractions of a
        // second still advances in whole-second steps.
        bool secondChanged = now.second != mSecond;
        if (secondChanged) mSecond = now.second;
        // The rate is sampled at the end of Render, so a new value reaches the text in the
        // following call.
        bool fpsChanged = mFps != mFpsRenderer;
        if (fpsChanged) mFpsRenderer = mFps;
        bool fpsVisible = false;
        for (const ElementPtr& ep : mElements) {
            if (!ep || ep->hide) continue;
            Element& e = *ep;
            bool rebuild = e.quads.empty();
            switch (e.style()) {
                case Style::FPS:
                    fpsVisible = true;
                    rebuild = rebuild || fpsChanged;
                    break;
                case Style::Time: rebuild = rebuild || secondChanged; break;
                default: break;
            }
            if (rebuild) GenQuads(e, TextOf(e, now));
            if (e.quads.size() < 4) continue;
            const size_t textCount = static_cast<size_t>(e.mQuadCount);
            auto emit = [](const Vertex& v) {
                torvex::ImmediateQuads::TexCoord(v.u, v.v);
                torvex::ImmediateQuads::Vertex(v.x, v.y, 0);
            };
            // The effect goes first so that the text lies on top of it. Colours are applied here
            // and are not part of the cached vertices, so changing them needs no rebuild.
            if (e.quads.size() > textCount) {
                torvex::ImmediateQuads::SetColor(e.effectColor);
                for (size_t i = textCount; i < e.quads.size(); ++i) emit(e.quads[i]);
            }
            torvex::ImmediateQuads::SetColor(e.color);
            for (size_t i = 0; i < textCount; ++i) emit(e.quads[i]);
        }
        if (fpsVisible) {
            ++mFpsFrames;
            const float t = static_cast<float>(torvex::Time::realtimeSinceStartup());
            if (t >= mFpsSampleTm) {
                // Average over the time since the last sample: 30 frames in 0.5 seconds give 60.
                // The comparison avoids dividing by zero.
                mFps = t > mFpsRecTm ? static_cast<float>(mFpsFrames) / (t - mFpsRecTm) : 0.0f;
                mFpsFrames = 0;
                mFpsRecTm = t;
                // Samples are at least 0.1 seconds apart, even if the interval field is zero or
                // negative.
                mFpsSampleTm = t + std::max(fpsUpdateInterval, 0.1f);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure can occur before Begin, in which case there is no batch to end.
    if (torvex::ImmediateQuads::inBatch()) torvex::ImmediateQuads::End();
    torvex::ImmediateQuads::PopMatrix();
    if (failure) std::rethrow_exception(failure);
}

const corelib::Type& HUD::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<HUD>("HUD", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("fpsUpdateInterval", &HUD::fpsUpdateInterval)
                                        .Done();
    return t;
}

}  // namespace vask
