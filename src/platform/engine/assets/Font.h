#pragma once
// Font assets: a named face with its stored font-file bytes (glyph rendering belongs to the
// text layer, which reads these bytes).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

class Font : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    static Ref<Font> Create(std::string name, std::vector<std::uint8_t> data = {}, int fontSize = 16);
    Font(std::string name, std::vector<std::uint8_t> data, int fontSize);

    const std::vector<std::uint8_t>& data() const noexcept { return data_; }
    int fontSize() const noexcept { return fontSize_; }

private:
    std::vector<std::uint8_t> data_;
    int fontSize_;
};

}  // namespace torvex
