/*
 * Registers Light's reflected type on first use: the function-local static runs the builder chain
 * once, with Behaviour as base, and later calls return that same Type reference.
 */
#include "platform/engine/Light.h"

#include "platform/engine/EngineModule.h"

namespace torvex {

const corelib::Type& Light::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Light>("Torvex.Light", kEngineModule)
                                        .Base<Behaviour>()
                                        .Field("m_Intensity", &Light::intensity_)
                                        .Field("m_Color", &Light::color_)
                                        .Done();
    return t;
}

}  // namespace torvex
