/*
 * Takes the screenshots asked for and keeps the result of each in outcomes_, where index i belongs
 * to the request at index i of requests_. AfterFrame fills the outcomes as frames run. Report
 * reads them, so it belongs after the last frame.
 */
#include "FrameCaptures.h"

#include <cstdio>
#include <exception>

#include "platform/engine/ui/ScreenCapture.h"

namespace vask::player {

void FrameCaptures::AfterFrame(long long frameNumber) {
    for (size_t i = 0; i < requests_.size(); ++i) {
        if (requests_[i].frame != frameNumber || outcomes_[i].done) continue;
        // Set before the attempt: a capture that throws is then reported as failed with its error,
        // not as a frame that was never reached.
        outcomes_[i].done = true;
        try {
            torvex::ScreenCapture::CaptureScreenshot(requests_[i].path);
        } catch (const std::exception& e) {
            outcomes_[i].error = e.what();
        }
    }
}

bool FrameCaptures::Report() const {
    bool ok = true;
    for (size_t i = 0; i < requests_.size(); ++i) {
        const CaptureRequest& r = requests_[i];
        const Outcome& o = outcomes_[i];
        if (!o.done) {
            std::fprintf(stderr, "vask-player: frame %lld was not reached; nothing captured to %s\n", r.frame,
                         r.path.c_str());
            ok = false;
        } else if (!o.error.empty()) {
            std::fprintf(stderr, "vask-player: the capture of frame %lld failed: %s\n", r.frame, o.error.c_str());
            ok = false;
        } else {
            std::fprintf(stderr, "vask-player: captured frame %lld to %s\n", r.frame, r.path.c_str());
        }
    }
    return ok;
}

}  // namespace vask::player
