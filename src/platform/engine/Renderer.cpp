/*
 * Keeps two material references: shared_, as it was given, and own_, filled on demand. material()
 * copies shared_ into own_ and then points both at the copy, while color() only reads and makes
 * none.
 */
#include "platform/engine/Renderer.h"

#include "platform/engine/EngineModule.h"

namespace torvex {

const corelib::Type& Renderer::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<Renderer>("Torvex.Renderer", kEngineModule)
                                        .Base<Behaviour>()
                                        .Field("m_SortingLayerID", &Renderer::sortingLayerId_)
                                        .Field("m_SortingOrder", &Renderer::sortingOrder_)
                                        .Done();
    return t;
}

void Renderer::SetSharedMaterial(Ref<Material> m) {
    shared_ = std::move(m);
    // Dropping the old one makes the next material() call copy the new shared material.
    own_.Reset();
}

Ref<Material> Renderer::material() {
    if (Alive(own_)) return own_;
    if (!Alive(shared_)) return {};
    own_ = Material::CreateCopy(*shared_);
    shared_ = own_;
    return own_;
}

// The given material becomes the own one without a copy, so a later SetColor changes it directly.
void Renderer::SetMaterial(Ref<Material> m) {
    shared_ = m;
    own_ = std::move(m);
}

Color Renderer::color() {
    Ref<Material> m = Alive(own_) ? own_ : shared_;
    return Alive(m) ? m->color() : Color::White();
}

void Renderer::SetColor(const Color& c) {
    if (Ref<Material> m = material()) m->SetColor(c);
}

void Renderer::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    if (auto* r = dynamic_cast<const Renderer*>(&source)) {
        // own_ is not carried over: a fresh copy makes its own material from shared_ on first use.
        shared_ = map.Remap(r->shared_);
        sortingLayerId_ = r->sortingLayerId_;
        sortingOrder_ = r->sortingOrder_;
    }
}

}  // namespace torvex
