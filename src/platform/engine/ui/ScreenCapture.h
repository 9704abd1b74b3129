#pragma once
// Screen capture: the rasterised frame as a PNG, written to a temporary file beside the target
// and renamed over it (a failed write leaves the previous file). Test helpers read a pixel and
// count the pixels that differ between two images.

#include <string>

#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/ui/CanvasRasterizer.h"

namespace torvex {

class ScreenCapture {
public:
    // The canvases as they stand now, at the screen size.
    static PixelBuffer Capture(const RasterOptions& options = {});
    // Throws corelib::IOException naming the file when it cannot be written.
    static void WritePng(const PixelBuffer& pixels, const std::string& path);
    static void CaptureScreenshot(const std::string& path, const RasterOptions& options = {});

    // The pixel at x from the left, y from the top.
    static Rgba8 PixelAt(const PixelBuffer& pixels, int x, int y) { return pixels.At(x, y); }
    // Pixels whose channels differ by more than `tolerance` in any channel. Throws
    // ArgumentException when the sizes differ.
    static int CountDifferingPixels(const PixelBuffer& a, const PixelBuffer& b, int tolerance = 0);
};

}  // namespace torvex
