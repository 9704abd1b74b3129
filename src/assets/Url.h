#pragma once
// Cache-busting URLs: a query that differs on every call.

#include <string>

namespace vask {

class Url {
public:
    // url + "?" + a random non-negative 31-bit integer in decimal (also after an existing query).
    static std::string Dynamic(const std::string& url);
    // url + "?" + val; the url unchanged when val is empty.
    static std::string Dynamic(const std::string& url, const std::string& val);
};

}  // namespace vask
