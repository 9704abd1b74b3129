/*
 * Checks the corelib reflection layer through its public interface. The sample types in namespace
 * fx describe themselves with the Type::Register builder, and the tests then look those
 * descriptors up, read and write members, invoke methods and create objects, passing data in and
 * out as Value. Each fx type keeps its descriptor in a function-local static, so registration
 * happens on first use and Type::Find can see a type only after that. The registry is shared by
 * the whole process, so a full name may be taken once per module, and tests that search by name
 * first touch the types they expect to find.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/corelib/Type.h"

using namespace corelib;

namespace fx {

// Numbering starts at 1, so 0 and 3 are values without a name; the Enums test relies on both.
enum class Color : int32_t { Red = 1, Green = 2 };
// The parameter is unnamed and never read: its pointer type selects the overload, which lets an
// enum or struct without a StaticType member supply a descriptor. The static reference runs the
// registration on the first call, and the language makes concurrent first callers wait until it
// has finished.
const Type& StaticTypeOf(const Color*) {
    static const Type& t = Type::Register<Color>("Fx.Color", "FxTypes")
                               .EnumValue("Red", Color::Red)
                               .EnumValue("Green", Color::Green)
                               .Done();
    return t;
}

struct Point {
    float x = 0, y = 0;
    // The tests compare whole Points taken out of a Value, which needs this operator.
    bool operator==(const Point&) const = default;
    float Sum() const { return x + y; }
    // Keeps y and moves x to reach the requested sum: with y = 2, SetSum(20) leaves x = 18.
    void SetSum(float s) { x = s - y; }
};
const Type& StaticTypeOf(const Point*) {
    // No parameterless constructor is registered, yet CreateInstance() without arguments is
    // expected to return a zeroed Point; the registered constructor takes two floats.
    static const Type& t = Type::Register<Point>("Fx.Point", "FxTypes")
                               .Field("x", &Point::x)
                               .Field("y", &Point::y)
                               .Constructor<float, float>()
                               .Property("sum", &Point::Sum, &Point::SetSum)
                               .Done();
    return t;
}

class IShape {
public:
    virtual ~IShape() = default;
    virtual float Area() const = 0;
};
const Type& StaticTypeOf(const IShape*) {
    // No constructor is registered for the interface, and CreateInstance on it is expected to
    // throw MissingMethodException.
    static const Type& t = Type::Register<IShape>("Fx.IShape", "FxTypes").AsInterface().Done();
    return t;
}

class Base : public Object {
public:
    static const Type& StaticType();
    // Reports the run-time type of an object held through a base pointer. A subclass that left out
    // its own override would be taken for its parent.
    const Type* GetType() const noexcept override { return &StaticType(); }

    int32_t mBase = 1;
    static inline int32_t sCount = 10;
    int32_t Twice(int32_t v) const { return v * 2; }
    static std::string Hello() { return "base"; }
    static std::string BaseOnly() { return "base only"; }
    // Not virtual in C++ despite its name. Derived declares the same signature, so picking the
    // right one by name is left to the reflection lookup.
    std::string Virtual() const { return "base"; }

protected:
    int32_t Guarded() const { return 5; }

private:
    int32_t mSecret = 7;
    int32_t Secret() const { return mSecret; }
};

// Being a member function, this may take the addresses of the private and protected members, which
// a free StaticTypeOf could not. Visibility is passed by hand because a member pointer carries no
// access level.
const Type& Base::StaticType() {
    static const Type& t = Type::Register<Base>("Fx.Base", "FxTypes")
                               .Field("mBase", &Base::mBase)
                               .Field("mSecret", &Base::mSecret, Visibility::Private)
                               .StaticField("sCount", &Base::sCount)
                               .Method("Twice", &Base::Twice)
                               .Method("Hello", &Base::Hello)
                               .Method("BaseOnly", &Base::BaseOnly)
                               .Method("Virtual", &Base::Virtual)
                               .Method("Guarded", &Base::Guarded, Visibility::Protected)
                               .Method("Secret", &Base::Secret, Visibility::Private)
                               .Constructor<>()
                               .Done();
    return t;
}

class Derived : public Base, public IShape {
public:
    static const Type& StaticType();
    const Type* GetType() const noexcept override { return &StaticType(); }

    Derived() = default;
    // mBase belongs to Base, so it cannot appear in this constructor's initializer list and is
    // assigned in the body.
    explicit Derived(int32_t b) { mBase = b; }

    Point mPos{1, 2};
    std::string mName = "d";
    Color mColor = Color::Red;
    std::shared_ptr<Base> mOther;
    // Holds one Int32 element. The element type is stored next to the items, and the list tests
    // expect this array to report itself as System.Int32[] and to widen stored values to Int32.
    std::shared_ptr<ValueArray> mItems = std::make_shared<ValueArray>(ValueArray{&Type::Of<int32_t>(), {Value(1)}});
    double mReal = 0;

    float Area() const override { return 2; }
    static std::string Hello() { return "derived"; }
    std::string Virtual() const { return "derived"; }
    // The Pick, Obj and Pair functions have distinct C++ names so that their addresses can be
    // taken without a cast; registration then puts them under shared names to form overload sets.
    std::string PickInt(int32_t) { return "int"; }
    std::string PickDouble(double) { return "double"; }
    std::string PickString(std::string) { return "string"; }
    std::string PickBase(std::shared_ptr<Base>) { return "base"; }
    std::string PickDerived(std::shared_ptr<Derived>) { return "derived"; }
    std::string LongDouble(int64_t, double) { return "long,double"; }
    std::string DoubleLong(double, int64_t) { return "double,long"; }
    void Touch() { ++touched; }
    // Getter and setter deal in const references, yet the property type is expected to be plain
    // std::string.
    const std::string& Name() const { return mName; }
    void SetName(const std::string& n) { mName = n; }
    int touched = 0;
};

const Type& Derived::StaticType() {
    // Repeating a method name adds an overload. Visibility comes from these calls and not from C++
    // access: mColor is a public member but is registered as private, so a search for public
    // fields must miss it. Hello is a static function, which its plain function pointer type
    // reveals without a separate call.
    static const Type& t = Type::Register<Derived>("Fx.Derived", "FxTypes")
                               .Base<Base>()
                               .Interface<IShape>()
                               .Field("mPos", &Derived::mPos)
                               .Field("mName", &Derived::mName)
                               .Field("mColor", &Derived::mColor, Visibility::Private)
                               .Field("mOther", &Derived::mOther)
                               .Field("mItems", &Derived::mItems)
                               .Field("mReal", &Derived::mReal)
                               .Method("Hello", &Derived::Hello)
                               .Method("Virtual", &Derived::Virtual)
                               .Method("Pick", &Derived::PickInt)
                               .Method("Pick", &Derived::PickDouble)
                               .Method("Pick", &Derived::PickString)
                               .Method("Obj", &Derived::PickBase)
                               .Method("Obj", &Derived::PickDerived)
                               .Method("Pair", &Derived::LongDouble)
                               .Method("Pair", &Derived::DoubleLong)
                               .Method("Touch", &Derived::Touch)
                               .Method("Area", &Derived::Area)
                               .Property("Name", &Derived::Name, &Derived::SetName)
                               .Constructor<>()
                               .Constructor<int32_t>()
                               .Done();
    return t;
}

// An engine-object base and a component below it.
class Thing : public Object {
public:
    static const Type& StaticType() {
        static const Type& t =
            Type::Register<Thing>("Fx.Thing", "FxEngine").Flags(TypeFlags::EngineObject).Done();
        return t;
    }
    const Type* GetType() const noexcept override { return &StaticType(); }
    // Answers for an object what TypeFlags::EngineObject answers for the descriptor. The two are
    // set separately here, so a change to one needs the same change to the other.
    bool IsEngineObject() const noexcept override { return true; }
};
class Part : public Thing {
public:
    static const Type& StaticType() {
        // Sets just the Component flag; the engine-object flag has to arrive through
        // Base<Thing>().
        static const Type& t =
            Type::Register<Part>("Fx.Part", "FxEngine").Base<Thing>().Flags(TypeFlags::Component).Done();
        return t;
    }
    const Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace fx

using fx::Base;
using fx::Derived;

namespace {

// Without DeclaredOnly the search also climbs to base types, where public and protected members
// are found but private ones stay hidden.
const BindingFlags kInstanceAll = BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic;
// DeclaredOnly limits the search to the type itself, so a static of Base is not found through
// Derived.
const BindingFlags kStaticDeclared =
    BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::DeclaredOnly;

// Returns the text of the expected exception. The caller names E and F is deduced; an exception of
// another type passes through and fails the test, while a call that does not throw yields a text
// that matches no expected message.
template <typename E, typename F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace

TEST(Type, DescriptorsAndFlags) {
    // Descriptors are unique per type, so the tests compare types by address.
    const Type& d = Type::Of<Derived>();
    EXPECT_EQ(d.Name(), "Derived");
    EXPECT_EQ(d.FullName(), "Fx.Derived");
    EXPECT_EQ(d.GetModule().Name(), "FxTypes");
    EXPECT_EQ(d.BaseType(), &Type::Of<Base>());
    // Base registers no base type, and the root object type is expected to be filled in for it.
    EXPECT_EQ(Type::Of<Base>().BaseType(), &Type::ObjectType());
    ASSERT_EQ(d.Interfaces().size(), 1u);
    EXPECT_TRUE(d.IsClass());
    EXPECT_FALSE(d.IsValueType());
    EXPECT_TRUE(Type::Of<fx::IShape>().IsInterface());
    EXPECT_FALSE(Type::Of<fx::IShape>().IsClass());

    const Type& color = Type::Of<fx::Color>();
    EXPECT_TRUE(color.IsEnum() && color.IsValueType());
    EXPECT_EQ(color.EnumUnderlyingType(), &Type::Of<int32_t>());
    EXPECT_TRUE(Type::Of<fx::Point>().IsValueType());
    EXPECT_TRUE(Type::Of<int32_t>().IsPrimitive());
    // Strings count as a reference type, which is why an empty Value later fits a string parameter
    // but not an int or double one.
    EXPECT_FALSE(Type::Of<std::string>().IsValueType());

    // Engine flags pass down to subclasses.
    EXPECT_TRUE(Type::Of<fx::Part>().IsEngineObject());
    EXPECT_TRUE(Type::Of<fx::Part>().IsComponent());
    // Flags travel down the hierarchy and not up: Part being a component says nothing about Thing.
    EXPECT_FALSE(Type::Of<fx::Thing>().IsComponent());

    const Type& arr = Type::Of<int32_t>().MakeArrayType();
    // Asking twice must give the same descriptor, otherwise array types could not be compared by
    // address.
    EXPECT_EQ(&arr, &Type::Of<int32_t>().MakeArrayType());
    EXPECT_EQ(arr.FullName(), "System.Int32[]");
    EXPECT_TRUE(arr.IsArray() && arr.IsList());
    EXPECT_EQ(arr.ElementType(), &Type::Of<int32_t>());
}

TEST(Type, Assignability) {
    const Type &b = Type::Of<Base>(), &d = Type::Of<Derived>(), &shape = Type::Of<fx::IShape>(),
               &obj = Type::ObjectType();
    // The two answers are kept apart because a type is assignable to itself, to its interfaces
    // and, for arrays of classes, to arrays of a base, without being a subclass in those cases.
    struct Case {
        const Type* to;
        const Type* from;
        bool assignable;
        bool subclass;  // `from` strictly below `to`
    };
    // Assignability concerns type relations, not value conversion: Int64 does not accept Int32
    // here, although storing an Int16 into a double field widens it. Arrays follow the same line,
    // so Derived[] fits Base[] while Int32[] does not fit Int64[]. A null source fits nothing.
    const Case cases[] = {
        {&b, &d, true, true},
        {&d, &b, false, false},
        {&b, &b, true, false},
        {&shape, &d, true, false},
        {&shape, &b, false, false},
        {&obj, &d, true, true},
        {&obj, &Type::Of<int32_t>(), true, true},
        {&Type::Of<int64_t>(), &Type::Of<int32_t>(), false, false},
        {&b.MakeArrayType(), &d.MakeArrayType(), true, false},
        {&Type::Of<int64_t>().MakeArrayType(), &Type::Of<int32_t>().MakeArrayType(), false, false},
        {&b, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to->FullName() + " <- " + (c.from ? c.from->FullName() : "null"));
        EXPECT_EQ(c.to->IsAssignableFrom(c.from), c.assignable);
        // The null row has no source type to call IsSubclassOf on.
        if (c.from) {
            EXPECT_EQ(c.from->IsSubclassOf(c.to), c.subclass);
        }
    }
    EXPECT_TRUE(d.IsSubclassOf(obj));
    EXPECT_FALSE(d.IsSubclassOf(shape));  // interfaces are not base types

    auto derived = std::make_shared<Derived>();
    EXPECT_TRUE(b.IsInstanceOfType(*derived));
    EXPECT_TRUE(shape.IsInstanceOfType(Value::FromObject(derived)));
    EXPECT_FALSE(d.IsInstanceOfType(*std::make_shared<Base>()));
    // An empty Value holds no object, so it is not an instance even of a reference type.
    EXPECT_FALSE(b.IsInstanceOfType(Value()));
}

TEST(Type, LookupAcrossModules) {
    // The results are dropped on purpose: these calls register the types, and without them the
    // searches below would depend on other tests having run first.
    Type::Of<Derived>();
    Type::Of<fx::Part>();
    const Type& intArray = Type::Of<int32_t>().MakeArrayType();
    EXPECT_EQ(Type::Find("Fx.Derived"), &Type::Of<Derived>());
    EXPECT_EQ(Type::Find("Fx.Derived, FxTypes"), &Type::Of<Derived>());
    // Blanks around the name and the module are ignored, and the version part does not affect the
    // match.
    EXPECT_EQ(Type::Find(" Fx.Derived ,  FxTypes , Version=1.0"), &Type::Of<Derived>());
    // FxEngine exists because Part was touched above, so this row covers a known module that lacks
    // the type; the next one covers an unknown module.
    EXPECT_EQ(Type::Find("Fx.Derived, FxEngine"), nullptr);
    EXPECT_EQ(Type::Find("Fx.Derived, NoSuchModule"), nullptr);
    // Find wants the full name with its namespace; the short name works through FindByName.
    EXPECT_EQ(Type::Find("Derived"), nullptr);
    EXPECT_EQ(Type::FindByName("Derived"), &Type::Of<Derived>());
    EXPECT_EQ(Type::Find("System.Int32"), &Type::Of<int32_t>());
    EXPECT_EQ(Type::Find("System.Int32[]"), &intArray);
    EXPECT_EQ(Type::Find("Fx.Nothing"), nullptr);

    auto loaded = Module::Loaded();
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.front(), &Module::Core());
    EXPECT_EQ(Module::Core().Name(), "corelib");
    const Module& fxTypes = *Module::Find("FxTypes");
    EXPECT_EQ(fxTypes.FindType("Fx.Base"), &Type::Of<Base>());
    EXPECT_EQ(fxTypes.FindTypeByName("Base"), &Type::Of<Base>());
    // The optional second argument becomes the full name; a module loaded without it uses its
    // plain name, as the next check shows.
    EXPECT_EQ(Module::Load("FxQualified", "FxQualified, Version=1.0.0.0").FullName(), "FxQualified, Version=1.0.0.0");
    EXPECT_EQ(Module::Load("FxTypes").FullName(), "FxTypes");
}

namespace {
// Two distinct C++ types that get registered under one full name in different modules, which makes
// search order visible.
struct DupA : Object {};
struct DupB : Object {};
}  // namespace

TEST(Type, ModuleListSearchesInListOrder) {
    const Type& a = Type::Register<DupA>("Fx.Dup", "FxDupA").Done();
    const Type& b = Type::Register<DupB>("Fx.Dup", "FxDupB").Done();
    EXPECT_EQ(Type::Find("Fx.Dup, FxDupB"), &b);

    ModuleList list;
    // The return value is the number of modules added, so an unknown name gives 0 and leaves the
    // list as it was.
    EXPECT_EQ(list.AddByName("FxDupB"), 1u);
    EXPECT_EQ(list.AddByName("NoSuchModule"), 0u);
    // Inserting at index 0 puts FxDupA ahead of FxDupB, so the lookup must return a; once FxDupA
    // is removed, the same lookup falls through to b.
    list.Insert(0, *Module::Find("FxDupA"));
    EXPECT_TRUE(list.Contains("FxDupA"));
    EXPECT_EQ(list.FindType("Fx.Dup"), &a);
    EXPECT_TRUE(list.RemoveByName("FxDupA"));
    EXPECT_FALSE(list.RemoveByName("FxDupA"));
    EXPECT_EQ(list.FindType("Fx.Dup"), &b);
    list.Clear();
    EXPECT_EQ(list.FindType("Fx.Dup"), nullptr);
    // The name Fx.Dup2 is new, but DupA already has a descriptor, and a C++ type may be registered
    // only once.
    EXPECT_THROW(Type::Register<DupA>("Fx.Dup2", "FxDupA"), InvalidOperationException);
}

TEST(Type, FieldsGetSetAndLookupSets) {
    auto obj = std::make_shared<Derived>();
    // The Value shares the object with obj, so writes through target can be checked directly on
    // obj.
    Value target = Value::FromObject(obj);
    const Type& d = Type::Of<Derived>();

    // Inherited public field, own private field, inherited private field not visible.
    ASSERT_NE(d.GetField("mBase", kInstanceAll), nullptr);
    // An inherited member keeps the type that declared it, even when found through the subclass.
    EXPECT_EQ(d.GetField("mBase", kInstanceAll)->declaringType, &Type::Of<Base>());
    EXPECT_EQ(d.GetField("mColor", BindingFlags::Instance | BindingFlags::Public), nullptr);
    ASSERT_NE(d.GetField("mColor", kInstanceAll), nullptr);
    EXPECT_EQ(d.GetField("mSecret", kInstanceAll), nullptr);
    ASSERT_NE(Type::Of<Base>().GetField("mSecret", kInstanceAll), nullptr);
    // The private field is reachable by asking Base itself, and a Derived object is a valid target
    // for it.
    EXPECT_EQ(Type::Of<Base>().GetField("mSecret", kInstanceAll)->GetValue(target).ToInt32(), 7);
    EXPECT_EQ(d.GetField("mBase", kInstanceAll | BindingFlags::DeclaredOnly), nullptr);

    const FieldInfo& name = *d.GetField("mName");
    EXPECT_EQ(name.fieldType, &Type::Of<std::string>());
    name.SetValue(target, Value("new"));
    EXPECT_EQ(obj->mName, "new");
    EXPECT_EQ(name.GetValue(target).ToStringValue(), "new");
    EXPECT_EQ(MessageOf<ArgumentException>([&] { name.SetValue(target, Value(5)); }),
              "Object of type 'System.Int32' cannot be converted to type 'System.String'.");

    const FieldInfo& real = *d.GetField("mReal");
    real.SetValue(target, Value(int16_t{3}));  // widening
    EXPECT_EQ(obj->mReal, 3.0);
    // Numbers widen but text is not parsed: a string holding a digit is still refused.
    EXPECT_THROW(real.SetValue(target, Value("3")), ArgumentException);
    real.SetValue(target, Value());  // none gives the empty value
    EXPECT_EQ(obj->mReal, 0.0);

    const FieldInfo& color = *d.GetField("mColor", kInstanceAll);
    EXPECT_EQ(color.GetValue(target), Value::FromEnum(fx::Color::Red));
    color.SetValue(target, Value::FromEnum(fx::Color::Green));
    EXPECT_EQ(obj->mColor, fx::Color::Green);
    // 2 is the number behind Green, but a plain Int32 is not accepted for an enum field; it has to
    // be boxed as the enum.
    EXPECT_THROW(color.SetValue(target, Value(2)), ArgumentException);

    const FieldInfo& other = *d.GetField("mOther");
    auto base = std::make_shared<Base>();
    other.SetValue(target, Value::FromObject(base));
    EXPECT_EQ(obj->mOther, base);
    other.SetValue(target, Value::FromObject(std::make_shared<Derived>()));  // subclass
    other.SetValue(target, Value());
    // An empty Value clears a reference field to null, just as it resets a number to zero.
    EXPECT_EQ(obj->mOther, nullptr);

    // Static fields: declared only unless flattened.
    const FieldInfo* count = Type::Of<Base>().GetField("sCount", BindingFlags::Static | BindingFlags::Public);
    ASSERT_NE(count, nullptr);
    // A static field needs no target, so an empty Value is passed. The write hits the real
    // variable and stays at 42 for the rest of the process, so other tests must not count on the
    // initial 10.
    count->SetValue(Value(), Value(42));
    EXPECT_EQ(Base::sCount, 42);
    EXPECT_EQ(d.GetField("sCount", BindingFlags::Static | BindingFlags::Public), nullptr);
    EXPECT_NE(d.GetField("sCount", BindingFlags::Static | BindingFlags::Public | BindingFlags::FlattenHierarchy), nullptr);

    // Errors of targets.
    EXPECT_THROW(name.GetValue(Value()), ArgumentException);
    // A Base object has no mName, so a target of the wrong class is refused in the same way as an
    // empty one.
    EXPECT_THROW(name.GetValue(Value::FromObject(std::make_shared<Base>())), ArgumentException);
}

TEST(Type, StructMembersWorkOnACopy) {
    auto obj = std::make_shared<Derived>();
    Value target = Value::FromObject(obj);
    const FieldInfo& pos = *Type::Of<Derived>().GetField("mPos");
    Value p = pos.GetValue(target);
    ASSERT_EQ(p.Kind(), ValueKind::Struct);

    const FieldInfo& x = *Type::Of<fx::Point>().GetField("x");
    x.SetValue(p, Value(9.0f));
    EXPECT_EQ(x.GetValue(p).ToFloat(), 9.0f);
    EXPECT_EQ(obj->mPos.x, 1.0f);  // the write stayed in the copy

    pos.SetValue(target, p);  // storing the copy back reaches the owner
    EXPECT_EQ(obj->mPos.x, 9.0f);

    const PropertyInfo& sum = *Type::Of<fx::Point>().GetProperty("sum");
    // x is 9 after the write above and y is still 2, so the sum is 11.
    EXPECT_EQ(sum.GetValue(p), Value(11.0f));
    sum.SetValue(p, Value(20));  // int widens to float; the struct value itself changes
    EXPECT_EQ(p.As<fx::Point>(), (fx::Point{18, 2}));
    EXPECT_EQ(obj->mPos.x, 9.0f);

    EXPECT_EQ(Type::Of<fx::Point>().CreateInstance(), Value::FromStruct(Type::Of<fx::Point>(), fx::Point{}));
    // The second argument is an Int32 and widens to float, so constructor arguments follow the
    // same conversion as field writes.
    std::vector<Value> xy{Value(1.0f), Value(2)};
    EXPECT_EQ(Type::Of<fx::Point>().CreateInstance(xy).As<fx::Point>(), (fx::Point{1, 2}));
}

TEST(Type, ListsAndArrays) {
    auto obj = std::make_shared<Derived>();
    Value items = Type::Of<Derived>().GetField("mItems")->GetValue(Value::FromObject(obj));
    // Taken from the value at hand rather than from the field, so the array object itself must
    // know its element type.
    const Type& arr = *items.GetType();
    EXPECT_EQ(arr.FullName(), "System.Int32[]");
    EXPECT_EQ(arr.ListLength(items), 1);
    arr.ListSet(items, 0, Value(int16_t{5}));  // widened to the element type
    EXPECT_EQ(obj->mItems->items[0], Value(5));  // the array is shared with the owner
    EXPECT_EQ(arr.ListGet(items, 0), Value(5));
    // The array has one element, so 1 is the first index past the end. Arrays raise
    // IndexOutOfRangeException, whereas the registered list in the next test raises
    // ArgumentOutOfRangeException.
    EXPECT_THROW(arr.ListGet(items, 1), IndexOutOfRangeException);
    EXPECT_THROW(arr.ListSet(items, -1, Value(1)), IndexOutOfRangeException);
    EXPECT_THROW(arr.ListSet(items, 0, Value("x")), ArgumentException);
    EXPECT_THROW(Type::Of<Derived>().ListLength(Value::FromObject(obj)), ArgumentException);
}

TEST(Type, ListAccessOfRegisteredClass) {
    struct Bag : Object {
        std::vector<int32_t> data{1, 2, 3};
    };
    // A class becomes a list by supplying length, get and set callbacks plus an element type. The
    // callbacks index the vector without a bounds check, so ListGet has to reject index 3 of a
    // three-element list before calling them.
    const Type& bag = Type::Register<Bag>("Fx.Bag", "FxTypes")
                          .List({[](const Value& l) { return static_cast<int64_t>(l.As<std::shared_ptr<Bag>>()->data.size()); },
                                 [](const Value& l, int64_t i) { return Value(l.As<std::shared_ptr<Bag>>()->data[i]); },
                                 [](const Value& l, int64_t i, const Value& v) {
                                     l.As<std::shared_ptr<Bag>>()->data[i] = v.ToInt32();
                                 }},
                                &Type::Of<int32_t>())
                          .Done();
    auto b = std::make_shared<Bag>();
    Value v = Value::FromObject(b);
    EXPECT_TRUE(bag.IsList());
    EXPECT_EQ(bag.ListLength(v), 3);
    bag.ListSet(v, 2, Value(uint8_t{9}));
    EXPECT_EQ(b->data[2], 9);
    EXPECT_EQ(bag.ListGet(v, 0), Value(1));
    EXPECT_THROW(bag.ListGet(v, 3), ArgumentOutOfRangeException);
}

TEST(Type, OverloadResolution) {
    auto obj = std::make_shared<Derived>();
    Value target = Value::FromObject(obj);
    const Type& d = Type::Of<Derived>();
    // Folds a result or a thrown corelib exception into one string, so that successes and failures
    // can share a table and the exception kind is checked along with its message.
    auto call = [&](const char* name, std::vector<Value> args) -> std::string {
        try {
            return d.InvokeMethod(name, kInstanceAll, target, args).ToStringValue();
        } catch (const Exception& e) {
            return std::string(e.KindName()) + ": " + e.what();
        }
    };
    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* result;
    };
    // An overload wins when its parameters are the closer fit. Int16 fits both Int32 and Double,
    // but Int32 itself widens to Double, so Int32 is closer. For Pair with two Int32 arguments,
    // one overload is closer in the first position (Int64) and the other in the second, so neither
    // wins and the call is ambiguous. Bool fits no Pick overload, and a wrong argument count is
    // also reported as a missing method.
    const Case cases[] = {
        {"Pick", {Value(5)}, "int"},                    // exact
        {"Pick", {Value(int16_t{5})}, "int"},           // widening: Int32 beats Double
        {"Pick", {Value(u'a')}, "int"},                 // char widens to Int32
        {"Pick", {Value(5.0f)}, "double"},              // float widens to Double only
        {"Pick", {Value(5.0)}, "double"},
        {"Pick", {Value(int64_t{5})}, "double"},        // Int64 widens to Double
        {"Pick", {Value("s")}, "string"},
        {"Pick", {Value()}, "string"},                  // none only fits the reference type
        {"Pick", {Value(true)}, "MissingMethodException: Method 'Fx.Derived.Pick' not found."},
        {"Pick", {Value(uint64_t{1}), Value(1)}, "MissingMethodException: Method 'Fx.Derived.Pick' not found."},
        {"Nope", {}, "MissingMethodException: Method 'Fx.Derived.Nope' not found."},
        {"Obj", {Value::FromObject(std::make_shared<Base>())}, "base"},
        {"Obj", {Value::FromObject(std::make_shared<Derived>())}, "derived"},  // most specific
        {"Obj", {Value()}, "derived"},
        {"Pair", {Value(int64_t{1}), Value(1.0)}, "long,double"},
        {"Pair", {Value(1), Value(1)}, "AmbiguousMatchException: Ambiguous match found."},
        {"Twice", {Value(uint8_t{4})}, "8"},             // inherited public instance method
        {"Guarded", {}, "5"},                            // inherited protected
        {"Secret", {}, "MissingMethodException: Method 'Fx.Derived.Secret' not found."},  // inherited private
        {"Virtual", {}, "derived"},                      // the override hides the base method
        {"Area", {}, "2"},
        {"Hello", {}, "MissingMethodException: Method 'Fx.Derived.Hello' not found."},  // static, not instance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(call(c.method, c.args), c.result);
    }

    EXPECT_EQ(d.InvokeMethod("Touch", kInstanceAll, target), Value());  // no result
    EXPECT_EQ(obj->touched, 1);
    // Touch is found, but an instance method cannot run on an empty target, so the error concerns
    // the argument and not a missing method.
    EXPECT_THROW(d.InvokeMethod("Touch", kInstanceAll, Value()), ArgumentException);
    // Without arguments to compare there is nothing to choose between the three Pick overloads.
    EXPECT_THROW(d.GetMethod("Pick", kInstanceAll), AmbiguousMatchException);
    EXPECT_EQ(d.GetMethod("Touch", kInstanceAll)->declaringType, &d);
    EXPECT_EQ(Type::Of<Base>().GetMethod("Secret", kInstanceAll)->visibility, Visibility::Private);
}

TEST(Type, StaticMethodsAreDeclaredOnly) {
    const Type& d = Type::Of<Derived>();
    EXPECT_EQ(d.InvokeMethod("Hello", kStaticDeclared, Value()), Value("derived"));
    EXPECT_EQ(Type::Of<Base>().InvokeMethod("Hello", kStaticDeclared, Value()), Value("base"));
    EXPECT_THROW(d.InvokeMethod("BaseOnly", kStaticDeclared, Value()), MissingMethodException);
    EXPECT_TRUE(d.GetMethods("BaseOnly", BindingFlags::Static | BindingFlags::Public).empty());
    // FlattenHierarchy is what brings in statics of base types; without it the same query is
    // empty.
    EXPECT_EQ(d.GetMethods("BaseOnly", BindingFlags::Static | BindingFlags::Public | BindingFlags::FlattenHierarchy).size(),
              1u);
    EXPECT_TRUE(d.GetMethods("Twice", kStaticDeclared).empty());
}

TEST(Type, PropertiesAndConstructors) {
    const Type& d = Type::Of<Derived>();
    Value obj = d.CreateInstance();
    ASSERT_EQ(obj.Kind(), ValueKind::Object);
    const PropertyInfo& name = *d.GetProperty("Name");
    EXPECT_EQ(name.propertyType, &Type::Of<std::string>());
    EXPECT_EQ(name.GetValue(obj), Value("d"));
    name.SetValue(obj, Value("renamed"));
    EXPECT_EQ(obj.As<std::shared_ptr<Derived>>()->mName, "renamed");
    EXPECT_EQ(d.GetProperty("Missing"), nullptr);

    // Int16 widens to the Int32 constructor parameter, and mBase shows that this constructor ran
    // and not the default one, which would leave 1.
    std::vector<Value> args{Value(int16_t{8})};
    EXPECT_EQ(d.CreateInstance(args).As<std::shared_ptr<Derived>>()->mBase, 8);
    std::vector<Value> bad{Value("x")};
    EXPECT_EQ(MessageOf<MissingMethodException>([&] { d.CreateInstance(bad); }),
              "Constructor on type 'Fx.Derived' not found.");
    EXPECT_THROW(Type::Of<fx::IShape>().CreateInstance(), MissingMethodException);

    // An indexed property with explicit accessors.
    struct Grid : Object {
        int cells[4] = {0, 1, 2, 3};
    };
    // Filled in by hand because the accessors take an index, which the getter and setter pair used
    // for Name has no room for.
    PropertyInfo item;
    item.name = "Item";
    item.propertyType = &Type::Of<int32_t>();
    item.indexParameters = {&Type::Of<int32_t>()};
    // Reads i[0] without checking that it exists. The number of indexes must therefore be checked
    // against indexParameters before the getter runs; the last check of this test passes none and
    // expects ArgumentException.
    item.getter = [](const Value& t, std::span<const Value> i) {
        return Value(t.As<std::shared_ptr<Grid>>()->cells[i[0].ToInt32()]);
    };
    item.setter = [](Value& t, const Value& v, std::span<const Value> i) {
        t.As<std::shared_ptr<Grid>>()->cells[i[0].ToInt32()] = v.ToInt32();
    };
    // item is moved into the registration, so it must not be read afterwards.
    const Type& grid = Type::Register<Grid>("Fx.Grid", "FxTypes").Property(std::move(item)).Done();
    auto g = std::make_shared<Grid>();
    std::vector<Value> at2{Value(uint8_t{2})};
    grid.GetProperty("Item")->SetValue(Value::FromObject(g), Value(20), at2);
    EXPECT_EQ(g->cells[2], 20);
    EXPECT_EQ(grid.GetProperty("Item")->GetValue(Value::FromObject(g), at2), Value(20));
    EXPECT_THROW(grid.GetProperty("Item")->GetValue(Value::FromObject(g)), ArgumentException);
}

TEST(Type, Enums) {
    const Type& color = Type::Of<fx::Color>();
    EXPECT_EQ(color.EnumParse("Green"), Value::FromEnum(fx::Color::Green));
    EXPECT_EQ(MessageOf<ArgumentException>([&] { color.EnumParse("green"); }), "Requested value 'green' was not found.");
    // Digits are accepted as well as names, and names must match in case.
    EXPECT_EQ(color.EnumParse("2"), Value::FromEnum(fx::Color::Green));
    EXPECT_EQ(color.EnumName(1), "Red");
    EXPECT_EQ(color.EnumName(3), std::nullopt);
    ASSERT_EQ(color.EnumMembers().size(), 2u);

    struct Case {
        Value v;
        const char* result;
    };
    // EnumIsDefined does not widen: Int64 and Byte values of 2 are rejected with an exception,
    // although 2 is a member, while an Int32 3 is a proper question answered with false.
    const Case cases[] = {
        {Value(2), "true"},
        {Value(3), "false"},
        {Value("Red"), "true"},
        {Value("red"), "false"},
        {Value::FromEnum(fx::Color::Green), "true"},
        {Value(int64_t{2}),
         "Enum underlying type and the object must be same type or object must be a String. Type passed in was "
         "'System.Int64'; the enum underlying type was 'System.Int32'."},
        {Value(uint8_t{2}),
         "Enum underlying type and the object must be same type or object must be a String. Type passed in was "
         "'System.Byte'; the enum underlying type was 'System.Int32'."},
        {Value::FromEnum(Type::Of<fx::Color>(), 1), "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.DebugString());
        std::string got;
        try {
            got = color.EnumIsDefined(c.v) ? "true" : "false";
        } catch (const ArgumentException& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.result);
    }
    EXPECT_THROW(color.EnumIsDefined(Value()), ArgumentNullException);
    EXPECT_THROW(Type::Of<int32_t>().EnumParse("A"), ArgumentException);
    // The default is the zero value even though Color has no member with that number.
    EXPECT_EQ(color.DefaultValue(), Value::FromEnum(color, 0));
}

TEST(Type, UnregisteredTypeIsAnError) {
    struct Unknown {};
    // TryOf reports a missing registration with null, Of with an exception.
    EXPECT_EQ(Type::TryOf<Unknown>(), nullptr);
    EXPECT_THROW(Type::Of<Unknown>(), InvalidOperationException);
}

namespace {
// Kept for the thread test below: if other code touched this type earlier, its first use would no
// longer happen under contention.
struct Lazy : Object {
    int32_t a = 1, b = 2, c = 3;
    static const Type& StaticType() {
        static const Type& t = Type::Register<Lazy>("Fx.Lazy", "FxTypes")
                                   .Field("a", &Lazy::a)
                                   .Field("b", &Lazy::b)
                                   .Field("c", &Lazy::c)
                                   .Constructor<>()
                                   .Done();
        return t;
    }
    const Type* GetType() const noexcept override { return &StaticType(); }
};
}  // namespace

TEST(Type, FirstUseFromSeveralThreadsSeesTheWholeType) {
    std::vector<std::thread> threads;
    // Several threads may add to the counter at once, so it must be atomic.
    std::atomic<int> complete{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            const Type& t = Type::Of<Lazy>();
            const Type* found = Type::Find("Fx.Lazy");
            // Counts a thread only if the search by name gives the same descriptor, the last
            // registered field is present and the constructor works; a half-built type would fail
            // one of these.
            if (found == &t && t.GetField("c") && t.CreateInstance().Kind() == ValueKind::Object) ++complete;
        });
    // The threads hold references to locals of this test, so they must end before the count is
    // read and before those locals go away.
    for (auto& th : threads) th.join();
    EXPECT_EQ(complete.load(), 4);
}
