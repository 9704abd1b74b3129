#pragma once
// The run-time texture packer: small textures of widgets are copied into a few shared render
// textures (pages), so that widgets drawing from one page can be drawn together.
//
// A page (PackTexture::Pack) places rectangles with maximal free rectangles (best area fit,
// short-side tie-break, split and prune) and reclaims the space of entries nobody shows any more
// lazily, through a trim. An entry (PackTexture::Entry) is one texture on one page: where it
// sits, the matrix that maps the holder's texture coordinates into the page, and the holders
// (IPackable, held weakly) that show it. The static front registers holders, owns the settings,
// rebuilds every page at the end of the frame when nothing fits any more (largest textures
// first) and repaints pages whose render textures the device lost.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/IPackable.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/math/Rect.h"
#include "util/Matrix2D.h"
#include "util/WeakKeyDictionary.h"

namespace vask {

class PackTexture {
public:
    using Matrix2D = util::Matrix2D;
    using Rect = torvex::Rect;
    class Pack;
    class Entry;
    using EntryPtr = std::shared_ptr<Entry>;
    using HolderPtr = std::shared_ptr<IPackable>;

    static constexpr float ROTATION_DEG = 90.0f;
    static constexpr Matrix2D MATRIX_ZERO = Matrix2D::zero();
    static constexpr int PACK_SLOTS = 8;
    static constexpr const char* NORMAL_SHADER = "Ostrel/Texture Pack";
    static constexpr const char* ROTATION_SHADER = "Ostrel/Texture Pack (Rotation)";
    static constexpr const char* REBUILD_OBJECT = "PackTextureReBuild";

    // One texture on one page.
    class Entry {
    public:
        Entry(int32_t id, Pack* page, const Rect& rect, int padding, bool rotation);

        const int32_t texID;
        Pack* const pack;
        // The allocated rectangle in page pixels, padding included.
        const Rect rect;
        // Where the texture is painted: rect less the padding in width and height.
        const Rect drawRect;
        const bool isRotation;
        const int32_t area;
        // Maps the holder's texture coordinates into page texture coordinates.
        const Matrix2D m2d;

        // Appends a weak reference (no duplicate check; see ContainsRef).
        void AddRef(const HolderPtr& holder);
        bool ContainsRef(const IPackable* holder) const;
        // Removes the first slot whose target is the holder and closes the gap.
        void RemoveRef(const IPackable* holder);
        // The holder is gone, shows another texture, or is no longer registered.
        bool InvalidRef(const HolderPtr& holder) const;
        // Keeps the valid holders at the front; true when some are left.
        bool CheckRefs();
        // Paints the texture of the first valid holder into drawRect and hands every valid
        // holder the page; the caller has made the page the active target with the pixel
        // projection.
        void Repaint();

        int32_t refCount() const noexcept { return mRefCount; }
        int32_t refCapacity() const noexcept { return static_cast<int32_t>(mRefs.size()); }
        // RotationMat for a turned entry, else NormalMat (none while the shader is missing).
        torvex::Ref<torvex::Material> material() const;
        // Draws `tex` into this entry's rectangle of the active target.
        void Paint(const torvex::Texture* tex) const;

    private:
        // Moves the valid holders to the front; gives their number.
        int32_t Compact();

        std::vector<std::weak_ptr<IPackable>> mRefs;
        int32_t mRefCount = 0;
    };

    // One page.
    class Pack {
    public:
        Pack();
        ~Pack();
        Pack(const Pack&) = delete;
        Pack& operator=(const Pack&) = delete;

        // Empties the page and makes sure its texture exists at the current page size.
        void Init();
        struct Placement {
            Rect rect;
            bool turned = false;
        };
        // Where a w x h rectangle (padding included) goes among `space`: least leftover area,
        // then least short-side leftover, then the earliest candidate (upright before turned).
        // A placement of height 0 is no choice.
        static Placement Choose(const std::vector<Rect>& space, int64_t w, int64_t h, bool rotation);
        // Places a texture of that pixel size; none when it does not fit (with `trim`, after one
        // trim and a second scan).
        EntryPtr Insert(int32_t texID, int width, int height, bool trim);
        // True when it rebuilt the free list around the live entries.
        bool Trim();
        // Takes `used` out of the free list: split, then prune.
        void Allocation(const Rect& used);
        // True when `used` overlaps `free`; the pieces of `free` around it were appended.
        bool SplitFreeSpace(const Rect& free, const Rect& used);
        static bool IsContainedIn(const Rect& a, const Rect& b);
        // Repaints the page after its render texture was lost.
        void CheckTexture();
        // Frees the page texture and forgets everything.
        void Dispose();
        // Orders the page array: most free area first, missing pages last.
        static void SortPacks();

        torvex::Ref<torvex::RenderTexture> texture() const { return mTexture; }
        int32_t memUseage() const;
        const std::vector<Rect>& space() const noexcept { return mSpace; }
        const std::vector<EntryPtr>& used() const noexcept { return mUsed; }
        int32_t spaceArea() const noexcept { return mSpaceArea; }

    private:
        torvex::Ref<torvex::RenderTexture> mTexture;
        std::vector<Rect> mSpace;
        std::vector<EntryPtr> mUsed;
        int32_t mSpaceArea = 0;
    };

    // ---- Settings ----
    static int PackTextureSize() noexcept { return _PackTextureSize; }
    // Rounded to the nearest power of two, clamped to 1024..2048; a change rebuilds.
    static void SetPackTextureSize(int value);
    static int TextureMaxSize() noexcept { return _TextureMaxSize; }
    // Rounded to the nearest power of two, clamped to 8..512; a change rebuilds.
    static void SetTextureMaxSize(int value);
    static int Padding() noexcept { return _Padding; }
    // Clamped to 0..8; later placements only.
    static void SetPadding(int value);
    static bool AllowRotation() noexcept { return _AllowRotation; }
    // True is kept only while the rotation material can be made.
    static void SetAllowRotation(bool value);
    static int MaxPackQty() noexcept { return _MaxPackQty; }
    // Clamped to 1..8; lowering it rebuilds.
    static void SetMaxPackQty(int value);

    // ---- Holders ----
    // True when the holder was handed a page texture.
    static bool Add(IPackable* holder);
    static bool Add(const HolderPtr& holder);
    static void Remove(IPackable* holder);
    static void Remove(const HolderPtr& holder) { Remove(holder.get()); }

    // Requests a full repack at the end of the frame (at most one pending; ignored after a
    // rebuild until an insert succeeds outside one).
    static void ReBuild();
    // Repairs pages whose render textures were lost (not while a rebuild is pending).
    static void CheckTexture();
    // The page textures of the first MaxPackQty slots (none for a missing page).
    static std::vector<torvex::Ref<torvex::RenderTexture>> GetAllTexture();
    static void ResetReBuildTag();
    // Largest pixel count first.
    static int Compare(const std::pair<HolderPtr, int64_t>& a, const std::pair<HolderPtr, int64_t>& b);
    // The rebuild routine: waits for the end of the frame, then repacks.
    static torvex::Routine OnReBuild();

    // Painting materials, made on first use (none, with a warning, while the shader is missing).
    static torvex::Ref<torvex::Material> NormalMat();
    static torvex::Ref<torvex::Material> RotationMat();
    // Copies the engine's built-in black texture over the whole of `dest`.
    static void DrawClear(torvex::RenderTexture* dest);

    // ---- State (the debug window, tests) ----
    static Pack* GetPack(int slot);
    static EntryPtr FindEntry(int32_t texID);
    static std::size_t entryCount() noexcept { return _Entry.size(); }
    static bool IsRegistered(const IPackable* holder);
    // The texture id a holder is registered with (0 after a failed placement), or -1.
    static int32_t RegisteredId(const IPackable* holder);
    static bool reBuildPending() { return torvex::Alive(_ReBuild); }
    static bool reBuildTag() noexcept { return _ReBuildTag; }
    // Back to the state of static initialisation: pages freed, holders forgotten.
    static void ResetStatic();

    // The holder as a shared owner handle (empty when it is not owned by a shared_ptr).
    static HolderPtr Share(IPackable* holder);

private:
    friend class Pack;
    friend class Entry;

    static void RequestReBuild(bool force);
    static void RunReBuild();
    // Fills pages from `at` on; `fresh` re-initialises and clears each page first. Gives the
    // position of the first holder left over.
    static std::size_t FillPages(std::vector<std::pair<HolderPtr, int64_t>>& list, std::size_t at, bool fresh,
                                 int& pagesInUse);
    static void DisposePagesFrom(int slot);
    static Pack* EnsurePack(int slot);
    static void Unpack(IPackable* holder) { holder->OnPackTexture(torvex::Ref<torvex::Texture>(), MATRIX_ZERO); }
    static void HandOut(IPackable* holder, const Entry& e);
    // Removes the mapping of texID only when it maps to `entry`.
    static void DropMapping(const Entry* entry);

    static inline int _PackTextureSize = 2048;
    static inline int _TextureMaxSize = 512;
    static inline int _Padding = 1;
    static inline bool _AllowRotation = false;
    static inline int _MaxPackQty = 4;
    static inline collections::WeakKeyDictionary<IPackable, int32_t> _Holder{64};
    static inline std::unordered_map<int32_t, EntryPtr> _Entry{64};
    static inline std::array<std::unique_ptr<Pack>, PACK_SLOTS> _Packs{};
    static inline torvex::Ref<torvex::SceneObject> _ReBuild;
    static inline bool _ReBuildTag = false;
    static inline torvex::Ref<torvex::Material> _NormalMat;
    static inline torvex::Ref<torvex::Material> _RotationMat;
};

}  // namespace vask
