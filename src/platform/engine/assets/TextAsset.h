#pragma once
// Text assets: stored bytes, readable as UTF-8 text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

class TextAsset : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    static Ref<TextAsset> Create(std::string name, std::vector<std::uint8_t> bytes);
    static Ref<TextAsset> FromText(std::string name, std::string_view text);

    TextAsset(std::string name, std::vector<std::uint8_t> bytes);

    // The bytes as text (unchanged, a leading byte-order mark included).
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return bytes_.size(); }

protected:
    std::shared_ptr<Object> CloneObject() const override;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace torvex
