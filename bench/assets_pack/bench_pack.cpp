// 2,000 textures of mixed sizes placed into 2048 x 2048 pages: the page's maximal free
// rectangles beside a shelf packer written here, both first-fit over the open pages in arrival
// order. Reported: time per insert, pages used and occupancy (placed area / area of the pages).
//
// Also the full rebuild of 2,000 registered sprites' textures (sorted largest first, placed and
// painted into the pages at the end of a frame) beside plain code that sorts the same textures,
// places them with the shelf packer and copies their pixels row by row into page buffers.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include <algorithm>
#include <cstring>

#include "assets/IPackable.h"
#include "assets/PackTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/Player.h"

namespace {

// Both packers place this many textures, and Report derives the time per insert from it.
constexpr int kCount = 2000;
// Report divides by this side for both packers, so it has to match the page side PackTexture::Pack
// uses, or the two occupancies cannot be compared.
constexpr int kPage = 2048;

struct Size {
    int w, h;
};

// The list is made on the first call from a fixed seed and then shared, so both packers get the
// same sizes in the same order.
const std::vector<Size>& Textures() {
    static const std::vector<Size> sizes = [] {
        std::mt19937 rng(20240611u);
        std::vector<Size> out;
        for (int i = 0; i < kCount; ++i) {
            // The draw sets the mix: 0 to 69 gives sides of 8 to 64, 70 to 94 gives 64 to 200, and
            // 95 to 99 gives 200 to 512.
            const unsigned kind = rng() % 100;
            const int lo = kind < 70 ? 8 : kind < 95 ? 64 : 200;
            const int hi = kind < 70 ? 64 : kind < 95 ? 200 : 512;
            // The + 1 makes hi reachable: for 64 to 200 the modulus is 137 and the remainder 0 to
            // 136. Braces evaluate left to right, so the width is drawn before the height.
            out.push_back({lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)),
                           lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1))});
        }
        return out;
    }();
    return sizes;
}

// Counts each texture with its one-pixel gap, an 8 x 8 one as 81. It sums the whole list whatever
// was placed, so occupancy is a true share only when the placed counter shows 2000.
double PlacedArea() {
    double a = 0;
    for (const auto& s : Textures()) a += static_cast<double>(s.w + 1) * (s.h + 1);
    return a;
}

// Made on first use and kept until the process ends, as the benchmarks share it and their
// functions can be entered several times.
torvex::Player& EnsurePlayer() {
    static auto* player = new torvex::Player();
    return *player;
}

void Report(benchmark::State& state, std::size_t pages, int placed) {
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["placed"] = placed;
    state.counters["occupancy"] = PlacedArea() / (static_cast<double>(pages) * kPage * kPage);
    // The flags turn the count into time per insert: kCount times the iterations, divided by the
    // time, then inverted. An iteration of 2 ms shows as 1 us.
    state.counters["insert_time"] =
        benchmark::Counter(kCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MaxRectsPages(benchmark::State& state) {
    EnsurePlayer();
    vask::PackTexture::ResetStatic();
    // Set after ResetStatic so the reset cannot undo it. The shelf baseline adds its own 1 to each
    // side, while Insert gets the bare sizes.
    vask::PackTexture::SetPadding(1);
    std::vector<std::unique_ptr<vask::PackTexture::Pack>> pages;
    for (int i = 0; i < 16; ++i) pages.push_back(std::make_unique<vask::PackTexture::Pack>());
    std::size_t used = 0;
    int placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Done with the timer paused, so only the inserts are measured.
        for (auto& p : pages) p->Init();
        state.ResumeTiming();
        used = 0;
        placed = 0;
        int id = 1;
        for (const auto& s : Textures()) {
            for (std::size_t p = 0; p < pages.size(); ++p) {
                // p reaches used only after the open pages have refused the texture, so this opens
                // the next one: with used at 1, a refusal by page 0 leads to p = 1 and used = 2.
                if (p == used) ++used;
                if (pages[p]->Insert(id, s.w, s.h, false)) {
                    ++placed;
                    break;
                }
            }
            ++id;
        }
        benchmark::DoNotOptimize(placed);
    }
    for (auto& p : pages) p->Dispose();
    Report(state, used, placed);
}

// Shelves: a shelf takes rectangles left to right while they fit its width and height; a
// rectangle that fits no open shelf opens a new one below the last (on a new page when full).
struct Shelf {
    // The height is fixed by the rectangle that opened the shelf; x is the next free column.
    int y, height, x;
};
struct ShelfPage {
    std::vector<Shelf> shelves;
    // Sum of the shelf heights so far, which is where the next shelf starts.
    int top = 0;
};

// Takes the first shelf that fits, not the tightest. A shelf with x at 2000 accepts a width of 48
// (ending at 2048) and refuses 49.
bool ShelfInsert(ShelfPage& page, int w, int h) {
    for (auto& s : page.shelves) {
        if (h <= s.height && s.x + w <= kPage) {
            s.x += w;
            return true;
        }
    }
    // A refusal leaves the page unchanged, so the caller can go on to the next page.
    if (page.top + h > kPage || w > kPage) return false;
    page.shelves.push_back({page.top, h, w});
    page.top += h;
    return true;
}

void BM_ShelfBaseline(benchmark::State& state) {
    std::vector<ShelfPage> pages;
    int placed = 0;
    for (auto _ : state) {
        pages.assign(16, ShelfPage{});
        std::size_t used = 0;
        placed = 0;
        for (const auto& s : Textures()) {
            for (std::size_t p = 0; p < pages.size(); ++p) {
                if (p == used) ++used;
                if (ShelfInsert(pages[p], s.w + 1, s.h + 1)) {
                    ++placed;
                    break;
                }
            }
        }
        // Leaves only the opened pages, because Report takes pages.size() as the page count; the
        // next iteration's assign brings back all 16.
        pages.resize(used);
        benchmark::DoNotOptimize(placed);
    }
    Report(state, pages.size(), placed);
}

// ---- rebuild ----

class Holder : public corelib::Object, public vask::IPackable {
public:
    explicit Holder(torvex::Ref<torvex::Texture> t) : tex(std::move(t)) {}
    bool packable() const override { return true; }
    torvex::Ref<torvex::Texture> texture() const override { return tex; }
    // Ignores the packed texture it is given, so texture() keeps returning the source and each
    // rebuild starts from the same input.
    void OnPackTexture(const torvex::Ref<torvex::Texture>&, const vask::util::Matrix2D&) override { ++calls; }
    torvex::Ref<torvex::Texture> tex;
    int calls = 0;
};

// 2,000 textures of 8..48 pixels a side with a distinct colour per pixel.
const std::vector<torvex::Ref<torvex::Texture2D>>& SpriteTextures() {
    static const std::vector<torvex::Ref<torvex::Texture2D>> texs = [] {
        EnsurePlayer();
        std::mt19937 rng(99u);
        std::vector<torvex::Ref<torvex::Texture2D>> out;
        for (int i = 0; i < kCount; ++i) {
            const int w = 8 + static_cast<int>(rng() % 41), h = 8 + static_cast<int>(rng() % 41);
            auto t = torvex::Texture2D::Create(w, h);
            // The casts wrap at 256: x = 40 in texture 100 gives red 380, stored as 124.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    t->SetPixel(x, y, torvex::Rgba8(static_cast<uint8_t>(x * 7 + i), static_cast<uint8_t>(y * 13),
                                                    static_cast<uint8_t>(x + y), 255));
            t->Apply();
            out.push_back(t);
        }
        return out;
    }();
    return texs;
}

void BM_PackTextureReBuild2000(benchmark::State& state) {
    torvex::Player& player = EnsurePlayer();
    vask::PackTexture::ResetStatic();
    // The function can be entered more than once per process, so the shader is registered only if
    // it is not there yet.
    if (!torvex::Shader::Find(vask::PackTexture::NORMAL_SHADER))
        torvex::Shader::Register(vask::PackTexture::NORMAL_SHADER, torvex::ShaderBlend::Copy);
    // Keeps the sprites alive for the whole run, whatever PackTexture itself holds on to.
    std::vector<std::shared_ptr<Holder>> holders;
    for (const auto& t : SpriteTextures()) {
        holders.push_back(std::make_shared<Holder>(t));
        vask::PackTexture::Add(holders.back());
    }
    for (auto _ : state) {
        vask::PackTexture::ResetReBuildTag();
        vask::PackTexture::ReBuild();
        // Placing and painting happen at the end of a frame, so without this call inside the loop
        // the rebuild's main cost would not be measured.
        player.Frame(0.02f);
    }
    state.counters["entries"] = static_cast<double>(vask::PackTexture::entryCount());
    vask::PackTexture::ResetStatic();
}
BENCHMARK(BM_PackTextureReBuild2000)->Unit(benchmark::kMillisecond);

// Places a w x h rectangle like ShelfInsert and gives its top-left corner.
bool ShelfPlace(ShelfPage& page, int w, int h, int& x, int& y) {
    for (auto& s : page.shelves) {
        if (h <= s.height && s.x + w <= kPage) {
            // The corner is read before s.x moves on: after a 49-wide rectangle at 0, the next one
            // lands at 49.
            x = s.x;
            y = s.y;
            s.x += w;
            return true;
        }
    }
    if (page.top + h > kPage || w > kPage) return false;
    x = 0;
    y = page.top;
    page.shelves.push_back({page.top, h, w});
    page.top += h;
    return true;
}

void BM_SortShelfCopyBaseline(benchmark::State& state) {
    torvex::Player& player = EnsurePlayer();
    const auto& texs = SpriteTextures();
    const std::size_t pageSize = std::size_t{kPage} * kPage;
    std::vector<std::vector<torvex::Rgba8>> pageBuffers;
    for (auto _ : state) {
        std::vector<const torvex::Texture2D*> list;
        for (const auto& t : texs) list.push_back(t.Get());
        // Areas are compared as 64-bit products. Equal areas, such as 8 x 48 and 16 x 24, keep
        // their list order because the sort is stable.
        std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) {
            return int64_t{a->width()} * a->height() > int64_t{b->width()} * b->height();
        });
        // Ample room: even 2,000 textures of 48 x 48 need two pages, as 49-pixel cells go 41 to a
        // row and 1,681 to a page.
        std::vector<ShelfPage> pages(8);
        pageBuffers.assign(1, std::vector<torvex::Rgba8>(pageSize));  // cleared, as a fresh page is
        for (const auto* t : list) {
            for (std::size_t p = 0; p < pages.size(); ++p) {
                int x = 0, y = 0;
                if (!ShelfPlace(pages[p], t->width() + 1, t->height() + 1, x, y)) continue;
                // Page buffers are added only when a page is first used, which keeps
                // pageBuffers[p] valid for the copy below.
                if (p >= pageBuffers.size()) pageBuffers.resize(p + 1, std::vector<torvex::Rgba8>(pageSize));
                const auto& px = t->pixels().pixels();
                const auto w = static_cast<std::size_t>(t->width());
                // Source rows are w apart and page rows kPage apart: at x = 49, y = 0, row 2
                // starts at page index 2 * 2048 + 49 = 4145. The extra pixel reserved right and
                // below is not written.
                for (int row = 0; row < t->height(); ++row)
                    std::memcpy(&pageBuffers[p][static_cast<std::size_t>(y + row) * kPage + static_cast<std::size_t>(x)],
                                &px[static_cast<std::size_t>(row) * w], w * sizeof(torvex::Rgba8));
                break;
            }
        }
        benchmark::DoNotOptimize(pageBuffers.data());
        // The rebuild benchmark also pays for a frame, so the baseline runs one too.
        player.Frame(0.02f);
    }
}
BENCHMARK(BM_SortShelfCopyBaseline)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ShelfBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaxRectsPages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
