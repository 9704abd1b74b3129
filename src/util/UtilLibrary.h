#pragma once
// The utility library's registration: everything it puts into the shared seams, in one place.
// The player calls it from its list of libraries, the library's tests from their fixtures.
// Calling it again changes nothing.

namespace vask::util {

class UtilLibrary {
public:
    static void Register();
};

}  // namespace vask::util
