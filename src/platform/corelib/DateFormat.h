#pragma once
// Custom date and time patterns over a civil time, invariant culture.
//
//   yyyy yyy yy y   year (4/3 digits padded, 2 digits, last 2 unpadded)
//   MMMM MMM MM M   month name, abbreviation, 2 digits, number
//   dddd ddd dd d   day name, abbreviation, 2 digits, number
//   HH H hh h       hour 0-23, hour 1-12 (2 digits / number)
//   mm m ss s       minute, second
//   f..fffffff      fraction of the second, truncated; F..FFFFFFF the same without trailing
//                   zeros (nothing when zero)
//   tt t            "AM"/"PM", "A"/"P"
//   : /             time and date separators (":" and "/")
//   'text' "text"   literal text; \c a literal character; %c a single pattern letter
// Any other character is copied, so "[HH:mm:ss.fff]" and "yyyyMMdd" work as expected.
// A pattern error throws FormatException.

#include <string>
#include <string_view>

#include "platform/corelib/Clock.h"

namespace corelib {

std::string FormatDate(const CivilTime& time, std::string_view pattern);

// The local time of Clock::Current() in `pattern`.
std::string FormatLocalNow(std::string_view pattern);

}  // namespace corelib
