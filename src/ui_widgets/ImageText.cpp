/*
 * Turns a tagged chat line into a mesh and two lists of records, then into child objects. Build
 * takes the text from its tagged form through A, where emoji tags are placeholders, to D, where
 * word tags are their texts too; the base class lays D out and the quads at the tracked positions
 * are measured. Positions count UTF-16 units, with one quad of four vertices taken for each.
 * PlaceWord may start Build again with padding. Update later consumes the records once
 * m_isEmojiDirty says that a build was completed.
 */
#include "ui_widgets/ImageText.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "lua_host/LuaManager.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Regex.h"
#include "platform/corelib/Text.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"
#include "ui_widgets/ChecktextWH.h"
#include "ui_widgets/UISprite.h"
#include "util/TorvexExtend.h"

namespace vask {

using torvex::Ref;
using torvex::Vec3;

namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';
// A single UTF-16 unit, so an emoji takes exactly one position in A and in D; the same character
// as kPlaceholder.
constexpr char16_t kPlaceholderUnit = u'\u4E00';

// The word function's handle for one build, given back on every path.
struct WordFunction {
    // Empty when no function is named or the Lua state is absent or closed; TextOf then gives an
    // empty text and the word tag vanishes from the display.
    std::shared_ptr<luart::LuaFunction> fn;
    explicit WordFunction(const std::string& name) {
        if (name.empty()) return;
        luart::LuaState* state = LuaManager::mainState();
        if (!state || !state->IsOpen()) return;
        fn = state->GetFunction(name);
    }
    ~WordFunction() {
        if (fn) LuaManager::SafeDisposeFunction(fn);
    }
    std::u16string TextOf(const std::string& digits) {
        if (!fn || !fn->IsAlive()) return {};
        return corelib::ToUtf16(fn->InvokeResult<std::string>(digits));
    }
};

Vec3 Position(const torvex::MeshBuilder& vh, int i) { return vh.vertices()[static_cast<std::size_t>(i)].position; }

// Moves all four vertices to one texture point but leaves their positions alone, because the
// callers still measure the quad after hiding it.
void HideQuad(torvex::MeshBuilder& vh, int quad) {
    for (int k = 0; k < 4; ++k) {
        torvex::UiVertex v = vh.PopulateUIVertex(quad * 4 + k);
        v.uv0.x = 0.0f;
        v.uv0.y = 0.0f;
        vh.SetUIVertex(v, quad * 4 + k);
    }
}

}  // namespace

const corelib::Type& ImageText::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ImageText>("ImageText", "Vask")
                                        .Base<torvex::Text>()
                                        .Field("mGo", &ImageText::mGo)
                                        .Field("mWord", &ImageText::mWord)
                                        .Field("mWordFunc", &ImageText::mWordFunc)
                                        .Field("mBg", &ImageText::mBg)
                                        .Field("emojiSize", &ImageText::emojiSize)
                                        .Field("wordLen", &ImageText::wordLen)
                                        .Done();
    return t;
}

const corelib::Regex& ImageText::EmojiTagRegex() {
    // One or two digits only: 7 or 12 in the brackets is a tag, while 123 stays ordinary text.
    static const corelib::Regex r("<([0-9]?[0-9])>", corelib::RegexOptions::Singleline);
    return r;
}

const corelib::Regex& ImageText::WordTagRegex() {
    static const corelib::Regex r("\\[([0-9]?[0-9]?[0-9])\\]", corelib::RegexOptions::Singleline);
    return r;
}

void ImageText::OnPopulateMesh(torvex::MeshBuilder& vh) { Build(vh); }

void ImageText::Build(torvex::MeshBuilder& vh) {
    // Both flags drop first, so a build that throws midway gives Update nothing to apply.
    m_isEmojiDirty = false;
    isToSetRealText = false;

    // Blanks become no-break spaces in the widget's text itself.
    std::u16string tagged = corelib::ToUtf16(m_Text);
    bool rewritten = false;
    if (tagged.find(u' ') != std::u16string::npos) {
        std::replace(tagged.begin(), tagged.end(), u' ', kNoBreakSpace);
        rewritten = true;
    }
    // The padding a line-split retry asked for; the index is taken first so that nothing can
    // leave it set.
    if (toAddIndex > 0) {
        const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(toAddIndex), tagged.size());
        toAddIndex = 0;
        tagged.insert(at, static_cast<std::size_t>(std::max(1, toAddLen)), kNoBreakSpace);
        rewritten = true;
    }
    // Stored before matching: the emoji pattern runs on m_Text while the pieces are cut from
    // tagged, so both must hold the same characters.
    if (rewritten) m_Text = corelib::ToUtf8(tagged);

    // Emoji tags become one placeholder each (text A); a tag's position is first counted in A.
    struct EmojiTag {
        std::string digits;
        int position;  // in A, then in the displayed text
    };
    std::vector<EmojiTag> emoji;
    std::vector<int> emojiShrink;  // per emoji: units removed before and by it, for A -> widget text
    std::u16string a;
    {
        int removed = 0;
        std::size_t last = 0;
        for (const corelib::RegexMatch& m : EmojiTagRegex().Matches(m_Text)) {
            a.append(tagged, last, static_cast<std::size_t>(m.index) - last);
            a.push_back(kPlaceholderUnit);
            last = static_cast<std::size_t>(m.index + m.length);
            // With a four-unit tag at 2 and a three-unit tag at 7, the first gets position 2 and
            // removes 3 units; the second gets 7 - 3 = 4 and brings the total to 5.
            emoji.push_back({m.groups[1].value, m.index - removed});
            removed += m.length - 1;
            emojiShrink.push_back(removed);
        }
        a.append(tagged, last, std::u16string::npos);
    }
    // A position in A back in the widget's text: the emoji tags before it widen again.
    auto taggedIndexOf = [&](int posInA) {
        int extra = 0;
        for (std::size_t i = 0; i < emoji.size() && emoji[i].position < posInA; ++i) extra = emojiShrink[i];
        return posInA + extra;
    };

    // Word tags become their texts (the displayed text D).
    std::vector<WordTag> words;
    std::u16string d;
    {
        WordFunction fn(mWordFunc);
        // Words are matched after the emoji pass, so a text the function returns is not itself
        // searched for tags of either kind.
        const std::string aUtf8 = corelib::ToUtf8(a);
        int shift = 0;
        std::size_t last = 0;
        for (const corelib::RegexMatch& m : WordTagRegex().Matches(aUtf8)) {
            d.append(a, last, static_cast<std::size_t>(m.index) - last);
            last = static_cast<std::size_t>(m.index + m.length);
            WordTag w;
            w.digits = m.groups[1].value;
            w.text = fn.TextOf(w.digits);
            // A three-unit tag at 0 replaced by a four-unit text makes shift 3 - 4 = -1, so a tag
            // at 4 in A lands at 4 + 1 = 5 in D.
            w.position = m.index - shift;
            w.tagIndex = taggedIndexOf(m.index);
            w.indexInA = m.index;
            w.tagLength = m.length;
            shift += m.length - static_cast<int>(w.text.size());
            d.append(w.text);
            words.push_back(std::move(w));
        }
        d.append(a, last, std::u16string::npos);
        // Emoji positions in D: each word before an emoji changes the count by its text's
        // length less its tag's.
        std::size_t wi = 0;
        // Both lists are in text order, so one walk over the words serves all emoji. With that
        // same word in front, an emoji at 3 in A moves by 4 - 3 to 4 in D.
        int delta = 0;
        for (EmojiTag& e : emoji) {
            for (; wi < words.size() && words[wi].indexInA < e.position; ++wi)
                delta += static_cast<int>(words[wi].text.size()) - words[wi].tagLength;
            e.position += delta;
        }
    }

    // The base build lays D out; the widget's text is put back whatever happens.
    const std::string d8 = corelib::ToUtf8(d);
    {
        std::string own = std::move(m_Text);
        // The base class draws m_Text, so D stands in for it during the call. Without the restore
        // the tags would be lost to the next build, and a retry would pad the wrong text.
        m_Text = d8;
        try {
            torvex::Text::OnPopulateMesh(vh);
        } catch (...) {
            m_Text = std::move(own);
            throw;
        }
        m_Text = std::move(own);
    }

    m_EmojiInfos.clear();
    m_WordInfos.clear();
    const int quads = vh.currentVertCount() / 4;
    for (const EmojiTag& e : emoji) {
        // Positions ascend, so once one lies beyond the mesh the later ones do too, and none of
        // them gets a record.
        if (e.position < 0 || e.position >= quads) break;
        HideQuad(vh, e.position);
        Vec3 sum{};
        for (int k = 0; k < 4; ++k) sum = sum + Position(vh, e.position * 4 + k);
        m_EmojiInfos.push_back({e.digits, sum / 4.0f, emojiSize});
    }
    // False means a nested Build has already filled the records, the flags and realText, so this
    // one must not write its older D over them.
    for (const WordTag& w : words)
        if (!PlaceWord(vh, w, quads)) return;

    m_isEmojiDirty = true;
    isToSetRealText = true;
    realText = d8;
}

bool ImageText::PlaceWord(torvex::MeshBuilder& vh, const WordTag& w, int quads) {
    const int len = static_cast<int>(w.text.size());
    Vec3 sum{};
    // The line test looks at glyphs that draw: a blank's empty quad sits on the baseline, below
    // the tops of its neighbours.
    bool drawnSeen = false;
    float firstY = 0.0f;
    for (int j = 0; j < len; ++j) {
        const int q = w.position + j;
        if (q < 0 || q >= quads) break;
        HideQuad(vh, q);
        const Vec3 topLeft = Position(vh, q * 4);
        const bool drawn = !(topLeft == Position(vh, q * 4 + 2));
        // The left corners come from the first glyph and the right corners from the last, so a
        // quarter of the sum is the centre of the whole word. Blanks count here, hence the skip
        // only afterwards.
        if (j == 0) sum = sum + topLeft + Position(vh, q * 4 + 3);
        if (j == len - 1) sum = sum + Position(vh, q * 4 + 1) + Position(vh, q * 4 + 2);
        if (!drawn) continue;
        if (!drawnSeen) {
            drawnSeen = true;
            firstY = topLeft.y;
            continue;
        }
        // A first top at 40 and a later one at 10 differ by 30, more than kLineJump, so the word
        // is split. Once the retries are used up, a split word is recorded as it lies.
        if (std::fabs(firstY - topLeft.y) > kLineJump && loopCount_ < kMaxRetries) {
            // Pad the word's first-line part so that the next build starts it on the next line.
            toAddLen = j;
            toAddIndex = std::min(w.tagIndex, static_cast<int>(corelib::Utf16Length(m_Text)));
            ++loopCount_;
            realText.clear();
            // This refills vh, so quads and the positions read so far are stale and must not be
            // used afterwards. Raising loopCount_ first is what bounds the recursion.
            Build(vh);
            return false;
        }
    }
    m_WordInfos.push_back({corelib::ToUtf8(w.text), w.digits, sum / 4.0f, {0.0f, 0.0f}});
    return true;
}

torvex::Transform* ImageText::PooledObject(std::vector<Ref<torvex::Transform>>& pool, std::size_t i,
                                           const Ref<torvex::SceneObject>& templ, const char* what) {
    if (i < pool.size() && torvex::Alive(pool[i])) return pool[i].Get();
    Ref<torvex::SceneObject> made = util::TorvexExtend::AddChild(Ref<torvex::SceneObject>(sceneObject()), templ, {}, false);
    if (!torvex::Alive(made))
        throw corelib::InvalidOperationException(std::string("ImageText on \"") + sceneObject()->name() +
                                                 "\" has no " + what + " template");
    Ref<torvex::Transform> t(made->transform());
    // A pooled object destroyed from outside is made again in its place.
    if (i < pool.size()) pool[i] = t;
    else pool.push_back(t);
    return t.Get();
}

void ImageText::ApplyEmoji() {
    // Surplus objects are hidden, not destroyed: with two records and five pooled objects, slots 2
    // to 4 go inactive and wait for a text with more emoji.
    for (std::size_t i = m_EmojiInfos.size(); i < m_EmojiImages.size(); ++i)
        if (torvex::Alive(m_EmojiImages[i])) m_EmojiImages[i]->sceneObject()->SetActive(false);
    for (std::size_t i = 0; i < m_EmojiInfos.size(); ++i) {
        const EmojiInfo& info = m_EmojiInfos[i];
        torvex::Transform* t = PooledObject(m_EmojiImages, i, mGo, "emoji");
        const std::string name = "emoji_" + info.name;
        t->SetLocalScale({1.0f, 1.0f, 1.0f});
        t->SetLocalPosition(info.position);
        t->sceneObject()->SetName(name);
        t->sceneObject()->SetActive(true);
        auto sprite = t->sceneObject()->GetComponent<UISprite>();
        if (!sprite)
            throw corelib::InvalidOperationException("the emoji template of ImageText on \"" + sceneObject()->name() +
                                                     "\" has no UISprite");
        sprite->SetSpriteName(name);
        if (auto* rt = dynamic_cast<torvex::RectTransform*>(t)) rt->SetSizeDelta(info.size);
    }
}

void ImageText::ApplyWords() {
    for (std::size_t i = m_WordInfos.size(); i < m_WordImages.size(); ++i)
        if (torvex::Alive(m_WordImages[i])) m_WordImages[i]->sceneObject()->SetActive(false);
    for (std::size_t i = 0; i < m_WordInfos.size(); ++i) {
        const WordInfo& info = m_WordInfos[i];
        torvex::Transform* t = PooledObject(m_WordImages, i, mWord, "word");
        t->SetLocalScale({1.0f, 1.0f, 1.0f});
        t->SetLocalPosition(info.position);
        t->sceneObject()->SetName(info.citySn);
        auto own = t->sceneObject()->GetComponent<torvex::Text>();
        torvex::Text* line = nullptr;
        if (t->childCount() > 0) line = t->GetChild(0)->sceneObject()->GetComponent<torvex::Text>().Get();
        if (!own || !line)
            throw corelib::InvalidOperationException("the word template of ImageText on \"" + sceneObject()->name() +
                                                     "\" needs a Text on itself and on its first child");
        own->SetText(info.name);
        const std::size_t units = std::max<std::size_t>(1, corelib::Utf16Length(info.name));
        // Two underscores for each UTF-16 unit: 8 for a four-unit word, and 2 for an empty one.
        line->SetText(std::string(2 * units, '_'));
        t->sceneObject()->SetActive(true);
    }
}

void ImageText::Update() {
    if (!m_isEmojiDirty) return;
    // Lowered before the work, so a missing template throws once per build instead of every frame,
    // and a build set off by these calls can raise it again.
    m_isEmojiDirty = false;
    ApplyEmoji();
    ApplyWords();
    if (isToSetRealText) {
        isToSetRealText = false;
        if (auto cwh = sceneObject()->GetComponent<ChecktextWH>()) cwh->SetTextSize(realText);
    }
}

}  // namespace vask
