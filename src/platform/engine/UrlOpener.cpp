/*
 * Keeps one list of URLs and one observer for the whole process, both made on first use. Opening
 * appends before calling the observer, and clearing the list leaves the observer installed.
 */
#include "platform/engine/UrlOpener.h"

#include <utility>

namespace torvex {

namespace {

struct OpenerState {
    std::vector<std::string> opened;
    std::function<void(const std::string&)> observer;
};

OpenerState& S() {
    static OpenerState s;
    return s;
}

}  // namespace

void UrlOpener::OpenURL(const std::string& url) {
    S().opened.push_back(url);
    if (S().observer) S().observer(url);
}

const std::vector<std::string>& UrlOpener::opened() { return S().opened; }
void UrlOpener::SetObserver(std::function<void(const std::string&)> observer) { S().observer = std::move(observer); }
void UrlOpener::Reset() { S().opened.clear(); }

}  // namespace torvex
