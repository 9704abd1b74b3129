#pragma once
// Small persistent settings: integers, floats and texts by key, kept in one file under the
// persistent data path. Loaded on first use; written by Save() (and when the player ends),
// atomically through a temporary file.

#include <string>
#include <string_view>

namespace torvex {

class PreferenceStore {
public:
    static constexpr const char* kFileName = "preferences.dat";

    // A key holding another kind of value gives the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file when something changed. Throws corelib::IOException when it cannot.
    static void Save();

    // <persistent data path>/preferences.dat
    static std::string FilePath();
    // Drops the loaded values without saving (the next use loads the file again).
    static void Unload();
};

}  // namespace torvex
