/*
 * Renders the canvases to a pixel buffer, encodes it as PNG and replaces the target file, and
 * compares two buffers pixel by pixel.
 */
#include "platform/engine/ui/ScreenCapture.h"

#include <cstdlib>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/ImageCodec.h"

namespace torvex {

PixelBuffer ScreenCapture::Capture(const RasterOptions& options) { return CanvasRasterizer::RenderScreen(options); }

void ScreenCapture::WritePng(const PixelBuffer& pixels, const std::string& path) {
    // Encoding finishes before Replace is called, so a failure there never touches the target.
    corelib::AtomicFile::Replace(path, ImageCodec::EncodePng(pixels));
}

void ScreenCapture::CaptureScreenshot(const std::string& path, const RasterOptions& options) {
    WritePng(Capture(options), path);
}

int ScreenCapture::CountDifferingPixels(const PixelBuffer& a, const PixelBuffer& b, int tolerance) {
    // Equal sizes let one index address the same pixel in both images.
    if (a.width() != b.width() || a.height() != b.height())
        throw corelib::ArgumentException("The images differ in size.", "b");
    int n = 0;
    const auto& pa = a.pixels();
    const auto& pb = b.pixels();
    for (size_t i = 0; i < pa.size(); ++i) {
        const Rgba8 x = pa[i], y = pb[i];
        // The tolerance is inclusive: at 2, a channel difference of 2 passes and 3 counts. A pixel
        // counts once however many of its channels differ.
        if (std::abs(x.r - y.r) > tolerance || std::abs(x.g - y.g) > tolerance || std::abs(x.b - y.b) > tolerance ||
            std::abs(x.a - y.a) > tolerance)
            ++n;
    }
    return n;
}

}  // namespace torvex
