#pragma once
// The audio module's tests: a stepped player (real time follows the frames) with the module, an
// asset manager that loads tracks from built-in resources (constant-level WAV tones of known
// length, so the mix tells which track plays and how loud), a listener and a log capture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/AssetManager.h"
#include "audio/AudioLibrary.h"
#include "audio/AudioManager.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "platform/engine/Log.h"
#include "platform/engine/PreferenceStore.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/WavCodec.h"
#include "platform/engine/audio/Audio.h"
#include "support/PlayerFolders.h"
#include "support/SteppedPlayer.h"

namespace audio_test {

namespace fs = std::filesystem;
using torvex::AudioListener;
using torvex::AudioMixer;
using torvex::AudioSource;
using torvex::Ref;
using torvex::SceneObject;
using vask::AudioManager;
using Mode = vask::AudioManager::BgmMode;

// Frames of a quarter second: a fade of 0.4 per second moves 0.1 per frame.
constexpr float kDt = 0.25f;
// The level of each track's samples, so the mix names the track.
constexpr float kLevelA = 0.5f;
constexpr float kLevelB = 0.25f;
constexpr float kLevelC = 0.125f;

inline void WriteTone(const fs::path& file, float level, float seconds, int frequency = 8000) {
    torvex::PcmData pcm;
    pcm.channels = 1;
    pcm.frequency = frequency;
    pcm.samples.assign(static_cast<std::size_t>(seconds * static_cast<float>(frequency)), level);
    const auto bytes = torvex::WavCodec::Encode16(pcm);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::MakeTempRoot("vask_audio_");
        NewRun();
        // Tracks of 4 s (16 frames), longer than a full fade in.
        WriteTone(root_ / "Resources" / "BGM" / "bgm_a.wav", kLevelA, 4.0f);
        WriteTone(root_ / "Resources" / "BGM" / "bgm_b.wav", kLevelB, 4.0f);
        WriteTone(root_ / "Resources" / "BGM" / "bgm_c.wav", kLevelC, 4.0f);
        WriteTone(root_ / "Resources" / "BGM" / "bgm_long.wav", kLevelA, 12.0f);
        // Effects of half a second.
        WriteTone(root_ / "Resources" / "SOE" / "soe_click.wav", 0.2f, 0.5f);
        WriteTone(root_ / "Resources" / "SOE" / "soe_pop.wav", 0.3f, 0.5f);
    }

    void TearDown() override {
        EndRun();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A new run of the player: fresh engine and module state, and no preferences unless the
    // last run's are kept.
    void NewRun(bool keepPreferences = false) {
        EndRun();
        sp_ = std::make_unique<vask::test::SteppedPlayer>();
        testsupport::PointPlayerFoldersAt(root_);
        torvex::PreferenceStore::Unload();
        if (!keepPreferences) fs::remove(torvex::PreferenceStore::FilePath());
        AudioManager::ResetStatic();
        vask::AssetManager::ResetStatic();
        vask::ModuleStart::Reset();
        vask::AudioLibrary::Register();
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            std::lock_guard lock(logMutex_);
            log_.push_back(e);
        });
    }
    // Ends the run as the player quits: the preferences are saved.
    void EndRun() {
        if (!sp_) return;
        sp_->player().Quit();
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        AudioManager::ResetStatic();
        vask::AssetManager::ResetStatic();
        vask::ModuleStart::Reset();
        sp_.reset();
        log_.clear();
    }

    Ref<AudioListener> AddListener() { return SceneObject::Create("Listener")->AddComponent<AudioListener>(); }

    // The root with the asset manager, as the player makes it: its creation starts the module;
    // the module's own start comes with the next frame.
    Ref<AudioManager> StartModule() {
        auto root = SceneObject::Create("Main");
        root->SetActive(false);
        root->AddComponent<vask::Main>();
        root->AddComponent<vask::AssetManager>();
        root->SetActive(true);
        return AudioManager::Instance();
    }
    // A listener, the module, and one frame for its start.
    Ref<AudioManager> Ready() {
        AddListener();
        auto m = StartModule();
        Frame();
        return m;
    }

    void Frame() { sp_->Frame(kDt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The level of the last mix (its first sample).
    static float Level() {
        auto mix = AudioMixer::lastMix();
        return mix.empty() ? 0.0f : mix[0];
    }
    // The track the last mix carried ("a" for bgm_a, ...), or "-" for silence.
    static std::string Heard() {
        AudioSource* s = AudioManager::bgmSource().Get();
        if (!s || !s->isPlaying() || Level() <= 0 || !s->clip()) return "-";
        const std::string& n = s->clip()->name();
        return n.size() > 4 ? n.substr(4) : n;
    }
    // Runs `frames` frames and gives what was heard, runs of the same collapsed: "- a - b -".
    std::string Listen(int frames) {
        std::string out;
        std::string last;
        for (int i = 0; i < frames; ++i) {
            Frame();
            const std::string h = Heard();
            if (h == last) continue;
            if (!out.empty()) out += ' ';
            out += h;
            last = h;
        }
        return out;
    }
    // Frames until the module's music is steady at full volume (at most `limit`).
    int UntilSteady(int limit = 40) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (AudioManager::Instance()->bgmStatus() == AudioManager::BGM_ST_DEF && Heard() != "-") return i;
        }
        return -1;
    }

    std::size_t LogCount(torvex::LogType type, const std::string& part) {
        std::lock_guard lock(logMutex_);
        std::size_t n = 0;
        for (const auto& e : log_)
            if (e.type == type && e.message.find(part) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> Errors() {
        std::lock_guard lock(logMutex_);
        std::vector<std::string> out;
        for (const auto& e : log_)
            if (e.type == torvex::LogType::Error) out.push_back(e.message);
        return out;
    }

    fs::path root_;
    std::unique_ptr<vask::test::SteppedPlayer> sp_;
    std::uint64_t logId_ = 0;
    std::mutex logMutex_;
    std::vector<torvex::LogEntry> log_;
};

}  // namespace audio_test
