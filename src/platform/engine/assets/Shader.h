#pragma once
// Shaders: named drawing programs. On the CPU a shader is its blend rule; Find looks a live
// shader up by name (none when missing). Game content brings its shaders in bundles or
// registers them at start-up.

#include <string>
#include <string_view>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

enum class ShaderBlend : int {
    // The source colour (times the material colour) replaces the target.
    Copy,
    // Source over target by source alpha.
    AlphaBlend,
    // Source times its alpha added to the target.
    Additive,
};

class Shader : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The first live shader of that name, or none.
    static Ref<Shader> Find(std::string_view name);
    // A shader kept for the whole run (never unloaded with unused assets).
    static Ref<Shader> Register(std::string name, ShaderBlend blend = ShaderBlend::AlphaBlend, int renderQueue = 3000);

    Shader(std::string name, ShaderBlend blend, int renderQueue);

    ShaderBlend blend() const noexcept { return blend_; }
    int renderQueue() const noexcept { return queue_; }

private:
    ShaderBlend blend_;
    int queue_;
};

}  // namespace torvex
