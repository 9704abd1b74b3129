/*
 * Keeps a shader together with property values in maps keyed by name. Getters look a name up
 * without inserting it and fall back to a default, while setters create the entry. A texture, its
 * offset and its scale share one slot per name. SetPass stores the material in a file-wide
 * reference, which currentPass hands out.
 */
#include "platform/engine/assets/Material.h"

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

namespace {
Ref<Material> g_pass;
}

const corelib::Type& Material::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Material>("Torvex.Material").Done();
    return t;
}

Material::Material(Ref<Shader> shader) : shader_(std::move(shader)) {}

// The name is taken from the shader once; a later SetShader leaves it unchanged.
Ref<Material> Material::Create(const Ref<Shader>& shader) {
    if (!Alive(shader)) throw corelib::ArgumentNullException("shader");
    auto m = New<Material>(shader);
    m->SetName(shader->name());
    return m;
}

// CloneObject only builds the object, so the copy is entered in the object table here.
Ref<Material> Material::CreateCopy(const Material& source) {
    auto p = std::static_pointer_cast<Material>(source.CloneObject());
    ObjectTable::Add(p);
    return Ref<Material>(p);
}

std::string Material::shaderName() const { return Alive(shader_) ? shader_->name() : std::string(); }

// A negative queue_ means unset. With -1 and a shader queue of 3000 the result is 3000, while
// SetRenderQueue(0) gives 0.
int Material::renderQueue() const {
    if (queue_ >= 0) return queue_;
    return Alive(shader_) ? shader_->renderQueue() : 2000;
}

Ref<Texture> Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? Ref<Texture>() : it->second.texture;
}

// A new slot has no texture, offset (0, 0) and scale (1, 1), so an offset may be set before its
// texture. Creating the slot also makes HasTexture true for that name.
Material::TexSlot& Material::SlotFor(std::string_view name) {
    auto it = textures_.find(name);
    if (it == textures_.end()) it = textures_.emplace(std::string(name), TexSlot{}).first;
    return it->second;
}

void Material::SetTexture(std::string_view name, Ref<Texture> t) {
    SlotFor(name).texture = std::move(t);
}

Vec2 Material::GetTextureOffset(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? Vec2(0.0f, 0.0f) : it->second.offset;
}

void Material::SetTextureOffset(std::string_view name, Vec2 v) {
    SlotFor(name).offset = v;
}

Vec2 Material::GetTextureScale(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? Vec2(1.0f, 1.0f) : it->second.scale;
}

void Material::SetTextureScale(std::string_view name, Vec2 v) {
    SlotFor(name).scale = v;
}

Vec4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vec4() : it->second;
}

void Material::SetVector(std::string_view name, Vec4 v) { vectors_[std::string(name)] = v; }

Color Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::White() : it->second;
}

void Material::SetColor(std::string_view name, Color c) { colors_[std::string(name)] = c; }

// A refused call leaves the previously current material in place.
bool Material::SetPass(int pass) {
    if (pass != 0 || !Alive(shader_)) return false;
    g_pass = Ref<Material>(this);
    return true;
}

Material* Material::currentPass() noexcept { return g_pass.Get(); }

// The maps are copied, so later property changes stay separate, but both materials refer to the
// same shader and textures. A new member has to be copied here too.
std::shared_ptr<Object> Material::CloneObject() const {
    auto m = std::make_shared<Material>(shader_);
    m->SetName(name());
    m->textures_ = textures_;
    m->vectors_ = vectors_;
    m->colors_ = colors_;
    m->queue_ = queue_;
    return m;
}

}  // namespace torvex
