/*
 * Finds sprites by name and keeps the widgets that show them current. Wake tidies the sprite list,
 * builds the name map and may request an external copy with this atlas as the loader. When the
 * copy completes, OnAssetComplete drops the atlas's own sprites and SetReplacement makes the
 * holders read again, now through the copy. A holder is valid only while its atlas() is this
 * atlas, so a widget must point here before it calls Register.
 */
#include "ui_widgets/UIAtlas.h"

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "platform/corelib/Text.h"
#include "util/ObjectExtend.h"

namespace vask {

using torvex::Ref;
using torvex::Sprite;

const corelib::Type& UIAtlas::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIAtlas>("UIAtlas", "Vask")
                                        .Base<torvex::DataObject>()
                                        .Field("mSprites", &UIAtlas::mSprites)
                                        .Done();
    return t;
}

UIAtlas::UIAtlas() = default;

void UIAtlas::Wake() {
    if (!mSprites.empty()) {
        mSpriteDic.emplace();
        mSpriteDic->reserve(mSprites.size());
        // Moves the live sprites to the front in their order: from A, a dead entry and C, C goes
        // to slot 1 and the size becomes 2. When two sprites share a name the map keeps the later
        // one, while the list keeps both.
        std::size_t front = 0;
        for (std::size_t i = 0; i < mSprites.size(); ++i) {
            Ref<Sprite> s = mSprites[i];
            if (!torvex::Alive(s)) continue;
            (*mSpriteDic)[s->name()] = s;
            mSprites[front++] = s;
        }
        mSprites.resize(front);
    }
    const std::string& own = name();
    AssetMetaPtr meta = own.empty() ? nullptr : AssetManager::GetAssetMeta(own);
    if (meta && meta->HasTag(AssetMetaTag::IsExt)) {
        // OnAssetAdd records the asset only while this flag is set, so it has to cover the whole
        // load call and be cleared on an exception too.
        mRequesting = true;
        try {
            // The pointer shares ownership of this atlas but points at its IAssetLoader base.
            AssetManager::LoadAssetAsync(own, std::shared_ptr<IAssetLoader>(shared_from_this(), this));
        } catch (...) {
            mRequesting = false;
            throw;
        }
        mRequesting = false;
    }
}

const UIAtlas* UIAtlas::Last() const {
    const UIAtlas* a = this;
    // Stops at an atlas with no replacement or one that names itself; the chain must not loop back
    // through another atlas.
    for (const UIAtlas* next = a->mRep.Get(); next && next != a; next = next->mRep.Get()) a = next;
    return a;
}

void UIAtlas::SetReplacement(const Ref<UIAtlas>& value) {
    if (value.Get() == mRep.Get()) return;
    mRep = value.Get() == this ? Ref<UIAtlas>() : value;
    NotifyHolderUpdate();
}

Ref<Sprite> UIAtlas::GetSprite(std::string_view spriteName) const {
    if (const UIAtlas* rep = mRep.Get(); rep && rep != this) return rep->GetSprite(spriteName);
    if (spriteName.empty() || mSprites.empty()) return {};
    if (mSpriteDic) {
        auto it = mSpriteDic->find(spriteName);
        if (it != mSpriteDic->end()) return it->second;
    }
    // The map is filled only at wake, so this scan finds sprites that were added or renamed since
    // then.
    for (const auto& s : mSprites)
        if (torvex::Alive(s) && s->name() == spriteName) return s;
    return {};
}

int32_t UIAtlas::GetSprites(std::span<Ref<Sprite>> sprites) const {
    const UIAtlas* a = Last();
    if (sprites.empty() || a->mSprites.empty()) return 0;
    const std::size_t n = std::min(sprites.size(), a->mSprites.size());
    for (std::size_t i = 0; i < n; ++i) sprites[i] = a->mSprites[i];
    return static_cast<int32_t>(n);
}

// An equal name wins outright, and the word search runs only when there is none. For "Gold icon"
// the words are gold and icon, so "icon_gold_big" matches in either word order. A match of blanks
// alone leaves no words, and every live sprite passes until the span is full.
int32_t UIAtlas::GetSprites(std::span<Ref<Sprite>> sprites, std::optional<std::string_view> match) const {
    const UIAtlas* a = Last();
    if (sprites.empty() || !match || a->mSprites.empty()) return 0;
    std::size_t count = 0;
    for (const auto& s : a->mSprites) {
        if (!torvex::Alive(s) || !corelib::EqualsIgnoreCase(s->name(), *match)) continue;
        sprites[count++] = s;
        if (count == sprites.size()) return static_cast<int32_t>(count);
    }
    if (count > 0) return static_cast<int32_t>(count);
    std::vector<std::string> words;
    for (auto& piece : corelib::Split(*match, ' '))
        if (!piece.empty()) words.push_back(corelib::ToLowerInvariant(piece));
    for (const auto& s : a->mSprites) {
        if (!torvex::Alive(s)) continue;
        const std::string lower = corelib::ToLowerInvariant(s->name());
        bool all = true;
        for (const auto& w : words)
            if (lower.find(w) == std::string::npos) {
                all = false;
                break;
            }
        if (!all) continue;
        sprites[count++] = s;
        if (count == sprites.size()) break;
    }
    return static_cast<int32_t>(count);
}

// ---- Holders ----

UIAtlas::HolderSet::Member UIAtlas::Share(IAtlasHolder* holder) {
    auto* obj = dynamic_cast<corelib::Object*>(holder);
    if (!obj || !obj->IsAlive()) return {};
    auto owner = obj->weak_from_this().lock();
    if (!owner) return {};
    // The member points at the holder interface but shares ownership with the component, so the
    // set can tell when the component is gone.
    return HolderSet::Member(owner, holder);
}

bool UIAtlas::InvalidHolder(const HolderSet::Member& holder) const {
    if (!util::ObjectExtend::NotNull(holder.get())) return true;
    return holder->atlas().Get() != this;
}

void UIAtlas::TrimHolders() {
    mHolder.RemoveWhere([this](const HolderSet::Member& m) { return InvalidHolder(m); });
}

void UIAtlas::Register(IAtlasHolder* holder) {
    auto h = Share(holder);
    if (!h || h->atlas().Get() != this || mHolder.Contains(h)) return;
    mHolder.Add(h);
    // Trimming waits for the limit instead of running at each call. The 17th holder triggers the
    // first trim; if 5 remain, the next comes when the count passes 21.
    if (mHolder.Count() > mHolderTrimCount) {
        TrimHolders();
        mHolderTrimCount = mHolder.Count() + HOLDER_TRIM_STEP;
    }
}

void UIAtlas::UnRegister(IAtlasHolder* holder) {
    auto h = Share(holder);
    if (h) mHolder.Remove(h);
}

void UIAtlas::NotifyHolderUpdate() {
    if (mHolder.Count() == 0) return;
    // A refresh may register or unregister holders: walk a copy of the live members.
    std::vector<HolderSet::Member> live;
    for (const auto& m : mHolder) live.push_back(m);
    bool sawInvalid = static_cast<int32_t>(live.size()) != mHolder.Count();
    for (const auto& m : live) {
        // The copied handles keep the members in memory, but an earlier refresh may have destroyed
        // a holder or given it another atlas, so each is tested just before its call.
        if (InvalidHolder(m)) {
            sawInvalid = true;
            continue;
        }
        m->UpdateAtlasSprite();
    }
    if (sawInvalid) TrimHolders();
}

// ---- The external-copy request ----

void UIAtlas::OnAssetAdd(Asset* asset) {
    // While the wake's request is being made, the asset it made is remembered, so a copy that is
    // still loading keeps this atlas as its loader.
    if (mRequesting && asset && asset->name() == name()) mRequested = asset->weak_from_this();
}

void UIAtlas::OnAssetComplete(Asset* asset) {
    if (!asset) return;
    if (mRequested.lock().get() == asset) mRequested.reset();
    Ref<UIAtlas> copy = asset->res().As<UIAtlas>();
    // Only a different atlas object of the same name is accepted as the copy.
    if (!copy || copy.Get() == this || copy->name() != name()) return;
    mSprites.clear();
    mSpriteDic.reset();
    SetReplacement(copy);
}

// The asset is in use while its request is pending, and later for as long as a valid holder still
// shows this atlas. The trim comes before the final count so that dead holders do not keep the
// copy.
bool UIAtlas::Contains(Asset* asset) {
    if (!asset) return false;
    if (auto pending = mRequested.lock(); pending && pending.get() == asset) return true;
    Ref<UIAtlas> copy = asset->GetAsset<UIAtlas>();
    if (!copy || copy.Get() == this || copy->name() != name()) return false;
    if (mHolder.Count() == 0) return false;
    TrimHolders();
    return mHolder.Count() > 0;
}

}  // namespace vask
