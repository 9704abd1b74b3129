/*
 * Runs stored method calls against live engine objects through the corelib type registry, and
 * registers the call and list types so their fields can be read and set as values. A list
 * invocation works on a snapshot and runs each call on its own, so one failure does not stop the
 * rest. A call checks that its target is alive, tries a direct lookup by name and argument, and
 * retries with a converted number only when that lookup finds no method. Failures end in the
 * engine log and a false result.
 */
#include "platform/engine/PersistentCalls.h"

#include "platform/corelib/Exceptions.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/Log.h"

namespace torvex {

namespace {

using corelib::Value;
using corelib::ValueKind;

constexpr auto kMethods = corelib::BindingFlags::Instance | corelib::BindingFlags::Public;

// Relies on ValueKind listing the numeric kinds as one unbroken run from SByte to Double; a
// non-numeric kind placed inside that run would pass as a number.
bool IsNumberType(const corelib::Type& t) {
    ValueKind k = t.BoxedKind();
    return k >= ValueKind::SByte && k <= ValueKind::Double;
}

// A number for a numeric parameter the plain widening rules do not reach (2.5 for a float).
Value NumberFor(const Value& n, const corelib::Type& param) {
    // Double has no case of its own and takes the default branch. Callers filter with IsNumberType
    // first, so other parameter kinds do not get here.
    switch (param.BoxedKind()) {
        case ValueKind::SByte: return Value(n.ToSByte());
        case ValueKind::Byte: return Value(n.ToByte());
        case ValueKind::Int16: return Value(n.ToInt16());
        case ValueKind::UInt16: return Value(n.ToUInt16());
        case ValueKind::Int32: return Value(n.ToInt32());
        case ValueKind::UInt32: return Value(n.ToUInt32());
        case ValueKind::Int64: return Value(n.ToInt64());
        case ValueKind::UInt64: return Value(n.ToUInt64());
        case ValueKind::Float: return Value(n.ToFloat());
        default: return Value(n.ToDouble());
    }
}

// Shares ownership with the object's existing owners through weak_from_this, so the value keeps
// the object alive while it is held. A dead or unset reference gives an empty value.
Value RefValue(const Ref<torvex::Object>& r) {
    return Alive(r) ? Value::FromObject(r.Get()->weak_from_this().lock()) : Value();
}

}  // namespace

PersistentCall::PersistentCall(Ref<torvex::Object> t, std::string m, Value a)
    : target(std::move(t)), method(std::move(m)), argument(std::move(a)) {}

bool PersistentCall::Invoke() const {
    if (!Alive(target)) {
        EngineLog::Error("Persistent call '" + method + "': the target is gone.");
        return false;
    }
    const corelib::Type* type = target->GetType();
    // Holding the target in a value for the whole call keeps it in memory even if the method drops
    // other references to it.
    Value self = RefValue(target);
    std::vector<Value> args;
    if (argument.Kind() != ValueKind::None) args.push_back(argument);
    try {
        // Two levels are needed: the inner handler tries the numeric fallback, and whatever it
        // rethrows or the fallback throws is logged by the outer handlers.
        try {
            type->InvokeMethod(method, kMethods, self, args);
            return true;
        } catch (const corelib::MissingMethodException&) {
            if (args.size() != 1 || !argument.IsNumber()) throw;
            // The first one-parameter numeric overload in registration lookup order wins. With 2.5
            // stored as a double and a method taking a float, the direct lookup fails, NumberFor
            // gives 2.5 as a float and the call goes through.
            for (const corelib::MethodInfo* m : type->GetMethods(method, kMethods)) {
                if (m->parameterTypes.size() != 1 || !IsNumberType(*m->parameterTypes[0])) continue;
                Value n = NumberFor(argument, *m->parameterTypes[0]);
                m->Invoke(self, std::span<const Value>(&n, 1));
                return true;
            }
            throw;
        }
    } catch (const corelib::MissingMethodException&) {
        EngineLog::Error("Persistent call: " + type->FullName() + " has no public method '" + method + "' taking " +
                         (args.empty() ? std::string("no argument") : argument.DebugString()) + ".",
                         target.Get());
    } catch (const std::exception& e) {
        EngineLog::Error("Persistent call '" + type->FullName() + "." + method + "' failed: " + e.what(), target.Get());
    }
    return false;
}

void PersistentCallList::Add(Ref<torvex::Object> target, std::string method, Value argument) {
    calls.push_back(std::make_shared<PersistentCall>(std::move(target), std::move(method), std::move(argument)));
}

int PersistentCallList::Invoke() const {
    // Copying the pointers also keeps a call alive if it is removed from the list midway. Null
    // entries and failed calls are not counted: three calls with the second failing give 2.
    int ran = 0;
    // A call may change the list: run the calls it had when the invocation started.
    std::vector<std::shared_ptr<PersistentCall>> now = calls;
    for (const auto& c : now)
        if (c && c->Invoke()) ++ran;
    return ran;
}

const corelib::Type& PersistentCall::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<PersistentCall>("Torvex.PersistentCall", kEngineModule);
        b.Constructor<>();
        b.Field(
            "target", torvex::Object::StaticType(), false,
            [](const Value& self) { return RefValue(self.As<std::shared_ptr<PersistentCall>>()->target); },
            [](Value& self, const Value& v) {
                // A null value or an object of another type clears the target instead of leaving
                // the old one.
                auto o = std::dynamic_pointer_cast<torvex::Object>(v.RawObject());
                self.As<std::shared_ptr<PersistentCall>>()->target = o ? Ref<torvex::Object>(o) : Ref<torvex::Object>();
            });
        b.Field("method", &PersistentCall::method)
            .Field("argument", &PersistentCall::argument)
            .Field("passEventValue", &PersistentCall::passEventValue);
        return b.Done();
    }();
    return t;
}

const corelib::Type& PersistentCallList::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<PersistentCallList>("Torvex.PersistentCallList", kEngineModule);
        b.Constructor<>();
        const corelib::Type& callType = PersistentCall::StaticType();
        b.Field(
            "calls", callType.MakeArrayType(), false,
            [&callType](const Value& self) {
                std::vector<Value> items;
                for (const auto& c : self.As<std::shared_ptr<PersistentCallList>>()->calls)
                    items.push_back(Value::FromObject(c));
                return Value::MakeArray(callType, std::move(items));
            },
            [](Value& self, const Value& v) {
                auto list = self.As<std::shared_ptr<PersistentCallList>>();
                // Clearing comes first, so a value that is not an array leaves the list empty.
                // Array items that are not persistent calls are dropped, and the rest are shared
                // with the array, not cloned.
                list->calls.clear();
                if (v.Kind() != ValueKind::Array || !v.AsArray()) return;
                for (const Value& item : v.AsArray()->items)
                    if (auto c = std::dynamic_pointer_cast<PersistentCall>(item.RawObject())) list->calls.push_back(c);
            });
        return b.Done();
    }();
    return t;
}

}  // namespace torvex
