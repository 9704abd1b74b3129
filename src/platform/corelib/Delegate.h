#pragma once
// Callbacks with identity. A Delegate is keyed by (target, member), so two delegates for the same
// member of the same object compare equal and can be removed from an Event by value. The target
// is held weakly: a delegate whose owner is gone or destroyed is no longer available.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Object.h"

namespace corelib {

// Identity of a delegate: the target it is bound to (nullptr for a class-level function) and
// the bytes of the member it calls (a function or member-function pointer, or any small key).
class DelegateKey {
public:
    static constexpr size_t kMaxMemberSize = 32;

    DelegateKey() = default;
    DelegateKey(const void* target, const void* memberBytes, size_t size);
    template <typename M>
    static DelegateKey Of(const void* target, const M& member) {
        static_assert(std::is_trivially_copyable_v<M> && sizeof(M) <= kMaxMemberSize, "member key too large");
        return DelegateKey(target, &member, sizeof(M));
    }

    const void* Target() const { return target_; }
    bool operator==(const DelegateKey& o) const = default;
    size_t Hash() const;

private:
    const void* target_ = nullptr;
    std::array<unsigned char, kMaxMemberSize> member_{};
    uint8_t size_ = 0;
};

template <typename Sig>
class Delegate;

template <typename R, typename... A>
class Delegate<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    Delegate() = default;
    Delegate(std::nullptr_t) {}
    // A class-level function.
    Delegate(R (*fn)(A...)) {
        if (fn) {
            fn_ = fn;
            key_ = DelegateKey::Of(nullptr, fn);
        }
    }

    // A member function of an object, held weakly. Calling it after the owner is gone throws
    // NullReferenceException.
    template <typename T, typename M>
        requires std::is_member_function_pointer_v<M>
    static Delegate Bind(const std::shared_ptr<T>& owner, M member) {
        static_assert(std::is_base_of_v<Object, T>, "delegate owners derive from corelib::Object");
        if (!owner) throw ArgumentNullException("target");
        std::weak_ptr<T> weak = owner;
        Delegate d;
        d.fn_ = [weak, member](A... args) -> R {
            auto self = weak.lock();
            if (!self) throw NullReferenceException();
            return ((*self).*member)(std::forward<A>(args)...);
        };
        d.key_ = DelegateKey::Of(static_cast<const Object*>(owner.get()), member);
        d.owner_ = std::static_pointer_cast<Object>(owner);
        d.hasOwner_ = true;
        return d;
    }
    template <typename T, typename M>
        requires std::is_member_function_pointer_v<M>
    static Delegate Bind(T* owner, M member) {
        if (!owner) throw ArgumentNullException("target");
        auto shared = std::static_pointer_cast<T>(owner->shared_from_this());
        return Bind(shared, member);
    }
    // Explicit identity, class-level (always available while set).
    static Delegate Keyed(Function fn, DelegateKey key) {
        Delegate d;
        if (fn) {
            d.fn_ = std::move(fn);
            d.key_ = key;
        }
        return d;
    }
    // Explicit identity with an owner that decides availability.
    static Delegate Keyed(Function fn, DelegateKey key, std::weak_ptr<Object> owner) {
        Delegate d = Keyed(std::move(fn), key);
        if (d.fn_) {
            d.owner_ = std::move(owner);
            d.hasOwner_ = true;
        }
        return d;
    }

    explicit operator bool() const { return static_cast<bool>(fn_); }
    bool IsNone() const { return !fn_; }
    // None: false; class-level: true; otherwise the owner exists and is not destroyed.
    bool IsAvailable() const {
        if (!fn_) return false;
        if (!hasOwner_) return true;
        auto owner = owner_.lock();
        return owner && owner->IsAlive();
    }
    bool IsStatic() const { return fn_ && !hasOwner_; }
    // The owner while it exists.
    std::shared_ptr<Object> Target() const { return owner_.lock(); }
    const DelegateKey& Key() const { return key_; }

    R operator()(A... args) const {
        if (!fn_) throw NullReferenceException();
        return fn_(std::forward<A>(args)...);
    }

    bool operator==(const Delegate& o) const {
        if (!fn_ || !o.fn_) return !fn_ && !o.fn_;
        return key_ == o.key_;
    }
    bool operator==(std::nullptr_t) const { return !fn_; }
    size_t Hash() const { return fn_ ? key_.Hash() : 0; }

private:
    Function fn_;
    DelegateKey key_;
    std::weak_ptr<Object> owner_;
    bool hasOwner_ = false;
};

// Multicast list of delegates: raised in the order added; the result is the last handler's.
template <typename Sig>
class Event;

template <typename R, typename... A>
class Event<R(A...)> {
public:
    using Handler = Delegate<R(A...)>;

    // A none handler is ignored.
    void Add(Handler h) {
        if (h) handlers_.push_back(std::move(h));
    }
    // Removes the last equal handler; false when there is none.
    bool Remove(const Handler& h) {
        for (size_t i = handlers_.size(); i-- > 0;) {
            if (handlers_[i] == h) {
                handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    // Remove, then add: the handler is registered once, at the end.
    void AddUnique(Handler h) {
        Remove(h);
        Add(std::move(h));
    }
    bool Contains(const Handler& h) const {
        for (const auto& x : handlers_)
            if (x == h) return true;
        return false;
    }
    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }
    const std::vector<Handler>& Handlers() const { return handlers_; }

    // Calls the handlers present when the raise starts, in add order (changes made by a handler
    // apply to the next raise). Returns the last result, or R{} without handlers.
    R Raise(A... args) const {
        const std::vector<Handler> snapshot = handlers_;
        if constexpr (std::is_void_v<R>) {
            for (const auto& h : snapshot) h(args...);
        } else {
            R result{};
            for (const auto& h : snapshot) result = h(args...);
            return result;
        }
    }
    R operator()(A... args) const { return Raise(std::forward<A>(args)...); }

    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    Event& operator-=(const Handler& h) {
        Remove(h);
        return *this;
    }

private:
    std::vector<Handler> handlers_;
};

}  // namespace corelib
