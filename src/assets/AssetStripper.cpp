// Restore passes of AssetStripper: the path walk, the replacement lookup and the deferred chains.

#include "assets/AssetStripper.h"

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Parse.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "util/ReflectHelper.h"

namespace vask {

using corelib::Value;
using torvex::EngineLog;
using torvex::Ref;
using vask::reflection::ReflectionExtensions;

namespace {

std::string Text(const torvex::Object* o) { return o ? o->ToString() : std::string("null"); }

bool IsList(const corelib::Type* t) { return t && (t->IsList() || t->IsArray()); }

// "Prefab/ui/boss.prefab" -> "boss".
std::string FileStem(const std::string& path) {
    // Accepts both separators and drops only the last suffix: "ui/a.b.prefab" gives "a.b".
    const std::size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
    return file;
}

std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Gives a loader pointer that shares ownership with the object. It is empty when no shared_ptr
// owns the object or when the object is not an IAssetLoader.
std::shared_ptr<IAssetLoader> AsHolder(torvex::Object* o) {
    return std::dynamic_pointer_cast<IAssetLoader>(o->weak_from_this().lock());
}

}  // namespace

// Works in three stages: walk fieldPath to the slot, leave if the slot already holds an engine
// object, then find the resource and write it. Problems are logged and end only this entry, so the
// caller's loop goes on with the next one.
void AssetStripper::RefRes::Restore(Asset* asset) {
    if (!torvex::Alive(target) || resPath.empty() || fieldPath.empty()) return;
    const std::string who = Text(target.Get());
    Value container = Value::FromEngineObject(target.ToWeak());
    const corelib::FieldInfo* field = nullptr;
    int64_t index = -1;
    Value current;
    if (fieldPath.find('.') == std::string::npos) {
        field = ReflectionExtensions::GetTypeField(target->GetType(), fieldPath);
        if (!field) {
            EngineLog::Warning(corelib::Format("AssetStripper Restore {0}[{1}] error :can not get FieldInfo", who, fieldPath));
            return;
        }
        current = field->GetValue(container);
    } else {
        // Splits at the dots: "items.2.icon" becomes "items", "2", "icon".
        std::vector<std::string> parts;
        for (std::size_t s = 0;;) {
            const std::size_t e = fieldPath.find('.', s);
            parts.push_back(fieldPath.substr(s, e == std::string::npos ? std::string::npos : e - s));
            if (e == std::string::npos) break;
            s = e + 1;
        }
        Value obj = container;
        // Each turn moves one part deeper. For "items.2.icon", turn 0 has the target as container
        // and `items` as field; turn 1 has the list as container, no field and index 2; turn 2 has
        // the element as container and `icon` as field. After the last turn, container plus field
        // or index name the slot and obj is its present value.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (obj.IsNone()) {
                EngineLog::Warning(corelib::Format("AssetStripper Restore {0}[{1}] error :obj[{2}] is null", who, fieldPath, i));
                return;
            }
            const corelib::Type* t = obj.GetType();
            // container stays one level behind obj, because the write at the end needs the holder
            // and not the value.
            container = obj;
            if (IsList(t)) {
                try {
                    const int32_t n = corelib::ParseInt32(parts[i]);
                    Value next = t->ListGet(obj, n);  // throws for an index out of range
                    // A null field marks the slot as a list element; the type lookup and the final
                    // write both branch on it. Index and field change only after ListGet has
                    // accepted the index.
                    field = nullptr;
                    index = n;
                    obj = std::move(next);
                } catch (const std::exception& e) {
                    EngineLog::Warning(
                        corelib::Format("AssetStripper Restore {0}[{1}] error[{2}] :{3}", who, fieldPath, i, e.what()));
                    return;
                }
            } else {
                field = ReflectionExtensions::GetTypeField(t, parts[i]);
                if (!field) {
                    EngineLog::Warning(
                        corelib::Format("AssetStripper Restore {0}[{1}] error :can not get FieldInfo[{2}]", who, fieldPath, i));
                    return;
                }
                obj = field->GetValue(obj);
            }
        }
        current = obj;
    }
    // A reference that is already set wins over the recorded one. This also makes a repeated pass
    // harmless for fields filled earlier.
    if (current.Kind() == corelib::ValueKind::EngineObject && !current.IsNone()) {
        EngineLog::Warning("AssetStripper Restore Warning : val was exist " + current.ToStringValue());
        return;
    }
    const corelib::Type* listType = field ? nullptr : container.GetType();
    const corelib::Type* type = field ? field->fieldType : listType->ElementType();
    // A list registered without its element type takes any engine object.
    if (!type) type = &torvex::Object::StaticType();

    Ref<torvex::Object> found;
    if (asset) {
        // On a retry the completed asset supplies the object directly, with no path lookup.
        found = asset->GetAsset(type);
    } else {
        const std::string name = FileStem(resPath);
        AssetMetaPtr meta = AssetManager::GetAssetMeta(name);
        // The file stem alone could match an unrelated asset, so the catalogue entry counts only
        // if its in-package path equals resPath. "Prefab/ui/boss.prefab" looks up "boss" and then
        // compares the whole path; without a match the resource is loaded as a built-in one.
        if (!meta || resPath != Slashes(AssetManager::GetInPath(meta))) {
            found = torvex::BuiltinResources::Load(resPath, type);
        } else if (meta->HasTag(AssetMetaTag::Fixed)) {
            found = AssetManager::Load(name, type);
        } else {
            // Not loaded here: the name marks the entry as deferred, Restore keeps it in mRef, and
            // Awake later requests the asset.
            assetName = name;
            return;
        }
    }
    if (found) {
        try {
            const Value v = Value::FromEngineObject(found.ToWeak());
            if (field) field->SetValue(container, v);
            else listType->ListSet(container, index, v);
        } catch (const std::exception& e) {
            EngineLog::Exception(e);
        }
        return;
    }
    EngineLog::Warning("AssetStripper Restore Warning : can not load assset " + (asset ? asset->name() : resPath) + "." +
                       type->Name());
}

// Looks only at the object's own stripper component; a dead object or one without a stripper is
// left alone.
void AssetStripper::RestoreGo(const Ref<torvex::SceneObject>& go) {
    if (!torvex::Alive(go)) return;
    auto s = go->GetComponent<AssetStripper>();
    if (torvex::Alive(s)) s->Restore();
}

// Runs the first pass over the entries and keeps those that came out with an assetName. Entries
// that were filled or that failed are dropped, so a failed one is not tried again.
void AssetStripper::Restore() {
    std::vector<RefResPtr> kept;
    if (mRef) {
        for (const RefResPtr& r : *mRef)
            if (r) r->Restore(nullptr);
        for (const RefResPtr& r : *mRef)
            if (r && !r->assetName.empty()) kept.push_back(r);
    }
    if (kept.empty()) mRef.reset();
    else mRef = std::move(kept);
    // Positive ids belong to assets, as Contains also assumes, and those keep the component. Any
    // other instance with nothing left to wait for removes itself.
    if (GetInstanceID() <= 0 && !mRef) torvex::Destroy(this);
}

// Groups what Restore deferred by asset name, then loads each named asset once with this component
// as its loader. OnAssetComplete fills the fields from there.
void AssetStripper::Awake() {
    Restore();
    if (!mRef) return;
    mRefDic = std::make_unique<std::unordered_map<std::string, RefResPtr>>(mRef->size());
    std::vector<std::string> names;
    for (const RefResPtr& r : *mRef) {
        if (r->assetName.empty()) continue;
        auto it = mRefDic->find(r->assetName);
        // A new entry goes in front of the chain. Entries r1, r2, r3 for one asset end as r3 -> r2
        // -> r1 with r3 in the map, and the name is listed once, when r1 is met.
        if (it != mRefDic->end()) r->next = it->second;
        else names.push_back(r->assetName);
        (*mRefDic)[r->assetName] = r;
    }
    auto self = AsHolder(this);
    // mRefDic is complete before the first load, so a completion reported during LoadAsset already
    // finds its chain.
    for (const std::string& n : names) AssetManager::LoadAsset(n, self);
    // From here on the map and the `next` links alone own the entries.
    mRef.reset();
}

// Retries every entry in the chain of this asset's name. The chain stays in the map, so a later
// completion walks it again and fills only references that are empty by then.
void AssetStripper::OnAssetComplete(Asset* asset) {
    if (!asset || !mRefDic) return;
    auto it = mRefDic->find(asset->name());
    if (it == mRefDic->end()) return;
    for (RefRes* r = it->second.get(); r; r = r->next.get()) r->Restore(asset);
}

// True for an asset that has a chain here, also after its fields are filled, since the map keeps
// its entries. An instance that is itself an asset holds nothing.
bool AssetStripper::Contains(Asset* asset) {
    if (GetInstanceID() > 0) {
        EngineLog::Info("can not hold assset on asset");
        return false;
    }
    return asset && mRefDic && mRefDic->count(asset->name()) > 0;
}

void AssetStripper::CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) {
    torvex::ScriptComponent::CopyFieldsFrom(source, map);
    const auto* src = dynamic_cast<const AssetStripper*>(&source);
    if (!src || !src->mRef) return;
    // Entries are records of this copy: their targets move into the copied subtree.
    mRef.emplace();
    for (const RefResPtr& r : *src->mRef) {
        if (!r) continue;
        // A fresh record, so remapping the target doesn't redirect the source's entry.
        auto c = std::make_shared<RefRes>(*r);
        c->target = map.Remap(r->target);
        // The copied link would point at the source's record; Awake builds new chains for this
        // copy.
        c->next = nullptr;
        mRef->push_back(std::move(c));
    }
}

const corelib::Type& AssetStripper::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AssetStripper>("AssetStripper", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

}  // namespace vask
