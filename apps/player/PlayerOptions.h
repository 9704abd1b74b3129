#pragma once
// The command line of vask-player: one row per option in PlayerOptions.cpp.

#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "platform/engine/Log.h"

namespace vask::player {

// --capture FRAME:PATH: the picture of the end of frame FRAME (1 is the first) as a PNG.
struct CaptureRequest {
    long long frame = 0;
    std::string path;
};

struct Options {
    long long frames = -1;  // no limit
    double fps = 60.0;
    bool realtime = false;  // frames paced to the wall clock instead of the deterministic clock
    std::string persistent;  // empty: the default folder
    std::string cache;       // empty: <persistent>/cache with --persistent, else the default folder
    std::string audioOut;    // empty: the mix is not recorded
    std::vector<CaptureRequest> captures;
    std::string input;  // empty: no input replay
    torvex::LogType logLevel = torvex::LogType::Log;
    bool debug = false;  // --log-level debug: also the player's own notes
    bool help = false;
    bool version = false;
    double scriptTimeout = 10.0;  // seconds; applies with --frames
    bool failOnError = false;
    std::string game;
};

const std::vector<cli::Option<Options>>& OptionRows();
std::string UsageText();
// Throws cli::UsageError.
Options ParseOptions(const std::vector<std::string_view>& args);

}  // namespace vask::player
