#pragma once
// The URL opener of the device (its browser). Headless: a URL handed to it is recorded and
// passed to the observer the player installs (which logs it); nothing is opened or fetched.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace torvex {

class UrlOpener {
public:
    static void OpenURL(const std::string& url);
    // The URLs handed over since the last Reset, in order.
    static const std::vector<std::string>& opened();
    // Called with each URL after it is recorded; none by default.
    static void SetObserver(std::function<void(const std::string&)> observer);
    static void Reset();
};

}  // namespace torvex
