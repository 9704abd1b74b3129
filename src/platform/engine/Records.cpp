/*
 * Walks a value recursively through arrays and records, using the registered fields, either to
 * rebuild it or to report the engine objects inside. IsRecordType decides which objects are opened
 * up; plain values are returned as they are. Each public walk starts its own set of record
 * addresses, which stops cycles: the copy forgets a record on leaving it, while the visit
 * remembers it to the end.
 */
#include "platform/engine/Records.h"

#include <set>

namespace torvex {

namespace {

using corelib::BindingFlags;
using corelib::Type;
using corelib::Value;
using corelib::ValueKind;

constexpr BindingFlags kFields = BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic;

bool HasDefaultConstructor(const Type& t) {
    for (const auto* c : t.Constructors())
        if (c->parameterTypes.empty()) return true;
    return false;
}

// The record type of a stored value, or nullptr when it holds no record.
const Type* RecordTypeOf(const Value& v) {
    // A struct is accepted without the IsRecordType check; one without registered fields gives the
    // loops nothing to do.
    if (v.Kind() == ValueKind::Struct) return v.GetType();
    if (v.Kind() != ValueKind::Object) return nullptr;
    auto obj = v.RawObject();
    const Type* t = obj ? obj->GetType() : nullptr;
    return t && Records::IsRecordType(*t) ? t : nullptr;
}

Value CopyValue(const Value& v, const std::function<Value(const Value&)>& remap, std::set<const void*>& open) {
    switch (v.Kind()) {
        case ValueKind::EngineObject: return remap ? remap(v) : v;
        case ValueKind::Array: {
            const auto& arr = v.AsArray();
            if (!arr) return v;
            std::vector<Value> items;
            items.reserve(arr->items.size());
            for (const Value& item : arr->items) items.push_back(CopyValue(item, remap, open));
            return Value::MakeArray(*arr->elementType, std::move(items));
        }
        default: break;
    }
    const Type* type = RecordTypeOf(v);
    if (!type) return v;
    // A record that holds itself is copied once; the inner reference stays shared.
    const void* key = v.Kind() == ValueKind::Object ? static_cast<const void*>(v.RawObject().get()) : nullptr;
    if (key && !open.insert(key).second) return v;
    Value out = v.Kind() == ValueKind::Object ? Records::Make(*type) : v;
    for (const corelib::FieldInfo* f : type->GetFields(kFields)) {
        // Instance fields that cannot be both read and written keep what `out` began with: the
        // constructor's value for a class, the source's value for a struct.
        if (f->isStatic || !f->getter || !f->setter) continue;
        f->SetValue(out, CopyValue(f->GetValue(v), remap, open));
    }
    // Leaving the record frees its address, so only records on the current path count as open. A
    // record held by two fields is therefore copied twice, not shared between them.
    if (key) open.erase(key);
    return out;
}

void Visit(const Value& v, const std::function<void(const Value&)>& visit, std::set<const void*>& seen) {
    if (v.Kind() == ValueKind::EngineObject) {
        visit(v);
        return;
    }
    if (v.Kind() == ValueKind::Array) {
        if (const auto& arr = v.AsArray())
            for (const Value& item : arr->items) Visit(item, visit, seen);
        return;
    }
    const Type* type = RecordTypeOf(v);
    if (!type) return;
    // Addresses are not erased here, so a record reached by two paths is visited once. Engine
    // objects are not tracked: one held by two fields is reported twice.
    if (v.Kind() == ValueKind::Object && !seen.insert(v.RawObject().get()).second) return;
    for (const corelib::FieldInfo* f : type->GetFields(kFields)) {
        if (f->isStatic || !f->getter) continue;
        Visit(f->GetValue(v), visit, seen);
    }
}

}  // namespace

bool Records::IsRecordType(const Type& t) {
    if (t.IsEngineObject() || t.IsEnum() || t.IsArray() || t.IsList() || t.IsPrimitive() || t.IsInterface() ||
        t.IsAbstract() || &t == &Type::ObjectType() || &t == &Type::Of<std::string>())
        return false;
    if (t.IsValueType()) return t.BoxedKind() == ValueKind::Struct && !t.GetFields(kFields).empty();
    // Make builds classes with CreateInstance and passes no arguments, hence the constructor test.
    return t.IsClass() && HasDefaultConstructor(t);
}

Value Records::Make(const Type& type) {
    if (type.IsValueType()) return type.DefaultValue();
    return type.CreateInstance();
}

// An empty `remap` keeps the engine object references as they are.
Value Records::Copy(const Value& v, const std::function<Value(const Value&)>& remap) {
    std::set<const void*> open;
    return CopyValue(v, remap, open);
}

void Records::ForEachEngineObject(const Value& v, const std::function<void(const Value&)>& visit) {
    std::set<const void*> seen;
    Visit(v, visit, seen);
}

}  // namespace torvex
