#pragma once
// Shared fixture for the engine tests: a fresh player per test and a capture of the engine log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace torvex::test {

// Records occasions in order as "<name>.<Occasion>".
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trace().clear();
        player_ = std::make_unique<Player>();
        logSub_ = EngineLog::mainThreadMessage().Subscribe([this](const LogEntry& e) { log_.push_back(e); });
    }
    void TearDown() override {
        player_.reset();
        // The capture goes with this fixture: later tests in the process log too.
        EngineLog::mainThreadMessage().Unsubscribe(logSub_);
    }

    void Frame(float dt = 0.02f) { player_->Frame(dt); }
    size_t CountLog(LogType t) const {
        size_t n = 0;
        for (auto& e : log_) n += e.type == t;
        return n;
    }

    std::unique_ptr<Player> player_;
    std::vector<LogEntry> log_;
    uint64_t logSub_ = 0;
};

// Traces every occasion of its own object's name.
class Tracer : public ScriptComponent {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const std::string& what) { Trace().push_back(label + "." + what); }
    std::string label = "t";
};

}  // namespace torvex::test
