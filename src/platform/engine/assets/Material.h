#pragma once
// Materials: a shader with its property values (main texture with offset and scale, main
// colour, render queue, named vectors, colours and textures).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Material : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    static constexpr const char* kMainTex = "_MainTex";
    static constexpr const char* kColor = "_Color";

    // Throws ArgumentNullException for a missing shader.
    static Ref<Material> Create(const Ref<Shader>& shader);
    // A copy of another material's shader and properties.
    static Ref<Material> CreateCopy(const Material& source);

    explicit Material(Ref<Shader> shader);

    Ref<Shader> shader() const { return shader_; }
    void SetShader(Ref<Shader> s) { shader_ = std::move(s); }
    // The shader's name, "" without a live shader.
    std::string shaderName() const;

    Ref<Texture> mainTexture() const { return GetTexture(kMainTex); }
    void SetMainTexture(Ref<Texture> t) { SetTexture(kMainTex, std::move(t)); }
    Vec2 mainTextureOffset() const { return GetTextureOffset(kMainTex); }
    void SetMainTextureOffset(Vec2 v) { SetTextureOffset(kMainTex, v); }
    Vec2 mainTextureScale() const { return GetTextureScale(kMainTex); }
    void SetMainTextureScale(Vec2 v) { SetTextureScale(kMainTex, v); }
    Color color() const { return GetColor(kColor); }
    void SetColor(Color c) { SetColor(kColor, c); }
    // The material's own queue, else the shader's (2000 without one).
    int renderQueue() const;
    void SetRenderQueue(int q) { queue_ = q; }

    Ref<Texture> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Ref<Texture> t);
    bool HasTexture(std::string_view name) const { return textures_.count(std::string(name)) > 0; }
    Vec2 GetTextureOffset(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vec2 v);
    Vec2 GetTextureScale(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vec2 v);
    Vec4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vec4 v);
    // White for a colour that was never set.
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color c);
    // Makes pass `pass` current for immediate drawing; false without a live shader or for a
    // pass other than 0.
    bool SetPass(int pass);
    int passCount() const { return Alive(shader_) ? 1 : 0; }
    // Every texture the material holds (for reference walks).
    std::vector<Ref<Texture>> textures() const {
        std::vector<Ref<Texture>> out;
        for (const auto& [k, slot] : textures_) out.push_back(slot.texture);
        return out;
    }
    // The material of the last successful SetPass (for the quad drawing of fonts).
    static Material* currentPass() noexcept;

protected:
    std::shared_ptr<Object> CloneObject() const override;

private:
    struct TexSlot {
        Ref<Texture> texture;
        Vec2 offset{0.0f, 0.0f};
        Vec2 scale{1.0f, 1.0f};
    };
    TexSlot& SlotFor(std::string_view name);

    Ref<Shader> shader_;
    std::map<std::string, TexSlot, std::less<>> textures_;
    std::map<std::string, Vec4, std::less<>> vectors_;
    std::map<std::string, Color, std::less<>> colors_;
    int queue_ = -1;
};

}  // namespace torvex
