/*
 * Describes the sprite renderer to the reflection system, with its base type, sprite and tint,
 * registering it once on the first call and returning that same type afterwards.
 */
#include "platform/engine/SpriteRenderer.h"

#include "platform/engine/EngineModule.h"

namespace torvex {

const corelib::Type& SpriteRenderer::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<SpriteRenderer>("Torvex.SpriteRenderer", kEngineModule)
                                        .Base<Renderer>()
                                        .Field("m_Sprite", &SpriteRenderer::sprite_)
                                        .Field("m_Color", &SpriteRenderer::color_)
                                        .Done();
    return t;
}

}  // namespace torvex
