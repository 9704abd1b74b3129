/*
 * Loads resources by trying a relative path with a fixed list of extensions, and caches each
 * decoded object under its file path. Releasing unused assets is a mark and sweep: component
 * fields and root providers seed a work list, kept objects add what they refer to, and unmarked
 * objects with a positive instance id are destroyed. The asynchronous forms queue the same work on
 * AssetRequestPump. The root override, cache and provider table are function-local statics without
 * locking, shared by all calls.
 */
#include "platform/engine/assets/BuiltinResources.h"

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Records.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/AssetTypes.h"
#include "platform/engine/assets/AssetRequestPump.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Sprite.h"

namespace torvex {

namespace fs = std::filesystem;

namespace {

std::string& RootOverride() {
    static std::string r;
    return r;
}

// Loaded objects by file path.
std::map<std::string, Ref<Object>>& Cache() {
    // Entries are not removed when their object is destroyed. LoadFile tests them with Alive and
    // overwrites a dead one after decoding the file again.
    static std::map<std::string, Ref<Object>> c;
    return c;
}

// Extensions in search order.
constexpr const char* kExtensions[] = {".template", ".png", ".jpg", ".jpeg", ".wav", ".bytes", ".txt",
                                       ".json",     ".csv", ".xml", ".lua", ".video"};

// Judges the text alone, without touching the disk. Any ".." part is refused, so "a/../b" fails
// although it stays inside the folder, while "a..b" passes because only whole parts are compared.
bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    fs::path p{std::string(path)};
    if (p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}


Ref<Object> LoadFile(const fs::path& file);

// Given to Decode as its asset resolver, so the assets a template names come from the same search
// and cache as direct loads.
Ref<Object> ResolveForTemplate(std::string_view name, const corelib::Type* type) {
    return BuiltinResources::Load(name, type);
}

Ref<Object> LoadFile(const fs::path& file) {
    // Normalising makes "a/./b.png" and "a/b.png" share one entry, and with it one instance.
    std::string key = file.lexically_normal().string();
    auto it = Cache().find(key);
    if (it != Cache().end() && Alive(it->second)) return it->second;
    Ref<Object> obj;
    try {
        auto entry = AssetCodec::ImportFile(file);
        if (!entry) return {};
        StorageLoadScope stored;
        obj = AssetCodec::Decode(*entry, {}, ResolveForTemplate);
    } catch (const corelib::Exception& e) {
        EngineLog::Error("Unable to load resource '" + file.string() + "': " + e.Message());
        // A failure is not cached, so the next request tries the file again.
        return {};
    }
    Cache()[key] = obj;
    return obj;
}

bool IsAsset(const Object& o) {
    return !dynamic_cast<const SceneObject*>(&o) && !dynamic_cast<const Component*>(&o) &&
           !dynamic_cast<const AssetBundle*>(&o);
}

// An object enters the work list only when its mark is new, which lets reference cycles end.
void MarkValue(const corelib::Value& v, std::set<const Object*>& marks, std::vector<const Object*>& work) {
    // Through arrays and records too: an asset a record holds is in use.
    Records::ForEachEngineObject(v, [&](const corelib::Value& e) {
        auto sp = e.AsObject();
        if (auto* o = dynamic_cast<const Object*>(sp.get()))
            if (marks.insert(o).second) work.push_back(o);
    });
}

void Mark(const Object* o, std::set<const Object*>& marks, std::vector<const Object*>& work) {
    if (o && !o->IsDestroyed() && marks.insert(o).second) work.push_back(o);
}

// The top object of a template loaded from storage that `o` (a scene object or a component)
// belongs to; nullptr for objects of a scene and for templates made at run time.
const SceneObject* StoredTemplateOf(const Object& o) {
    const SceneObject* so = dynamic_cast<const SceneObject*>(&o);
    if (!so) {
        if (auto* c = dynamic_cast<const Component*>(&o)) so = c->sceneObject();
    }
    if (!so) return nullptr;
    while (const SceneObject* up = so->ParentObject()) so = up;
    return so->IsTemplate() && so->GetInstanceID() > 0 ? so : nullptr;
}

// The registered fields of a component, as marks.
void MarkFields(const Component& c, std::set<const Object*>& marks, std::vector<const Object*>& work) {
    const corelib::Type* type = c.GetType();
    if (!type) return;
    corelib::Value self = corelib::Value::FromObject(std::const_pointer_cast<corelib::Object>(c.shared_from_this()));
    for (const corelib::FieldInfo* f :
         type->GetFields(corelib::BindingFlags::Instance | corelib::BindingFlags::Public | corelib::BindingFlags::NonPublic)) {
        if (!f->getter) continue;
        // A getter that throws costs only its own field; the loop goes on with the rest.
        try {
            MarkValue(f->GetValue(self), marks, work);
        } catch (const corelib::Exception&) {
        }
    }
}

struct RootProviders {
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a later
    // provider.
    std::uint64_t next = 1;
    std::map<std::uint64_t, BuiltinResources::RootProvider> byId;
};
RootProviders& Providers() {
    static RootProviders p;
    return p;
}

}  // namespace

std::string BuiltinResources::root() {
    // Read on every call, so SetRoot takes effect at once and an empty path brings back the
    // default folder.
    if (!RootOverride().empty()) return RootOverride();
    return (fs::path(Application::dataRoot()) / "Resources").string();
}

void BuiltinResources::SetRoot(std::string path) { RootOverride() = std::move(path); }

// A file of the wrong type does not end the search. With icon.png and icon.txt present, a request
// for a text asset loads and caches the texture first, rejects it, then returns the text.
Ref<Object> BuiltinResources::LoadMatching(std::string_view path, const std::function<bool(Object&)>& match) {
    if (!SafeRelative(path)) return {};
    fs::path base = fs::path(root()) / std::string(path);
    for (const char* ext : kExtensions) {
        fs::path file = base;
        // Appends to the file name instead of replacing an extension: "icon.v2" becomes
        // "icon.v2.png".
        file += ext;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        Ref<Object> o = LoadFile(file);
        if (Alive(o) && match(*o)) return o;
    }
    return {};
}

Ref<Object> BuiltinResources::Load(std::string_view path, const corelib::Type* type) {
    return LoadMatching(path, [type](Object& o) { return IsOfType(o, type); });
}

std::shared_ptr<ResourceRequest> BuiltinResources::LoadAsync(std::string path, const corelib::Type* type) {
    auto req = std::make_shared<ResourceRequest>();
    // The step owns the request and the path, so the caller may drop both. It completes even when
    // nothing was found, leaving asset() empty.
    AssetRequestPump::Add([req, path = std::move(path), type]() {
        req->asset_ = Load(path, type);
        req->Complete();
        return true;
    });
    return req;
}

void BuiltinResources::UnloadAsset(Object* asset) {
    if (!Alive(asset)) return;
    if (!IsAsset(*asset))
        throw corelib::ArgumentException("Only single assets can be unloaded; scene objects, components and bundles cannot.",
                                         "asset");
    DestroyImmediate(asset);
}

int BuiltinResources::UnloadUnusedAssetsNow() {
    std::set<const Object*> marks;
    std::vector<const Object*> work;
    // Roots: the scene's objects, through their components' registered fields (a template
    // loaded from storage counts only once something kept refers to it) ...
    ObjectTable::ForEach([&](Object& o) {
        auto* c = dynamic_cast<Component*>(&o);
        if (!c || c->IsDestroyed() || StoredTemplateOf(*c)) return;
        MarkFields(*c, marks, work);
    });
    // ... and what the layers above still hold.
    std::vector<Ref<Object>> held;
    std::vector<RootProvider> providers;
    // Copied before the calls so that a provider can add or remove providers without disturbing
    // this iteration.
    for (const auto& [id, p] : Providers().byId) providers.push_back(p);
    for (const auto& p : providers) {
        try {
            p(held);
        } catch (const std::exception& e) {
            EngineLog::Exception(e);
        }
    }
    for (const auto& r : held) Mark(r.Get(), marks, work);
    // Kept objects keep what they refer to.
    std::set<const SceneObject*> expanded;
    // Runs until no kept object adds a new mark: a material marks its textures, and those are then
    // popped in turn.
    while (!work.empty()) {
        const Object* o = work.back();
        work.pop_back();
        if (auto* m = dynamic_cast<const Material*>(o)) {
            for (const auto& t : m->textures()) Mark(t.Get(), marks, work);
            Mark(m->shader().Get(), marks, work);
        } else if (auto* s = dynamic_cast<const Sprite*>(o)) {
            Mark(s->texture().Get(), marks, work);
        } else if (auto* a = dynamic_cast<const SpriteAtlas*>(o)) {
            for (const auto& sp : a->GetSprites()) Mark(sp.Get(), marks, work);
        } else if (const SceneObject* top = StoredTemplateOf(*o); top && expanded.insert(top).second) {
            // A reference to a child or component keeps the whole template. The top must be marked
            // because the sweep tests only the top, and `expanded` limits the walk to one per
            // template.
            Mark(top, marks, work);
            top->WalkDown(true, true, [&](const SceneObject& so) {
                for (const Component* c : so.components()) MarkFields(*c, marks, work);
                return true;
            });
        }
    }
    // Gathered first and destroyed afterwards, so the object table does not change while it is
    // being walked.
    std::vector<Object*> doomed;
    ObjectTable::ForEach([&](Object& o) {
        if (o.IsDestroyed() || o.GetInstanceID() <= 0) return;
        if (HasFlag(o.hideFlags(), HideFlags::DontUnloadUnusedAsset) || marks.count(&o)) return;
        auto* so = dynamic_cast<SceneObject*>(&o);
        // IsAsset rejects scene objects, so templates need this test. Only parentless ones
        // qualify, which is why a template's children are not counted.
        const bool storedTemplate = so && !so->ParentObject() && so->IsTemplate();
        if (storedTemplate || IsAsset(o)) doomed.push_back(&o);
    });
    for (Object* o : doomed) DestroyImmediate(o);
    return static_cast<int>(doomed.size());
}

std::uint64_t BuiltinResources::AddRootProvider(RootProvider provider) {
    RootProviders& p = Providers();
    const std::uint64_t id = p.next++;
    p.byId.emplace(id, std::move(provider));
    return id;
}

void BuiltinResources::RemoveRootProvider(std::uint64_t id) { Providers().byId.erase(id); }

std::string BuiltinResources::PackagedFilePath(std::string_view relative) {
    if (!SafeRelative(relative)) return {};
    // Only joins the paths; whether the file exists is left to the caller.
    return (fs::path(Application::packagedFilesPath()) / std::string(relative)).string();
}

std::int64_t BuiltinResources::PackagedFileLength(std::string_view relative) {
    std::string path = PackagedFilePath(relative);
    if (path.empty()) return 0;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    auto n = fs::file_size(path, ec);
    // file_size reports failure through ec with a huge value, so ec decides before the cast.
    return ec ? 0 : static_cast<std::int64_t>(n);
}

std::shared_ptr<AsyncOperation> BuiltinResources::UnloadUnusedAssets() {
    auto op = std::make_shared<AsyncOperation>();
    // Capturing the operation keeps it alive until the step has run, even if the caller discards
    // it.
    AssetRequestPump::Add([op]() {
        UnloadUnusedAssetsNow();
        op->Complete();
        return true;
    });
    return op;
}

}  // namespace torvex
