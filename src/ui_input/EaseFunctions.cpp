/*
 * Looks a curve up by number in the tween library and evaluates it, giving 0 when the lookup finds
 * none.
 */
#include "ui_input/EaseFunctions.h"

namespace vask {

const corelib::Type& EaseFunctions::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<EaseFunctions>("EaseFunctions", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

float EaseFunctions::GetValue(EaseType easeType, float start, float end, float value) {
    tween::CurveFn f = tween::Curve(static_cast<int>(easeType));
    return f ? f(start, end, value) : 0.0f;
}

}  // namespace vask
