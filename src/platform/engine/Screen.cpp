/*
 * Holds one record of screen size, orientation, safe area and dpi, shared by the whole program.
 * The static getters and setters all reach it through S(), which builds it with its defaults on
 * first use. A value set by one caller is what later readers get until Reset puts the defaults
 * back.
 */
#include "platform/engine/Screen.h"

#include <optional>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {
struct ScreenState {
    int width = 1280;
    int height = 720;
    int orientation = static_cast<int>(ScreenOrientation::LandscapeLeft);
    int deviceOrientation = 0;
    std::optional<Rect> safeArea;
    float dpi = 160.0f;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() noexcept { return S().width; }
int Screen::height() noexcept { return S().height; }
void Screen::SetSize(int width, int height) {
    // Both sides are checked before either is stored, so a refused call leaves the old size whole.
    if (width <= 0 || height <= 0)
        throw corelib::ArgumentOutOfRangeException("width", "The screen size must be positive.");
    S().width = width;
    S().height = height;
}
int Screen::orientation() noexcept { return S().orientation; }
void Screen::SetOrientation(int code) {
    if (code < 1 || code > 5)
        throw corelib::ArgumentOutOfRangeException("code", "A screen orientation code is 1 to 5.");
    S().orientation = code;
}
int Screen::deviceOrientation() noexcept { return S().deviceOrientation; }
void Screen::SetDeviceOrientation(int code) {
    if (code < 0 || code > 6)
        throw corelib::ArgumentOutOfRangeException("code", "A device orientation code is 0 to 6.");
    S().deviceOrientation = code;
}
Rect Screen::safeArea() noexcept {
    // With no area set, the answer follows the current size, by default (0, 0, 1280, 720); a set
    // area stays as it is when SetSize runs.
    if (S().safeArea) return *S().safeArea;
    return Rect(0.0f, 0.0f, static_cast<float>(S().width), static_cast<float>(S().height));
}
void Screen::SetSafeArea(const Rect& r) { S().safeArea = r; }
void Screen::ClearSafeArea() { S().safeArea.reset(); }
float Screen::dpi() noexcept { return S().dpi; }
void Screen::SetDpi(float dpi) { S().dpi = dpi; }
void Screen::Reset() { S() = ScreenState{}; }

}  // namespace torvex
