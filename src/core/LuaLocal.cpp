/*
 * Answers localisation keys through a replaceable call into the scripts, falling back to the key
 * itself. Attach registers GetLocal with L and keeps the returned id, which Detach needs to remove
 * it.
 */
#include "core/LuaLocal.h"

#include "core/L.h"

namespace vask {

namespace {

struct State {
    LuaLocal::ScriptCall call;
    uint64_t fallbackId = 0;
};

State& S() {
    static State* s = new State();
    return *s;
}

}  // namespace

void LuaLocal::SetScriptCall(ScriptCall call) { S().call = std::move(call); }

std::string LuaLocal::GetLocal(const std::string& key) {
    if (!S().call) return key;
    // A copy: the call may clear the slot.
    ScriptCall call = S().call;
    std::optional<std::string> text = call(key);
    return text ? *text : key;
}

void LuaLocal::Attach() {
    // Zero means not attached, so a repeated Attach cannot register a second lookup.
    if (S().fallbackId != 0) return;
    S().fallbackId = L::AddFallback([](const std::string& key) -> L::Text { return GetLocal(key); });
}

void LuaLocal::Detach() {
    if (S().fallbackId == 0) return;
    L::RemoveFallback(S().fallbackId);
    S().fallbackId = 0;
}

bool LuaLocal::attached() { return S().fallbackId != 0; }

}  // namespace vask
