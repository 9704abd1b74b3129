#pragma once
// The guard of native entries into a Lua state.
//
// A state that more than one thread may run (the main state, whose coroutines also run on
// pool threads) gets an EntryGuard from its host. Every native entry into the state takes it:
// the calls of function handles (BeginPCall to EndPCall), of table handles, calls by name,
// chunk and file execution, the release of collected references and the resumers of the wait
// host. An entry that may skip a frame tries it and, when another thread is inside, comes
// back in the next frame (wait resumers) or leaves its work for later (reference releases);
// every other entry waits for it. A state without a guard is entered freely.
//
// The runtime also tracks the Lua thread a native function was called on: a native entry
// made from inside a coroutine runs on that coroutine, never on another thread of the state
// while the coroutine executes (EntryThread).

#include "platform/lua/LuaApi.h"

namespace luart {

class StateLink;

class EntryGuard {
public:
    virtual ~EntryGuard() = default;
    // Waits until the calling thread may run Lua in the state (at once when it is inside).
    virtual void Enter() = 0;
    // Enters when nobody else is inside; false otherwise.
    virtual bool TryEnter() = 0;
    // Leaves one level of Enter or a successful TryEnter.
    virtual void Leave() = 0;
};

// Enter / Leave of a state's guard (nothing when it has none or the link is null).
class StateEntry {
public:
    explicit StateEntry(const StateLink* link);
    ~StateEntry();
    StateEntry(const StateEntry&) = delete;
    StateEntry& operator=(const StateEntry&) = delete;

private:
    EntryGuard* guard_;
};

// TryEnter / Leave when taken; a state without a guard is always entered.
class TryStateEntry {
public:
    explicit TryStateEntry(const StateLink* link);
    // As above, with the state's guard itself (nullptr: the state has none).
    explicit TryStateEntry(EntryGuard* guard) : guard_(guard), entered_(!guard || guard->TryEnter()) {}
    ~TryStateEntry() {
        if (guard_ && entered_) guard_->Leave();
    }
    TryStateEntry(const TryStateEntry&) = delete;
    TryStateEntry& operator=(const TryStateEntry&) = delete;
    explicit operator bool() const noexcept { return entered_; }

private:
    EntryGuard* guard_;
    bool entered_;
};

// The Lua thread the innermost native function on this OS thread was called on (nullptr
// outside any). Kept by Guarded.
lua_State* CurrentLuaThread() noexcept;

// Sets the current Lua thread for a scope and restores the previous one.
class LuaThreadScope {
public:
    explicit LuaThreadScope(lua_State* L) noexcept;
    ~LuaThreadScope();
    LuaThreadScope(const LuaThreadScope&) = delete;
    LuaThreadScope& operator=(const LuaThreadScope&) = delete;

private:
    lua_State* previous_;
};

}  // namespace luart
