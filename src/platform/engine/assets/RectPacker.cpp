#include "platform/engine/assets/RectPacker.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

int FloorPow2(int v) {
    int p = 1;
    while (p <= v / 2) p *= 2;
    return p;
}

// Shelf placement into a w x h sheet; nullopt when something does not fit.
std::optional<std::vector<PackPlacement>> TryShelves(const std::vector<PackSize>& sizes,
                                                     const std::vector<std::size_t>& order, int padding, int w, int h) {
    std::vector<PackPlacement> out(sizes.size());
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        int pw = sizes[i].width, ph = sizes[i].height;
        if (pw == 0 || ph == 0) {
            out[i] = {0, 0, 0, 0};  // nothing to place
            continue;
        }
        if (pw > w || ph > h) return std::nullopt;
        if (x + pw > w) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (y + ph > h) return std::nullopt;
        out[i] = {x, y, pw, ph};
        x += pw + padding;
        shelf = std::max(shelf, ph + padding);
    }
    return out;
}

}  // namespace

PackLayout RectPacker::Pack(const std::vector<PackSize>& sizes, int padding, int maxSize) {
    if (padding < 0 || padding > 64) throw corelib::ArgumentOutOfRangeException("padding");
    if (maxSize < 1) throw corelib::ArgumentOutOfRangeException("maxSize");
    for (const PackSize& s : sizes)
        if (s.width < 0 || s.height < 0) throw corelib::ArgumentException("A texture size is negative.", "sizes");
    int limit = FloorPow2(std::min(maxSize, 16384));

    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (sizes[a].height != sizes[b].height) return sizes[a].height > sizes[b].height;
        return sizes[a].width > sizes[b].width;
    });

    PackLayout layout;
    std::vector<PackSize> scaled = sizes;
    for (int halvings = 0;; ++halvings) {
        // Grow the sheet from 1x1, the shorter side first, until everything fits.
        for (int w = 1, h = 1; w <= limit && h <= limit;) {
            if (auto placed = TryShelves(scaled, order, padding, w, h)) {
                layout.sheetWidth = w;
                layout.sheetHeight = h;
                layout.placements = std::move(*placed);
                return layout;
            }
            if (w <= h) w *= 2;
            else h *= 2;
        }
        // Halve everything; a side never drops below 1 pixel unless it was 0.
        layout.scale *= 0.5f;
        bool shrank = false;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            auto half = [&](int orig) {
                if (orig == 0) return 0;
                int v = std::max(1, static_cast<int>(static_cast<float>(orig) * layout.scale));
                return v;
            };
            PackSize next{half(sizes[i].width), half(sizes[i].height)};
            if (next.width != scaled[i].width || next.height != scaled[i].height) shrank = true;
            scaled[i] = next;
        }
        if (!shrank) {
            // Even 1-pixel entries do not fit (more entries than the sheet holds): place what
            // fits is not an option, so report the overflow.
            throw corelib::InvalidOperationException("The textures do not fit into a " + std::to_string(limit) + "x" +
                                                     std::to_string(limit) + " texture.");
        }
    }
}

}  // namespace torvex
