#pragma once
// The screen: size in pixels, orientation, safe area. Set by the player and by tests.

#include "platform/engine/math/Rect.h"

namespace torvex {

// Screen orientation codes.
enum class ScreenOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

class Screen {
public:
    static int width() noexcept;
    static int height() noexcept;
    // Throws corelib::ArgumentOutOfRangeException for a size that is not positive.
    static void SetSize(int width, int height);
    // Codes 1..5.
    static int orientation() noexcept;
    // Throws corelib::ArgumentOutOfRangeException outside 1..5.
    static void SetOrientation(int code);
    static void SetOrientation(ScreenOrientation o) { SetOrientation(static_cast<int>(o)); }
    // Device orientation codes 0..6 (0 unknown).
    static int deviceOrientation() noexcept;
    static void SetDeviceOrientation(int code);
    // Pixels, bottom-left origin; the whole screen unless set.
    static Rect safeArea() noexcept;
    static void SetSafeArea(const Rect& r);
    static void ClearSafeArea();
    static float dpi() noexcept;
    static void SetDpi(float dpi);

    static void Reset();
};

}  // namespace torvex
