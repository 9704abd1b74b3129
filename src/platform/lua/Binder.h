#pragma once
// Lua classes declared from member pointers and free functions. A class is declared with its
// Lua name and base, then its members; each member becomes one guarded lua_CFunction whose
// argument checks and result pushes follow from the C++ types (the runtime's Check*, Push and
// IsArg), so a bound member behaves as a hand-written one:
//
//   luart::Class<"Transform", Transform, Component>(state)
//       .Var<"position", &Transform::position, &Transform::SetPosition>()
//       .ReadOnly<"childCount", &Transform::childCount>()
//       .Method<"GetChild", &Transform::GetChild>()
//       .Methods<"SetParent", SetParent1, SetParent2>()     // chosen by count, then kinds
//       .Raw("LookAt", TrLookAt)                            // a hand-written member
//       .End();
//
// A method is a member function or a free function whose first parameter is the object; a
// static function takes every argument from Lua. A non-const reference parameter of a
// non-object type is an out value: it takes no argument and is returned after the result.
// The texts: a wrong count "no overload for method takes 'n' arguments", a wrong kind "bad
// argument #n to 'M' (T expected, got U)", no overload "invalid arguments to method: X.M", nil
// or destroyed self "attempt to index M on a nil value", a write to a read-only variable
// "the variable 'X.v' is read-only".

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Overload.h"
#include "platform/lua/Stack.h"

namespace luart {

// A name given as a template argument: Method<"SetActive", …>.
template <size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    // The part after the last dot ("ENV.MemoryInfo" -> "MemoryInfo").
    constexpr const char* Last() const {
        const char* last = text;
        for (size_t i = 0; i + 1 < N; ++i)
            if (text[i] == '.') last = text + i + 1;
        return last;
    }
};

namespace bind_detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<torvex::Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};

template <class T>
constexpr bool kIsObjectClass = std::is_base_of_v<corelib::Object, std::remove_cvref_t<T>>;

// A non-const lvalue reference to a plain value: an out value.
template <class P>
constexpr bool kIsOut = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                        !kIsObjectClass<P>;

// What a parameter is read into: its plain type, a string for a string view.
template <class P>
struct StoredOf {
    using Type = std::remove_cvref_t<P>;
};
template <class P>
    requires std::is_same_v<std::remove_cvref_t<P>, std::string_view>
struct StoredOf<P> {
    using Type = std::string;
};
template <class P>
using Stored = typename StoredOf<P>::Type;

}  // namespace bind_detail

// ---- arguments and results by type ----------------------------------------------------------

// An argument type of its own: `static D Check(lua_State*, int)` and `static bool
// Match(lua_State*, int)`.
template <class D>
concept OwnArg = requires(lua_State* L, int pos) {
    { D::Check(L, pos) } -> std::same_as<D>;
    { D::Match(L, pos) } -> std::same_as<bool>;
};

// The Lua value at pos as a D, with the runtime's check for D.
template <class D>
D CheckArg(lua_State* L, int pos) {
    using namespace bind_detail;
    if constexpr (OwnArg<D>) {
        return D::Check(L, pos);
    } else if constexpr (std::is_same_v<D, bool>) {
        return CheckBoolean(L, pos);
    } else if constexpr (std::is_same_v<D, float>) {
        return CheckFloat(L, pos);
    } else if constexpr (std::is_same_v<D, double>) {
        return CheckNumber(L, pos);
    } else if constexpr (std::is_same_v<D, int64_t>) {
        return CheckInt64(L, pos);
    } else if constexpr (std::is_same_v<D, uint64_t>) {
        return CheckUInt64(L, pos);
    } else if constexpr (std::is_same_v<D, uint32_t>) {
        return static_cast<uint32_t>(CheckInt64(L, pos));
    } else if constexpr (std::is_integral_v<D>) {
        return static_cast<D>(CheckInt32(L, pos));
    } else if constexpr (std::is_enum_v<D>) {
        return CheckEnum<D>(L, pos);
    } else if constexpr (std::is_same_v<D, std::string>) {
        return CheckString(L, pos).value_or("");
    } else if constexpr (std::is_same_v<D, std::optional<std::string>>) {
        return CheckString(L, pos);
    } else if constexpr (IsValueTypeTag<D>::value) {
        return CheckValue<D>(L, pos);
    } else if constexpr (std::is_pointer_v<D>) {
        return CheckObject<std::remove_cv_t<std::remove_pointer_t<D>>>(L, pos);
    } else if constexpr (IsRef<D>::value) {
        return D(CheckObject<typename IsRef<D>::Target>(L, pos));
    } else if constexpr (std::is_same_v<D, std::shared_ptr<LuaFunction>>) {
        return CheckLuaFunction(L, pos);
    } else {
        static_assert(IsShared<D>::value, "no Lua argument check for this type");
        using T = typename IsShared<D>::Target;
        if (!CheckObject<T>(L, pos)) return nullptr;
        return std::dynamic_pointer_cast<T>(ToSharedObject(L, pos));
    }
}

// Whether the Lua value at pos would pass CheckArg<D> (used to choose an overload).
template <class D>
bool MatchArg(lua_State* L, int pos) {
    using namespace bind_detail;
    if constexpr (OwnArg<D>) return D::Match(L, pos);
    else if constexpr (std::is_same_v<D, std::optional<std::string>>) return IsArg<std::string>(L, pos);
    else if constexpr (std::is_pointer_v<D>) return IsArg<std::remove_cv_t<std::remove_pointer_t<D>>>(L, pos);
    else if constexpr (IsRef<D>::value) return IsArg<typename IsRef<D>::Target>(L, pos);
    else if constexpr (std::is_same_v<D, std::shared_ptr<LuaFunction>>) return IsArg<LuaFunction>(L, pos);
    else if constexpr (IsShared<D>::value) return IsArg<typename IsShared<D>::Target>(L, pos);
    else return IsArg<D>(L, pos);
}

// Bytes as a native byte array (nil for none).
void PushBytes(lua_State* L, const std::vector<uint8_t>& bytes);
void PushBytes(lua_State* L, const std::optional<std::vector<uint8_t>>& bytes);

// Pushes a result: enums as their enumeration value, engine handles as their object, the rest
// through Push.
template <class R>
void PushResult(lua_State* L, const R& v) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_enum_v<D>) PushEnum(L, v);
    else if constexpr (bind_detail::IsRef<D>::value) Push(L, v.Get());
    else if constexpr (std::is_same_v<D, std::optional<std::vector<uint8_t>>>) PushBytes(L, v);
    else if constexpr (std::is_same_v<D, std::vector<uint8_t>>) PushBytes(L, v);
    else if constexpr (std::is_pointer_v<D>) Push(L, const_cast<std::remove_const_t<std::remove_pointer_t<D>>*>(v));
    else Push(L, v);
}

[[noreturn]] void ThrowArgumentNull(const char* param);

// A string argument that must not be nil: nil raises "Value cannot be null." naming P.
template <Name P>
struct NonNullString {
    std::string value;
    operator const std::string&() const noexcept { return value; }
    static NonNullString Check(lua_State* L, int pos) {
        auto s = CheckString(L, pos);
        if (!s) ThrowArgumentNull(P.text);
        return NonNullString{std::move(*s)};
    }
    static bool Match(lua_State* L, int pos) { return IsArg<std::string>(L, pos); }
};

// A function whose first parameter is a name, taking that name as a NonNullString<P>:
//   .Fn<"GetPersistInt", luart::NonNullFirst<"name", &ENV::GetPersistInt>>()
template <Name P, auto F, class S = decltype(F)>
struct NonNullFirstFn;
template <Name P, auto F, class R, class First, class... A>
struct NonNullFirstFn<P, F, R (*)(First, A...)> {
    static_assert(std::is_same_v<std::remove_cvref_t<First>, std::string> ||
                      std::is_same_v<std::remove_cvref_t<First>, std::string_view>,
                  "the first parameter is not a name");
    static R Call(NonNullString<P> name, A... args) { return F(name.value, std::forward<A>(args)...); }
};
template <Name P, auto F, class R, class First, class... A>
struct NonNullFirstFn<P, F, R (*)(First, A...) noexcept> : NonNullFirstFn<P, F, R (*)(First, A...)> {};
template <Name P, auto F>
inline constexpr auto NonNullFirst = &NonNullFirstFn<P, F>::Call;

// Raised for a member used on nil or on a destroyed engine object.
[[noreturn]] void ThrowNilMember(const char* member);

// The object at index 1 as a T; nil, a destroyed engine object or another class raise.
template <class T>
T& CheckSelf(lua_State* L, const char* member) {
    T* self = CheckObject<T>(L, 1);
    if (!self) ThrowNilMember(member);
    return *self;
}

// ---- calls ----------------------------------------------------------------------------------

namespace bind_detail {

template <class... P>
struct List {
    static constexpr int kSize = sizeof...(P);
};

// The shape of a callable: result, parameters (without the object of a member function) and
// the class of a member function.
template <class F>
struct Sig;
template <class R, class... P>
struct Sig<R (*)(P...)> {
    using Ret = R;
    using Params = List<P...>;
    using Class = void;
};
template <class R, class... P>
struct Sig<R (*)(P...) noexcept> : Sig<R (*)(P...)> {};
#define LUART_MEMBER_SIG(QUALS)                 \
    template <class R, class C, class... P>     \
    struct Sig<R (C::*)(P...) QUALS> {          \
        using Ret = R;                          \
        using Params = List<P...>;              \
        using Class = C;                        \
    };
LUART_MEMBER_SIG()
LUART_MEMBER_SIG(const)
LUART_MEMBER_SIG(noexcept)
LUART_MEMBER_SIG(const noexcept)
#undef LUART_MEMBER_SIG

template <class L>
struct Tail {
    using Type = List<>;
};
template <class H, class... P>
struct Tail<List<H, P...>> {
    using Type = List<P...>;
};

// Lua positions of the parameters from `first` on (out values take none), and how many Lua
// arguments they take.
template <class... P>
constexpr std::array<int, sizeof...(P)> Positions(int first) {
    std::array<int, sizeof...(P)> at{};
    [[maybe_unused]] int pos = first;
    [[maybe_unused]] size_t i = 0;
    ((at[i++] = kIsOut<P> ? 0 : pos++), ...);
    return at;
}
template <class... P>
constexpr int LuaCount(List<P...>) {
    return ((kIsOut<P> ? 0 : 1) + ... + 0);
}

template <class P>
Stored<P> ReadParam(lua_State* L, int pos) {
    if constexpr (kIsOut<P>) return Stored<P>{};
    else return CheckArg<Stored<P>>(L, pos);
}
template <class P>
decltype(auto) PassParam(Stored<P>& v) {
    if constexpr (std::is_lvalue_reference_v<P>) return (v);
    else return std::move(v);
}

template <class P>
bool MatchParam(lua_State* L, int pos) {
    if constexpr (kIsOut<P>) return true;
    else return MatchArg<Stored<P>>(L, pos);
}

// Pushes the out values in order; returns how many there are.
template <class P>
int PushIfOut(lua_State* L, Stored<P>& v) {
    if constexpr (kIsOut<P>) {
        PushResult(L, v);
        return 1;
    } else {
        return 0;
    }
}
template <class... P, size_t... I>
int PushOuts(lua_State* L, std::tuple<Stored<P>...>& args, std::index_sequence<I...>) {
    return (PushIfOut<P>(L, std::get<I>(args)) + ... + 0);
}

// Calls F with the arguments from Lua position `first` on; self (nullptr for a static
// function) is passed first to a free function or is the object of a member function.
template <auto F, class Self, class... P, size_t... I>
int CallWith([[maybe_unused]] lua_State* L, [[maybe_unused]] Self* self, [[maybe_unused]] int first, List<P...>,
             std::index_sequence<I...> seq) {
    [[maybe_unused]] constexpr auto at = Positions<P...>(0);
    std::tuple<Stored<P>...> args{ReadParam<P>(L, first + at[I])...};
    using R = typename Sig<decltype(F)>::Ret;
    auto call = [&]() -> decltype(auto) {
        if constexpr (std::is_member_function_pointer_v<decltype(F)>) {
            return (self->*F)(PassParam<P>(std::get<I>(args))...);
        } else if constexpr (std::is_void_v<Self>) {
            return F(PassParam<P>(std::get<I>(args))...);
        } else {
            return F(*self, PassParam<P>(std::get<I>(args))...);
        }
    };
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        call();
    } else {
        PushResult(L, call());
        n = 1;
    }
    if constexpr (((kIsOut<P>) || ...)) n += PushOuts<P...>(L, args, seq);
    return n;
}

// What F takes from Lua after the object (a method) or in all (a static function).
template <auto F, bool IsMethod>
struct Shape {
    using S = Sig<decltype(F)>;
    static constexpr bool kMember = std::is_member_function_pointer_v<decltype(F)>;
    using Params = std::conditional_t<IsMethod && !kMember, typename Tail<typename S::Params>::Type,
                                      typename S::Params>;
    static constexpr int kLua = LuaCount(Params{});
};

template <class... P>
constexpr auto Seq(List<P...>) {
    return std::index_sequence_for<P...>{};
}

// Whether the arguments from `first` on fit the parameters (self excluded).
template <class... P, size_t... I>
bool MatchFrom([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, List<P...>, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto at = Positions<P...>(0);
    return (MatchParam<P>(L, first + at[I]) && ... && true);
}
// The receiver fits a method when it is nil, a T, or one of ours whose object is gone (the
// call then raises the nil-member text).
template <class T>
bool MatchSelf(lua_State* L) {
    return IsArg<T>(L, 1) || (ObjectTranslator::ClassAt(L, 1) && !ToObject(L, 1));
}
template <class T, auto F>
bool MatchMethod(lua_State* L) {
    using P = typename Shape<F, true>::Params;
    return MatchSelf<T>(L) && MatchFrom(L, 2, P{}, Seq(P{}));
}
template <auto F>
bool MatchStatic(lua_State* L) {
    using P = typename Shape<F, false>::Params;
    return MatchFrom(L, 1, P{}, Seq(P{}));
}

// ---- member bodies ----

template <class T, Name N, auto F>
int MethodCall(lua_State* L) {
    using Sh = Shape<F, true>;
    T& self = CheckSelf<T>(L, N.text);
    return CallWith<F>(L, &self, 2, typename Sh::Params{}, Seq(typename Sh::Params{}));
}
template <class T, Name N, auto F>
int MethodBody(lua_State* L) {
    CheckArgsCount(L, 1 + Shape<F, true>::kLua);
    return MethodCall<T, N, F>(L);
}

template <auto F>
int StaticCall(lua_State* L) {
    using Sh = Shape<F, false>;
    return CallWith<F>(L, static_cast<void*>(nullptr), 1, typename Sh::Params{}, Seq(typename Sh::Params{}));
}
template <auto F>
int StaticBody(lua_State* L) {
    CheckArgsCount(L, Shape<F, false>::kLua);
    return StaticCall<F>(L);
}

[[noreturn]] void ThrowNoOverload(lua_State* L, const char* cls, const char* method);

template <class T, Name Q, Name N, auto... F>
int MethodsBody(lua_State* L) {
    const int n = lua_gettop(L);
    int results = -1;
    ((results < 0 && n == 1 + Shape<F, true>::kLua && MatchMethod<T, F>(L)
          ? (results = MethodCall<T, N, F>(L))
          : 0),
     ...);
    if (results < 0) ThrowNoOverload(L, Q.text, N.text);
    return results;
}
template <Name Q, Name N, auto... F>
int StaticsBody(lua_State* L) {
    const int n = lua_gettop(L);
    int results = -1;
    ((results < 0 && n == Shape<F, false>::kLua && MatchStatic<F>(L)
          ? (results = StaticCall<F>(L))
          : 0),
     ...);
    if (results < 0) ThrowNoOverload(L, Q.text, N.text);
    return results;
}

template <class T, class... A>
int ConstructBody(lua_State* L) {
    CheckArgsCount(L, sizeof...(A));
    [[maybe_unused]] constexpr auto at = Positions<A...>(1);
    [&]<size_t... I>(std::index_sequence<I...>) {
        std::tuple<Stored<A>...> args{ReadParam<A>(L, at[I])...};
        Push(L, std::make_shared<T>(PassParam<A>(std::get<I>(args))...));
    }(std::index_sequence_for<A...>{});
    return 1;
}

// ---- variables ----

// A getter: a data member, a const member function or a free function of the object.
template <class T, Name N, auto G>
int GetBody(lua_State* L) {
    T& self = CheckSelf<T>(L, N.text);
    if constexpr (std::is_member_object_pointer_v<decltype(G)>) PushResult(L, self.*G);
    else if constexpr (std::is_member_function_pointer_v<decltype(G)>) PushResult(L, (self.*G)());
    else PushResult(L, G(self));
    return 1;
}
template <class M>
struct MemberType;
template <class V, class C>
struct MemberType<V C::*> {
    using Type = V;
};
// A setter: a data member, a member function or a free function (object, value); called with
// (obj, v).
template <class T, Name N, auto S>
int SetBody(lua_State* L) {
    T& self = CheckSelf<T>(L, N.text);
    if constexpr (std::is_member_object_pointer_v<decltype(S)>) {
        self.*S = CheckArg<typename MemberType<decltype(S)>::Type>(L, 2);
    } else {
        using P = typename Shape<S, true>::Params;
        CallWith<S>(L, &self, 2, P{}, Seq(P{}));
    }
    return 0;
}

// A static getter: a pointer to a variable or a function with no parameters.
template <auto G>
int StaticGetBody(lua_State* L) {
    if constexpr (std::is_pointer_v<decltype(G)> && !std::is_function_v<std::remove_pointer_t<decltype(G)>>)
        PushResult(L, *G);
    else PushResult(L, G());
    return 1;
}
// A static setter, called with (v).
template <auto S>
int StaticSetBody(lua_State* L) {
    const int pos = lua_gettop(L);
    if constexpr (std::is_pointer_v<decltype(S)> && !std::is_function_v<std::remove_pointer_t<decltype(S)>>) {
        *S = CheckArg<std::remove_cv_t<std::remove_pointer_t<decltype(S)>>>(L, pos);
    } else {
        using P = typename Shape<S, false>::Params;
        CallWith<S>(L, static_cast<void*>(nullptr), pos, P{}, Seq(P{}));
    }
    return 0;
}

}  // namespace bind_detail

// ---- declaration ----------------------------------------------------------------------------

// The members of one class (or static library) being declared; `Q` is the qualified name that
// the "invalid arguments" text uses ("ENV.MemoryInfo"); the Lua name is its last part. T is
// void for a static library.
template <Name Q, class T>
class ClassBinder {
public:
    // Binds into the class (or, with `module`, the module) that `state` has open (the caller
    // opened it); End() closes it.
    explicit ClassBinder(LuaState& state, bool module = false) : state_(state), module_(module) {}

    ClassInfo* Info() const noexcept { return state_.CurrentClass(); }
    LuaState& State() const noexcept { return state_; }

    // obj:M(args): one signature; the count, then each argument is checked.
    template <Name N, auto F>
    ClassBinder& Method() {
        state_.RegFunction(N.text, &Protect<&bind_detail::MethodBody<T, N, F>>);
        return *this;
    }
    // obj:M(args) with several signatures, tried in order by count and then by kinds.
    template <Name N, auto... F>
    ClassBinder& Methods() {
        state_.RegFunction(N.text, &Protect<&bind_detail::MethodsBody<T, Q, N, F...>>);
        return *this;
    }
    // Class.M(args): a static function.
    template <Name N, auto F>
    ClassBinder& Fn() {
        state_.RegFunction(N.text, &Protect<&bind_detail::StaticBody<F>>);
        return *this;
    }
    template <Name N, auto... F>
    ClassBinder& Fns() {
        state_.RegFunction(N.text, &Protect<&bind_detail::StaticsBody<Q, N, F...>>);
        return *this;
    }
    // Class.New(args) -> a new shared T.
    template <class... A>
    ClassBinder& Ctor() {
        state_.RegFunction("New", &Protect<&bind_detail::ConstructBody<T, A...>>);
        return *this;
    }

    // obj.v and obj.v = x.
    template <Name N, auto G, auto S>
    ClassBinder& Var() {
        state_.RegVar(N.text, &Protect<&bind_detail::GetBody<T, N, G>>, &Protect<&bind_detail::SetBody<T, N, S>>);
        return *this;
    }
    // A data member read and written.
    template <Name N, auto M>
    ClassBinder& Field() {
        return Var<N, M, M>();
    }
    // obj.v; writing raises the read-only text.
    template <Name N, auto G>
    ClassBinder& ReadOnly() {
        state_.RegVar(N.text, &Protect<&bind_detail::GetBody<T, N, G>>, nullptr);
        return *this;
    }
    // Class.v and Class.v = x.
    template <Name N, auto G, auto S>
    ClassBinder& StaticVar() {
        state_.RegVar(N.text, &Protect<&bind_detail::StaticGetBody<G>>, &Protect<&bind_detail::StaticSetBody<S>>);
        return *this;
    }
    // A static variable read and written through a pointer.
    template <Name N, auto P>
    ClassBinder& StaticField() {
        return StaticVar<N, P, P>();
    }
    template <Name N, auto G>
    ClassBinder& StaticReadOnly() {
        state_.RegVar(N.text, &Protect<&bind_detail::StaticGetBody<G>>, nullptr);
        return *this;
    }
    ClassBinder& Constant(const char* name, double value) {
        state_.RegConstant(name, value);
        return *this;
    }

    // Hand-written members, for semantics the types do not carry.
    ClassBinder& Raw(const char* name, lua_CFunction fn) {
        state_.RegFunction(name, fn);
        return *this;
    }
    ClassBinder& RawVar(const char* name, lua_CFunction get, lua_CFunction set) {
        state_.RegVar(name, get, set);
        return *this;
    }

    void End() {
        if (module_) state_.EndModule();
        else state_.EndClass();
    }

private:
    LuaState& state_;
    bool module_;
};

// Opens the Lua class `Q` (its last part) of T derived from Base's class.
template <Name Q, class T, class Base = corelib::Object>
ClassBinder<Q, T> Class(LuaState& state) {
    state.BeginClass<T, Base>(Q.Last());
    return ClassBinder<Q, T>(state);
}
// Opens the static library `Q`.
template <Name Q>
ClassBinder<Q, void> StaticLib(LuaState& state) {
    state.BeginStaticLibs(Q.Last());
    return ClassBinder<Q, void>(state);
}

// Opens (or reuses) the module table `Q` for functions only (Fn, Fns, Raw, Constant).
template <Name Q>
ClassBinder<Q, void> Module(LuaState& state) {
    state.BeginModule(Q.Last());
    return ClassBinder<Q, void>(state, true);
}

// An enum table: Enum<Space>(state, "Space").Value("World", Space::World).End().
template <class E>
class EnumBinder {
public:
    EnumBinder(LuaState& state, const char* name) : state_(state) { state_.BeginEnum<E>(name); }
    EnumBinder& Value(const char* name, E value) {
        state_.RegEnumValue(name, static_cast<int32_t>(value));
        return *this;
    }
    void End() { state_.EndEnum(); }

private:
    LuaState& state_;
};
template <class E>
EnumBinder<E> Enum(LuaState& state, const char* name) {
    return EnumBinder<E>(state, name);
}

}  // namespace luart
