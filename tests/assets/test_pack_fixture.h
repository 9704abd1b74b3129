#pragma once
// Fixture of the texture packer tests: the asset fixture with the packing shaders, holders that record what the packer hands them, and textures with a distinct colour
// per pixel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/IPackable.h"
#include "assets_fixture.h"
#include "assets/PackTexture.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"

namespace pack_test {

using torvex::Rect;
using torvex::Ref;
using torvex::Rgba8;
using vask::PackTexture;
using vask::util::Matrix2D;

// A holder that records every answer of the packer.
class Holder : public corelib::Object, public vask::IPackable {
public:
    explicit Holder(Ref<torvex::Texture> t) : tex(std::move(t)) {}
    bool packable() const override { return canPack; }
    Ref<torvex::Texture> texture() const override { return tex; }
    void OnPackTexture(const Ref<torvex::Texture>& t, const Matrix2D& m) override {
        ++calls;
        page = t;
        matrix = m;
    }
    bool IsAlive() const noexcept override { return alive; }
    std::string ToString() const override { return "Holder"; }

    Ref<torvex::Texture> tex;
    bool canPack = true;
    bool alive = true;
    int calls = 0;
    Ref<torvex::Texture> page;
    Matrix2D matrix;
};

inline std::shared_ptr<Holder> MakeHolder(Ref<torvex::Texture> t) { return std::make_shared<Holder>(std::move(t)); }

// A texture whose every pixel differs from its neighbours (alpha always 255).
inline Ref<torvex::Texture2D> Pattern(int w, int h, int seed = 0) {
    auto t = torvex::Texture2D::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y,
                        Rgba8(static_cast<uint8_t>(x * 7 + seed), static_cast<uint8_t>(y * 13 + seed * 3),
                              static_cast<uint8_t>(x + y + 1 + seed), 255));
    return t;
}

inline Ref<torvex::Texture2D> Plain(int w, int h) { return torvex::Texture2D::Create(w, h); }

// Samples a page through an entry's matrix at holder coordinate (u, v): the page pixel under the
// mapped coordinate (row 0 at the top).
inline Rgba8 SampleThrough(const torvex::RenderTexture& page, const Matrix2D& m, float u, float v) {
    const auto p = m.MultiplyPoint2x3(u, v);
    const int px = static_cast<int>(p.x * static_cast<float>(page.width()));
    const int py = static_cast<int>((1.0f - p.y) * static_cast<float>(page.height()));
    return page.pixels().At(px, py);
}

class PackTest : public assets_test::AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        torvex::RenderTexture::SetDeviceAvailable(true);
        torvex::ImmediateDraw::Reset();
        PackTexture::ResetStatic();
        if (!torvex::Shader::Find(PackTexture::NORMAL_SHADER))
            torvex::Shader::Register(PackTexture::NORMAL_SHADER, torvex::ShaderBlend::Copy);
    }
    void TearDown() override {
        PackTexture::ResetStatic();
        torvex::RenderTexture::SetDeviceAvailable(true);
        AssetsTest::TearDown();
    }

    static void WithRotationShader() {
        if (!torvex::Shader::Find(PackTexture::ROTATION_SHADER))
            torvex::Shader::Register(PackTexture::ROTATION_SHADER, torvex::ShaderBlend::Copy);
    }
    void Frame() { player_->Frame(0.02f); }
};

}  // namespace pack_test
