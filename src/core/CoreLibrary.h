#pragma once
// The application core's registration: the root's own module start ("ThreadManager") and the
// core's component classes. The player calls it from its list of
// libraries, the library's tests from their fixtures. Calling it again changes nothing.

namespace vask {

class CoreLibrary {
public:
    static void Register();
};

}  // namespace vask
