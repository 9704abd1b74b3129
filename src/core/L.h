#pragma once
// Localised texts by key: one table of the current language read from the localisation file
// "dat_local", and a fallback list that answers keys the table lacks.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Format.h"

namespace corelib {
class Type;
}

namespace vask {

// Error codes shared with the game-server connection.
struct ErrorCode {
    static constexpr int32_t Connect = 1001;
    static constexpr int32_t Login = 1002;
    static constexpr int32_t Unknown = 255;
    static constexpr int32_t Hidden = 256;
};

class L {
public:
    using Text = std::optional<std::string>;
    // A handler of the fallback list: the text for a key, or null.
    using Fallback = std::function<Text(const std::string& key)>;
    using Bytes = std::optional<std::vector<uint8_t>>;

    // What the table reads through (the asset manager's sub-pack selection and data loads).
    struct DataLoads {
        std::function<void(const std::string& subName)> setSub;
        // (file name, scrambled): the downloaded data file, sub-pack folder first.
        std::function<Bytes(const std::string& fileName, bool isEnc)> loadExtData;
        // (resource path, scrambled): the in-package data file, sub-pack folder first.
        std::function<Bytes(const std::string& path, bool isEnc)> loadInData;
    };

    static constexpr const char* FN_LANGUAGE = "language";
    static constexpr const char* DEFAULT_LANGUAGE = "en";
    static constexpr const char* EXT_FILE = "dat_local.dat";
    static constexpr const char* IN_FILE = "Data/dat_local";

    static constexpr const char* ERR_RESOLUTION_NOT_SUPPORTED = "err_1001";
    static constexpr const char* ERR_SDK_INIT = "err_1002";
    static constexpr const char* ERR_SERVER_DATA = "err_1003";
    static constexpr const char* ERR_CONNECT_FAILED = "err_1004";
    static constexpr const char* ERR_UPDATE_URL_NOT_FOUND = "err_1005";
    static constexpr const char* ERR_DOWNLOAD_DATA = "err_1006";
    static constexpr const char* ERR_WRITE_DATA = "err_1007";
    static constexpr const char* ERR_CHECK_CLIENT = "err_1008";
    static constexpr const char* ERR_CONNECT_SERVER = "err_1009";
    static constexpr const char* ERR_CONNECT_LOST = "err_1010";
    static constexpr const char* ERR_CONNECT_TIME_OUT = "err_1011";
    static constexpr const char* ERR_CONNECT_KICK = "err_1012";
    static constexpr const char* ERR_CONNECT_BAN = "err_1013";
    static constexpr const char* ERR_VOICE = "err_1014";
    static constexpr const char* ERR_DOWNLOAD = "err_1015";
    static constexpr const char* ERR_DOWNLOAD_REPEAT = "err_1016";
    static constexpr const char* ERR_DOWNLOAD_WRITE = "err_1017";
    static constexpr const char* ERR_INIT_CONFIG = "err_1018";
    static constexpr const char* ERR_CDN_URL_NOT_FOUND = "err_1019";
    static constexpr const char* ERR_TIMEOUT = "err_1020";
    static constexpr const char* ERR_GENERIC = "err_1021";
    static constexpr const char* TIP_UPDATE_CLIENT = "tip_1001";
    static constexpr const char* TIP_UPDATE_CLIENT_FORCE = "tip_1002";
    static constexpr const char* TIP_UPDATE_CLIENT_SKIP = "tip_1003";
    static constexpr const char* TIP_CONNECTING = "tip_1004";
    static constexpr const char* TIP_SERVER_REST = "tip_1005";
    static constexpr const char* TIP_EXIT_GAME = "tip_1006";
    static constexpr const char* TIP_DOWNLOAD_INSTALL = "tip_1007";
    static constexpr const char* TIP_DOWNLOAD_INSTALL_REPEAT = "tip_1008";
    static constexpr const char* TIP_COPY_SUCCESS = "tip_1009";

    // The table's text; else the answer of the fallback list when it holds a handler; else null.
    static Text Get(const std::string& key);

    // Get(lab) as a composite pattern over the arguments; lab itself when Get gives null. A
    // pattern that does not fit its arguments throws corelib::FormatException.
    static std::string Format(const std::string& lab, std::span<const corelib::FormatArg> args);
    template <typename... Ts>
        requires(sizeof...(Ts) >= 1 && (std::is_constructible_v<corelib::FormatArg, const Ts&> && ...))
    static std::string Format(const std::string& lab, const Ts&... args) {
        const corelib::FormatArg list[] = {corelib::FormatArg(args)...};
        return Format(lab, std::span<const corelib::FormatArg>(list));
    }

    // The current language: cached, else the preference "language" ("en" when unset or empty).
    static std::string Language();
    // Ignored when equal to the current one or empty; else stored, saved under "language" and
    // the table reloaded.
    static void SetLanguage(const std::optional<std::string>& language);

    // Reloads the table for the current language; a missing or empty file keeps the old table.
    static void Load();

    // The run-time type "L" that scripts reach by reflection: Language, Load and Get.
    static const corelib::Type& StaticType();

    // The localisation file grammar: key=value lines; the result replaces nothing.
    static std::map<std::string, std::string> Parse(std::span<const uint8_t> bytes);

    // The fallback list: handlers are called in the order added; the last answer is the result.
    static uint64_t AddFallback(Fallback handler);
    static void RemoveFallback(uint64_t id);
    static size_t fallbackCount();

    // The asset manager plugs its loads in here; without them nothing is read.
    static void SetDataLoads(DataLoads loads);

    // Whether a table is loaded, and its size.
    static bool hasTable();
    static size_t tableSize();

    static Text Sure() { return Get("sure"); }
    static Text Cancel() { return Get("cancel"); }
    static Text Exit() { return Get("exit"); }
    static Text Retry() { return Get("retry"); }
    static Text Update() { return Get("update"); }
    static Text View() { return Get("view"); }
    static Text AutoUpdate() { return Get("autoUpdate"); }
    static Text ManualUpdate() { return Get("manualUpdate"); }
    static Text Continue() { return Get("continue"); }
    static Text Install() { return Get("install"); }
    static Text ReDownload() { return Get("redownload"); }
    static Text ManualDownload() { return Get("manualDownload"); }
    static Text Unknown() { return Get("unknown"); }
    static Text Loading() { return Get("loading"); }
    static Text P_Input() { return Get("pleaseInput"); }

    // Drops the table, the cached language, the handlers and the loads (tests).
    static void Reset();
};

}  // namespace vask
