#pragma once
// Canonical HTTP status texts.

#include <string>
#include <string_view>

namespace torvex {

// The standard reason phrase of an HTTP status code; empty for a code without one.
std::string_view HttpReasonPhrase(long code) noexcept;

// The error text of a failed HTTP answer: "<code> <reason>", e.g. "404 Not Found". A code without
// a standard phrase takes the server's own phrase, else "Unknown Error".
std::string HttpErrorText(long code, std::string_view serverReason = {});

}  // namespace torvex
