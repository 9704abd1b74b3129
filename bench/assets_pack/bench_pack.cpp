// 2,000 textures of mixed sizes placed into 2048 x 2048 pages: the page's maximal free
// rectangles beside a shelf packer written here, both first-fit over the open pages in arrival
// order. Reported: time per insert, pages used and occupancy (placed area / area of the pages).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "assets/PackTexture.h"
#include "platform/engine/Player.h"

namespace {

constexpr int kCount = 2000;
constexpr int kPage = 2048;

struct Size {
    int w, h;
};

const std::vector<Size>& Textures() {
    static const std::vector<Size> sizes = [] {
        std::mt19937 rng(20240611u);
        std::vector<Size> out;
        for (int i = 0; i < kCount; ++i) {
            const unsigned kind = rng() % 100;
            const int lo = kind < 70 ? 8 : kind < 95 ? 64 : 200;
            const int hi = kind < 70 ? 64 : kind < 95 ? 200 : 512;
            out.push_back({lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)),
                           lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1))});
        }
        return out;
    }();
    return sizes;
}

double PlacedArea() {
    double a = 0;
    for (const auto& s : Textures()) a += static_cast<double>(s.w + 1) * (s.h + 1);
    return a;
}

torvex::Player& EnsurePlayer() {
    static auto* player = new torvex::Player();
    return *player;
}

void Report(benchmark::State& state, std::size_t pages, int placed) {
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["placed"] = placed;
    state.counters["occupancy"] = PlacedArea() / (static_cast<double>(pages) * kPage * kPage);
    state.counters["insert_time"] =
        benchmark::Counter(kCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MaxRectsPages(benchmark::State& state) {
    EnsurePlayer();
    vask::PackTexture::ResetStatic();
    vask::PackTexture::SetPadding(1);
    std::vector<std::unique_ptr<vask::PackTexture::Pack>> pages;
    for (int i = 0; i < 16; ++i) pages.push_back(std::make_unique<vask::PackTexture::Pack>());
    std::size_t used = 0;
    int placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& p : pages) p->Init();
        state.ResumeTiming();
        used = 0;
        placed = 0;
        int id = 1;
        for (const auto& s : Textures()) {
            for (std::size_t p = 0; p < pages.size(); ++p) {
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
    int y, height, x;
};
struct ShelfPage {
    std::vector<Shelf> shelves;
    int top = 0;
};

bool ShelfInsert(ShelfPage& page, int w, int h) {
    for (auto& s : page.shelves) {
        if (h <= s.height && s.x + w <= kPage) {
            s.x += w;
            return true;
        }
    }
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
        pages.resize(used);
        benchmark::DoNotOptimize(placed);
    }
    Report(state, pages.size(), placed);
}

BENCHMARK(BM_ShelfBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaxRectsPages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
