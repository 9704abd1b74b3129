// Path conversions, handler table and the application order of AssetLink.

#include "assets/AssetLink.h"

#include "assets/AssetApplyUi.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Parse.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"

namespace vask {

using torvex::Ref;

namespace {
// Text between an array's field name and the index digits in a serialized path; its length is used
// to step to the first digit.
constexpr std::string_view kArray = ".Array.data[";
}

Ref<torvex::Object> AssetLink::FORCE_APPLY_FROM() {
    // Made again if a new run of the player dropped it.
    static Ref<torvex::Object> sentinel;
    if (!torvex::Alive(sentinel)) sentinel = Ref<torvex::Object>(torvex::DataObject::CreateInstance<torvex::DataObject>().Get());
    return sentinel;
}

// Copies the text between array markers and replaces each marker by a dot and its index. For
// "m_Materials.Array.data[2]" the marker is found at 11, the digit at 23 and the bracket at 24,
// giving "m_Materials.2" with the scan going on at 25.
std::string AssetLink::PropertyToFieldPath(const std::string& pp) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t m = pp.find(kArray, start);
        if (m == std::string::npos) {
            out.append(pp, start, std::string::npos);
            return out;
        }
        out.append(pp, start, m - start);
        const std::size_t from = m + kArray.size();
        const std::size_t close = pp.find(']', from);
        // A dot before the closing bracket means the bracket belongs to a later part of the path,
        // so the index is malformed.
        const std::size_t dot = pp.find('.', from);
        if (close == std::string::npos || (dot != std::string::npos && dot < close))
            throw corelib::FormatException("propertyPath : " + pp + "  wrap error : array idx parse failed");
        const int32_t n = corelib::ParseInt32(std::string_view(pp).substr(from, close - from));
        out += '.';
        out += std::to_string(n);
        start = close + 1;
    }
}

std::string AssetLink::FieldToPropertyPath(const std::string& path) {
    const std::size_t first = path.find('.');
    // A path with no dot, or one that begins with a dot, comes back unchanged.
    if (path.empty() || first == 0 || first == std::string::npos) return path;
    std::string out;
    // Text is copied lazily: emitted marks how far the input has been written out. For "a.1.b" the
    // part at 2 writes "a." and "Array.data[1]", emitted becomes 3, and the tail ".b" follows
    // after the loop.
    std::size_t emitted = 0, start = 0;
    bool replaced = false;
    while (start <= path.size()) {
        std::size_t end = path.find('.', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        int32_t n = 0;
        // Testing the first digit keeps signed text such as "-1" from being taken as an index.
        if (!part.empty() && part[0] >= '0' && part[0] <= '9' && corelib::TryParseInt32(part, n)) {
            out.append(path, emitted, start - emitted);
            out += "Array.data[" + std::to_string(n) + "]";
            emitted = end;
            replaced = true;
        }
        start = end + 1;
    }
    if (!replaced) return path;
    out.append(path, emitted, std::string::npos);
    return out;
}

std::unordered_map<const corelib::Type*, AssetLink::OnApplyAsset>& AssetLink::Handlers() {
    // The built-in handlers are the initial fill.
    static std::unordered_map<const corelib::Type*, OnApplyAsset> table = [] {
        std::unordered_map<const corelib::Type*, OnApplyAsset> t(16);
        t[&torvex::Graphic::StaticType()] = &AssetApplyUi::ApplyGraphic;
        t[&torvex::Image::StaticType()] = &AssetApplyUi::ApplyImage;
        t[&torvex::RawImage::StaticType()] = &AssetApplyUi::ApplyRawImage;
        t[&torvex::Text::StaticType()] = &AssetApplyUi::ApplyText;
        return t;
    }();
    return table;
}

// True for null and for types too general to stand for a component kind. GetAssetApply also uses
// it as the end of its walk up the base types.
bool AssetLink::InvalidCmpType(const corelib::Type* type) {
    return !type || type == &torvex::Component::StaticType() || type == &torvex::Behaviour::StaticType() ||
           type == &torvex::ScriptComponent::StaticType() || type == &torvex::Object::StaticType() ||
           type->BaseType() == nullptr;
}

void AssetLink::SetAssetApply(const corelib::Type* type, OnApplyAsset onApply) {
    if (!onApply || !type || !type->IsSubclassOf(&torvex::Component::StaticType())) return;
    // Replaces an earlier handler of the same type, built-in ones included.
    Handlers()[type] = std::move(onApply);
}

AssetLink::OnApplyAsset AssetLink::GetAssetApply(const corelib::Type* type) {
    // Walks from the type towards its bases, so a class derived from Image without its own entry
    // finds the Image handler before that of Graphic.
    for (const corelib::Type* t = type; !InvalidCmpType(t); t = t->BaseType()) {
        auto it = Handlers().find(t);
        if (it != Handlers().end()) return it->second;
    }
    return nullptr;
}

void AssetLink::ApplyAsset(torvex::Component* cmp, const std::string& field, Ref<torvex::Object>& from,
                           const Ref<torvex::Object>& to) {
    if (!torvex::Alive(cmp) || field.empty()) return;
    // A false answer means not handled and passes the field on. The old value travels by
    // reference, so the next stage sees whatever the previous one left in it.
    if (auto* own = dynamic_cast<IAssetApply*>(cmp); own && own->OnApplyAsset(field, from, to)) return;
    if (OnApplyAsset handler = GetAssetApply(cmp->GetType()); handler && handler(cmp, field, from, to)) return;
    ReflectApply(cmp, field, from, to);
}

}  // namespace vask
