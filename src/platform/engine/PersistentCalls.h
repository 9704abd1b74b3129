#pragma once
// Persistent calls: stored with a component (a control's click, value change, ...), each names
// a target engine object, a public method of its registered type and at most one argument of
// any value kind. Templates set them; copies of the component get copies of the list with the
// targets remapped into the copy.

#include <memory>
#include <string>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

class PersistentCall : public corelib::Object {
public:
    PersistentCall() = default;
    PersistentCall(Ref<torvex::Object> target, std::string method, corelib::Value argument = {});

    Ref<torvex::Object> target;
    std::string method;
    // None: the method is called without an argument.
    corelib::Value argument;
    // Set: a control's event passes its own value in place of `argument`.
    bool passEventValue = false;

    // Calls the method. False, with an engine-log error, when the target is gone, has no public
    // method of that name taking the argument, or the method threw.
    bool Invoke() const;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

class PersistentCallList : public corelib::Object {
public:
    std::vector<std::shared_ptr<PersistentCall>> calls;

    void Add(Ref<torvex::Object> target, std::string method, corelib::Value argument = {});
    int Count() const noexcept { return static_cast<int>(calls.size()); }
    // Every call in order; one that fails is logged and the next one still runs. Gives the
    // number of calls that ran.
    int Invoke() const;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace torvex
