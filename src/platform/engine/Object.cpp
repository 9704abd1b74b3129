/*
 * Owns the engine objects and takes them from creation to release. ObjectTable::Add gives an
 * object its id and serial and enters it in the slots and in the id, class and name indexes.
 * Destroy only queues a request with a due time; DestroyImmediate runs the object's hook, marks it
 * destroyed and has Remove unlink it. Removed objects stay in the graveyard until ReleaseDestroyed
 * frees them. Walks raise a shared counter that holds back compaction, so positions stay valid
 * while callbacks run.
 */
#include "platform/engine/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <typeinfo>

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace {

// Objects in creation order, each beside its serial; a removed object leaves a hole (null) that
// a later compaction closes, so removal keeps the order.
struct SerialList {
    // The serial is stored beside the pointer so that a hole still has a sort key and binary
    // search keeps working across it.
    struct Entry {
        uint64_t serial;
        Object* obj;
    };
    std::vector<Entry> items;
    size_t holes = 0;

    // Correct only for an object with the newest serial, since the list must stay sorted.
    void Append(Object* o) { items.push_back({o->creationSerial(), o}); }
    // For a renamed object, which may be older than others already under that name: serial 5 goes
    // between 3 and 9.
    void Insert(Object* o) {
        auto at = std::lower_bound(items.begin(), items.end(), o->creationSerial(),
                                   [](const Entry& e, uint64_t s) { return e.serial < s; });
        items.insert(at, {o->creationSerial(), o});
    }
    void Erase(const Object* o, bool mayCompact) {
        auto at = std::lower_bound(items.begin(), items.end(), o->creationSerial(),
                                   [](const Entry& e, uint64_t s) { return e.serial < s; });
        // An object that is not in this list, or was already erased from it, changes nothing and
        // adds no hole.
        if (at == items.end() || at->obj != o) return;
        at->obj = nullptr;
        ++holes;
        // Compacts once more than half the entries are holes: 3 of 5 does it, 2 of 5 does not.
        if (mayCompact && holes * 2 > items.size()) Compact();
    }
    void Compact() {
        std::erase_if(items, [](const Entry& e) { return e.obj == nullptr; });
        holes = 0;
    }
    bool Empty() const noexcept { return holes == items.size(); }
};

// The transparent hash lets a string_view be looked up without building a std::string first.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

struct TableState {
    std::vector<std::shared_ptr<Object>> slots;  // creation order, null for a hole
    size_t live = 0;
    size_t holes = 0;
    // A count rather than a flag, because a callback may start another walk.
    int walking = 0;  // ForEach walks in progress: no compaction meanwhile
    uint64_t lastSerial = 0;
    std::unordered_map<int32_t, Object*> byId;
    std::unordered_map<std::string, SerialList, StringHash, std::equal_to<>> byName;
    // One list per exact class, and per class asked for, which of those lists hold its objects
    // (-1 not known yet: the list had no live object to ask).
    std::unordered_map<std::type_index, uint32_t> classIndex;
    std::vector<SerialList> byClass;
    std::unordered_map<std::type_index, std::vector<int8_t>> matches;
};

TableState& Table() {
    static TableState t;
    return t;
}

struct WalkScope {
    WalkScope() { ++Table().walking; }
    ~WalkScope() { --Table().walking; }
};

// Destroyed objects wait here until a safe point: code still running inside one of them (an
// occasion or a routine that destroyed its own object) must not see it freed.
std::vector<std::shared_ptr<Object>>& Graveyard() {
    static std::vector<std::shared_ptr<Object>> g;
    return g;
}

// Nesting depth of storage loads on this thread; Add hands out stored ids while it is above zero.
thread_local int storageDepth = 0;

std::string Demangled(const std::type_info& ti) {
    int status = 0;
    char* d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && d) ? d : ti.name();
    // The demangler allocates its result with malloc, so it is freed here, after the copy into
    // `full`. Freeing null on failure does nothing.
    std::free(d);
    // Drop namespaces (but not inside template arguments).
    size_t cut = std::string::npos;
    int depth = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<') ++depth;
        else if (full[i] == '>') --depth;
        else if (depth == 0 && full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 1;
    }
    // For "a::b::C" the last cut is the second colon at index 5, so the result starts at 6 and is
    // "C".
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
    // A copy made in the middle of a storage load must still get a run-time id.
    RunTimeScope runTime;
    auto copy = src.CloneObject();
    if (!copy) throw corelib::InvalidOperationException("Copying " + src.ToString() + " gave no object.");
    ObjectTable::Add(copy);
    return copy;
}

void Object::SetName(std::string name) {
    if (name == name_) return;
    // The old name is kept because the index is keyed by it, and name_ must already hold the new
    // one when Renamed reads it.
    std::string previous = std::exchange(name_, std::move(name));
    if (named_) ObjectTable::Renamed(*this, previous);
}

// Slides live slots down over the holes, keeping creation order, and rewrites each tableIndex_ to
// match. Slots A, null, B, C become A, B, C, with B moving from 2 to 1 and C from 3 to 2. Must not
// run during a walk, whose index would then skip objects.
void ObjectTable::CompactSlots() {
    auto& t = Table();
    size_t w = 0;
    for (size_t r = 0; r < t.slots.size(); ++r) {
        if (!t.slots[r]) continue;
        if (w != r) t.slots[w] = std::move(t.slots[r]);
        t.slots[w]->tableIndex_ = static_cast<uint32_t>(w);
        ++w;
    }
    t.slots.resize(w);
    t.holes = 0;
}

void ObjectTable::Add(const std::shared_ptr<Object>& obj) {
    if (!obj) throw corelib::ArgumentNullException("obj");
    // Adding an object twice is harmless: it keeps its first id and serial.
    if (obj->tableIndex_ != UINT32_MAX) return;
    auto& e = detail::Engine();
    auto& t = Table();
    // The two counters run in opposite directions, stored ids up and run-time ids down.
    obj->instanceId_ = storageDepth > 0 ? e.nextStoredId++ : e.nextRuntimeId--;
    // Incremented before use, so the first serial is 1 and 0 keeps meaning "not in the table yet".
    obj->serial_ = ++t.lastSerial;
    // Has to come before the new index is read from slots.size(), which compaction changes. Small
    // tables are left alone: 65 holes in 100 slots compacts, 60 in 100 does not.
    if (t.walking == 0 && t.holes > 64 && t.holes * 2 > t.slots.size()) CompactSlots();
    obj->tableIndex_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(obj);
    ++t.live;
    t.byId[obj->instanceId_] = obj.get();
    Object& o = *obj;
    // The size of byClass is the position a new class's list will take; for a class already known,
    // that value is ignored and the stored index is used.
    auto [it, fresh] = t.classIndex.try_emplace(std::type_index(typeid(o)), static_cast<uint32_t>(t.byClass.size()));
    if (fresh) t.byClass.emplace_back();
    obj->classIndex_ = it->second;
    t.byClass[it->second].Append(obj.get());
    obj->named_ = dynamic_cast<const Component*>(obj.get()) == nullptr;
    if (obj->named_) {
        auto n = t.byName.find(obj->name_);
        if (n == t.byName.end()) n = t.byName.emplace(obj->name_, SerialList{}).first;
        n->second.Append(obj.get());
    }
}

size_t ObjectTable::Count() noexcept { return Table().live; }

void ObjectTable::ForEach(const std::function<void(Object&)>& fn) {
    // Indexes: the table may grow while we walk; new objects are visited too.
    WalkScope walk;
    auto& slots = Table().slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        // This copy keeps the object in memory through the callback, even if the callback destroys
        // it and releases the graveyard.
        std::shared_ptr<Object> keep = slots[i];
        if (keep && !keep->IsDestroyed()) fn(*keep);
    }
}

void ObjectTable::ForEachNamed(std::string_view name, const std::function<bool(Object&)>& fn) {
    auto& t = Table();
    auto it = t.byName.find(name);
    if (it == t.byName.end()) return;
    WalkScope walk;
    const auto& items = it->second.items;
    for (size_t i = 0; i < items.size(); ++i) {
        Object* o = items[i].obj;
        if (o && !o->IsDestroyed() && !fn(*o)) return;
    }
}

void ObjectTable::ForEachOfClass(const std::type_info& want, bool (*is)(const Object&),
                                 const std::function<bool(Object&)>& fn) {
    auto& t = Table();
    // One cached row per requested class, one entry per class list: 1 matches, 0 does not, -1
    // unknown. When a third exact class has appeared, a row {1, 0} grows to {1, 0, -1}.
    std::vector<int8_t>& known = t.matches[std::type_index(want)];
    known.resize(t.byClass.size(), -1);
    // The lists of the classes that are a `want`. Indexes throughout: lists only grow during
    // a walk.
    std::vector<size_t> lists;
    for (size_t i = 0; i < t.byClass.size(); ++i) {
        const SerialList& l = t.byClass[i];
        if (known[i] < 0) {
            auto first = std::find_if(l.items.begin(), l.items.end(), [](const SerialList::Entry& e) { return e.obj; });
            if (first == l.items.end()) continue;
            // One object answers for the whole list, since all its objects have the same exact
            // class.
            known[i] = is(*first->obj) ? 1 : 0;
        }
        if (known[i] == 1 && !l.Empty()) lists.push_back(i);
    }
    WalkScope walk;
    // One cursor per list; each step takes the smallest serial (a single list is walked in
    // order).
    std::vector<size_t> at(lists.size(), 0);
    // Merges the sorted lists by serial: lists {2, 7} and {4} are visited as 2, 4, 7.
    for (;;) {
        Object* next = nullptr;
        uint64_t serial = 0;
        size_t from = 0;
        for (size_t k = 0; k < lists.size(); ++k) {
            const auto& items = t.byClass[lists[k]].items;
            while (at[k] < items.size() && !items[at[k]].obj) ++at[k];
            if (at[k] < items.size() && (!next || items[at[k]].serial < serial)) {
                next = items[at[k]].obj;
                serial = items[at[k]].serial;
                from = k;
            }
        }
        if (!next) return;
        ++at[from];
        if (!next->IsDestroyed() && !fn(*next)) return;
    }
}

Object* ObjectTable::FindById(int32_t instanceId) noexcept {
    auto& t = Table();
    auto it = t.byId.find(instanceId);
    if (it == t.byId.end() || it->second->IsDestroyed()) return nullptr;
    return it->second;
}

void ObjectTable::Renamed(Object& obj, const std::string& previous) {
    auto& t = Table();
    if (obj.tableIndex_ == UINT32_MAX) return;
    if (auto it = t.byName.find(previous); it != t.byName.end()) {
        it->second.Erase(&obj, t.walking == 0);
        if (it->second.Empty()) t.byName.erase(it);
    }
    auto n = t.byName.find(obj.name_);
    if (n == t.byName.end()) n = t.byName.emplace(obj.name_, SerialList{}).first;
    // Insert rather than Append, because the object keeps its old serial.
    n->second.Insert(&obj);
}

void ObjectTable::Remove(Object* obj) {
    auto& t = Table();
    uint32_t i = obj->tableIndex_;
    // Checks that the slot really holds this object, so a repeated removal does not count it
    // twice.
    if (i == UINT32_MAX || i >= t.slots.size() || t.slots[i].get() != obj) return;
    // Moving the owner out leaves a null slot, the hole, and keeps the object valid while the
    // indexes are unlinked.
    std::shared_ptr<Object> keep = std::move(t.slots[i]);
    ++t.holes;
    --t.live;
    obj->tableIndex_ = UINT32_MAX;
    const bool mayCompact = t.walking == 0;
    if (auto it = t.byId.find(obj->instanceId_); it != t.byId.end() && it->second == obj) t.byId.erase(it);
    if (obj->classIndex_ < t.byClass.size()) t.byClass[obj->classIndex_].Erase(obj, mayCompact);
    if (obj->named_) {
        if (auto it = t.byName.find(obj->name_); it != t.byName.end()) {
            it->second.Erase(obj, mayCompact);
            // During a walk the empty list stays, because ForEachNamed may hold a reference to its
            // items.
            if (it->second.Empty() && mayCompact) t.byName.erase(it);
        }
        obj->named_ = false;
    }
    Graveyard().push_back(std::move(keep));
}

void ObjectTable::ReleaseDestroyed() {
    // Destructors may destroy more; swap until nothing is left.
    while (!Graveyard().empty()) {
        std::vector<std::shared_ptr<Object>> batch;
        // Destructors run when `batch` goes out of scope, by which time the graveyard is a
        // separate, empty vector that can take whatever they destroy.
        batch.swap(Graveyard());
    }
    auto& t = Table();
    if (t.walking == 0 && t.holes * 2 > t.slots.size()) CompactSlots();
}

void ObjectTable::DestroyAll() {
    // Scene objects first (they take their components), then whatever is left.
    for (int pass = 0; pass < 2; ++pass) {
        // Weak handles, because destroying one object may destroy others in the list; those then
        // read as null and are skipped.
        std::vector<Ref<Object>> all;
        for (auto& o : Table().slots)
            if (o) all.emplace_back(o);
        for (auto& r : all) {
            Object* o = r.Get();
            if (!o) continue;
            if (pass == 0 && !o->IsEngineObject()) continue;
            DestroyImmediate(o);
        }
    }
    auto& t = Table();
    t.slots.clear();
    t.live = t.holes = 0;
    t.byId.clear();
    t.byName.clear();
    // classIndex and matches hold positions in byClass, so the three must be cleared together.
    // lastSerial is kept, so serials stay unique afterwards.
    t.classIndex.clear();
    t.byClass.clear();
    t.matches.clear();
    ReleaseDestroyed();
}

StorageLoadScope::StorageLoadScope() { ++storageDepth; }
StorageLoadScope::~StorageLoadScope() { --storageDepth; }

// Saves the depth instead of subtracting, as loads may be nested. At depth 2 it drops to 0, a
// StorageLoadScope opened inside raises it to 1 and back, and the destructor restores 2.
RunTimeScope::RunTimeScope() : saved_(storageDepth) { storageDepth = 0; }
RunTimeScope::~RunTimeScope() { storageDepth = saved_; }

void Destroy(Object* obj, float delay) {
    if (!Alive(obj)) return;
    obj->destroyPending_ = true;
    // A zero or negative delay is due now: at time 10, a delay of 2.5 gives 12.5 and -1 gives 10.
    double due = Time::time() + (delay > 0.0f ? static_cast<double>(delay) : 0.0);
    detail::Engine().destroys.push_back({Ref<Object>(obj), due});
}

void DestroyImmediate(Object* obj) {
    if (!Alive(obj)) return;
    // Holds the object through the hook and the removal. The object must be owned by a shared_ptr,
    // otherwise shared_from_this throws.
    std::shared_ptr<Object> keep = std::static_pointer_cast<Object>(obj->shared_from_this());
    if (!obj->OnDestroyNow()) return;
    if (obj->destroyed_) return;  // the hook completed it
    // Set before Remove, so by the time the object reaches the graveyard each Ref to it already
    // reads as none.
    obj->destroyed_ = true;
    ObjectTable::Remove(obj);
}

}  // namespace torvex
