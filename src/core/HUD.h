#pragma once
// A few lines of text drawn over a camera's picture after it rendered: frame rate, clock,
// package version or any text, each with its own anchor, offset, scale, colour and an optional
// shadow or outline. Glyph quads come straight from the font's glyph texture and are rebuilt only
// when an element's text or geometry changes. Positions are pixels of a reference screen
// (1280 by 720 unless set) fitted into the real screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/corelib/Clock.h"
#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"

namespace torvex {
class Font;
}

namespace vask {

class HUD : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    enum class Style : int32_t { None = 0, Time = 1, Version = 2, FPS = 3 };
    enum class Effect : int32_t { None = 0, Shadow = 1, Outline = 2 };

    static constexpr const char* SCREEN_ERROR = "HUD.SetScreen(float x, float y); x and y can not less than 480";
    static constexpr float MIN_SCREEN = 480.0f;

    // Texture coordinates, then the position as fractions of the screen.
    struct Vertex {
        float u = 0, v = 0, x = 0, y = 0;
    };

    class Element {
    public:
        Element();

        bool hide = false;
        torvex::Color color{1, 1, 1, 1};
        torvex::Color effectColor{1, 1, 1, 1};

        Style style() const noexcept { return mStyle; }
        void SetStyle(Style s);
        const std::optional<std::string>& content() const noexcept { return mContent; }
        void SetContent(std::optional<std::string> c);
        torvex::Vec2 pivot() const noexcept { return mPivot; }
        void SetPivot(torvex::Vec2 p);
        torvex::Vec2 offset() const noexcept { return mOffset; }
        void SetOffset(torvex::Vec2 o);
        torvex::Vec2 scale() const noexcept { return mScale; }
        void SetScale(torvex::Vec2 s);
        Effect effect() const noexcept { return mEffect; }
        void SetEffect(Effect e);
        torvex::Vec2 effectOffset() const noexcept { return mEffectOffset; }
        void SetEffectOffset(torvex::Vec2 o);

        // Text vertices at the head of quads; the effect vertices follow.
        int32_t mQuadCount = 0;
        std::vector<Vertex> quads;

    private:
        std::optional<std::string> mContent;
        Style mStyle = Style::None;
        torvex::Vec2 mPivot{0, 0};
        torvex::Vec2 mOffset{0, 0};
        torvex::Vec2 mScale{1, 1};
        Effect mEffect = Effect::None;
        torvex::Vec2 mEffectOffset{0, 0};
    };
    using ElementPtr = std::shared_ptr<Element>;

    // Where the overlay's fallback font comes from.
    struct Hooks {
        // The asset manager's main font.
        std::function<torvex::Ref<torvex::Font>()> mainFont;
    };
    static void SetHooks(Hooks hooks);

    HUD();

    torvex::Vec2 screen() const noexcept { return mScreen; }
    // Refused (logged, old size kept) when a side is below 480.
    void SetScreen(float x, float y);
    // The set font, else the main font, else the built-in one.
    torvex::Ref<torvex::Font> font() const;
    void SetFont(torvex::Ref<torvex::Font> f);
    float fpsUpdateInterval = 0.5f;
    int32_t elementCount() const noexcept { return static_cast<int32_t>(mElements.size()); }
    torvex::Vec3 screenScale() const noexcept { return mScreenScale; }
    float fps() const noexcept { return mFps; }

    ElementPtr AddElement(Style style, std::optional<std::string> content = std::nullopt, torvex::Vec2 pivot = {},
                          torvex::Vec2 offset = {});
    ElementPtr GetElement(int32_t idx) const;
    bool RemoveElement(const ElementPtr& e);
    void RemoveElement(int32_t idx);

    void SyncScreenScale();
    void Refresh();
    void OnFontChange(const torvex::Font* f);
    void GenQuads(Element& e, const std::optional<std::string>& txt);

    void Awake() override;
    void OnDestroy() override;
    void OnPostRender(torvex::Component* camera) override;

    static constexpr int32_t mFontSize = 16;

private:
    void Render();
    std::optional<std::string> TextOf(const Element& e, const corelib::CivilTime& now) const;

    torvex::Ref<torvex::Font> mFont;
    torvex::Vec2 mScreen{1280, 720};
    std::vector<ElementPtr> mElements;
    torvex::Vec3 mScreenScale{1.0f / 1280, 1.0f / 720, 1};
    int32_t mSecond = -1;
    float mFps = 0;
    float mFpsRenderer = 0;
    int32_t mFpsFrames = 0;
    float mFpsRecTm = 0;
    float mFpsSampleTm = 0;
    uint64_t mFontEventId = 0;
    bool mResizeAttached = false;
};

}  // namespace vask
