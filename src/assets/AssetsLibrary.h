#pragma once
// The asset system's registration: the "AssetManager" module start and the template lookup of
// the modules (AssetManager::Register) and the asset components' classes. The player calls it
// from its list of libraries, the library's tests from their fixtures. Calling it again changes
// nothing.

namespace vask {

class AssetsLibrary {
public:
    static void Register();
};

}  // namespace vask
