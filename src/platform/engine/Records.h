#pragma once
// Records: values of a registered class that is not an engine object (a reference record, made
// through its constructor without arguments) or of a registered struct, stored inside a field
// and set field by field. Copying a component deep-copies its records, so a copy never shares
// one with its original, and references to engine objects inside them are remapped.

#include <functional>

#include "platform/corelib/Type.h"

namespace torvex {

class Object;

class Records {
public:
    // True for a class that is not an engine object and has a constructor without arguments,
    // and for a struct type with registered fields.
    static bool IsRecordType(const corelib::Type& type);
    // An empty record of the type (a new instance, or the struct's empty value).
    static corelib::Value Make(const corelib::Type& type);
    // `v` with every record inside it (also inside arrays and other records) copied anew, and
    // every engine object passed through `remap`.
    static corelib::Value Copy(const corelib::Value& v, const std::function<corelib::Value(const corelib::Value&)>& remap);
    // Calls `visit` for every engine object held by `v`, its arrays and its records.
    static void ForEachEngineObject(const corelib::Value& v, const std::function<void(const corelib::Value&)>& visit);
};

}  // namespace torvex
