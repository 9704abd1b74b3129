/*
 * Turns the command line into an Options value and prints the help from the same table. Each row
 * of OptionRows holds a flag, its value's name, its help text and a function that stores the
 * value, so parsing and UsageText cannot list different options. ParseOptions runs the rows over
 * the arguments and then checks what is left, which must be exactly one game folder. Wrong input
 * ends in cli::UsageError, which main reports with exit code 2.
 */
#include "PlayerOptions.h"

namespace vask::player {

const std::vector<cli::Option<Options>>& OptionRows() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<cli::Option<Options>> rows = {
        {"--frames", "N", "stop after N frames, 1 to 10^12 (default: run until the scripts quit)",
         [](Options& o, cli::Args& a) { o.frames = a.Integer(1, 1'000'000'000'000); }},
        {"--fps", "F", "frames per second of the fixed step, 1 to 1000 (default 60)",
         [](Options& o, cli::Args& a) { o.fps = a.Number(1, 1000); }},
        {"--realtime", "", "pace the frames to the wall clock and use it (default: real time advances by each step)",
         [](Options& o, cli::Args&) { o.realtime = true; }},
        {"--persistent", "DIR", "write under DIR only: persistent data and logs in DIR, the cache in DIR/cache",
         [](Options& o, cli::Args& a) { o.persistent = a.Text(); }},
        {"--cache", "DIR", "the temporary cache folder alone", [](Options& o, cli::Args& a) { o.cache = a.Text(); }},
        {"--log-level", "LEVEL", "debug|info|warning|error: the lowest log level printed (default info)",
         [](Options& o, cli::Args& a) {
             // Indexed by the position of the word in the Choice list below, so both must keep the
             // same order. "debug" and "info" share LogType::Log; they differ only in o.debug,
             // which turns on the player's own notes.
             static constexpr torvex::LogType kLevels[] = {torvex::LogType::Log, torvex::LogType::Log,
                                                           torvex::LogType::Warning, torvex::LogType::Error};
             const std::size_t i = a.Choice({"debug", "info", "warning", "error"});
             o.logLevel = kLevels[i];
             o.debug = i == 0;
         }},
        {"--audio-out", "FILE.wav", "record the audio mix of the whole run into FILE.wav (16-bit PCM, 48 kHz stereo)",
         [](Options& o, cli::Args& a) { o.audioOut = a.Text(); }},
        {"--capture", "FRAME:PATH",
         "write the screen at the end of frame FRAME (1 is the first) as a PNG to PATH; repeatable",
         [](Options& o, cli::Args& a) {
             const std::string v = a.Text();
             // The first colon splits the value, so PATH may itself contain colons: "12:out:a.png"
             // is frame 12 and path "out:a.png".
             const auto colon = v.find(':');
             CaptureRequest c;
             try {
                 size_t used = 0;
                 c.frame = colon == std::string::npos ? 0 : std::stoll(v.substr(0, colon), &used);
                 // stoll stops at the first character that is not a digit, so it must have used
                 // everything up to the colon. "1x:a.png" uses 1 character with the colon at 2 and
                 // becomes frame 0. Every malformed number, a missing colon included, ends as 0
                 // and meets the one check below.
                 if (used != colon) c.frame = 0;
             } catch (const std::exception&) {
                 c.frame = 0;
             }
             if (c.frame < 1) a.Fail("'" + v + "' is not FRAME:PATH with a frame number of 1 or more");
             c.path = v.substr(colon + 1);
             if (c.path.empty()) a.Fail("'" + v + "' names no file");
             o.captures.push_back(std::move(c));
         }},
        {"--input", "FILE", "replay the timed input lines of FILE (pointer, touches, wheel, keys, text, screen)",
         [](Options& o, cli::Args& a) {
             o.input = a.Text();
             if (o.input.empty()) a.Fail("names no file");
         }},
        {"--script-timeout", "S",
         "with --frames, stop a script that has not returned after S seconds, 0.001 to 86400 (default 10)",
         [](Options& o, cli::Args& a) { o.scriptTimeout = a.Number(0.001, 86400); }},
        {"--fail-on-error", "", "exit with 5 when any Lua error was reported",
         [](Options& o, cli::Args&) { o.failOnError = true; }},
        {"--help", "", "print this text and exit", [](Options& o, cli::Args&) { o.help = true; }},
        {"--version", "", "print the version and exit", [](Options& o, cli::Args&) { o.version = true; }},
    };
    return rows;
}

std::string UsageText() {
    return cli::Usage("vask-player [options] GAME_DIR\n\n"
                      "Runs the game in GAME_DIR (scripts/ packed by vask-pack-scripts, data/, bundles/) in fixed-step\n"
                      "frames until its scripts quit. Exit code: the code given to Player.Quit; 1 when start-up fails;\n"
                      "2 for a wrong command line; 3 when --frames N ran out first; 4 when a script did not return;\n"
                      "5 with --fail-on-error after a Lua error; 130/143 after SIGINT/SIGTERM.\n"
                      "Without --persistent/--cache it writes under $XDG_DATA_HOME/vask (default ~/.local/share/vask):\n"
                      "persistent/ (persistent data, logs in persistent/tlog) and cache/.",
                      OptionRows());
}

Options ParseOptions(const std::vector<std::string_view>& args) {
    Options o;
    // Looked for before parsing, so the help is printed even when other arguments are wrong or
    // GAME_DIR is missing.
    if (cli::Has(args, "--help")) {
        o.help = true;
        return o;
    }
    auto positional = cli::Parse(args, OptionRows(), o);
    // --version needs no GAME_DIR, so this return has to come before the checks on the positional
    // arguments. Unlike --help, it is only seen once the whole line has parsed.
    if (o.help || o.version) return o;
    if (positional.empty()) throw cli::UsageError("missing GAME_DIR");
    if (positional.size() > 1) throw cli::UsageError("unexpected argument '" + positional[1] + "'");
    o.game = positional[0];
    return o;
}

}  // namespace vask::player
