#pragma once
// The text widget: lays its text out with its cached generator (one quad per UTF-16 unit, in
// order, TL, TR, BR, BL) and draws it from its font's glyph atlas. Setting the text dirties the
// vertices and the layout only when the value changes; the raw field `m_Text` can be rewritten
// by a subclass without dirtying anything. Preferred sizes come from a second (layout)
// generator. The widget rebuilds when its font's atlas is rebuilt.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/assets/Font.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/TextGenerator.h"

namespace torvex {

class Text : public MaskableGraphic, public ContentLayoutElement {
public:
    static constexpr const char* kFontField = "m_FontData.m_Font";

    Text();
    ~Text() override;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    const std::string& text() const noexcept { return m_Text; }
    // None reads as empty.
    virtual void SetText(const std::optional<std::string>& value);

    // The built-in font unless set; none draws nothing.
    Ref<Font> font() const { return font_; }
    void SetFont(Ref<Font> f);
    int fontSize() const noexcept { return fontSize_; }
    void SetFontSize(int size);
    FontStyle fontStyle() const noexcept { return fontStyle_; }
    void SetFontStyle(FontStyle s);
    float lineSpacing() const noexcept { return lineSpacing_; }
    void SetLineSpacing(float v);
    TextAnchor alignment() const noexcept { return alignment_; }
    void SetAlignment(TextAnchor a);
    bool supportRichText() const noexcept { return richText_; }
    void SetSupportRichText(bool on);
    HorizontalWrapMode horizontalOverflow() const noexcept { return hOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const noexcept { return vOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m);

    // The generator of the last mesh build, and the one preferred sizes use.
    TextGenerator& cachedTextGenerator() noexcept { return generator_; }
    TextGenerator& cachedTextGeneratorForLayout() const noexcept { return layoutGenerator_; }
    // The settings for laying the text out in a box of `extents` (the rect's pivot).
    TextGenerationSettings GetGenerationSettings(Vec2 extents) const;

    // The font's glyph atlas, else the base's texture.
    Ref<Texture> mainTexture() const override;

    // Layout element: the preferred width with unlimited width, the preferred height at the
    // rect's width; no minimum, no flexibility.
    float preferredWidth() const override;
    float preferredHeight() const override;

    void OnEnable() override;
    void OnDisable() override;
    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

protected:
    void OnPopulateMesh(MeshBuilder& vh) override;

    // The text itself; writing it directly dirties nothing.
    std::string m_Text;

private:
    void Changed();
    void OnFontTextureRebuilt(const Font* f);

    Ref<Font> font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1.0f;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
    TextGenerator generator_;
    mutable TextGenerator layoutGenerator_;
    bool populating_ = false;
    bool subscribed_ = false;
};

}  // namespace torvex
