// vask-tone: writes a sine tone as a 16-bit mono WAV file (the demo's music and click sounds are
// made with it at build time).
//
//   vask-tone OUT.wav SECONDS HZ [LEVEL] [RATE]
//
// LEVEL is the peak (0..1, default 0.5), RATE the sample rate (default 22050). The tone rises
// and falls over its first and last 10 ms, so it starts and ends without a click.

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <numbers>
#include <string>

#include "platform/corelib/AtomicFile.h"
#include "platform/engine/assets/WavCodec.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: vask-tone OUT.wav SECONDS HZ [LEVEL] [RATE]\n");
        return 2;
    }
    try {
        const double seconds = std::stod(argv[2]);
        const double hz = std::stod(argv[3]);
        const double level = argc > 4 ? std::stod(argv[4]) : 0.5;
        const int rate = argc > 5 ? std::stoi(argv[5]) : 22050;
        if (!(seconds > 0 && seconds <= 600) || !(hz > 0 && hz < rate / 2.0) || !(level >= 0 && level <= 1) ||
            rate < 1000 || rate > 192000) {
            std::fprintf(stderr, "vask-tone: a value is out of range\n");
            return 2;
        }
        torvex::PcmData pcm;
        pcm.channels = 1;
        pcm.frequency = rate;
        const auto frames = static_cast<std::size_t>(seconds * rate);
        const double ramp = 0.01 * rate;
        pcm.samples.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double edge = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(frames - i) / ramp});
            pcm.samples[i] = static_cast<float>(level * edge * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        }
        corelib::AtomicFile::Replace(argv[1], torvex::WavCodec::Encode16(pcm));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-tone: %s\n", e.what());
        return 1;
    }
    return 0;
}
