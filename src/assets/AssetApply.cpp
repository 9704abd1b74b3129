// Type ids of asset kinds and the reflection step of AssetLink.

#include <vector>

#include "assets/Asset.h"
#include "assets/AssetLink.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Parse.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AnimationController.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "util/TypeUtil.h"

namespace vask {

using corelib::Type;
using corelib::Value;
using torvex::EngineLog;
using torvex::Ref;

namespace {

// Kinds by id "1".."11"; `exact` kinds match only themselves.
struct Kind {
    const char* id;
    // Kept as a function pointer so that the type is fetched when the table is searched, not while
    // the static table is being set up.
    const Type& (*type)();
    bool exact;
};

template <class T>
const Type& TypeOf() {
    return T::StaticType();
}

// In the order GetTypeId tests them (components come between "3" and "4").
const Kind kKinds[] = {
    {"1", &TypeOf<torvex::Texture>, false},          {"2", &TypeOf<torvex::SceneObject>, true},
    {"3", &TypeOf<torvex::DataObject>, false},       {"4", &TypeOf<torvex::Font>, true},
    {"5", &TypeOf<torvex::AnimationController>, false}, {"6", &TypeOf<torvex::SpriteAtlas>, false},
    {"7", &TypeOf<torvex::AudioClip>, true},         {"8", &TypeOf<torvex::Material>, false},
    {"9", &TypeOf<torvex::Mesh>, true},              {"10", &TypeOf<torvex::TextAsset>, false},
    {"11", &TypeOf<torvex::Sprite>, true},
};

// Null for an id outside the table, such as an empty string or a type name; the callers then
// handle those two cases themselves.
const Kind* KindById(const std::string& id) {
    for (const Kind& k : kKinds)
        if (id == k.id) return &k;
    return nullptr;
}

bool IsList(const Type* t) { return t && (t->IsList() || t->IsArray()); }

// Gives at least one part and keeps empty ones: "items.2.icon" becomes "items", "2", "icon", while
// "" becomes a single empty part.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t s = 0;;) {
        const std::size_t e = path.find('.', s);
        parts.push_back(path.substr(s, e == std::string::npos ? std::string::npos : e - s));
        if (e == std::string::npos) return parts;
        s = e + 1;
    }
}

// The instance field `name` declared on `type` or on a base above it, until `stop` says so.
template <class Stop>
const corelib::FieldInfo* FindField(const Type* type, const std::string& name, Stop stop) {
    // DeclaredOnly limits each GetField call to one level, so the walk from derived to base
    // decides which field wins when a name is repeated. The stop test runs before the lookup, so
    // fields of the stopping type are not found.
    constexpr auto flags = corelib::BindingFlags::Instance | corelib::BindingFlags::Public |
                           corelib::BindingFlags::NonPublic | corelib::BindingFlags::DeclaredOnly;
    for (const Type* t = type; t && !stop(t); t = t->BaseType())
        if (const corelib::FieldInfo* f = t->GetField(name, flags)) return f;
    return nullptr;
}

// A value that is not an engine object comes back as null, so ReflectApply cannot tell it from an
// empty field.
Ref<torvex::Object> AsEngineObject(const Value& v) {
    if (v.Kind() != corelib::ValueKind::EngineObject) return {};
    return Ref<torvex::Object>(std::dynamic_pointer_cast<torvex::Object>(v.AsObject()));
}

std::string Text(const Ref<torvex::Object>& o) { return o ? o->ToString() : std::string("null"); }

}  // namespace

bool AssetLink::InvalidType(const Type* type) { return !type || type == &Type::ObjectType(); }

std::optional<std::string> AssetLink::GetTypeId(const Ref<torvex::Object>& res) {
    torvex::Object* o = res.Get();
    if (!o) return std::nullopt;
    const Type* t = o->GetType();
    if (!t) return std::nullopt;
    // The first match wins, so the table order is part of the result. A component that none of the
    // first three kinds claims gets its type name instead of a number, and the id lookups below
    // resolve such names through TypeUtil.
    for (const Kind& k : kKinds) {
        if (k.id == std::string_view("4") && t->IsSubclassOf(&torvex::Component::StaticType()))
            return GetTypeName(t);
        if (k.exact ? t == &k.type() : k.type().IsAssignableFrom(t)) return std::string(k.id);
    }
    return std::nullopt;
}

// Types from modules whose name starts with kGameModule get the bare full name. Others get the
// module added, cut at its first comma: type "Ns.Cmp" in module "Lib, Version=1" gives
// "Ns.Cmp,Lib".
std::string AssetLink::GetTypeName(const Type* type) {
    if (!type) return "";
    std::string module(corelib::TrimView(type->GetModule().FullName()));
    if (module.starts_with(util::TypeUtil::kGameModule)) return type->FullName();
    const std::size_t comma = module.find(',');
    if (comma != std::string::npos) module.erase(comma);
    module = std::string(corelib::TrimView(module));
    if (module.empty()) return type->FullName();
    return type->FullName() + "," + module;
}

// Never null: an empty or unknown id falls back to the engine's base object type, whereas
// GetAssetByTypeId returns an empty reference for an unknown name.
const Type* AssetLink::GetTypeById(const std::string& typeId) {
    if (const Kind* k = KindById(typeId)) return &k->type();
    if (!typeId.empty())
        if (const Type* t = util::TypeUtil::GetType(typeId, false)) return t;
    return &torvex::Object::StaticType();
}

// An empty id means the main object as loaded, with no type asked for.
Ref<torvex::Object> AssetLink::GetAssetByTypeId(const std::shared_ptr<Asset>& asset, const std::string& typeId) {
    if (!asset || asset->isInvalid()) return {};
    if (const Kind* k = KindById(typeId)) return asset->GetAsset(&k->type());
    if (typeId.empty()) return asset->res();
    const Type* t = util::TypeUtil::GetType(typeId, false);
    return t ? asset->GetAsset(t) : Ref<torvex::Object>();
}

// Walks the dotted path from the component, keeping the parent of the current value so that the
// last step can be written back. For "items.2.icon" it reads the field items, then element 2, and
// finally sets icon on that element. `from` is the value expected in the field on entry and
// changes only if the checks pass.
void AssetLink::ReflectApply(torvex::Component* cmp, const std::string& field, Ref<torvex::Object>& from,
                             const Ref<torvex::Object>& to) {
    if (!torvex::Alive(cmp) || InvalidCmpType(cmp->GetType())) return;
    const std::string who = cmp->ToString();
    const std::vector<std::string> parts = Split(field);
    Value cur = Value::FromEngineObject(cmp->weak_from_this());
    Value container;
    const corelib::FieldInfo* last = nullptr;
    int64_t index = 0;
    std::size_t offset = 0;  // start of the current part in `field`
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const Type* t = cur.GetType();
        Value next;
        container = cur;
        if (IsList(t)) {
            int32_t n = 0;
            // For a list of 3, only "0" to "2" pass; text, negative numbers and 3 end the call
            // with nothing written.
            if (!corelib::TryParseInt32(part, n) || n < 0 || n >= t->ListLength(cur)) {
                EngineLog::Warning(corelib::Format("AssetLink.ApplyAsset {0}[{1}] IList index invalid", who, part));
                return;
            }
            // A null `last` marks a list step; a field left from the previous part would send the
            // final write to the wrong place.
            last = nullptr;
            index = n;
            next = t->ListGet(cur, n);
        } else {
            last = FindField(t, part, [](const Type* b) { return InvalidCmpType(b); });
            if (!last) {
                EngineLog::Warning(corelib::Format("AssetLink.ApplyAsset {0}[{1}] error : can not get FieldInfo", who,
                                                   field.substr(0, offset + part.size())));
                return;
            }
            next = last->GetValue(cur);
        }
        // Null is accepted for the last part, since that is the slot to fill, but an earlier null
        // has nothing to descend into.
        if (i + 1 < parts.size() && next.IsNone()) {
            EngineLog::Warning(
                corelib::Format("AssetLink.ApplyAsset {0}[{1}] error : value is null", who, field.substr(offset)));
            return;
        }
        cur = std::move(next);
        // The extra one skips the dot: for "a.bc.d" the parts start at 0, 2 and 5.
        offset += part.size() + 1;
    }
    // The forced marker is recognised by pointer identity and skips the comparison. Otherwise a
    // field holding some other object is left as it is, and `from` keeps its value.
    if (from.Get() != FORCE_APPLY_FROM().Get()) {
        const Ref<torvex::Object> now = AsEngineObject(cur);
        if (now.Get() != from.Get()) {
            EngineLog::Info(corelib::Format("AssetLink.ApplyAsset {0}[{1}] error : res[{2}] exists", who, field, Text(now)));
            return;
        }
    }
    // Records the new value, so that a later call with the same `from` recognises it in the field
    // and may replace it.
    from = to;
    try {
        // A null `to` becomes an empty value, which clears the target.
        const Value v = to ? Value::FromEngineObject(to.ToWeak()) : Value();
        if (last) last->SetValue(container, v);
        else container.GetType()->ListSet(container, index, v);
    } catch (const std::exception& e) {
        EngineLog::Exception(e);
    }
}

// Resolves the same kind of path from types alone, with no instance, so list indexes are not range
// checked: "items.2.icon" takes the element type of items whatever the number.
const Type* AssetLink::ReflectType(const Type* type, const std::string& field) {
    const Type* t = type;
    for (const std::string& part : Split(field)) {
        // Covers a null start type as well as a field or element type that the previous part
        // failed to find.
        if (!t) return nullptr;
        int32_t n = 0;
        if (!part.empty() && part[0] >= '0' && part[0] <= '9' && corelib::TryParseInt32(part, n)) {
            t = t->ElementType();
            continue;
        }
        const corelib::FieldInfo* f = FindField(t, part, [](const Type* b) { return InvalidType(b); });
        t = f ? f->fieldType : nullptr;
    }
    return t;
}

}  // namespace vask
