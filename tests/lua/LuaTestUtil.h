/*
 * Gives each test its own started Lua state, runs chunks in it and reads their results back
 * through Lua globals. SetUp caches the raw pointer of the state that the wrapper owns, so a
 * derived fixture has to call the base SetUp before it registers or pushes anything. A failing
 * chunk leaves Run as a C++ exception, which ErrorOf turns into text. The object types let a test
 * control liveness or observe destruction from the native side.
 */
#pragma once
// Shared fixture of the Lua runtime tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"
#include "support/LuaTestSupport.h"

namespace luatest {

// Stands in for an engine object: held weakly by Lua, dead once destroyed.
class FakeEngineObject : public corelib::Object {
public:
    explicit FakeEngineObject(std::string name = "obj") : name_(std::move(name)) {}
    bool IsAlive() const noexcept override { return alive_; }
    bool IsEngineObject() const noexcept override { return true; }
    std::string ToString() const override { return name_ + " (FakeEngineObject)"; }
    void Destroy() { alive_ = false; }

private:
    std::string name_;
    bool alive_ = true;
};

class PlainObject : public corelib::Object {
public:
    explicit PlainObject(int v = 0, bool* destroyed = nullptr) : value(v), destroyed_(destroyed) {}
    ~PlainObject() override {
        if (destroyed_) *destroyed_ = true;
    }
    std::string ToString() const override { return "Plain(" + std::to_string(value) + ")"; }
    int value;

private:
    // Optional and not owned: the pointee must outlive this object, because the destructor writes
    // through it.
    bool* destroyed_;
};

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        state = std::make_unique<luart::LuaState>();
        state->Start();
        L = state->L();
    }
    void TearDown() override {
        // The state is closed while the current loader still exists; the loader is disposed only
        // afterwards, if there is one.
        state.reset();
        if (auto loader = luart::ScriptLoader::Current()) loader->Dispose();
    }

    void Run(const std::string& chunk) { state->DoString(chunk, "test"); }

    // Runs `chunk` protected and returns its error text ("" when it succeeds).
    std::string ErrorOf(const std::string& chunk) { return testsupport::LuaErrorOf([&] { Run(chunk); }); }

    std::string GlobalString(const char* name) { return testsupport::GlobalString(L, name); }
    double GlobalNumber(const char* name) { return testsupport::GlobalNumber(L, name); }
    bool GlobalBool(const char* name) {
        // Follows Lua truth: nil, and so an unset global, reads as false, while 0 and an empty
        // string read as true.
        lua_getglobal(L, name);
        bool v = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return v;
    }

    std::unique_ptr<luart::LuaState> state;
    lua_State* L = nullptr;
};

}  // namespace luatest
