/*
 * Registers the text asset type and builds its instances; both factories end in the constructor,
 * which moves the bytes in rather than copying them again.
 */
#include "platform/engine/assets/TextAsset.h"

#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

const corelib::Type& TextAsset::StaticType() {
    static const corelib::Type& t = RegisterAssetType<TextAsset>("Torvex.TextAsset").Done();
    return t;
}

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}

Ref<TextAsset> TextAsset::Create(std::string name, std::vector<std::uint8_t> bytes) {
    return New<TextAsset>(std::move(name), std::move(bytes));
}

// Copies the characters byte for byte, with no terminator added and no encoding check.
Ref<TextAsset> TextAsset::FromText(std::string name, std::string_view text) {
    return Create(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::shared_ptr<Object> TextAsset::CloneObject() const { return std::make_shared<TextAsset>(name(), bytes_); }

}  // namespace torvex
