// Pages and entries of the run-time texture packer.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "assets/PackTexture.h"
#include "assets/PackTextureTarget.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "util/ObjectExtend.h"

namespace vask {

using torvex::Ref;
using torvex::RenderTexture;
using Rect = torvex::Rect;

namespace {

// Holder slots a new entry starts with; AddRef doubles them only when compaction frees none.
constexpr std::size_t kInitialRefs = 4;
constexpr std::size_t kInitialList = 8;

// The padding comes off the right and bottom only, so x and y stay. With padding 1, a rectangle of
// 65 x 33 is painted as 64 x 32.
Rect DrawRectOf(const Rect& rect, int padding) {
    if (padding == 0) return rect;
    return {rect.x, rect.y, rect.width - static_cast<float>(padding), rect.height - static_cast<float>(padding)};
}

// Page texture coordinates run upwards from the bottom row; page pixels run downwards from the
// top. An upright entry maps (u, v) to (x + u w, y + v h) of its rectangle. A turned entry was
// painted a quarter turn: the holder's u runs up the rectangle and its v from right to left.
util::Matrix2D MatrixOf(const Rect& d, float W, float H, bool turned) {
    // Flips y while scaling to 0..1. On a 2048 page, a draw rectangle (0, 0, 512, 256) gives x 0,
    // y 1 - 256/2048 = 0.875, w 0.25 and h 0.125, so v = 1 reaches the page's top edge at 1.0.
    const float x = d.x / W, y = 1.0f - (d.y + d.height) / H, w = d.width / W, h = d.height / H;
    if (!turned) return util::Matrix2D::TRS(x, y, w, h, 0.0f);
    // The quarter turn sends v towards negative x, hence the start at x + w: (u, v) lands at (x +
    // w - w v, y + h u). The scales are swapped because u now spans the height.
    return util::Matrix2D::TRS(x + w, y, h, w, PackTexture::ROTATION_DEG);
}

// Without a page or a page texture the configured size stands in, so MatrixOf still has a side to
// divide by.
float PageSide(const PackTexture::Pack* page, bool width) {
    if (page) {
        if (auto t = page->texture().Get()) return static_cast<float>(width ? t->width() : t->height());
    }
    return static_cast<float>(PackTexture::PackTextureSize());
}

}  // namespace

// ---- Entry ----

PackTexture::Entry::Entry(int32_t id, Pack* page, const Rect& r, int padding, bool rotation)
    : texID(id),
      pack(page),
      rect(r),
      drawRect(DrawRectOf(r, padding)),
      isRotation(rotation),
      area(static_cast<int32_t>(r.width * r.height)),
      m2d(MatrixOf(drawRect, PageSide(page, true), PageSide(page, false), rotation)),
      mRefs(kInitialRefs) {}

// A holder that switched texture counts as invalid here even if nobody called RemoveRef, so stale
// references need no eager clean-up.
bool PackTexture::Entry::InvalidRef(const HolderPtr& h) const {
    if (!util::ObjectExtend::NotNull(h.get())) return true;
    auto tex = h->texture();
    if (!torvex::Alive(tex)) return true;
    if (tex->GetInstanceID() != texID) return true;
    return !PackTexture::_Holder.ContainsKey(h);
}

// Valid holders keep their order: [A, dead, B] becomes [A, B, empty] with a count of 2. The slot
// array itself does not shrink, so later AddRef calls reuse the freed slots.
int32_t PackTexture::Entry::Compact() {
    std::size_t kept = 0;
    const std::size_t n = static_cast<std::size_t>(mRefCount);
    for (std::size_t j = 0; j < n; ++j) {
        if (InvalidRef(mRefs[j].lock())) continue;
        if (j != kept) std::swap(mRefs[kept], mRefs[j]);
        ++kept;
    }
    for (std::size_t j = kept; j < n; ++j) mRefs[j].reset();
    mRefCount = static_cast<int32_t>(kept);
    return mRefCount;
}

bool PackTexture::Entry::CheckRefs() {
    if (mRefCount <= 0) return false;
    return Compact() > 0;
}

void PackTexture::Entry::AddRef(const HolderPtr& holder) {
    if (static_cast<std::size_t>(mRefCount) == mRefs.size()) {
        // Compacts before growing: four slots with one dead holder take the new one in place,
        // while four valid ones grow to eight.
        CheckRefs();
        if (mRefCount > 0 && static_cast<std::size_t>(mRefCount) == mRefs.size())
            mRefs.resize(static_cast<std::size_t>(mRefCount) * 2);
        if (mRefs.empty()) mRefs.resize(kInitialRefs);
    }
    mRefs[static_cast<std::size_t>(mRefCount)] = holder;
    ++mRefCount;
}

bool PackTexture::Entry::ContainsRef(const IPackable* holder) const {
    for (int32_t i = 0; i < mRefCount; ++i) {
        if (mRefs[static_cast<std::size_t>(i)].lock().get() == holder) return true;
    }
    return false;
}

void PackTexture::Entry::RemoveRef(const IPackable* holder) {
    for (int32_t i = 0; i < mRefCount; ++i) {
        if (mRefs[static_cast<std::size_t>(i)].lock().get() != holder) continue;
        // Shifting instead of swapping in the last slot keeps the holders in order. Removing the
        // last holder leaves the entry on its page; a later Trim or Init takes it off.
        for (int32_t j = i + 1; j < mRefCount; ++j)
            mRefs[static_cast<std::size_t>(j - 1)] = std::move(mRefs[static_cast<std::size_t>(j)]);
        --mRefCount;
        mRefs[static_cast<std::size_t>(mRefCount)].reset();
        return;
    }
}

Ref<torvex::Material> PackTexture::Entry::material() const {
    return isRotation ? PackTexture::RotationMat() : PackTexture::NormalMat();
}

void PackTexture::Entry::Paint(const torvex::Texture* tex) const {
    auto mat = material();
    if (!isRotation) {
        torvex::ImmediateDraw::DrawTexture(drawRect, tex, mat.Get());
        return;
    }
    // A quarter turn: the texture's left edge runs along the bottom of drawRect, its bottom
    // edge along the right side.
    torvex::Mat4 turn = torvex::Mat4::Identity();
    // Maps the unit square point (s, t) to (x + width t, y + height - height s). For a drawRect
    // (10, 20, 32, 64), the corner (0, 0) goes to (10, 84) and (1, 1) to (42, 20).
    turn(0, 0) = 0.0f;
    turn(1, 0) = -drawRect.height;
    turn(0, 1) = drawRect.width;
    turn(1, 1) = 0.0f;
    turn(0, 3) = drawRect.x;
    turn(1, 3) = drawRect.y + drawRect.height;
    torvex::ImmediateDraw::PushMatrix();
    try {
        torvex::ImmediateDraw::MultMatrix(turn);
        torvex::ImmediateDraw::DrawTexture(Rect(0.0f, 0.0f, 1.0f, 1.0f), tex, mat.Get());
    } catch (...) {
        // Pops before passing the error on, or the turn would stay on the matrix stack for later
        // drawing.
        torvex::ImmediateDraw::PopMatrix();
        throw;
    }
    torvex::ImmediateDraw::PopMatrix();
}

void PackTexture::Entry::Repaint() {
    Compact();
    // Callbacks may register other holders; work on a snapshot.
    std::vector<HolderPtr> live;
    live.reserve(static_cast<std::size_t>(mRefCount));
    for (int32_t i = 0; i < mRefCount; ++i) live.push_back(mRefs[static_cast<std::size_t>(i)].lock());
    if (!live.empty()) {
        // One holder's texture is enough, since Compact kept only holders whose texture has this
        // entry's texID.
        auto tex = live.front()->texture();
        Paint(tex.Get());
        for (const auto& h : live) PackTexture::HandOut(h.get(), *this);
    }
    // Reads the count again, because the callbacks above may have changed it. An entry without
    // holders loses its mapping, but its rectangle stays taken until the page is trimmed or
    // emptied.
    if (mRefCount == 0) PackTexture::DropMapping(this);
}

// ---- Pack ----

PackTexture::Pack::Pack() {
    mSpace.reserve(kInitialList);
    mUsed.reserve(kInitialList);
    Init();
}

// Pages are disposed explicitly (rebuild, reset); the destructor touches no engine state.
PackTexture::Pack::~Pack() = default;

void PackTexture::Pack::Init() {
    // Must run before mUsed is cleared, while the entries can still be compared with the mapping.
    for (const auto& e : mUsed) PackTexture::DropMapping(e.get());
    mSpace.clear();
    mUsed.clear();
    mSpaceArea = 0;
    const int side = PackTexture::PackTextureSize();
    if (!torvex::Alive(mTexture) || mTexture->width() != side || mTexture->height() != side) {
        if (torvex::Alive(mTexture)) torvex::DestroyImmediate(mTexture);
        mTexture = RenderTexture::Create(side, side, 0, torvex::RenderTextureFormat::ARGB32);
    }
    // On failure the free list stays empty and the area 0, so Insert finds no place on this page
    // until an Init succeeds.
    if (!mTexture->IsCreated() && !mTexture->Create()) return;
    mTexture->DiscardContents();
    const int w = mTexture->width(), h = mTexture->height();
    mSpace.emplace_back(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    mSpaceArea = w * h;
}

PackTexture::EntryPtr PackTexture::Pack::Insert(int32_t texID, int width, int height, bool trim) {
    // The sum is made in 64 bits, so adding the padding cannot overflow int.
    const int64_t w = static_cast<int64_t>(width) + PackTexture::Padding();
    const int64_t h = static_cast<int64_t>(height) + PackTexture::Padding();
    for (;;) {
        const Placement choice = Choose(mSpace, w, h, PackTexture::AllowRotation());
        const Rect& chosen = choice.rect;
        if (!(chosen.height > 0.0f)) {
            // Clearing the flag limits this to one trim, so a texture that still does not fit ends
            // the loop with no entry.
            if (trim && Trim()) {
                trim = false;
                continue;
            }
            return nullptr;
        }
        Allocation(chosen);
        PackTexture::ResetReBuildTag();
        auto entry = std::make_shared<Entry>(texID, this, chosen, PackTexture::Padding(), choice.turned);
        // The new entry has no holders and is neither mapped nor painted yet. Trim treats an entry
        // without holders as reclaimable, so AddRef has to come before the next trim.
        mUsed.push_back(entry);
        mSpaceArea -= entry->area;
        return entry;
    }
}

PackTexture::Pack::Placement PackTexture::Pack::Choose(const std::vector<Rect>& space, int64_t w, int64_t h,
                                                      bool rotation) {
    // Both orientations leave the same area, so the short side decides between them. For 100 x 50
    // in a free 120 x 110, each leaves 8200; upright has a short side of min(20, 60) = 20, turned
    // min(70, 10) = 10, so the turned 50 x 100 wins.
    int64_t best = INT_MAX, bestShort = 0;
    Placement out;
    for (const Rect& free : space) {
        const int64_t fw = static_cast<int64_t>(free.width), fh = static_cast<int64_t>(free.height);
        const int64_t score = fw * fh - w * h;
        if (fw >= w && fh >= h) {
            const int64_t shortSide = std::min(std::llabs(fw - w), std::llabs(fh - h));
            if (score < best || (score == best && shortSide < bestShort)) {
                out = {Rect(free.x, free.y, static_cast<float>(w), static_cast<float>(h)), false};
                best = score;
                bestShort = shortSide;
            }
        }
        if (rotation && fh >= w && fw >= h) {
            const int64_t shortSide = std::min(std::llabs(fw - h), std::llabs(fh - w));
            if (score < best || (score == best && shortSide < bestShort)) {
                out = {Rect(free.x, free.y, static_cast<float>(h), static_cast<float>(w)), true};
                best = score;
                bestShort = shortSide;
            }
        }
    }
    return out;
}

void PackTexture::Pack::Allocation(const Rect& used) {
    int n = static_cast<int>(mSpace.size());
    for (int i = 0; i < n; ++i) {
        // Copy: appending may move the list.
        const Rect free = mSpace[static_cast<std::size_t>(i)];
        // Pieces are appended behind the old rectangles, beyond n, so they are not split again.
        // After an erase both i and n step back to stay on the shifted list.
        if (SplitFreeSpace(free, used)) {
            mSpace.erase(mSpace.begin() + i);
            --i;
            --n;
        }
    }
    // The rectangles before n were in the list already and none lies inside another; none of
    // them can lie inside a piece either, since each piece lies inside a rectangle that was in
    // the list. So only pieces are removed: those inside an older rectangle, then, among the
    // pieces, the inner one of each pair (the lower of two equal ones). This gives the list that
    // pruning every pair in order gives.
    auto inside = [&](const Rect& r) {
        for (int k = 0; k < n; ++k) {
            if (IsContainedIn(r, mSpace[static_cast<std::size_t>(k)])) return true;
        }
        return false;
    };
    std::size_t keep = static_cast<std::size_t>(n);
    for (std::size_t i = keep; i < mSpace.size(); ++i) {
        if (!inside(mSpace[i])) mSpace[keep++] = mSpace[i];
    }
    mSpace.resize(keep);
    for (int i = n; i < static_cast<int>(mSpace.size()); ++i) {
        for (int j = i + 1; j < static_cast<int>(mSpace.size());) {
            if (IsContainedIn(mSpace[static_cast<std::size_t>(i)], mSpace[static_cast<std::size_t>(j)])) {
                mSpace.erase(mSpace.begin() + i);
                // The next piece has moved into slot i, so its comparisons start afresh.
                j = i + 1;
            } else if (IsContainedIn(mSpace[static_cast<std::size_t>(j)], mSpace[static_cast<std::size_t>(i)])) {
                mSpace.erase(mSpace.begin() + j);
            } else {
                ++j;
            }
        }
    }
}

bool PackTexture::Pack::SplitFreeSpace(const Rect& free, const Rect& used) {
    if (used.x >= free.x + free.width || free.x >= used.x + used.width || used.y >= free.y + free.height ||
        free.y >= used.y + used.height)
        return false;
    // Each piece spans the full width or height of `free`, so pieces may overlap. Taking (0, 0,
    // 40, 30) from a 100 x 100 page leaves (0, 30, 100, 70) and (40, 0, 60, 100): 13000 pixels in
    // the list, though only 8800 are free. That is why mSpaceArea is counted separately.
    if (used.y > free.y) mSpace.emplace_back(free.x, free.y, free.width, used.y - free.y);
    if (used.y + used.height < free.y + free.height)
        mSpace.emplace_back(free.x, used.y + used.height, free.width, free.y + free.height - (used.y + used.height));
    if (used.x > free.x) mSpace.emplace_back(free.x, free.y, used.x - free.x, free.height);
    if (used.x + used.width < free.x + free.width)
        mSpace.emplace_back(used.x + used.width, free.y, free.x + free.width - (used.x + used.width), free.height);
    return true;
}

bool PackTexture::Pack::IsContainedIn(const Rect& a, const Rect& b) {
    // Shared edges count as inside, so two equal rectangles contain each other. The exact
    // comparison works because coordinates are whole pixels.
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

bool PackTexture::Pack::Trim() {
    if (mUsed.empty() || !torvex::Alive(mTexture)) return false;
    const int w = mTexture->width(), h = mTexture->height();
    const int64_t total = static_cast<int64_t>(w) * h;
    int64_t free = total;
    for (const auto& e : mUsed) {
        // CheckRefs also compacts, leaving a count of 0 on dead entries, which the loop below
        // relies on.
        if (e->CheckRefs()) free -= e->area;
    }
    const int64_t reclaim = free - mSpaceArea;
    // A repaint must win back more than a tenth of the page. On a 2048 page without padding, one
    // dead 512 x 512 entry is 6.25 % and not enough; two make 12.5 %.
    if (reclaim <= 0 || !(static_cast<float>(reclaim) / static_cast<float>(total) > 0.1f)) return false;

    mSpaceArea = static_cast<int32_t>(free);
    mSpace.clear();
    mSpace.emplace_back(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    {
        PageTarget target(mTexture.Get(), PageTarget::Contents::Clear);
        // Walks backwards so that an erase does not shift entries still to be visited. The shared
        // copy keeps an erased entry alive for DropMapping.
        for (int i = static_cast<int>(mUsed.size()) - 1; i >= 0; --i) {
            EntryPtr e = mUsed[static_cast<std::size_t>(i)];
            if (e->refCount() <= 0) {
                mUsed.erase(mUsed.begin() + i);
                PackTexture::DropMapping(e.get());
            } else {
                // Live entries keep their rectangles; only the free list is cut again, as
                // mSpaceArea already leaves them out.
                Allocation(e->rect);
                e->Repaint();
            }
        }
    }
    // Swaps owners in the page array, not the pages themselves: Entry::pack stays valid, but a
    // page's slot number may change during an Insert that trims.
    SortPacks();
    return true;
}

void PackTexture::Pack::CheckTexture() {
    // The lost texture is created again even for an empty page, which then has nothing to repaint.
    if (!mTexture.Get() || mTexture->IsCreated() || !mTexture->Create() || mUsed.empty()) return;
    PageTarget target(mTexture.Get(), PageTarget::Contents::Clear);
    // Repaints may hand holders to callbacks that change the list; walk a snapshot.
    const auto entries = mUsed;
    for (const auto& e : entries) e->Repaint();
}

void PackTexture::Pack::Dispose() {
    // Afterwards the page has no free space, so Insert gives no entry until Init runs again.
    for (const auto& e : mUsed) PackTexture::DropMapping(e.get());
    mSpace.clear();
    mUsed.clear();
    mSpaceArea = 0;
    if (torvex::Alive(mTexture)) torvex::DestroyImmediate(mTexture);
    mTexture.Reset();
}

int32_t PackTexture::Pack::memUseage() const {
    auto* t = mTexture.Get();
    return t ? t->width() * t->height() * 4 : 0;
}

void PackTexture::Pack::SortPacks() {
    auto& packs = PackTexture::_Packs;
    const int n = std::clamp(PackTexture::MaxPackQty(), 1, PACK_SLOTS);
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            auto& a = packs[static_cast<std::size_t>(i)];
            auto& b = packs[static_cast<std::size_t>(j)];
            // Missing pages sink to the end: areas [none, 10, 30] become [10, none, 30], then [30,
            // none, 10], then [30, 10, none]. Slots from MaxPackQty on are left alone.
            if (b && (!a || a->mSpaceArea < b->mSpaceArea)) std::swap(a, b);
        }
    }
}

}  // namespace vask
