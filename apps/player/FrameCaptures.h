#pragma once
// The player's --capture requests: after each frame, the pictures asked for that frame are
// written; at the end of the run the written paths (and what failed) are printed.

#include <string>
#include <vector>

#include "PlayerOptions.h"

namespace vask::player {

class FrameCaptures {
public:
    explicit FrameCaptures(std::vector<CaptureRequest> requests) : requests_(std::move(requests)) {}

    // After frame `frameNumber` (1 is the first) has run.
    void AfterFrame(long long frameNumber);
    // Prints one line per request to standard error; false when one failed or was not reached.
    bool Report() const;

private:
    struct Outcome {
        bool done = false;
        std::string error;
    };
    std::vector<CaptureRequest> requests_;
    std::vector<Outcome> outcomes_ = std::vector<Outcome>(requests_.size());
};

}  // namespace vask::player
