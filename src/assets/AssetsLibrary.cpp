/*
 * Register starts AssetManager's own registration first and then adds each asset component's class
 * to ComponentClasses; a new component of the asset system needs its own line in that list.
 */
#include "assets/AssetsLibrary.h"

#include "assets/AssetHub.h"
#include "assets/AssetLoader.h"
#include "assets/AssetManager.h"
#include "assets/AssetStripper.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void AssetsLibrary::Register() {
    AssetManager::Register();

    using torvex::ComponentClasses;
    ComponentClasses::Register<AssetManager>();
    ComponentClasses::Register<AssetLoader>();
    ComponentClasses::Register<SingleAssetLoader>();
    ComponentClasses::Register<MultiAssetLoader>();
    ComponentClasses::Register<AssetHolder>();
    ComponentClasses::Register<AssetStock>();
    ComponentClasses::Register<AssetHub>();
    ComponentClasses::Register<AssetStripper>();
}

}  // namespace vask
