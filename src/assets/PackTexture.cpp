// The static front of the run-time texture packer: settings, holder registry, the end-of-frame
// rebuild and the repair of lost pages.

#include "assets/PackTexture.h"

#include <algorithm>
#include <string>

#include "assets/PackTextureTarget.h"
#include "core/EmptyCmp.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/math/MathF.h"
#include "util/ObjectExtend.h"

namespace vask {

using torvex::Ref;
using torvex::RenderTexture;

// ---- Page target ----

PageTarget::PageTarget(RenderTexture* page, Contents contents) {
    // The matrix pushed here is popped by the destructor, so a PageTarget must live in a scope
    // that ends before anything else draws. Coordinates are in pixels of the page; without a page
    // the area is 1 by 1.
    torvex::ImmediateDraw::PushMatrix();
    const float w = page ? static_cast<float>(page->width()) : 1.0f;
    const float h = page ? static_cast<float>(page->height()) : 1.0f;
    torvex::ImmediateDraw::LoadPixelMatrix(0.0f, w, h, 0.0f);
    try {
        if (contents == Contents::Clear) {
            // The old pixels are about to be overwritten, so they are dropped before the page is
            // bound.
            if (page) page->DiscardContents();
            RenderTexture::SetActive(page);
            PackTexture::DrawClear(page);
        } else {
            RenderTexture::SetActive(page);
            // Keep mode draws on top of what the page already shows, so the engine is told that
            // the old contents are wanted.
            if (page) page->MarkRestoreExpected();
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the target and the matrix are put
        // back here.
        RenderTexture::SetActive(nullptr);
        torvex::ImmediateDraw::PopMatrix();
        throw;
    }
}

PageTarget::~PageTarget() {
    RenderTexture::SetActive(nullptr);
    torvex::ImmediateDraw::PopMatrix();
}

// ---- Settings ----

void PackTexture::SetPackTextureSize(int value) {
    // Both bounds are powers of two, so the result is one as well: 3000 becomes 2048, while 700
    // rounds to 512 and is raised to 1024. An unchanged size returns early and costs no rebuild.
    const int v = std::clamp(torvex::math::ClosestPowerOfTwo(value), 1024, 2048);
    if (v == _PackTextureSize) return;
    _PackTextureSize = v;
    RequestReBuild(true);
}

void PackTexture::SetTextureMaxSize(int value) {
    // For example 100 becomes 128, and 5 rounds to 4 and is raised to 8. The rebuild is forced
    // because holders already placed were judged by the old limit.
    const int v = std::clamp(torvex::math::ClosestPowerOfTwo(value), 8, 512);
    if (v == _TextureMaxSize) return;
    _TextureMaxSize = v;
    RequestReBuild(true);
}

// Unlike the size setters, this requests no rebuild.
void PackTexture::SetPadding(int value) { _Padding = std::clamp(value, 0, 8); }

void PackTexture::SetAllowRotation(bool value) {
    if (value == _AllowRotation) return;
    // Rotation can be turned on only if its material can be made; without the shader the setting
    // stays false and a warning is logged.
    _AllowRotation = value ? torvex::Alive(RotationMat()) : false;
}

void PackTexture::SetMaxPackQty(int value) {
    const int v = std::clamp(value, 1, PACK_SLOTS);
    // Just a smaller limit needs a rebuild, since holders may sit on pages that fall away. The
    // rebuild waits for the end of the frame, so it sees the value assigned below.
    if (v != _MaxPackQty && v < _MaxPackQty) RequestReBuild(true);
    _MaxPackQty = v;
}

// ---- Materials ----

namespace {

// The material is cached in `slot` and made again if it was destroyed. A failed lookup is not
// remembered, so each call tries and warns again.
Ref<torvex::Material> MakeMaterial(Ref<torvex::Material>& slot, const char* shaderName, const std::string& warning) {
    if (torvex::Alive(slot)) return slot;
    auto shader = torvex::Shader::Find(shaderName);
    if (!torvex::Alive(shader)) {
        torvex::EngineLog::Warning(warning);
        return {};
    }
    slot = torvex::Material::Create(shader);
    return slot;
}

}  // namespace

Ref<torvex::Material> PackTexture::NormalMat() {
    return MakeMaterial(_NormalMat, NORMAL_SHADER, std::string("Shader[") + NORMAL_SHADER + "] can not find");
}

Ref<torvex::Material> PackTexture::RotationMat() {
    return MakeMaterial(_RotationMat, ROTATION_SHADER,
                        std::string("Shader[") + ROTATION_SHADER +
                            "] can not find, PackTexture.AllowRotation not allowed");
}

void PackTexture::DrawClear(RenderTexture* dest) {
    auto black = torvex::Texture2D::BlackTexture();
    torvex::ImmediateDraw::Blit(black.Get(), dest);
}

// ---- Holders ----

PackTexture::HolderPtr PackTexture::Share(IPackable* holder) {
    auto* obj = dynamic_cast<corelib::Object*>(holder);
    if (!obj) return {};
    auto owner = obj->weak_from_this().lock();
    if (!owner) return {};
    // The aliasing constructor shares ownership with the whole object while pointing at its
    // IPackable part. A null holder, one that is not a corelib::Object, or one without a shared
    // owner gives an empty pointer.
    return HolderPtr(owner, holder);
}

void PackTexture::HandOut(IPackable* holder, const Entry& e) {
    holder->OnPackTexture(Ref<torvex::Texture>(e.pack->texture()), e.m2d);
}

void PackTexture::DropMapping(const Entry* entry) {
    auto it = _Entry.find(entry->texID);
    // The mapping goes only if it still points to this very entry; a newer entry under the same
    // texture id stays.
    if (it != _Entry.end() && it->second.get() == entry) _Entry.erase(it);
}

// Makes the page on first use. The slot is not range-checked, and the pointer stays owned by
// _Packs.
PackTexture::Pack* PackTexture::EnsurePack(int slot) {
    auto& p = _Packs[static_cast<std::size_t>(slot)];
    if (!p) p = std::make_unique<Pack>();
    return p.get();
}

bool PackTexture::Add(IPackable* holder) { return Add(Share(holder)); }

bool PackTexture::Add(const HolderPtr& holder) {
    // A holder that is gone or does not want packing is turned away before the registry is
    // touched.
    if (!util::ObjectExtend::NotNull(holder.get()) || !holder->packable()) return false;
    auto tex = holder->texture();
    auto* t = tex.Get();
    if (t && t->width() <= _TextureMaxSize && t->height() <= _TextureMaxSize) {
        const int32_t id = t->GetInstanceID();
        _Holder.Set(holder, id);
        // The holder is registered by now, so the pending rebuild will place it; painting onto the
        // current pages would be wasted.
        if (reBuildPending()) return false;
        if (auto it = _Entry.find(id); it != _Entry.end()) {
            EntryPtr e = it->second;
            // Holders showing the same texture share one entry, and adding the same holder twice
            // leaves a single reference.
            if (!e->ContainsRef(holder.get())) e->AddRef(holder);
            HandOut(holder.get(), *e);
            return true;
        }
        EntryPtr entry;
        // Pages are tried in slot order and made as needed, stopping at the first one that has
        // room.
        for (int slot = 0; slot < _MaxPackQty && !entry; ++slot)
            entry = EnsurePack(slot)->Insert(id, t->width(), t->height(), true);
        if (!entry) {
            // No page had room. The holder stays registered under id 0, so a rebuild can still
            // find it among the keys.
            _Holder.Set(holder, 0);
            ReBuild();
            return false;
        }
        _Entry[id] = entry;
        entry->AddRef(holder);
        {
            // The inner scope ends the drawing before the holder's callback runs.
            PageTarget target(entry->pack->texture().Get(), PageTarget::Contents::Keep);
            entry->Paint(t);
        }
        HandOut(holder.get(), *entry);
        return true;
    }
    // The texture is missing or too large by now, so a holder registered earlier gives up its
    // place.
    if (_Holder.ContainsKey(holder)) {
        _Holder.Remove(holder);
        Unpack(holder.get());
    }
    return false;
}

void PackTexture::Remove(IPackable* holder) {
    auto h = Share(holder);
    if (!h || !_Holder.ContainsKey(h)) return;
    _Holder.Remove(h);
    Unpack(holder);
}

bool PackTexture::IsRegistered(const IPackable* holder) {
    return _Holder.ContainsKey(Share(const_cast<IPackable*>(holder)));
}

// Returns -1 for an unregistered holder, and 0 for one that Add could not fit.
int32_t PackTexture::RegisteredId(const IPackable* holder) {
    int32_t id = 0;
    return _Holder.TryGetValue(Share(const_cast<IPackable*>(holder)), id) ? id : -1;
}

// ---- Rebuild ----

void PackTexture::ReBuild() { RequestReBuild(false); }

void PackTexture::RequestReBuild(bool force) {
    // One rebuild at a time: while the helper object lives, further requests join it, forced or
    // not. After a rebuild the tag blocks unforced requests until ResetReBuildTag, which keeps a
    // set of textures that cannot fit from causing a rebuild each frame.
    if (torvex::Alive(_ReBuild)) return;
    if (_ReBuildTag && !force) return;
    auto obj = torvex::SceneObject::Create(REBUILD_OBJECT);
    auto host = obj->AddComponent<EmptyCmp>();
    _ReBuild = obj;
    host->StartRoutine(OnReBuild());
}

void PackTexture::ResetReBuildTag() {
    if (!torvex::Alive(_ReBuild)) _ReBuildTag = false;
}

// Negative when `a` has more pixels, which sorts the largest first.
int PackTexture::Compare(const std::pair<HolderPtr, int64_t>& a, const std::pair<HolderPtr, int64_t>& b) {
    if (a.second > b.second) return -1;
    if (a.second < b.second) return 1;
    return 0;
}

torvex::Routine PackTexture::OnReBuild() {
    // Waiting lets all changes made during the frame be handled in one rebuild.
    co_yield torvex::WaitEndOfFrame{};
    RunReBuild();
}

// Places holders from index `at` onward and returns the index of the first one not placed. A fresh
// pass resets and clears the pages; the other pass adds to what they hold. It never revisits an
// earlier page, which is why RunReBuild calls it twice.
std::size_t PackTexture::FillPages(std::vector<std::pair<HolderPtr, int64_t>>& list, std::size_t at, bool fresh,
                                   int& pagesInUse) {
    for (int slot = 0; slot < _MaxPackQty && at < list.size(); ++slot) {
        auto& p = _Packs[static_cast<std::size_t>(slot)];
        if (p && fresh) {
            p->Init();
        } else if (!p) {
            p = std::make_unique<Pack>();
        }
        Pack* page = p.get();
        pagesInUse = std::max(pagesInUse, slot + 1);
        PageTarget target(page->texture().Get(), fresh ? PageTarget::Contents::Clear : PageTarget::Contents::Keep);
        while (at < list.size()) {
            const HolderPtr& h = list[at].first;
            auto tex = h->texture();
            auto* t = tex.Get();
            if (t && h->packable()) {
                if (t->width() <= _TextureMaxSize && t->height() <= _TextureMaxSize) {
                    const int32_t id = t->GetInstanceID();
                    // RunReBuild emptied the registry, so holders must be entered again here.
                    _Holder.Set(h, id);
                    EntryPtr e;
                    // The entry may lie on an earlier page. If two holders show texture 42, the
                    // first inserts and paints it and the second just takes a reference.
                    if (auto it = _Entry.find(id); it != _Entry.end()) {
                        e = it->second;
                    } else {
                        e = page->Insert(id, t->width(), t->height(), false);
                        // The page is full for this texture. `at` does not move, so the same
                        // holder is tried on the next page.
                        if (!e) break;
                        _Entry[id] = e;
                        e->Paint(t);
                    }
                    e->AddRef(h);
                    HandOut(h.get(), *e);
                    ++at;
                    continue;
                }
                auto* named = dynamic_cast<corelib::Object*>(h.get());
                torvex::EngineLog::Warning("PackTexture.ReBuild holder(" + (named ? named->ToString() : std::string()) +
                                           ").texture(" + t->ToString() + ") is large than TextureMaxSize[" +
                                           std::to_string(_TextureMaxSize) + "]");
            }
            // Reached by a holder with no texture, one that is too large, or one no longer
            // packable. Moving on is needed for the loop to end.
            Unpack(h.get());
            ++at;
        }
    }
    return at;
}

void PackTexture::DisposePagesFrom(int slot) {
    // Runs to PACK_SLOTS, not _MaxPackQty, so pages above a lowered limit are freed too.
    for (int s = std::max(slot, 0); s < PACK_SLOTS; ++s) {
        auto& p = _Packs[static_cast<std::size_t>(s)];
        if (!p) continue;
        p->Dispose();
        p.reset();
    }
}

void PackTexture::RunReBuild() {
    _ReBuildTag = true;
    // The old placements are void from here on, so FillPages inserts each texture afresh.
    _Entry.clear();
    int pagesInUse = 0;
    // Runs on success and on failure alike. Clearing _ReBuild lets new requests through, and with
    // no holders pagesInUse is 0, so every page is freed.
    auto finish = [&] {
        if (torvex::Alive(_ReBuild)) torvex::Destroy(_ReBuild);
        _ReBuild.Reset();
        DisposePagesFrom(pagesInUse);
    };
    try {
        std::vector<std::pair<HolderPtr, int64_t>> list;
        if (_Holder.Count() > 0) {
            for (auto& h : _Holder.Keys()) {
                if (!util::ObjectExtend::NotNull(h.get())) continue;
                auto tex = h->texture();
                const int64_t pixels = tex ? static_cast<int64_t>(tex->width()) * tex->height() : 0;
                // The list holds the pointers, which keeps the holders alive until the rebuild is
                // over.
                list.emplace_back(std::move(h), pixels);
            }
            _Holder.Clear();
        }
        if (!list.empty()) {
            // Large textures go first while pages are empty: 512x256 (131072 pixels) comes before
            // 256x256 (65536). Equal areas keep their order.
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return Compare(a, b) < 0; });
            std::size_t at = FillPages(list, 0, true, pagesInUse);
            if (at < list.size()) {
                // The first pass left pages behind as soon as one texture did not fit, so the
                // smaller ones still waiting may fill the gaps.
                at = FillPages(list, at, false, pagesInUse);
                pagesInUse = _MaxPackQty;
            }
            for (; at < list.size(); ++at) Unpack(list[at].first.get());
            // Pages left over from before are freed ahead of the sort, so that the sort cannot
            // move one of them in front of a page in use.
            DisposePagesFrom(pagesInUse);
            Pack::SortPacks();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- Lost pages ----

void PackTexture::CheckTexture() {
    // A pending rebuild repaints the pages anyway.
    if (reBuildPending()) return;
    for (auto& p : _Packs) {
        if (p) p->CheckTexture();
    }
}

std::vector<Ref<RenderTexture>> PackTexture::GetAllTexture() {
    // The index is the slot, so a slot without a page yields an empty reference.
    std::vector<Ref<RenderTexture>> out(static_cast<std::size_t>(_MaxPackQty));
    for (int i = 0; i < _MaxPackQty; ++i) {
        if (auto& p = _Packs[static_cast<std::size_t>(i)]) out[static_cast<std::size_t>(i)] = p->texture();
    }
    return out;
}

PackTexture::Pack* PackTexture::GetPack(int slot) {
    if (slot < 0 || slot >= PACK_SLOTS) return nullptr;
    return _Packs[static_cast<std::size_t>(slot)].get();
}

PackTexture::EntryPtr PackTexture::FindEntry(int32_t texID) {
    auto it = _Entry.find(texID);
    return it == _Entry.end() ? nullptr : it->second;
}

void PackTexture::ResetStatic() {
    // The pending routine's object must go at once, or a rebuild could run on the state being
    // cleared. The settings below are assigned directly because their setters could request a
    // rebuild.
    if (torvex::Alive(_ReBuild)) torvex::DestroyImmediate(_ReBuild);
    _ReBuild.Reset();
    DisposePagesFrom(0);
    _Entry.clear();
    _Holder.Clear();
    _ReBuildTag = false;
    _PackTextureSize = 2048;
    _TextureMaxSize = 512;
    _Padding = 1;
    _AllowRotation = false;
    _MaxPackQty = 4;
    _NormalMat.Reset();
    _RotationMat.Reset();
}

}  // namespace vask
