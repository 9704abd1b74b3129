/*
 * Draws an underline by filling a text with underscores until it spans the parent's text. Awake
 * finds the own text, the rectangle and the parent's text; Start stretches the rectangle over the
 * parent, measures one underscore and writes as many as needed. Update then reapplies the position
 * each time, so later changes to L or anchoredPos.x take effect, while the underscore count stays
 * as Start set it.
 */
#include "ui_widgets/UnderLine.h"

#include <cmath>
#include <string>

#include "platform/engine/SceneObject.h"

namespace vask {

const corelib::Type& UnderLine::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UnderLine>("UnderLine", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("anchoredPos", &UnderLine::anchoredPos)
                                        .Field("L", &UnderLine::L)
                                        .Done();
    return t;
}

int UnderLine::UnderscoreCount(float parentWidth, float linkWidth) {
    // Written as a negated comparison so that NaN is caught along with zero and negative widths.
    if (!(linkWidth > 0.0f)) return 1;
    // Rounds up so the line is never short: 105 over 10 gives 10.5 and so 11 underscores.
    const double q = std::ceil(static_cast<double>(parentWidth) / linkWidth);
    if (!std::isfinite(q) || q < 1.0) return 1;
    // A text wider than this many underscores is no underline anybody asked for.
    constexpr double kMost = 100000.0;
    // Capped before the cast, since converting a double outside the range of int is undefined.
    return static_cast<int>(q < kMost ? q : kMost);
}

void UnderLine::Awake() {
    linkText_ = sceneObject()->GetComponent<torvex::Text>();
    if (!linkText_) return;
    rt_ = torvex::Ref<torvex::RectTransform>(dynamic_cast<torvex::RectTransform*>(transform()));
    if (torvex::Transform* parent = transform()->parent())
        parentText_ = parent->sceneObject()->GetComponent<torvex::Text>();
}

void UnderLine::Start() {
    if (!torvex::Alive(linkText_) || !torvex::Alive(parentText_)) return;
    sceneObject()->SetName("Underline");
    if (torvex::RectTransform* r = rt_.Get()) {
        r->SetAnchoredPosition3D({0.0f, 0.0f, 0.0f});
        r->SetAnchorMin({0.0f, 0.0f});
        r->SetAnchorMax({1.0f, 1.0f});
        r->SetOffsetMin({0.0f, 0.0f});
        r->SetOffsetMax({0.0f, 0.0f});
        anchoredPos.y = L;
        r->SetAnchoredPosition(anchoredPos);
    }
    // A single underscore must be in place first, because its preferred width is the divisor
    // below.
    linkText_->SetText(std::string("_"));
    const int n = UnderscoreCount(parentText_->preferredWidth(), linkText_->preferredWidth());
    if (n >= 2) linkText_->SetText(std::string(static_cast<std::size_t>(n), '_'));
}

void UnderLine::Update() {
    anchoredPos.y = L;
    if (torvex::Alive(rt_)) rt_->SetAnchoredPosition(anchoredPos);
}

}  // namespace vask
