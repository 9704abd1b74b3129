#pragma once
// A chat text widget. Its text carries emoji tags (one or two digits in angle brackets) and word
// tags (one to three digits in square brackets); the mesh build shows an invisible placeholder
// for each emoji and the text a Lua function gives for each word (its glyphs hidden too), and
// the next frame puts pooled emoji and word objects over them and hands the displayed text to
// the ChecktextWH of the object, which sizes the bubble. The text comes from outside: every
// position is checked against the mesh, and a word that runs onto the next line is retried with
// padding at most five times in the widget's life.

#include <string>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Text.h"

namespace corelib {
class Regex;
}

namespace vask {

class ImageText : public torvex::Text {
public:
    // The most line-split retries a widget makes in its life.
    static constexpr int kMaxRetries = 5;
    // A word whose glyph tops differ by more than this runs onto another line.
    static constexpr float kLineJump = 15.0f;
    // The placeholder of an emoji in the displayed text (U+4E00).
    static constexpr const char* kPlaceholder = "\xE4\xB8\x80";

    struct EmojiInfo {
        std::string name;  // the tag's digits as written
        torvex::Vec3 position;
        torvex::Vec2 size;
    };
    struct WordInfo {
        std::string name;    // the word's text
        std::string citySn;  // the tag's digits
        torvex::Vec3 position;
        torvex::Vec2 size;
    };

    ImageText() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The tag patterns, compiled once for every widget.
    static const corelib::Regex& EmojiTagRegex();
    static const corelib::Regex& WordTagRegex();

    // Kept for scripts; does nothing.
    void UpdateAtlasSprite() {}

    torvex::Ref<torvex::SceneObject> mGo;    // template of an emoji object (a UISprite on it)
    torvex::Ref<torvex::SceneObject> mWord;  // template of a word object (a text, a text on its first child)
    std::string mWordFunc;                   // dotted name of the Lua word function
    torvex::Ref<torvex::RectTransform> mBg;  // kept for scripts
    torvex::Vec2 emojiSize{20.0f, 20.0f};
    float wordLen = 20.0f;  // kept for scripts
    std::string realText;   // the text as displayed by the last complete build

    const std::vector<EmojiInfo>& emojiInfos() const noexcept { return m_EmojiInfos; }
    const std::vector<WordInfo>& wordInfos() const noexcept { return m_WordInfos; }
    const std::vector<torvex::Ref<torvex::Transform>>& emojiImages() const noexcept { return m_EmojiImages; }
    const std::vector<torvex::Ref<torvex::Transform>>& wordImages() const noexcept { return m_WordImages; }
    int loopCount() const noexcept { return loopCount_; }
    bool emojiDirty() const noexcept { return m_isEmojiDirty; }

    // Applies the records of the last build to the pooled objects and the bubble.
    void Update() override;

protected:
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    struct WordTag {
        std::string digits;
        std::u16string text;
        int position = 0;   // first unit of its text in the displayed text
        int tagIndex = 0;   // its tag's first unit in the widget's text
        int indexInA = 0;   // its tag's first unit once the emoji tags are placeholders
        int tagLength = 0;
    };
    void Build(torvex::MeshBuilder& vh);
    // Places the word's quads; false when it ran onto another line and a retry was built.
    bool PlaceWord(torvex::MeshBuilder& vh, const WordTag& w, int quads);
    torvex::Transform* PooledObject(std::vector<torvex::Ref<torvex::Transform>>& pool, std::size_t i,
                                    const torvex::Ref<torvex::SceneObject>& templ, const char* what);
    void ApplyEmoji();
    void ApplyWords();

    std::vector<torvex::Ref<torvex::Transform>> m_EmojiImages;
    std::vector<torvex::Ref<torvex::Transform>> m_WordImages;
    std::vector<EmojiInfo> m_EmojiInfos;
    std::vector<WordInfo> m_WordInfos;
    bool m_isEmojiDirty = false;
    int toAddIndex = 0;
    int toAddLen = 0;
    int loopCount_ = 0;
    bool isToSetRealText = false;
};

}  // namespace vask
