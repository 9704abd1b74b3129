#include "assets/AssetsLibrary.h"

#include "assets/AssetManager.h"

namespace vask {

void AssetsLibrary::Register() { AssetManager::Register(); }

}  // namespace vask
