#include "platform/engine/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace {

std::vector<std::shared_ptr<Object>>& Table() {
    static std::vector<std::shared_ptr<Object>> t;
    return t;
}

// Destroyed objects wait here until a safe point: code still running inside one of them (an
// occasion or a routine that destroyed its own object) must not see it freed.
std::vector<std::shared_ptr<Object>>& Graveyard() {
    static std::vector<std::shared_ptr<Object>> g;
    return g;
}

thread_local int storageDepth = 0;

std::string Demangled(const std::type_info& ti) {
    int status = 0;
    char* d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && d) ? d : ti.name();
    std::free(d);
    // Drop namespaces (but not inside template arguments).
    size_t cut = std::string::npos;
    int depth = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<') ++depth;
        else if (full[i] == '>') --depth;
        else if (depth == 0 && full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 1;
    }
    return cut == std::string::npos ? full : full.substr(cut + 1);
}

}  // namespace

Object::Object() = default;
Object::Object(std::string name) : name_(std::move(name)) {}
Object::~Object() = default;

std::string Object::TypeName() const { return Demangled(typeid(*this)); }

std::string Object::ToString() const { return name() + " (" + TypeName() + ")"; }

std::shared_ptr<Object> Object::CloneObject() const {
    throw corelib::NotSupportedException("Objects of type " + TypeName() + " cannot be copied.");
}

std::shared_ptr<Object> detail_CloneObject(const Object& src) {
    RunTimeScope runTime;
    auto copy = src.CloneObject();
    if (!copy) throw corelib::InvalidOperationException("Copying " + src.ToString() + " gave no object.");
    ObjectTable::Add(copy);
    return copy;
}

void ObjectTable::Add(const std::shared_ptr<Object>& obj) {
    if (!obj) throw corelib::ArgumentNullException("obj");
    if (obj->tableIndex_ != UINT32_MAX) return;
    auto& e = detail::Engine();
    obj->instanceId_ = storageDepth > 0 ? e.nextStoredId++ : e.nextRuntimeId--;
    auto& t = Table();
    obj->tableIndex_ = static_cast<uint32_t>(t.size());
    t.push_back(obj);
}

size_t ObjectTable::Count() noexcept { return Table().size(); }

void ObjectTable::ForEach(const std::function<void(Object&)>& fn) {
    // Indexes: the table may grow while we walk; new objects are visited too.
    auto& t = Table();
    for (size_t i = 0; i < t.size(); ++i) {
        std::shared_ptr<Object> keep = t[i];
        if (keep && !keep->IsDestroyed()) fn(*keep);
    }
}

Object* ObjectTable::FindById(int32_t instanceId) noexcept {
    for (auto& o : Table())
        if (o && o->instanceId_ == instanceId && !o->IsDestroyed()) return o.get();
    return nullptr;
}

void ObjectTable::Remove(Object* obj) {
    auto& t = Table();
    uint32_t i = obj->tableIndex_;
    if (i == UINT32_MAX || i >= t.size() || t[i].get() != obj) return;
    std::shared_ptr<Object> keep = std::move(t[i]);
    if (i + 1 != t.size()) {
        t[i] = std::move(t.back());
        t[i]->tableIndex_ = i;
    }
    t.pop_back();
    obj->tableIndex_ = UINT32_MAX;
    Graveyard().push_back(std::move(keep));
}

void ObjectTable::ReleaseDestroyed() {
    // Destructors may destroy more; swap until nothing is left.
    while (!Graveyard().empty()) {
        std::vector<std::shared_ptr<Object>> batch;
        batch.swap(Graveyard());
    }
}

void ObjectTable::DestroyAll() {
    // Scene objects first (they take their components), then whatever is left.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Ref<Object>> all;
        for (auto& o : Table()) all.emplace_back(o);
        for (auto& r : all) {
            Object* o = r.Get();
            if (!o) continue;
            if (pass == 0 && !o->IsEngineObject()) continue;
            DestroyImmediate(o);
        }
    }
    Table().clear();
    ReleaseDestroyed();
}

StorageLoadScope::StorageLoadScope() { ++storageDepth; }
StorageLoadScope::~StorageLoadScope() { --storageDepth; }

RunTimeScope::RunTimeScope() : saved_(storageDepth) { storageDepth = 0; }
RunTimeScope::~RunTimeScope() { storageDepth = saved_; }

void Destroy(Object* obj, float delay) {
    if (!Alive(obj)) return;
    obj->destroyPending_ = true;
    double due = Time::time() + (delay > 0.0f ? static_cast<double>(delay) : 0.0);
    detail::Engine().destroys.push_back({Ref<Object>(obj), due});
}

void DestroyImmediate(Object* obj) {
    if (!Alive(obj)) return;
    std::shared_ptr<Object> keep = std::static_pointer_cast<Object>(obj->shared_from_this());
    if (!obj->OnDestroyNow()) return;
    if (obj->destroyed_) return;  // the hook completed it
    obj->destroyed_ = true;
    ObjectTable::Remove(obj);
}

}  // namespace torvex
