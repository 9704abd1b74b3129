/*
 * Registers the shader asset type, finds live shaders by name through the object table, and
 * creates shaders whose hide flags keep them loaded.
 */
#include "platform/engine/assets/Shader.h"

#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

const corelib::Type& Shader::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Shader>("Torvex.Shader").Done();
    return t;
}

Shader::Shader(std::string name, ShaderBlend blend, int renderQueue) : Object(std::move(name)), blend_(blend), queue_(renderQueue) {}

Ref<Shader> Shader::Find(std::string_view name) {
    Ref<Shader> found;
    ObjectTable::ForEachNamed(name, [&](Object& o) {
        // Objects of other kinds can share the name, so the cast passes over them; the callback
        // returns true until a shader is found.
        if (auto* s = dynamic_cast<Shader*>(&o)) found = Ref<Shader>(s);
        return !found;
    });
    return found;
}

Ref<Shader> Shader::Register(std::string name, ShaderBlend blend, int renderQueue) {
    auto s = New<Shader>(std::move(name), blend, renderQueue);
    s->SetHideFlags(HideFlags::HideAndDontSave);
    return s;
}

}  // namespace torvex
