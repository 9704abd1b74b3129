#pragma once
// The player's --input FILE: timed input lines (docs/formats.md, "Input replay") fed through the
// engine's input before the frame they name, and a log line per replayed frame naming the
// objects that received its pointer and navigation events.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Input.h"

namespace vask::player {

// A file that cannot be read or holds a wrong line; the text names the file and line.
class InputReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputReplay {
public:
    enum class Kind { Move, Press, Release, Touch, Wheel, Key, KeyDown, KeyUp, Text, Screen };
    struct Line {
        long long frame = 0;
        Kind kind = Kind::Move;
        int number = 0;  // button, finger, key code, or orientation (0: unchanged)
        int phase = 0;   // touch phase
        bool hasPosition = false;
        float x = 0, y = 0;            // position, wheel delta, or screen size
        bool hasSafeArea = false;
        float sx = 0, sy = 0, sw = 0, sh = 0;
        std::string text;  // typed text (escapes resolved) or the key's name
    };

    // Throws InputReplayError.
    static InputReplay Load(const std::filesystem::path& file);
    static InputReplay Parse(std::string_view text, const std::string& source);

    bool empty() const noexcept { return lines_.empty(); }
    const std::vector<Line>& lines() const noexcept { return lines_; }

    // Before frame `frameNumber` (1 is the first) runs: its lines go into the engine's input.
    void BeforeFrame(long long frameNumber);
    // After it ran: one log line for a frame that had lines.
    void AfterFrame(long long frameNumber);

private:
    std::vector<Line> lines_;
    size_t next_ = 0;
    size_t frameBegin_ = 0;          // the lines of the frame that runs: [frameBegin_, next_)
    std::vector<int> releaseKeys_;   // taps, released before the next frame
    std::vector<torvex::Touch> touches_;
    bool hadTouches_ = false;
};

}  // namespace vask::player
