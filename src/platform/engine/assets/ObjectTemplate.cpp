/*
 * Turns a parsed template document into scene objects in two passes. BuildObject first creates the
 * objects and components and notes their ids in a BuildState; ApplyAllFields then converts each
 * field's literal to the declared type through Convert and stores it by reflection. The split lets
 * a '#' reference name something that appears later in the document. Component classes have to be
 * registered before a build. When either pass throws, the partly built tree is destroyed and the
 * exception goes on to the caller.
 */
#include "platform/engine/assets/ObjectTemplate.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/PersistentCalls.h"
#include "platform/engine/Records.h"

namespace torvex {

namespace {

// Neither pointer is owned: the type and the class passed to RegisterComponent have to outlive the
// registry.
struct ComponentEntry {
    const corelib::Type* type;
    const ComponentClass* cls;
};

std::vector<ComponentEntry>& Registry() {
    static std::vector<ComponentEntry> r;
    return r;
}

// Every conversion error goes through here, so the message carries the template line and field.
// Callers rely on it not returning and go on without a check.
[[noreturn]] void FieldFail(int line, const std::string& field, const std::string& why) {
    throw corelib::FormatException("template line " + std::to_string(line) + ": field '" + field + "': " + why);
}

using corelib::Type;
using corelib::Value;
using corelib::ValueKind;

// Judged by spelling, not by value: "3" is integral, "3.0" and "3e2" are not.
bool IsIntegral(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

// The field's boxed kind picks the parser and the range. "300" on a Byte field parses to 300 and
// fails against 0..255; on an Int16 field it is boxed as 300. An enum is handled as its underlying
// type and wrapped at the end.
Value NumberValue(const TemplateValue& v, const Type& ft, int line, const std::string& field) {
    const std::string& t = v.text;
    const Type* target = ft.IsEnum() ? ft.EnumUnderlyingType() : &ft;
    ValueKind k = target ? target->BoxedKind() : ValueKind::None;
    auto asInt = [&]() -> long long {
        long long n = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        // The end pointer catches trailing characters, as in "12x", and the error code catches
        // values too large for long long; both are reported as not an integer.
        if (!IsIntegral(t) || r.ec != std::errc() || r.ptr != t.data() + t.size())
            FieldFail(line, field, "'" + t + "' is not an integer");
        return n;
    };
    auto ranged = [&](long long lo, unsigned long long hi) {
        long long n = asInt();
        // `hi` is unsigned, so only positive values are cast for the comparison. Without the n > 0
        // test, -5 on an SByte field would turn into a huge number and be refused.
        if (n < lo || (n > 0 && static_cast<unsigned long long>(n) > hi))
            FieldFail(line, field, "'" + t + "' is out of range for " + ft.Name());
        return n;
    };
    auto asDouble = [&]() {
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        return d;
    };
    Value out;
    switch (k) {
        case ValueKind::SByte: out = Value(static_cast<int8_t>(ranged(INT8_MIN, INT8_MAX))); break;
        case ValueKind::Byte: out = Value(static_cast<uint8_t>(ranged(0, UINT8_MAX))); break;
        case ValueKind::Int16: out = Value(static_cast<int16_t>(ranged(INT16_MIN, INT16_MAX))); break;
        case ValueKind::UInt16: out = Value(static_cast<uint16_t>(ranged(0, UINT16_MAX))); break;
        case ValueKind::Int32: out = Value(static_cast<int32_t>(ranged(INT32_MIN, INT32_MAX))); break;
        case ValueKind::UInt32: out = Value(static_cast<uint32_t>(ranged(0, UINT32_MAX))); break;
        case ValueKind::Int64: out = Value(static_cast<int64_t>(asInt())); break;
        // Parsing goes through a signed long long, so 9223372036854775807 is the largest value
        // accepted here.
        case ValueKind::UInt64: out = Value(static_cast<uint64_t>(ranged(0, std::numeric_limits<long long>::max()))); break;
        case ValueKind::Float: out = Value(static_cast<float>(asDouble())); break;
        case ValueKind::Double: out = Value(asDouble()); break;
        default: FieldFail(line, field, "a number does not fit a field of type " + ft.FullName());
    }
    if (ft.IsEnum()) return Value::FromEnum(ft, out.ToInt64());
    return out;
}

// Types are compared by address. On false `out` is untouched, so TupleValue can chain the attempts
// with ||.
template <typename T>
bool TryStruct(const Type& ft, const std::vector<double>& n, std::size_t count, Value& out,
               T (*make)(const std::vector<double>&)) {
    const Type* t = Type::TryOf<T>();
    if (t != &ft) return false;
    if (n.size() != count) return false;
    out = Value::FromStruct(ft, make(n));
    return true;
}

// The declared type decides what the numbers mean, since four of them fit Vec4, Color, Rect and
// Quat alike. Three numbers on a Vec3 field make a Vec3; on a Color field the type matches but the
// count does not, so every attempt fails and the error below is raised.
Value TupleValue(const TemplateValue& v, const Type& ft, int line, const std::string& field) {
    const auto& n = v.numbers;
    auto f = [](double d) { return static_cast<float>(d); };
    Value out;
    if (TryStruct<Vec2>(ft, n, 2, out, [](const std::vector<double>& x) { return Vec2(static_cast<float>(x[0]), static_cast<float>(x[1])); }) ||
        TryStruct<Vec3>(ft, n, 3, out, [](const std::vector<double>& x) { return Vec3(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])); }) ||
        TryStruct<Vec4>(ft, n, 4, out, [](const std::vector<double>& x) { return Vec4(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), static_cast<float>(x[3])); }) ||
        TryStruct<Color>(ft, n, 4, out, [](const std::vector<double>& x) { return Color{static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), static_cast<float>(x[3])}; }) ||
        TryStruct<Rect>(ft, n, 4, out, [](const std::vector<double>& x) { return Rect(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), static_cast<float>(x[3])); }) ||
        TryStruct<Quat>(ft, n, 4, out, [](const std::vector<double>& x) { return Quat(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), static_cast<float>(x[3])); }))
        return out;
    (void)f;
    FieldFail(line, field, "a tuple of " + std::to_string(n.size()) + " numbers does not fit a field of type " + ft.FullName());
}

// Gets shared ownership back from the raw pointer, which works only for an object already held by
// a shared_ptr. Null becomes an empty value.
Value ObjectValue(Object* obj) {
    if (!obj) return Value();
    auto sp = obj->weak_from_this().lock();
    return Value::FromObject(std::move(sp));
}

// NonPublic lets a template set private fields as well.
constexpr corelib::BindingFlags kFieldFlags = corelib::BindingFlags::Instance | corelib::BindingFlags::Public |
                                              corelib::BindingFlags::NonPublic;

using LocalResolver = std::function<Object*(std::int32_t)>;

// Declared ahead because the conversions are mutually recursive: AnyValue, RecordValue and
// CallValue call Convert, which calls them.
Value Convert(const TemplateValue& v, const Type* ft, int line, const std::string& field, const AssetResolver& assets,
              const LocalResolver& locals);

// A literal for a field declared as any value: numbers become Int32 (Int64 when larger) or
// Double, texts strings; flags, references and none as they are.
Value AnyValue(const TemplateValue& v, int line, const std::string& field, const AssetResolver& assets,
               const LocalResolver& locals) {
    switch (v.kind) {
        case TemplateValue::Kind::Bool: return Value(v.boolean);
        case TemplateValue::Kind::String: return Value(v.text);
        case TemplateValue::Kind::Number: {
            // "7" becomes Int32 and "3000000000" Int64. An integer beyond long long, such as
            // 10000000000000000000, fails the check and falls through to Double.
            if (IsIntegral(v.text)) {
                long long n = 0;
                auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
                if (r.ec == std::errc() && r.ptr == v.text.data() + v.text.size())
                    return n >= INT32_MIN && n <= INT32_MAX ? Value(static_cast<int32_t>(n)) : Value(static_cast<int64_t>(n));
            }
            double d = 0;
            std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
            return Value(d);
        }
        case TemplateValue::Kind::None:
        case TemplateValue::Kind::LocalRef:
        // The type passed on must not be ObjectType: Convert sends that one back to AnyValue, and
        // the two would call each other without end.
        case TemplateValue::Kind::AssetRef: return Convert(v, &Object::StaticType(), line, field, assets, locals);
        default: FieldFail(line, field, "a field of any value takes none, a flag, a number, a text or a reference");
    }
}

// Starts from the value Records::Make gives and sets only the fields the literal names.
// `fieldNames` runs parallel to `elements`, so both need the same length. Errors carry a dotted
// path: a bad `hp` inside `stats` is reported as 'stats.hp', with the line of the outer field.
Value RecordValue(const TemplateValue& v, const Type& ft, int line, const std::string& field, const AssetResolver& assets,
                  const LocalResolver& locals) {
    if (!Records::IsRecordType(ft)) FieldFail(line, field, "a record does not fit a field of type " + ft.FullName());
    Value rec = Records::Make(ft);
    for (std::size_t i = 0; i < v.elements.size(); ++i) {
        const std::string& name = v.fieldNames[i];
        std::string path = field + "." + name;
        const corelib::FieldInfo* info = ft.GetField(name, kFieldFlags);
        if (!info || info->isStatic || !info->setter) FieldFail(line, path, "no settable field of that name on " + ft.FullName());
        Value fv = Convert(v.elements[i], info->fieldType, line, path, assets, locals);
        // SetValue can refuse a value that Convert accepted; its error is raised again with line
        // and path.
        try {
            info->SetValue(rec, fv);
        } catch (const corelib::Exception& e) {
            FieldFail(line, path, e.Message());
        }
    }
    return rec;
}

// The first element is the target and the optional second one the argument. A target of none gives
// a call with an empty reference. The argument has no declared type to follow, so it takes
// AnyValue's rules and a plain 5 arrives as Int32.
Value CallValue(const TemplateValue& v, int line, const std::string& field, const AssetResolver& assets,
                const LocalResolver& locals) {
    Value target = Convert(v.elements.at(0), &Object::StaticType(), line, field, assets, locals);
    auto obj = std::dynamic_pointer_cast<Object>(target.RawObject());
    Value arg = v.elements.size() > 1 ? AnyValue(v.elements[1], line, field, assets, locals) : Value();
    auto call = std::make_shared<PersistentCall>(obj ? Ref<Object>(obj) : Ref<Object>(), v.text, arg);
    call->passEventValue = v.boolean;
    return Value::FromObject(std::move(call));
}

// Central dispatch: the literal's kind picks the branch, and the branch checks it against the
// declared type. Lists, records and calls come back here for their parts, so nesting follows the
// template.
Value Convert(const TemplateValue& v, const Type* ft, int line, const std::string& field, const AssetResolver& assets,
              const LocalResolver& locals) {
    if (!ft) FieldFail(line, field, "the field has no declared type");
    // Tested before the switch, so a field of any value follows AnyValue's rules; tuples, lists
    // and records are refused there.
    if (ft == &Type::ObjectType()) return AnyValue(v, line, field, assets, locals);
    switch (v.kind) {
        // None passes for every declared type here; whether the field takes an empty value is left
        // to SetValue.
        case TemplateValue::Kind::None: return Value();
        case TemplateValue::Kind::Bool:
            if (ft->BoxedKind() != ValueKind::Bool) FieldFail(line, field, "a flag does not fit a field of type " + ft->FullName());
            return Value(v.boolean);
        case TemplateValue::Kind::Number: return NumberValue(v, *ft, line, field);
        case TemplateValue::Kind::String:
            if (ft->IsEnum()) {
                try {
                    return ft->EnumParse(v.text);
                } catch (const corelib::ArgumentException&) {
                    FieldFail(line, field, "'" + v.text + "' is no member of " + ft->FullName());
                }
            }
            if (ft->BoxedKind() == ValueKind::Char) {
                std::u16string u = corelib::ToUtf16(v.text);
                // Counts UTF-16 units, not visible characters: an emoji outside the basic plane
                // takes two units and is refused.
                if (u.size() != 1) FieldFail(line, field, "a character field takes a text of one character");
                return Value(u[0]);
            }
            if (ft->BoxedKind() != ValueKind::String) FieldFail(line, field, "a text does not fit a field of type " + ft->FullName());
            return Value(v.text);
        case TemplateValue::Kind::Tuple: return TupleValue(v, *ft, line, field);
        case TemplateValue::Kind::LocalRef: {
            // An empty resolver means the caller of ApplyFields offers no local ids, which is a
            // different error from an id that is not found.
            if (!locals) FieldFail(line, field, "'#' references are not allowed here");
            Object* o = locals(v.ref);
            if (!o) FieldFail(line, field, "reference #" + std::to_string(v.ref) + " names nothing");
            return ObjectValue(o);
        }
        case TemplateValue::Kind::AssetRef: {
            // The resolver also gets the declared type, so it can look for an asset of that kind.
            // A missing resolver, an empty result and a destroyed asset all end in the same error.
            Ref<Object> a = assets ? assets(v.text, ft) : Ref<Object>();
            if (!Alive(a)) FieldFail(line, field, "asset '" + v.text + "' was not found");
            return ObjectValue(a.Get());
        }
        case TemplateValue::Kind::Record: return RecordValue(v, *ft, line, field, assets, locals);
        case TemplateValue::Kind::Call:
            if (ft != &PersistentCall::StaticType())
                FieldFail(line, field, "a call does not fit a field of type " + ft->FullName());
            return CallValue(v, line, field, assets, locals);
        case TemplateValue::Kind::Array: {
            // Has to come before the array test, because a call list is an object of its own and
            // is filled through its `calls` member.
            if (ft == &PersistentCallList::StaticType()) {
                auto list = std::make_shared<PersistentCallList>();
                for (const auto& e : v.elements) {
                    if (e.kind != TemplateValue::Kind::Call) FieldFail(line, field, "a call list holds calls only");
                    // The static cast holds because CallValue returns nothing but PersistentCall
                    // objects.
                    list->calls.push_back(
                        std::static_pointer_cast<PersistentCall>(CallValue(e, line, field, assets, locals).RawObject()));
                }
                return Value::FromObject(std::move(list));
            }
            const Type* elem = ft->ElementType();
            if (!ft->IsArray() || !elem) FieldFail(line, field, "a list does not fit a field of type " + ft->FullName());
            std::vector<Value> items;
            items.reserve(v.elements.size());
            // Each element is converted to the element type, so lists of lists work. An error
            // names the whole field, not the element's position.
            for (const auto& e : v.elements) items.push_back(Convert(e, elem, line, field, assets, locals));
            return Value::MakeArray(*elem, std::move(items));
        }
    }
    return Value();
}

// Lives for one build. Objects and components share the `ids` map, so a '#' reference can name
// either. `components` points into the document, which therefore has to outlive both passes.
struct BuildState {
    std::map<std::int32_t, Object*> ids;
    std::vector<std::pair<const TemplateComponent*, Component*>> components;
};

// Creates one object with its components, then its children depth first. Field values are left
// alone here, as the ids they may refer to are not all known yet.
void BuildObject(const TemplateObject& o, SceneObject* parent, BuildState& st, Ref<SceneObject>& root) {
    Ref<SceneObject> so = SceneObject::CreateTemplate(o.name);
    // The first object created becomes the root that Build returns or destroys. BuildScene passes
    // its holder, which is already set and stays.
    if (!root) root = so;
    if (parent) so->transform()->SetParent(parent->transform(), false);
    so->SetLayer(o.layer);
    so->SetTag(o.tag);
    so->SetActive(o.active);
    auto v3 = [](const double* d) { return Vec3(static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])); };
    auto v2 = [](const double* d) { return Vec2(static_cast<float>(d[0]), static_cast<float>(d[1])); };
    // Added before position, rotation and scale are written, so these go to the transform the
    // object has once the rect transform exists.
    RectTransform* rt = o.rect ? so->AddComponent<RectTransform>().Get() : nullptr;
    so->transform()->SetLocalPosition(v3(o.position));
    so->transform()->SetLocalEulerAngles(v3(o.euler));
    so->transform()->SetLocalScale(v3(o.scale));
    if (rt) {
        rt->SetAnchorMin(v2(o.rect->anchorMin));
        rt->SetAnchorMax(v2(o.rect->anchorMax));
        rt->SetPivot(v2(o.rect->pivot));
        rt->SetSizeDelta(v2(o.rect->sizeDelta));
        rt->SetAnchoredPosition(v2(o.rect->anchoredPosition));
    }
    // Assignment through [] means that a repeated id refers to the object or component created
    // last.
    st.ids[o.id] = so.Get();
    for (const TemplateComponent& c : o.components) {
        const Type* type = nullptr;
        const ComponentClass* cls = ObjectTemplate::FindComponentClass(c.typeName, &type);
        if (!cls)
            throw corelib::FormatException("template line " + std::to_string(c.line) + ": component class '" +
                                           c.typeName + "' is not registered");
        Ref<Component> comp = so->AddComponent(*cls);
        st.ids[c.id] = comp.Get();
        st.components.emplace_back(&c, comp.Get());
    }
    for (const TemplateObject& ch : o.children) BuildObject(ch, so.Get(), st, root);
}

}  // namespace

// Registering a type again replaces its class in place. Entries are never removed, and
// ApplyAllFields relies on that when it looks a name up a second time.
void ObjectTemplate::RegisterComponent(const corelib::Type& type, const ComponentClass& cls) {
    for (auto& e : Registry())
        if (e.type == &type) {
            e.cls = &cls;
            return;
        }
    Registry().push_back({&type, &cls});
}

// Two rounds, so a full name beats a short name registered earlier: with "A.Door" first and a
// class whose full name is "Door" second, "Door" finds the second. Among equal short names the
// first registration wins. `type` is left untouched when nothing matches.
const ComponentClass* ObjectTemplate::FindComponentClass(std::string_view typeName, const corelib::Type** type) {
    // The full name first, then the short name.
    for (bool full : {true, false})
        for (const auto& e : Registry())
            if ((full ? e.type->FullName() : e.type->Name()) == typeName) {
                if (type) *type = e.type;
                return e.cls;
            }
    return nullptr;
}

// Fields are applied in template order, so a repeated name ends with its last value. An error
// stops the loop and leaves the earlier fields set; Build and BuildScene then discard the whole
// tree.
void ObjectTemplate::ApplyFields(const corelib::Value& target, const corelib::Type& type,
                                 const std::vector<TemplateField>& fields, const AssetResolver& resolveAsset,
                                 const std::function<Object*(std::int32_t)>& resolveLocal) {
    for (const TemplateField& f : fields) {
        const corelib::FieldInfo* info = type.GetField(f.name, kFieldFlags);
        if (!info || info->isStatic || !info->setter)
            FieldFail(f.line, f.name, "no settable field of that name on " + type.FullName());
        Value v = Convert(f.value, info->fieldType, f.line, f.name, resolveAsset, resolveLocal);
        try {
            info->SetValue(target, v);
        } catch (const corelib::Exception& e) {
            FieldFail(f.line, f.name, e.Message());
        }
    }
}

namespace {

void ApplyAllFields(BuildState& st, const AssetResolver& resolveAsset) {
    // An unknown id gives null, which Convert reports as a reference that names nothing.
    auto locals = [&](std::int32_t id) -> Object* {
        auto it = st.ids.find(id);
        return it == st.ids.end() ? nullptr : it->second;
    };
    for (auto& [tc, comp] : st.components) {
        const Type* type = nullptr;
        ObjectTemplate::FindComponentClass(tc->typeName, &type);
        // `type` is set here because BuildObject already found this name and would have thrown
        // otherwise.
        ObjectTemplate::ApplyFields(ObjectValue(comp), *type, tc->fields, resolveAsset, locals);
    }
}

}  // namespace

// The catch takes every exception, since the asset resolver and component code may throw types of
// their own. `root` is still empty when creating the first object failed, hence the test before
// destroying.
Ref<SceneObject> ObjectTemplate::Build(const TemplateDocument& doc, const AssetResolver& resolveAsset) {
    if (doc.scene) throw corelib::FormatException("template line 2: this is a scene, not an object template");
    BuildState st;
    Ref<SceneObject> root;
    try {
        BuildObject(doc.root, nullptr, st, root);
        ApplyAllFields(st, resolveAsset);
    } catch (...) {
        if (Alive(root)) DestroyImmediate(root);
        throw;
    }
    return root;
}

Ref<SceneObject> ObjectTemplate::BuildScene(const TemplateDocument& doc, const AssetResolver& resolveAsset) {
    if (!doc.scene) throw corelib::FormatException("template line 2: this is an object template, not a scene");
    Ref<SceneObject> holder = SceneObject::CreateTemplate(*doc.scene);
    // Switched off before anything is placed below it; the objects keep the active flags the
    // document gives them.
    holder->SetActive(false);
    BuildState st;
    try {
        // One BuildState serves all top-level objects, so a '#' reference can reach from one to
        // another. The holder is passed both as parent and as root.
        for (const TemplateObject& o : doc.sceneObjects) BuildObject(o, holder.Get(), st, holder);
        ApplyAllFields(st, resolveAsset);
    } catch (...) {
        DestroyImmediate(holder);
        throw;
    }
    return holder;
}

// The parsed document is a temporary that lives until Build returns, which covers the pointers the
// BuildState keeps into it. Text that describes a scene is refused.
Ref<SceneObject> ObjectTemplate::Build(std::string_view text, const AssetResolver& resolveAsset) {
    return Build(TemplateText::Parse(text), resolveAsset);
}

}  // namespace torvex
