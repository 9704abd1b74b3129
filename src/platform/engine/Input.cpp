#include "platform/engine/Input.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

struct InputState {
    std::set<int> held, down, up;
    std::vector<Touch> touches;
    Vec3 mouse{};
    std::array<bool, 8> buttons{};
    std::map<std::string, float, std::less<>> axes;
    Vec2 scroll{};
    std::string typed;
};

InputState& S() {
    static InputState s;
    return s;
}

std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n{};
        n[0] = "Default";
        n[5] = "UI";
        return n;
    }();
    return names;
}

}  // namespace

bool Input::GetKeyDown(KeyCode key) { return S().down.count(static_cast<int>(key)) > 0; }
bool Input::GetKeyUp(KeyCode key) { return S().up.count(static_cast<int>(key)) > 0; }
bool Input::GetKey(KeyCode key) { return S().held.count(static_cast<int>(key)) > 0; }
void Input::PressKey(KeyCode key) {
    S().down.insert(static_cast<int>(key));
    S().held.insert(static_cast<int>(key));
}
void Input::ReleaseKey(KeyCode key) {
    S().up.insert(static_cast<int>(key));
    S().held.erase(static_cast<int>(key));
}

int Input::touchCount() noexcept { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount())
        throw corelib::ArgumentOutOfRangeException("index", "Touch index is out of range.");
    return S().touches[static_cast<size_t>(index)];
}
void Input::SetTouches(std::vector<Touch> touches) { S().touches = std::move(touches); }

Vec3 Input::mousePosition() noexcept { return S().mouse; }
void Input::SetMousePosition(Vec3 p) { S().mouse = p; }
bool Input::GetMouseButton(int button) {
    return button >= 0 && button < 8 && S().buttons[static_cast<size_t>(button)];
}
void Input::SetMouseButton(int button, bool held) {
    if (button < 0 || button >= 8) throw corelib::ArgumentOutOfRangeException("button", "Invalid mouse button.");
    S().buttons[static_cast<size_t>(button)] = held;
}
float Input::GetAxis(std::string_view name) {
    auto it = S().axes.find(name);
    return it == S().axes.end() ? 0.0f : it->second;
}
void Input::SetAxis(std::string name, float value) { S().axes[std::move(name)] = value; }

Vec2 Input::mouseScrollDelta() noexcept { return S().scroll; }
void Input::SetMouseScrollDelta(Vec2 d) noexcept { S().scroll = d; }
const std::string& Input::inputString() noexcept { return S().typed; }
void Input::TypeText(std::string_view utf8) { S().typed.append(utf8); }

void Input::EndFrame() {
    S().down.clear();
    S().up.clear();
    S().scroll = {};
    S().typed.clear();
}
void Input::Reset() { S() = InputState{}; }

int Layers::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    auto& n = LayerNames();
    auto it = std::find(n.begin(), n.end(), name);
    return it == n.end() ? -1 : static_cast<int>(it - n.begin());
}
std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return LayerNames()[static_cast<size_t>(layer)];
}
void Layers::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= 32)
        throw corelib::ArgumentOutOfRangeException("layer", "A layer must be in the range 0 to 31.");
    LayerNames()[static_cast<size_t>(layer)] = std::move(name);
}

}  // namespace torvex
