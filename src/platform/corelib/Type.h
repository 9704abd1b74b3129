#pragma once
// Run-time type registry: each class registers its name, module, base, flags and the members
// looked up by name, in one place beside the class:
//
//   const corelib::Type& Foo::StaticType() {
//       static const corelib::Type& t = corelib::Type::Register<Foo>("Vask.Foo", "Vask")
//           .Base<Bar>().Field("mCount", &Foo::mCount).Method("Reset", &Foo::Reset).Done();
//       return t;
//   }
//
// Type::Of<T>() finds the type of T: the registry's entry, else T::StaticType(), else a
// StaticTypeOf(const T*) found by argument-dependent lookup (for enums and structs).

#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/corelib/Flags.h"
#include "platform/corelib/Value.h"

namespace corelib {

class Module;
template <typename T>
class TypeBuilder;

enum class TypeFlags : uint32_t {
    None = 0,
    Class = 1u << 0,
    Interface = 1u << 1,
    Enum = 1u << 2,
    ValueType = 1u << 3,
    EngineObject = 1u << 4,
    Component = 1u << 5,
    SceneObject = 1u << 6,
    List = 1u << 7,
    Array = 1u << 8,
    Abstract = 1u << 9,
    Static = 1u << 10,
    Primitive = 1u << 11,
};
CORELIB_FLAG_OPERATORS(TypeFlags)

enum class Visibility : uint8_t { Public, Protected, Internal, Private };

// Member lookup sets, as the class library's binding flags.
enum class BindingFlags : uint32_t {
    None = 0,
    Instance = 1u << 0,
    Static = 1u << 1,
    Public = 1u << 2,
    NonPublic = 1u << 3,
    DeclaredOnly = 1u << 4,       // members of base types are not searched
    FlattenHierarchy = 1u << 5,   // static members of base types (not private) are searched too
    Default = Instance | Static | Public,
    All = Instance | Static | Public | NonPublic,
};
CORELIB_FLAG_OPERATORS(BindingFlags)
constexpr bool HasFlag(BindingFlags set, BindingFlags f) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(f)) != 0;
}

struct MemberInfo {
    std::string name;
    const Type* declaringType = nullptr;
    bool isStatic = false;
    Visibility visibility = Visibility::Public;
    bool IsPublic() const { return visibility == Visibility::Public; }
    bool IsPrivate() const { return visibility == Visibility::Private; }
};

struct FieldInfo : MemberInfo {
    const Type* fieldType = nullptr;
    std::function<Value(const Value& target)> getter;
    // Receives a value already converted to fieldType. A struct target is replaced by its
    // changed copy.
    std::function<void(Value& target, const Value& value)> setter;

    Value GetValue(const Value& target) const;
    // Converts `value` to the field type (exact, widening, none for reference types; a none
    // gives a value type's empty value) or throws ArgumentException.
    void SetValue(Value& target, const Value& value) const;
    // Convenience for reference-type targets and static fields.
    void SetValue(const Value& target, const Value& value) const;
};

struct PropertyInfo : MemberInfo {
    const Type* propertyType = nullptr;
    std::vector<const Type*> indexParameters;
    std::function<Value(const Value& target, std::span<const Value> index)> getter;
    std::function<void(Value& target, const Value& value, std::span<const Value> index)> setter;

    bool CanRead() const { return static_cast<bool>(getter); }
    bool CanWrite() const { return static_cast<bool>(setter); }
    Value GetValue(const Value& target, std::span<const Value> index = {}) const;
    void SetValue(Value& target, const Value& value, std::span<const Value> index = {}) const;
    void SetValue(const Value& target, const Value& value, std::span<const Value> index = {}) const;
};

struct MethodInfo : MemberInfo {
    const Type* returnType = nullptr;  // nullptr: no result
    std::vector<const Type*> parameterTypes;
    bool isConstructor = false;
    // Receives arguments already converted to parameterTypes.
    std::function<Value(const Value& target, std::span<const Value> args)> invoker;

    // Checks the count, converts each argument, calls. A method without result gives none.
    Value Invoke(const Value& target, std::span<const Value> args = {}) const;
};

struct EnumMember {
    std::string name;
    int64_t value;
};

// Accessors of a list-like type: length, get and set by index over the list value.
struct ListAccess {
    std::function<int64_t(const Value& list)> length;
    std::function<Value(const Value& list, int64_t index)> get;
    std::function<void(const Value& list, int64_t index, const Value& value)> set;
};

class Type {
public:
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& FullName() const { return fullName_; }
    const Module& GetModule() const { return *module_; }
    const Type* BaseType() const { return base_; }
    const std::vector<const Type*>& Interfaces() const { return interfaces_; }
    TypeFlags Flags() const { return flags_; }
    bool Has(TypeFlags f) const { return (flags_ & f) != TypeFlags::None; }
    bool IsClass() const { return Has(TypeFlags::Class); }
    bool IsInterface() const { return Has(TypeFlags::Interface); }
    bool IsEnum() const { return Has(TypeFlags::Enum); }
    bool IsValueType() const { return Has(TypeFlags::ValueType); }
    bool IsEngineObject() const { return Has(TypeFlags::EngineObject); }
    bool IsComponent() const { return Has(TypeFlags::Component); }
    bool IsSceneObject() const { return Has(TypeFlags::SceneObject); }
    bool IsList() const { return Has(TypeFlags::List); }
    bool IsArray() const { return Has(TypeFlags::Array); }
    bool IsAbstract() const { return Has(TypeFlags::Abstract); }
    bool IsStatic() const { return Has(TypeFlags::Static); }
    bool IsPrimitive() const { return Has(TypeFlags::Primitive); }
    // Element type of an array (and of a list when registered); nullptr otherwise.
    const Type* ElementType() const { return element_; }
    // The integer type under an enum; nullptr otherwise.
    const Type* EnumUnderlyingType() const { return underlying_; }
    // Kind a value of this type has when boxed (None for types without one).
    ValueKind BoxedKind() const { return boxedKind_; }

    // The same type, a subclass, an implementor, or a widening-compatible array.
    bool IsAssignableFrom(const Type* other) const;
    bool IsAssignableFrom(const Type& other) const { return IsAssignableFrom(&other); }
    // Strict: a base type somewhere above this one (interfaces do not count).
    bool IsSubclassOf(const Type* other) const;
    bool IsSubclassOf(const Type& other) const { return IsSubclassOf(&other); }
    bool IsInstanceOfType(const Object& obj) const;
    bool IsInstanceOfType(const Value& v) const;

    // Fields; a lookup with base types includes inherited members that are not private.
    const FieldInfo* GetField(std::string_view name, BindingFlags flags = BindingFlags::Default) const;
    std::vector<const FieldInfo*> GetFields(BindingFlags flags = BindingFlags::Default) const;
    // AmbiguousMatchException when several properties have the name.
    const PropertyInfo* GetProperty(std::string_view name, BindingFlags flags = BindingFlags::Default) const;
    std::vector<const PropertyInfo*> GetProperties(BindingFlags flags = BindingFlags::Default) const;
    std::vector<const MethodInfo*> GetMethods(std::string_view name, BindingFlags flags = BindingFlags::Default) const;
    // AmbiguousMatchException when several overloads have the name.
    const MethodInfo* GetMethod(std::string_view name, BindingFlags flags = BindingFlags::Default) const;
    // The overload of `name` that accepts `args` (see SelectOverload).
    const MethodInfo& FindMethod(std::string_view name, BindingFlags flags, std::span<const Value> args) const;
    // Finds and invokes. MissingMethodException "Method 'T.name' not found." when no overload of
    // that name accepts the arguments; AmbiguousMatchException "Ambiguous match found.".
    Value InvokeMethod(std::string_view name, BindingFlags flags, const Value& target,
                       std::span<const Value> args = {}) const;
    const std::vector<const MethodInfo*>& Constructors() const { return constructorList_; }
    // New instance through the best-matching constructor (a value type without arguments gives
    // its empty value). MissingMethodException when none fits.
    Value CreateInstance(std::span<const Value> args = {}) const;
    // The empty value of a value type; none for reference types.
    Value DefaultValue() const;

    // The best of `candidates` for `args`: each argument must match its parameter exactly, be
    // assignable, widen as a primitive, or be none for a reference type. nullptr when no
    // candidate fits; AmbiguousMatchException when no single one is most specific.
    static const MethodInfo* SelectOverload(std::span<const MethodInfo* const> candidates,
                                            std::span<const Value> args);
    // Converts `v` for a parameter or field of type `to`; ArgumentException when it cannot.
    static Value Coerce(const Value& v, const Type& to);
    static bool CanCoerce(const Value& v, const Type& to);
    // Primitive widening of the class library (Int32 -> Int64/Single/Double, Char -> UInt16, ...).
    static bool CanWiden(const Type& from, const Type& to);

    // Enums.
    const std::vector<EnumMember>& EnumMembers() const { return enumMembers_; }
    // Name of a defined value, or nullopt.
    std::optional<std::string> EnumName(int64_t value) const;
    // Case-sensitive parse of a member name; ArgumentException for an unknown name.
    Value EnumParse(std::string_view name) const;
    // A name, an enum value of this type or an integer of exactly the underlying width.
    // ArgumentException for another width or enum type, or a non-enum type.
    bool EnumIsDefined(const Value& v) const;

    // Lists and arrays (IndexOutOfRangeException / ArgumentOutOfRangeException for bad indexes).
    int64_t ListLength(const Value& list) const;
    Value ListGet(const Value& list, int64_t index) const;
    void ListSet(const Value& list, int64_t index, const Value& value) const;
    // "Elem[]" in the element's module, made on first use.
    const Type& MakeArrayType() const;

    // Struct values (the box of a value type with this type).
    size_t StructSize() const { return structSize_; }
    bool StructEquals(const void* a, const void* b) const;
    size_t StructHash(const void* a) const;
    std::string StructToString(const void* a) const;

    // Registry.
    template <typename T>
    static TypeBuilder<T> Register(std::string fullName, std::string_view moduleName);
    template <typename T>
    static const Type& Of();
    template <typename T>
    static const Type* TryOf();
    // The type registered for exactly T (no StaticType() of a base); nullptr when none.
    template <typename T>
    static const Type* Registered() {
        return Lookup(std::type_index(typeid(std::remove_cvref_t<T>)));
    }
    // "Full.Name" across loaded modules in load order, or "Full.Name, Module" in that module.
    static const Type* Find(std::string_view name);
    // First type with that short name, across loaded modules in load order.
    static const Type* FindByName(std::string_view shortName);
    // The root object type ("System.Object"); every other type derives from it.
    static const Type& ObjectType();

private:
    template <typename T>
    friend class TypeBuilder;
    friend class TypeRegistry;
    friend class Module;
    Type() = default;
    bool VisibleHere() const { return ready_ || builder_ == std::this_thread::get_id(); }

    static Type& Create(std::string fullName, std::string_view moduleName, std::type_index cppType);
    static const Type* Lookup(std::type_index cppType);
    void Finish();

    std::string name_;
    std::string fullName_;
    const Module* module_ = nullptr;
    const Type* base_ = nullptr;
    std::vector<const Type*> interfaces_;
    TypeFlags flags_ = TypeFlags::None;
    ValueKind boxedKind_ = ValueKind::None;
    const Type* element_ = nullptr;
    const Type* underlying_ = nullptr;
    std::vector<std::unique_ptr<FieldInfo>> fields_;
    std::vector<std::unique_ptr<PropertyInfo>> properties_;
    std::vector<std::unique_ptr<MethodInfo>> methods_;
    std::vector<std::unique_ptr<MethodInfo>> constructors_;
    std::vector<const MethodInfo*> constructorList_;
    std::vector<EnumMember> enumMembers_;
    ListAccess list_;
    size_t structSize_ = 0;
    std::function<bool(const void*, const void*)> structEquals_;
    std::function<size_t(const void*)> structHash_;
    std::function<std::string(const void*)> structText_;
    std::function<Value()> defaultValue_;
    mutable const Type* arrayType_ = nullptr;
    // Until Done(), only the registering thread finds the type through Of<T>().
    std::atomic<bool> ready_{false};
    std::thread::id builder_;
};

// A code module: a named group of types in registration order.
class Module {
public:
    const std::string& Name() const { return name_; }
    // The name with its qualifiers ("Name, Version=1.0"); the name when it has none.
    const std::string& FullName() const { return fullName_; }
    std::vector<const Type*> Types() const;
    const Type* FindType(std::string_view fullName) const;
    const Type* FindTypeByName(std::string_view shortName) const;

    // Loaded modules in load order (the core module first).
    static std::vector<const Module*> Loaded();
    // The first loaded module of that name, or nullptr.
    static const Module* Find(std::string_view name);
    // The module of that name, loaded (appended) when new; `fullName` is set on first load.
    static const Module& Load(std::string_view name, std::string_view fullName = {});
    // The class library's own module ("corelib").
    static const Module& Core();

private:
    friend class Type;
    friend class TypeRegistry;
    std::string name_;
    std::string fullName_;
    std::vector<const Type*> types_;
};

// An ordered search list of modules, managed by name.
class ModuleList {
public:
    const std::vector<const Module*>& Modules() const { return modules_; }
    bool Contains(std::string_view name) const;
    void Add(const Module& m) { modules_.push_back(&m); }
    void Insert(size_t index, const Module& m);
    // Appends every loaded module of that name; returns how many.
    size_t AddByName(std::string_view name);
    // Removes the first module of that name; false when none has it.
    bool RemoveByName(std::string_view name);
    void Clear() { modules_.clear(); }
    size_t Size() const { return modules_.size(); }
    // The first module in list order that knows the full name.
    const Type* FindType(std::string_view fullName) const;

private:
    std::vector<const Module*> modules_;
};

// ---------------------------------------------------------------------------------------------
// C++ types <-> Value.

namespace detail {
[[noreturn]] void ThrowCast(const Value& v, const Type& to);
[[noreturn]] void ThrowCast(const Value& v, const char* toName);
[[noreturn]] void ThrowNoTarget(const MemberInfo& m);
[[noreturn]] void ThrowWrongTarget(const MemberInfo& m, const Value& target);
// The built-in type of a value kind with a fixed type (Bool .. DateTime); nullptr otherwise.
const Type* KindType(ValueKind kind);
template <typename T>
concept ObjectClass = std::is_base_of_v<Object, T>;
template <typename T>
concept StructType = std::is_class_v<T> && std::is_trivially_copyable_v<T> && !std::is_base_of_v<Object, T> &&
                     !std::same_as<T, DateTimeValue>;
template <typename T>
concept HasStaticType = requires { T::StaticType(); };
template <typename T>
concept HasStaticTypeOf = requires(const T* p) { StaticTypeOf(p); };
}  // namespace detail

template <typename T, typename = void>
struct ValueTraits;

#define CORELIB_PRIMITIVE_TRAITS(T, ToFn)                          \
    template <>                                                    \
    struct ValueTraits<T> {                                        \
        static const Type& DeclaredType() { return Type::Of<T>(); } \
        static T From(const Value& v) { return v.ToFn(); }         \
        static Value To(T x) { return Value(x); }                  \
    };
CORELIB_PRIMITIVE_TRAITS(bool, ToBool)
CORELIB_PRIMITIVE_TRAITS(char16_t, ToChar)
CORELIB_PRIMITIVE_TRAITS(int8_t, ToSByte)
CORELIB_PRIMITIVE_TRAITS(uint8_t, ToByte)
CORELIB_PRIMITIVE_TRAITS(int16_t, ToInt16)
CORELIB_PRIMITIVE_TRAITS(uint16_t, ToUInt16)
CORELIB_PRIMITIVE_TRAITS(int32_t, ToInt32)
CORELIB_PRIMITIVE_TRAITS(uint32_t, ToUInt32)
CORELIB_PRIMITIVE_TRAITS(int64_t, ToInt64)
CORELIB_PRIMITIVE_TRAITS(uint64_t, ToUInt64)
CORELIB_PRIMITIVE_TRAITS(float, ToFloat)
CORELIB_PRIMITIVE_TRAITS(double, ToDouble)
CORELIB_PRIMITIVE_TRAITS(DateTimeValue, ToDateTime)
#undef CORELIB_PRIMITIVE_TRAITS

template <>
struct ValueTraits<std::string> {
    static const Type& DeclaredType() { return Type::Of<std::string>(); }
    static std::string From(const Value& v) { return v.ToStringValue(); }
    static Value To(std::string x) { return Value(std::move(x)); }
};
template <>
struct ValueTraits<std::optional<std::string>> {
    static const Type& DeclaredType() { return Type::Of<std::string>(); }
    static std::optional<std::string> From(const Value& v) {
        if (v.IsNone()) return std::nullopt;
        return v.ToStringValue();
    }
    static Value To(std::optional<std::string> x) { return Value::FromString(std::move(x)); }
};
template <>
struct ValueTraits<Value> {
    static const Type& DeclaredType() { return Type::ObjectType(); }
    static Value From(const Value& v) { return v; }
    static Value To(Value x) { return x; }
};
template <>
struct ValueTraits<const Type*> {
    static const Type& DeclaredType();
    static const Type* From(const Value& v);
    static Value To(const Type* x) { return Value::FromType(x); }
};
template <>
struct ValueTraits<std::shared_ptr<ValueArray>> {
    static const Type& DeclaredType();
    static std::shared_ptr<ValueArray> From(const Value& v);
    static Value To(std::shared_ptr<ValueArray> x) { return Value::FromArray(std::move(x)); }
};
template <typename E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const Type& DeclaredType() { return Type::Of<E>(); }
    static E From(const Value& v) {
        if (v.Kind() == ValueKind::Enum) {
            if (v.AsEnum().type != &Type::Of<E>()) detail::ThrowCast(v, Type::Of<E>());
            return static_cast<E>(v.AsEnum().value);
        }
        if (v.IsNone()) return E{};
        return static_cast<E>(v.ToInt64());
    }
    static Value To(E x) { return Value::FromEnum(x); }
};
template <typename T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static const Type& DeclaredType() { return Type::Of<T>(); }
    static std::shared_ptr<T> From(const Value& v) {
        if (v.IsNone()) return nullptr;
        auto p = std::dynamic_pointer_cast<T>(v.RawObject());
        if (!p) {
            if (const Type* t = Type::TryOf<T>()) detail::ThrowCast(v, *t);
            detail::ThrowCast(v, typeid(T).name());
        }
        return p;
    }
    static Value To(std::shared_ptr<T> x) { return Value::FromObject(std::move(x)); }
};
template <typename T>
struct ValueTraits<T, std::enable_if_t<detail::StructType<T>>> {
    static const Type& DeclaredType() { return Type::Of<T>(); }
    static T From(const Value& v) {
        if (v.IsNone()) return T{};
        return v.AsStruct<T>(Type::Of<T>());
    }
    static Value To(const T& x) { return Value::FromStruct(Type::Of<T>(), x); }
};

// A list field or parameter: boxed as an array of its element type; none reads as empty.
template <typename T>
struct ValueTraits<std::vector<T>> {
    static const Type& DeclaredType() { return ValueTraits<T>::DeclaredType().MakeArrayType(); }
    static std::vector<T> From(const Value& v) {
        std::vector<T> out;
        if (v.IsNone()) return out;
        for (const Value& item : v.AsArray()->items) out.push_back(ValueTraits<T>::From(item));
        return out;
    }
    static Value To(const std::vector<T>& x) {
        std::vector<Value> items;
        items.reserve(x.size());
        for (const T& e : x) items.push_back(ValueTraits<T>::To(e));
        return Value::MakeArray(ValueTraits<T>::DeclaredType(), std::move(items));
    }
};
// A list that may be absent: none is absent.
template <typename T>
struct ValueTraits<std::optional<std::vector<T>>> {
    static const Type& DeclaredType() { return ValueTraits<std::vector<T>>::DeclaredType(); }
    static std::optional<std::vector<T>> From(const Value& v) {
        if (v.IsNone()) return std::nullopt;
        return ValueTraits<std::vector<T>>::From(v);
    }
    static Value To(const std::optional<std::vector<T>>& x) {
        return x ? ValueTraits<std::vector<T>>::To(*x) : Value();
    }
};

template <typename T>
T Value::As() const {
    return ValueTraits<std::remove_cvref_t<T>>::From(*this);
}

template <typename E>
    requires std::is_enum_v<E>
Value Value::FromEnum(E v) {
    return FromEnum(Type::Of<E>(), static_cast<int64_t>(v));
}

template <typename T>
const Type* Type::TryOf() {
    using U = std::remove_cvref_t<T>;
    if (const Type* t = Lookup(std::type_index(typeid(U)))) return t;
    if constexpr (detail::HasStaticType<U>) return &U::StaticType();
    else if constexpr (detail::HasStaticTypeOf<U>) return &StaticTypeOf(static_cast<const U*>(nullptr));
    else return nullptr;
}

namespace detail {
[[noreturn]] void ThrowUnregistered(const char* cppName);
}

template <typename T>
const Type& Type::Of() {
    if (const Type* t = TryOf<T>()) return *t;
    detail::ThrowUnregistered(typeid(T).name());
}

// ---------------------------------------------------------------------------------------------
// Binding of C++ members.

namespace detail {

// Keeps the target alive for the duration of a member access.
template <typename T>
struct TargetHold {
    std::shared_ptr<T> ptr;
    T& operator*() const { return *ptr; }
};
template <typename T>
auto HoldTarget(const MemberInfo& m, const Value& target) {
    if constexpr (ObjectClass<T>) {
        auto obj = target.RawObject();
        if (!obj) ThrowNoTarget(m);
        auto p = std::dynamic_pointer_cast<T>(obj);
        if (!p) ThrowWrongTarget(m, target);
        return TargetHold<T>{std::move(p)};
    } else {
        if (target.Kind() != ValueKind::Struct) {
            if (target.IsNone()) ThrowNoTarget(m);
            ThrowWrongTarget(m, target);
        }
        return TargetHold<T>{std::make_shared<T>(target.AsStruct<T>(Type::Of<T>()))};
    }
}

template <typename F>
struct FnTraits;
template <typename R, typename... A>
struct FnTraits<R (*)(A...)> {
    using Result = R;
    using Class = void;
    static constexpr bool isMember = false;
    static constexpr bool isConst = false;
    using Args = std::tuple<A...>;
};
template <typename R, typename... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...)> {
    using Result = R;
    using Class = C;
    static constexpr bool isMember = true;
    static constexpr bool isConst = false;
    using Args = std::tuple<A...>;
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {
    static constexpr bool isConst = true;
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...) const> {};

template <typename A>
using Plain = std::remove_cvref_t<A>;

template <typename Tuple>
struct ParamTypes;
template <typename... A>
struct ParamTypes<std::tuple<A...>> {
    static std::vector<const Type*> Get() { return {&ValueTraits<Plain<A>>::DeclaredType()...}; }
};

template <typename R>
const Type* ReturnType() {
    if constexpr (std::is_void_v<R>) return nullptr;
    else return &ValueTraits<Plain<R>>::DeclaredType();
}

template <typename R, typename Call>
Value CallAndBox(Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        return Value();
    } else {
        return ValueTraits<Plain<R>>::To(call());
    }
}

template <typename F, typename Tuple, size_t... I>
Value CallFree(F fn, std::span<const Value> args, std::index_sequence<I...>) {
    using R = typename FnTraits<F>::Result;
    return CallAndBox<R>([&]() -> decltype(auto) {
        return fn(ValueTraits<Plain<std::tuple_element_t<I, Tuple>>>::From(args[I])...);
    });
}

template <typename T, typename F, typename Tuple, size_t... I>
Value CallMember(const MemberInfo& m, F fn, const Value& target, std::span<const Value> args,
                 std::index_sequence<I...>) {
    using R = typename FnTraits<F>::Result;
    auto hold = HoldTarget<T>(m, target);
    return CallAndBox<R>([&]() -> decltype(auto) {
        return ((*hold).*fn)(ValueTraits<Plain<std::tuple_element_t<I, Tuple>>>::From(args[I])...);
    });
}

// A function pointer or member function pointer as a method body.
template <typename T, typename F>
std::function<Value(const Value&, std::span<const Value>)> MakeInvoker(const MemberInfo* m, F fn) {
    using Tr = FnTraits<F>;
    using Args = typename Tr::Args;
    constexpr size_t n = std::tuple_size_v<Args>;
    if constexpr (Tr::isMember) {
        return [m, fn](const Value& target, std::span<const Value> args) {
            return CallMember<T, F, Args>(*m, fn, target, args, std::make_index_sequence<n>());
        };
    } else {
        return [fn](const Value&, std::span<const Value> args) {
            return CallFree<F, Args>(fn, args, std::make_index_sequence<n>());
        };
    }
}

}  // namespace detail

template <typename T>
class TypeBuilder {
public:
    TypeBuilder(std::string fullName, std::string_view moduleName)
        : type_(&Type::Create(std::move(fullName), moduleName, std::type_index(typeid(T)))) {
        if constexpr (std::is_enum_v<T>) {
            type_->flags_ = TypeFlags::Enum | TypeFlags::ValueType;
            type_->underlying_ = &Type::Of<std::underlying_type_t<T>>();
            type_->base_ = Type::Find("System.Enum");
            type_->boxedKind_ = ValueKind::Enum;
            type_->structSize_ = 0;
            Type* t = type_;
            type_->defaultValue_ = [t] { return Value::FromEnum(*t, 0); };
        } else if constexpr (std::is_base_of_v<Object, T>) {
            type_->flags_ = TypeFlags::Class;
            if constexpr (std::is_abstract_v<T>) type_->flags_ = type_->flags_ | TypeFlags::Abstract;
            type_->base_ = &Type::ObjectType();
            type_->boxedKind_ = ValueKind::Object;
        } else if constexpr (detail::StructType<T>) {
            type_->flags_ = TypeFlags::ValueType;
            type_->base_ = Type::Find("System.ValueType");
            type_->boxedKind_ = ValueKind::Struct;
            type_->structSize_ = sizeof(T);
            if constexpr (requires(const T& a, const T& b) { a == b; }) {
                type_->structEquals_ = [](const void* a, const void* b) {
                    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
                };
            }
            Type* t = type_;
            type_->defaultValue_ = [t] { return Value::FromStruct(*t, T{}); };
        } else {
            type_->flags_ = TypeFlags::Class;
            type_->base_ = &Type::ObjectType();
        }
    }

    template <typename B>
    TypeBuilder& Base() {
        return Base(Type::Of<B>());
    }
    TypeBuilder& Base(const Type& b) {
        type_->base_ = &b;
        return *this;
    }
    template <typename I>
    TypeBuilder& Interface() {
        return Interface(Type::Of<I>());
    }
    TypeBuilder& Interface(const Type& i) {
        type_->interfaces_.push_back(&i);
        return *this;
    }
    TypeBuilder& Flags(TypeFlags f) {
        type_->flags_ = type_->flags_ | f;
        return *this;
    }
    // An interface type (not a class; abstract).
    TypeBuilder& AsInterface() {
        type_->flags_ = (type_->flags_ & ~TypeFlags::Class) | TypeFlags::Interface | TypeFlags::Abstract;
        type_->base_ = nullptr;
        return *this;
    }

    // Instance field over a data member of T (a class or a struct).
    template <typename M, typename C>
        requires std::is_class_v<T> && std::is_base_of_v<C, T>
    TypeBuilder& Field(std::string name, M C::*member, Visibility vis = Visibility::Public) {
        auto* f = AddField(std::move(name), &ValueTraits<M>::DeclaredType(), false, vis);
        f->getter = [f, member](const Value& target) {
            auto hold = detail::HoldTarget<T>(*f, target);
            return ValueTraits<M>::To((*hold).*member);
        };
        f->setter = [f, member](Value& target, const Value& v) {
            auto hold = detail::HoldTarget<T>(*f, target);
            (*hold).*member = ValueTraits<M>::From(v);
            if constexpr (!std::is_base_of_v<Object, T>) target = Value::FromStruct(*f->declaringType, *hold);
        };
        return *this;
    }
    // Static field over a variable.
    template <typename M>
    TypeBuilder& StaticField(std::string name, M* variable, Visibility vis = Visibility::Public) {
        auto* f = AddField(std::move(name), &ValueTraits<M>::DeclaredType(), true, vis);
        f->getter = [variable](const Value&) { return ValueTraits<M>::To(*variable); };
        if constexpr (!std::is_const_v<M>)
            f->setter = [variable](Value&, const Value& v) { *variable = ValueTraits<M>::From(v); };
        return *this;
    }
    // Field with explicit accessors (setter may be empty for read-only).
    TypeBuilder& Field(std::string name, const Type& fieldType, bool isStatic,
                       std::function<Value(const Value&)> getter, std::function<void(Value&, const Value&)> setter,
                       Visibility vis = Visibility::Public) {
        auto* f = AddField(std::move(name), &fieldType, isStatic, vis);
        f->getter = std::move(getter);
        f->setter = std::move(setter);
        return *this;
    }

    // Property over a getter and optional setter, both member functions of T (instance) or both
    // plain functions (static).
    template <typename G, typename S = std::nullptr_t>
    TypeBuilder& Property(std::string name, G getter, S setter = nullptr, Visibility vis = Visibility::Public) {
        using GT = detail::FnTraits<G>;
        static_assert(std::tuple_size_v<typename GT::Args> == 0, "a property getter takes no arguments");
        auto p = std::make_unique<PropertyInfo>();
        p->name = std::move(name);
        p->declaringType = type_;
        p->isStatic = !GT::isMember;
        p->visibility = vis;
        p->propertyType = detail::ReturnType<typename GT::Result>();
        PropertyInfo* raw = p.get();
        auto get = detail::MakeInvoker<T>(raw, getter);
        p->getter = [get](const Value& target, std::span<const Value>) { return get(target, {}); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            using ST = detail::FnTraits<S>;
            static_assert(std::tuple_size_v<typename ST::Args> == 1, "a property setter takes one argument");
            if constexpr (ST::isMember && detail::StructType<T>) {
                // A struct property writes into the value it was given.
                p->setter = [raw, setter](Value& target, const Value& v, std::span<const Value>) {
                    auto hold = detail::HoldTarget<T>(*raw, target);
                    using A = detail::Plain<std::tuple_element_t<0, typename ST::Args>>;
                    ((*hold).*setter)(ValueTraits<A>::From(v));
                    target = Value::FromStruct(*raw->declaringType, *hold);
                };
            } else {
                auto set = detail::MakeInvoker<T>(raw, setter);
                p->setter = [set](Value& target, const Value& v, std::span<const Value>) {
                    set(target, std::span<const Value>(&v, 1));
                };
            }
        }
        type_->properties_.push_back(std::move(p));
        return *this;
    }
    // Property with explicit accessors and index parameters.
    TypeBuilder& Property(PropertyInfo info) {
        auto p = std::make_unique<PropertyInfo>(std::move(info));
        p->declaringType = type_;
        type_->properties_.push_back(std::move(p));
        return *this;
    }

    // Method over a member function of T (instance) or a plain function (static).
    template <typename F>
        requires std::is_pointer_v<F> || std::is_member_function_pointer_v<F>
    TypeBuilder& Method(std::string name, F fn, Visibility vis = Visibility::Public) {
        using Tr = detail::FnTraits<F>;
        auto m = std::make_unique<MethodInfo>();
        m->name = std::move(name);
        m->declaringType = type_;
        m->isStatic = !Tr::isMember;
        m->visibility = vis;
        m->returnType = detail::ReturnType<typename Tr::Result>();
        m->parameterTypes = detail::ParamTypes<typename Tr::Args>::Get();
        m->invoker = detail::MakeInvoker<T>(m.get(), fn);
        type_->methods_.push_back(std::move(m));
        return *this;
    }
    // Method with explicit signature and body.
    TypeBuilder& Method(MethodInfo info) {
        auto m = std::make_unique<MethodInfo>(std::move(info));
        m->declaringType = type_;
        type_->methods_.push_back(std::move(m));
        return *this;
    }

    // Constructor taking Args...: std::make_shared<T>(args...) for classes, T{args...} for structs.
    template <typename... Args>
    TypeBuilder& Constructor(Visibility vis = Visibility::Public) {
        auto m = std::make_unique<MethodInfo>();
        m->name = ".ctor";
        m->declaringType = type_;
        m->isStatic = true;
        m->isConstructor = true;
        m->visibility = vis;
        m->returnType = type_;
        m->parameterTypes = {&ValueTraits<detail::Plain<Args>>::DeclaredType()...};
        m->invoker = [](const Value&, std::span<const Value> args) {
            return Construct<Args...>(args, std::index_sequence_for<Args...>());
        };
        type_->constructorList_.push_back(m.get());
        type_->constructors_.push_back(std::move(m));
        return *this;
    }

    // Enum member.
    TypeBuilder& EnumValue(std::string name, T value)
        requires std::is_enum_v<T>
    {
        type_->enumMembers_.push_back({std::move(name), static_cast<int64_t>(value)});
        return *this;
    }

    // A list-like class: length, get and set by index, element type.
    TypeBuilder& List(ListAccess access, const Type* elementType = nullptr) {
        type_->flags_ = type_->flags_ | TypeFlags::List;
        type_->list_ = std::move(access);
        type_->element_ = elementType;
        return *this;
    }

    // Text form and hash of a struct value.
    TypeBuilder& Text(std::string (*fn)(const T&))
        requires detail::StructType<T>
    {
        type_->structText_ = [fn](const void* p) { return fn(*static_cast<const T*>(p)); };
        return *this;
    }
    TypeBuilder& Hash(size_t (*fn)(const T&))
        requires detail::StructType<T>
    {
        type_->structHash_ = [fn](const void* p) { return fn(*static_cast<const T*>(p)); };
        return *this;
    }

    const Type& Done() {
        type_->Finish();
        return *type_;
    }
    Type& Raw() { return *type_; }

private:
    FieldInfo* AddField(std::string name, const Type* fieldType, bool isStatic, Visibility vis) {
        auto f = std::make_unique<FieldInfo>();
        f->name = std::move(name);
        f->declaringType = type_;
        f->isStatic = isStatic;
        f->visibility = vis;
        f->fieldType = fieldType;
        FieldInfo* raw = f.get();
        type_->fields_.push_back(std::move(f));
        return raw;
    }
    template <typename... Args, size_t... I>
    static Value Construct(std::span<const Value> args, std::index_sequence<I...>) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return Value::FromObject(std::make_shared<T>(ValueTraits<detail::Plain<Args>>::From(args[I])...));
        } else if constexpr (detail::StructType<T>) {
            return Value::FromStruct(Type::Of<T>(), T{ValueTraits<detail::Plain<Args>>::From(args[I])...});
        } else {
            static_assert(sizeof(T) == 0, "constructors are for object classes and structs");
        }
    }

    Type* type_;
};

template <typename T>
TypeBuilder<T> Type::Register(std::string fullName, std::string_view moduleName) {
    return TypeBuilder<T>(std::move(fullName), moduleName);
}

}  // namespace corelib
