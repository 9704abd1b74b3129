#pragma once
// How far a long operation has come. Aggregators and scripts read operations only through this.

#include <string>

namespace vask {

class IProgress {
public:
    virtual ~IProgress() = default;
    // Fraction done, 0 to 1.
    virtual float process() const = 0;
    // The operation has finished.
    virtual bool isDone() const = 0;
    // The operation gave up after a stall.
    virtual bool isTimeOut() const = 0;
    // Status text for display; empty when there is nothing to say.
    virtual std::string processMsg() const = 0;
};

}  // namespace vask
