#pragma once
// Places rectangles into one power-of-two sheet no larger than a maximum side: shelves in
// order of decreasing height, padding to the right of and below each rectangle. When the
// rectangles do not fit at the largest sheet they are scaled down by halves until they do.

#include <vector>

namespace torvex {

struct PackSize {
    int width = 0;
    int height = 0;
};

struct PackPlacement {
    // Pixel rectangle in the sheet, x from the left, y from the top.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PackLayout {
    int sheetWidth = 1;
    int sheetHeight = 1;
    // The factor every size was multiplied by (1, 0.5, 0.25, ...).
    float scale = 1.0f;
    std::vector<PackPlacement> placements;  // one per input, in input order
};

class RectPacker {
public:
    // Sizes must be non-negative; padding 0..64; maxSize a positive side (rounded down to a
    // power of two). Throws ArgumentException otherwise.
    static PackLayout Pack(const std::vector<PackSize>& sizes, int padding, int maxSize);
};

}  // namespace torvex
